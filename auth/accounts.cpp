/*
 * Reads accounts from the [User] table and decides whether a typed password opens one. Each query
 * result goes through readUser, which turns one row into a User or an error, so required columns,
 * trimming and a NULL password are handled alike for the list, the login and the lookup by Id. A
 * login takes two steps: findLoginAccount fetches the row, and checkLogin judges that result even
 * when it is an error or empty, so failed queries and unknown names are logged there too.
 */
#include "auth/accounts.h"

#include <array>
#include <string_view>
#include <utility>

#include "auth/password_hash.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/value_helpers.h"

namespace vakor::auth {
namespace {

// The Base64 length of a bare 32-byte digest: no usable stored hash is shorter.
constexpr std::size_t kMinStoredHashLength = 44;

// What the log shows for a name without an account, as database clients word it.
constexpr const char* kNoRowsMessage = "no rows in result set";

// The recorder marks a deactivated account in noActive; NULL, 0 and 'False' mean active.
constexpr const char* kActiveCondition = "(noActive IS NULL OR noActive = 0 OR noActive = 'False')";

// NickName comes first here, while the two lookups below select Id first; getActiveUsers depends
// on this order when it indexes the row.
const std::string kActiveUsersSql =
    std::string("SELECT NickName, Id, VF_Id, Password FROM [User] WHERE ") + kActiveCondition + " ORDER BY NickName";
const std::string kUserByNameSql =
    std::string("SELECT Id, NickName, VF_Id, Password FROM [User] WHERE NickName = @p1 AND ") + kActiveCondition;
const std::string kUserByIdSql =
    std::string("SELECT TOP 1 Id, NickName, VF_Id, Password FROM [User] WHERE Id = @p1 AND ") + kActiveCondition;

// Builds the account from its four columns; an error naming the first required column that
// holds NULL.
Result<User> readUser(const db::Value& id, const db::Value& nickname, const db::Value& vfId,
                      const db::Value& password) {
    const std::array<std::pair<const char*, const db::Value*>, 3> required{
        {{"Id", &id}, {"NickName", &nickname}, {"VF_Id", &vfId}}};
    // Checked in the order listed, so a row with both Id and VF_Id NULL reports Id. This has to
    // come before the conversions below, which take the three values as present.
    for (const auto& [name, value] : required) {
        if (db::isNull(*value)) return Error{std::string("scan: column ") + name + " is NULL"};
    }
    User user;
    user.ID = db::toInt(id);
    user.Nickname = trimCopy(db::toString(nickname));
    user.VFID = db::guidFromValue(vfId);
    // A NULL stays nullopt and is kept apart from an empty string: checkLogin handles the first as
    // an account without a password and refuses the second as too short to be a hash.
    if (!db::isNull(password)) user.Password = db::toString(password);
    return user;
}

// The first row of an account query as an account; nullopt when there is none.
Result<std::optional<User>> firstUser(Result<db::Rows> rows) {
    if (!rows) return rows.error();
    if (rows->rows.empty()) return std::optional<User>();
    const auto& row = rows->rows.front();
    auto user = readUser(row[0], row[1], row[2], row[3]);
    if (!user) return user.error();
    return std::optional<User>(std::move(*user));
}

}  // namespace

Result<std::vector<User>> getActiveUsers(db::Execer& db) {
    auto rows = db.query(kActiveUsersSql);
    if (!rows) return wrap("query users", rows.error());
    std::vector<User> users;
    for (const auto& row : rows->rows) {
        auto user = readUser(row[1], row[0], row[2], row[3]);
        // An unreadable row is passed over instead of failing the whole list; firstUser, by
        // contrast, hands that error to its caller.
        if (!user || user->Nickname.empty()) continue;
        users.push_back(std::move(*user));
    }
    return users;
}

Result<std::optional<User>> findLoginAccount(db::Execer& db, const std::string& username) {
    // The error is left unwrapped, since checkLogin logs its message as it stands and adds "query
    // user" afterwards.
    return firstUser(db.query(kUserByNameSql, {username}));
}

Result<std::optional<User>> findActiveUserById(db::Execer& db, std::int64_t id) {
    auto found = firstUser(db.query(kUserByIdSql, {id}));
    if (!found) return wrap("query user", found.error());
    return found;
}

Result<User> checkLogin(const Result<std::optional<User>>& found, const std::string& username,
                        const std::string& password) {
    logWrite(LogLevel::Debug, "LOGIN_START | User: %s", username.c_str());
    // The failed query is tested first, because there is an optional to look into only when the
    // query succeeded.
    std::string queryError = !found ? found.error().message : !*found ? kNoRowsMessage : "<nil>";
    bool hasPassword = found && *found && (*found)->Password.has_value();
    logWrite(LogLevel::Debug, "LOGIN_QUERY | User: %s | Err: %s | Password.Valid: %s", username.c_str(),
             queryError.c_str(), hasPassword ? "true" : "false");
    if (!found) return wrap("query user", found.error());
    if (!*found) return Error{"user not found"};
    const User& user = **found;

    if (!user.Password) {
        logWrite(LogLevel::Debug, "LOGIN_NULL_PASSWORD | User: %s", username.c_str());
        if (password.empty()) return user;
        return Error{"bad password"};
    }

    std::string_view stored = trim(*user.Password);
    // Base64 writes 32 bytes as 11 groups of 4 characters, which gives 44, so a text of 43 is
    // refused here without reaching verifyHash. The length is taken after trimming, so line breaks
    // around the stored text don't count.
    if (stored.size() < kMinStoredHashLength) {
        logWrite(LogLevel::Warn, "LOGIN_BAD_HASH | User: %s | HashLen: %zu", username.c_str(), stored.size());
        return Error{"invalid stored password hash"};
    }
    logWrite(LogLevel::Debug, "LOGIN_VERIFY | User: %s | StoredHashLen: %zu", username.c_str(), stored.size());
    if (!verifyHash(password, stored)) return Error{"bad password"};
    return user;
}

Result<User> validateLogin(db::Execer& db, const std::string& username, const std::string& password) {
    return checkLogin(findLoginAccount(db, username), username, password);
}

Result<std::vector<db::StatementForm>> statementForms(db::Execer&) {
    return std::vector<db::StatementForm>{{"active users", kActiveUsersSql, {}},
                                          {"user by name", kUserByNameSql, {std::string("admin")}},
                                          {"active user by id", kUserByIdSql, {std::int64_t{1}}}};
}

}  // namespace vakor::auth
