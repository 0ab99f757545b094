// The recorder's accounts in its [User] table: the active ones for the login page, and the check
// of a user name and password at login. Read only: nothing here creates or changes a password.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/statement_catalogue.h"

namespace vakor::auth {

// One account as the login needs it.
struct User {
    std::int64_t ID = 0;
    std::string VFID;      // GUID text
    std::string Nickname;  // trimmed
    std::optional<std::string> Password;  // the stored hash text; nullopt for an account without one
};

// Active accounts with a non-empty nickname, ordered by nickname. Rows with a NULL in
// NickName, Id or VF_Id are skipped.
Result<std::vector<User>> getActiveUsers(db::Execer& db);

// The account a login with this name is checked against: the first active account whose
// nickname equals `username` by the database's collation (so every letter-case spelling finds
// the same one where the collation ignores case); nullopt when there is none.
Result<std::optional<User>> findLoginAccount(db::Execer& db, const std::string& username);

// Checks `password` against what findLoginAccount found for `username`, writing the LOGIN_*
// debug lines: the account when its stored hash accepts the password, an error saying why not.
// The refusal texts are internal: the login API answers every refusal alike.
Result<User> checkLogin(const Result<std::optional<User>>& found, const std::string& username,
                        const std::string& password);

// findLoginAccount, then checkLogin.
Result<User> validateLogin(db::Execer& db, const std::string& username, const std::string& password);

// The account statements above, with sample values, for the site self-check.
Result<std::vector<db::StatementForm>> statementForms(db::Execer& db);

// The active account with this Id; nullopt when there is none (deactivated or removed).
Result<std::optional<User>> findActiveUserById(db::Execer& db, std::int64_t id);

}  // namespace vakor::auth
