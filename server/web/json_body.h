// Reading a request's JSON body and its members. Handlers read every member through these, so a
// member that is absent, null, of the wrong type or empty means the same thing in every route
// that treats it alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/core/result.h"
#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::web {

// What a body of `null` means for a route: a refusal, or an object without members. A body that
// is empty, is not JSON, or is JSON other than an object or null is always refused.
enum class NullBody { Refused, EmptyObject };

// The request body as a JSON object.
Result<nlohmann::json> readJsonObject(const Request& req, NullBody nullBody);

// The body as a JSON object, or nullopt after answering 400 {"error": refusal} when it is not one.
std::optional<nlohmann::json> jsonObjectOrAnswer(const Request& req, Response& res, NullBody nullBody,
                                                 std::string_view refusal);

// One member of a JSON object as the request sent it. Keeps apart a member that was left out,
// one sent as null, one of another type than expected, and one that was sent (whose value may
// still be empty); a route decides what each means.
template <typename T>
struct Member {
    enum class State { Absent, Null, WrongType, Present };
    State state = State::Absent;
    T value{};

    bool absent() const { return state == State::Absent; }
    bool null() const { return state == State::Null; }
    bool wrongType() const { return state == State::WrongType; }
    bool present() const { return state == State::Present; }
    // Sent with a value, or left out or null: anything but a member of the wrong type.
    bool readable() const { return state != State::WrongType; }
    // The value when present; `fallback` when absent or null; nullopt for the wrong type.
    std::optional<T> valueOr(T fallback) const {
        if (state == State::WrongType) return std::nullopt;
        return state == State::Present ? value : fallback;
    }
    // The value when present, otherwise nullopt.
    std::optional<T> ifPresent() const { return present() ? std::optional<T>(value) : std::nullopt; }
};

// A string member.
Member<std::string> textMember(const nlohmann::json& object, std::string_view key);
// A boolean member.
Member<bool> boolMember(const nlohmann::json& object, std::string_view key);
// An integer member: a JSON integer within 64 bits, or a number with no fraction within 64 bits;
// any other value, 2.5 included, is of the wrong type.
Member<std::int64_t> integerMember(const nlohmann::json& object, std::string_view key);

// The lenient readers of the search forms, where a member of another type counts as absent.
//
// A string member; `fallback` when it is absent or not a string. Nothing is trimmed.
std::string lenientText(const nlohmann::json& object, std::string_view key, std::string_view fallback = "");
// A number member cut toward zero and held within [-limit, limit]; nullopt when the member is
// absent or not a number.
std::optional<std::int64_t> lenientInteger(const nlohmann::json& object, std::string_view key, std::int64_t limit);

}  // namespace vakor::web
