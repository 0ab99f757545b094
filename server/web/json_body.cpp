/*
 * Parses a request body without exceptions and reads single members from it. The three typed
 * readers share readMember, which settles absent and null itself and leaves the type test and the
 * copy to a small function from each reader. The lenient readers return a plain value or nullopt
 * instead of a state.
 */
#include "server/web/json_body.h"

#include <cmath>

namespace vakor::web {
namespace {

// 2^63 as a double: the first whole double that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

// `accept` gets the found value and the place to store it, and returns false for a type it does
// not take. It must then leave the place untouched, so that value keeps its default. An `object`
// that is no JSON object counts as having no members.
template <typename T, typename Accept>
Member<T> readMember(const nlohmann::json& object, std::string_view key, Accept accept) {
    Member<T> member;
    if (!object.is_object()) return member;
    auto it = object.find(key);
    if (it == object.end()) return member;
    if (it->is_null()) {
        member.state = Member<T>::State::Null;
        return member;
    }
    member.state = accept(*it, member.value) ? Member<T>::State::Present : Member<T>::State::WrongType;
    return member;
}

}  // namespace

Result<nlohmann::json> readJsonObject(const Request& req, NullBody nullBody) {
    auto json = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a parse error comes back as a discarded value, so this is tested before
    // anything else. An empty body ends here too.
    if (json.is_discarded()) return Error{"request body is not JSON"};
    if (json.is_null() && nullBody == NullBody::EmptyObject) return nlohmann::json::object();
    if (!json.is_object()) return Error{"request body is not a JSON object"};
    return json;
}

std::optional<nlohmann::json> jsonObjectOrAnswer(const Request& req, Response& res, NullBody nullBody,
                                                 std::string_view refusal) {
    auto body = readJsonObject(req, nullBody);
    if (!body) {
        // The client gets the route's own wording; the reason from readJsonObject is dropped.
        res.jsonError(400, std::string(refusal));
        return std::nullopt;
    }
    return std::move(*body);
}

Member<std::string> textMember(const nlohmann::json& object, std::string_view key) {
    return readMember<std::string>(object, key, [](const nlohmann::json& v, std::string& into) {
        if (!v.is_string()) return false;
        into = v.get<std::string>();
        return true;
    });
}

Member<bool> boolMember(const nlohmann::json& object, std::string_view key) {
    return readMember<bool>(object, key, [](const nlohmann::json& v, bool& into) {
        if (!v.is_boolean()) return false;
        into = v.get<bool>();
        return true;
    });
}

Member<std::int64_t> integerMember(const nlohmann::json& object, std::string_view key) {
    return readMember<std::int64_t>(object, key, [](const nlohmann::json& v, std::int64_t& into) {
        if (v.is_number_integer()) {
            // The library stores non-negative integers as unsigned and counts them as integers
            // too. Without this test 18446744073709551615 would turn into -1.
            if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
            into = v.get<std::int64_t>();
            return true;
        }
        if (!v.is_number_float()) return false;
        double number = v.get<double>();
        // The bounds are uneven because -2^63 fits and 2^63 does not. They must hold before the
        // cast, which is undefined for a double out of range. 4.0 passes as 4; 2.5 and 1e300 are
        // refused.
        if (std::trunc(number) != number || number < -kInt64Limit || number >= kInt64Limit) return false;
        into = static_cast<std::int64_t>(number);
        return true;
    });
}

std::string lenientText(const nlohmann::json& object, std::string_view key, std::string_view fallback) {
    auto member = textMember(object, key);
    // An empty string is present and comes back as it is, not as the fallback.
    return member.present() ? member.value : std::string(fallback);
}

std::optional<std::int64_t> lenientInteger(const nlohmann::json& object, std::string_view key, std::int64_t limit) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    double value = std::trunc(it->get<double>());
    auto bound = static_cast<double>(limit);
    // Clamping comes before the cast for the same reason as in integerMember: with a limit of
    // 1000, 1e300 gives 1000 and never reaches it. `limit` is expected not to be negative.
    if (value > bound) return limit;
    if (value < -bound) return -limit;
    return static_cast<std::int64_t>(value);
}

}  // namespace vakor::web
