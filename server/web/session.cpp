/*
 * Holds one request's session values and the identity of the cookie they came from.
 */
#include "server/web/session.h"

namespace vakor::web {

std::optional<std::string> Session::get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void Session::set(const std::string& key, std::string value) { values_[key] = std::move(value); }

void Session::clear() {
    values_.clear();
    id_.clear();
    issuedAt_ = 0;
}

void Session::endForGood() {
    // Copied before clear() wipes both fields; a session without an id leaves ended_ unchanged.
    if (!id_.empty()) ended_ = Ended{id_, issuedAt_};
    clear();
    saved_ = true;
}

}  // namespace vakor::web
