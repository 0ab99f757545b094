/*
 * Fills the [User] table from a fixed list of accounts, hashing each password with its own random
 * salt. One prepared statement serves all rows, and the first failure ends the run.
 */
#include "auth/password_hash.h"
#include "db/demo/seeds.h"

namespace vakor::demo {
namespace {

constexpr std::size_t kSaltBytes = 16;

struct Account {
    int id;
    const char* nickname;
    const char* password;
    const char* fullName;
    bool active;
};

// The demo's accounts: the administrator, an operator, and a deactivated former employee.
constexpr Account kAccounts[] = {
    {1, "admin", "admin", "مدیر سیستم", true},
    {2, "operator", "operator", "اپراتور مرکز تماس", true},
    {3, "former", "former", "کارمند سابق", false},
};

}  // namespace

Status seedUsers(DemoContext& context) {
    auto users = context.db->prepare(
        "INSERT INTO [User] (Id, NickName, VF_Id, Password, noActive, FullName) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!users) return users.error();
    for (const auto& account : kAccounts) {
        std::string salt = context.rng.bytes(kSaltBytes);
        std::string hash = auth::computeHash(account.password, salt);
        // The cells follow the column list, where noActive is the reverse of active: an active
        // account stores 0. Cells only view their text, so hash and the temporary guid must last
        // through this statement.
        Status status = users->insert({account.id, account.nickname, context.rng.guid(), hash,
                                       account.active ? Cell(0) : Cell(1), account.fullName});
        if (!status) return status;
    }
    return {};
}

}  // namespace vakor::demo
