/*
 * Checks when a Database reaches for its server and what it reports when it cannot. No test needs
 * a running server: two aim at a loopback port with no listener, the third names a driver that is
 * not installed. In each, open succeeds and any failure shows up at the first call that needs a
 * connection.
 */
#include <gtest/gtest.h>

#include "server/db/database.h"
#include "server/testing/server_fixture.h"

namespace vakor::db {
namespace {

TEST(OdbcConnect, OpeningMakesNoConnection) {
    auto closedPort = testing::freeLoopbackPort();
    ASSERT_TRUE(closedPort) << closedPort.error().message;
    ConnectionSettings settings{"127.0.0.1," + std::to_string(*closedPort), "Vakor", "app", "secret", "", "FreeTDS", false};
    auto db = Database::open(settings);
    ASSERT_TRUE(db) << db.error().message;
    // The backend is known from the settings alone, before any connection exists.
    EXPECT_EQ((*db)->backendName(), "sqlserver");
}

TEST(OdbcConnect, ClosedPortFailsWithTheDriversMessage) {
    auto closedPort = testing::freeLoopbackPort();
    ASSERT_TRUE(closedPort) << closedPort.error().message;
    ConnectionSettings settings{"127.0.0.1," + std::to_string(*closedPort), "Vakor", "app", "secret", "", "FreeTDS", false};
    auto db = Database::open(settings);
    ASSERT_TRUE(db);
    Status ping = (*db)->ping();
    ASSERT_FALSE(ping);
    // 08001 is the ODBC state for a client unable to establish the connection.
    EXPECT_NE(ping.error().message.find("SQLSTATE 08001"), std::string::npos) << ping.error().message;
    EXPECT_EQ(ping.error().message.find("secret"), std::string::npos) << "the password leaked into the error";
    auto rows = (*db)->query("SELECT 1");
    EXPECT_FALSE(rows);
}

TEST(OdbcConnect, UnknownDriverIsReported) {
    // The driver manager has to find the driver before anything goes to the network, so the
    // address plays no part here.
    ConnectionSettings settings{"127.0.0.1,1433", "Vakor", "app", "secret", "", "No Such Driver 99", false};
    auto db = Database::open(settings);
    ASSERT_TRUE(db);
    Status ping = (*db)->ping();
    ASSERT_FALSE(ping);
    EXPECT_NE(ping.error().message.find("SQLSTATE"), std::string::npos) << ping.error().message;
}

}  // namespace
}  // namespace vakor::db
