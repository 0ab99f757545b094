// The session of one request: a few text values carried in the signed cookie `vakorSession`.
// Handlers read and change it; the cookie is written only when a handler calls save().
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vakor::web {

class Session {
public:
    std::optional<std::string> get(const std::string& key) const;
    void set(const std::string& key, std::string value);
    void clear();
    // Marks the session to be written back as the response's cookie.
    void save() { saved_ = true; }
    // Marks the session to be removed from the browser (cookie with Max-Age 0).
    void destroy() {
        values_.clear();
        saved_ = true;
        destroyed_ = true;
    }

    bool saved() const { return saved_; }
    bool destroyed() const { return destroyed_; }
    const std::map<std::string, std::string>& values() const { return values_; }
    void load(std::map<std::string, std::string> values) { values_ = std::move(values); }

private:
    std::map<std::string, std::string> values_;
    bool saved_ = false;
    bool destroyed_ = false;
};

}  // namespace vakor::web
