// The check of a signed-in session against the account table, on a real database built from
// the schema, with a clock the test moves.
#include "auth/session_accounts.h"

#include <gtest/gtest.h>

#include "server/db/testing/test_database.h"

namespace vakor::auth {
namespace {

using std::chrono::seconds;

constexpr const char* kVfId = "0000000b-0000-4000-8000-000000000007";

// Only the values matter to the check; the session id and the 0 are fillers.
web::Session sessionOf(const std::string& id, const std::string& vfId, const std::string& nickname) {
    web::Session session;
    session.load("sid", 0, {{"user_id", id}, {"user_vf_id", vfId}, {"user_nickname", nickname}});
    return session;
}

// Each test gets its own database, clock and check, so nothing cached in one test reaches another.
class SessionAccounts : public ::testing::Test {
protected:
    void SetUp() override {
        // The stored nickname has spaces around it while the sessions say "keeper", so the valid
        // cases also show that the account read trims it.
        ASSERT_TRUE(database_.run(std::string("INSERT INTO [User] (Id, NickName, VF_Id, Password, noActive) VALUES "
                                              "(7, ' keeper ', '") + kVfId + "', 'x', 0)"));
    }
    bool valid(const web::Session& session) { return check_.stillValid(database_.db(), session); }
    // Counts from the start, not from the last move: after(59) and then after(60) are one second
    // apart.
    void after(seconds elapsed) { now_ = start_ + elapsed; }

    db::testing::TestDatabase database_;
    SessionAccountCheck::Clock::time_point start_ = SessionAccountCheck::Clock::time_point() + std::chrono::hours(5);
    SessionAccountCheck::Clock::time_point now_ = start_;
    // The lambda reads now_ at every call, so moving the clock affects a check that already
    // exists.
    SessionAccountCheck check_{[this] { return now_; }};
};

TEST_F(SessionAccounts, ASessionIsValidOnlyForTheActiveAccountItWasIssuedFor) {
    struct Case {
        const char* name;
        web::Session session;
        bool valid;
    };
    const std::string upperVf = "0000000B-0000-4000-8000-000000000007";
    // The clock stands still, so the first row reads account 7 and the later rows with id 7 are
    // compared with that cached entry. The row without a user and the one with "7x" are settled
    // before any lookup.
    for (const Case& c : {Case{"theAccount", sessionOf("7", kVfId, "keeper"), true},
                          Case{"keyInUpperCase", sessionOf("7", upperVf, "keeper"), true},
                          Case{"noUser", web::Session{}, true},
                          Case{"anotherKey", sessionOf("7", "0000000b-0000-4000-8000-000000000008", "keeper"), false},
                          Case{"anotherNickname", sessionOf("7", kVfId, "admin"), false},
                          Case{"noSuchAccount", sessionOf("8", kVfId, "keeper"), false},
                          Case{"idNotANumber", sessionOf("7x", kVfId, "keeper"), false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valid(c.session), c.valid);
    }
}

TEST_F(SessionAccounts, ADeactivatedOrRemovedAccountIsRefusedWithinAMinute) {
    web::Session session = sessionOf("7", kVfId, "keeper");
    ASSERT_TRUE(valid(session));
    ASSERT_TRUE(database_.run("UPDATE [User] SET noActive = 1 WHERE Id = 7"));
    // The entry was read at 0, so at 59 seconds the cache still answers with the account as it
    // was. At 60 the entry is due, and the inactive account is read and cached as absent.
    after(seconds(59));
    EXPECT_TRUE(valid(session)) << "read again before its minute was up";
    after(seconds(60));
    EXPECT_FALSE(valid(session));

    ASSERT_TRUE(database_.run("UPDATE [User] SET noActive = 0 WHERE Id = 7"));
    // That absence was cached at 60 and is 61 seconds old here, so the account is read again. The
    // same step leads from 121 to 182 for the removal.
    after(seconds(121));
    EXPECT_TRUE(valid(session)) << "an account active again has its sessions back";
    ASSERT_TRUE(database_.run("DELETE FROM [User] WHERE Id = 7"));
    after(seconds(182));
    EXPECT_FALSE(valid(session));
}

TEST_F(SessionAccounts, AFailedReadRefusesTheSessionAndIsNotRemembered) {
    web::Session session = sessionOf("7", kVfId, "keeper");
    // With the table renamed the read itself fails, which is not the same as finding no account.
    // The clock does not move afterwards, so a cached refusal would still be in force at the
    // second check.
    ASSERT_TRUE(database_.run("ALTER TABLE [User] RENAME TO UserAway"));
    EXPECT_FALSE(valid(session));
    ASSERT_TRUE(database_.run("ALTER TABLE UserAway RENAME TO [User]"));
    EXPECT_TRUE(valid(session)) << "the failure was cached";
}

}  // namespace
}  // namespace vakor::auth
