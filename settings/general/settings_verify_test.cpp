// The connection test through its handler, on a database built from the schema, against
// listeners on loopback addresses of the test's own: every scope, its messages, open and closed
// ports, the exchange's default port, and the requests that are refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/general/general_handlers.h"
#include "settings/general/testing/settings_test_support.h"

namespace vakor::general_settings {
namespace {

using nlohmann::json;
using namespace testing;

// The pointer of the setting that holds a layer's TCP port. Its rows belong to single layers
// through RecordIdPointer, unlike the server names, which have one row each.
constexpr const char* kLayerPortKey = "8550bf24-628a-424e-b763-570ff662b617";
constexpr const char* kTcpLayer = "a1000000-0000-4000-8000-000000000001";
constexpr const char* kSerialLayer = "a1000000-0000-4000-8000-000000000002";
constexpr const char* kRecorder = "a2000000-0000-4000-8000-000000000001";

// A loopback address no other test process uses, so that nothing else listens on it.
std::string ownLoopbackAddress(int last) {
    // The low 16 bits of the process id choose the address. For 4660 (0x1234) the third part is
    // 0x12 = 18, and the fourth is (0x14 << 3) + last, so last = 1 gives 127.77.18.161. Only three
    // bits are left for last: keep it between 0 and 7, and give each test its own.
    unsigned pid = static_cast<unsigned>(::getpid());
    return "127.77." + std::to_string((pid >> 8) & 0xff) + "." + std::to_string(((pid & 0x1f) << 3) + last);
}

// A TCP socket bound to an address and port (0: any free port), listening or, to stand for a
// closed port, only holding the port so that nothing else takes it.
class Listener {
public:
    // Failures do not throw; they leave port_ at 0, so a test has to check port() before it relies
    // on the socket. A colon in the address selects IPv6.
    Listener(const std::string& address, int port, bool listening = true) {
        bool v6 = address.find(':') != std::string::npos;
        fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // sockaddr_storage is large enough for either address family, and starting from zeros
        // leaves no stray values in the fields not set below.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(static_cast<std::uint16_t>(port));
            ::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            a->sin_port = htons(static_cast<std::uint16_t>(port));
            ::inet_pton(AF_INET, address.c_str(), &a->sin_addr);
            length = sizeof *a;
        }
        // A port that is bound but not listening refuses connections, which is how a closed port
        // is played. errno is copied at once, before another call can change it.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 || (listening && ::listen(fd_, 16) != 0)) {
            error_ = errno;
            return;
        }
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length);
        // With port 0 the system picks the number during bind, so it has to be read back from the
        // socket, in network byte order.
        port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                         : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    }
    ~Listener() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    // Ports below 1024 need the right to bind them.
    bool refused() const { return error_ == EACCES || error_ == EPERM; }

private:
    int fd_ = -1;
    int port_ = 0;
    // The errno of a failed bind or listen. It stays 0 when the socket itself could not be
    // created, so refused() is false then.
    int error_ = 0;
};

class SettingsVerify : public ::testing::Test {
protected:
    testing::Answer verify(std::vector<std::pair<std::string, std::string>> query) {
        return settings.call(settingsVerifyHandler, "GET", "", std::move(query));
    }
    void addLayer(const char* id, const std::string& type, const std::string& port) {
        // For a TCP layer the Port column holds the host, not a number; the number comes from the
        // setting written by setLayerPort. The values go into the statement unquoted, so they must
        // not contain an apostrophe.
        settings.run(std::string("INSERT INTO CallCenterPhysicalLayer (VF_Id, PortType, Port, ComputerName) VALUES ('") +
                     id + "', '" + type + "', '" + port + "', '');");
    }
    void setLayerPort(const char* id, const std::string& value) {
        // The old row is deleted first, so a layer has one port row however often this is called.
        // The value is inserted without quotes, so "NULL" becomes an SQL NULL and "-5" a number.
        settings.run(std::string("DELETE FROM VF_GeneralSetting WHERE RecordIdPointer = '") + id + "';" +
                     "INSERT INTO VF_GeneralSetting (VFPointer, RecordIdPointer, Sequence, intValue) VALUES ('" +
                     kLayerPortKey + "', '" + id + "', 1, " + value + ");");
    }

    SettingsDatabase settings;
};

// The complete answer expected once a connection was attempted. The host is given as an address,
// so "ips" holds just that address, and only "ok", "port_open" and the end of the message depend
// on the result.
json reachable(const std::string& scope, const std::string& host, int port, bool open) {
    return json{{"ok", open},
                {"scope", scope},
                {"server", host},
                {"ips", json::array({host})},
                {"port", port},
                {"port_open", open},
                {"message", "سرور " + host + " در پورت " + std::to_string(port) +
                                (open ? " قابل دسترس است" : " پاسخ نمیدهد")}};
}

// The answer expected when no attempt was made: the server is empty, the port is 0 and there is no
// "ips" member at all.
json notTried(const std::string& scope, const std::string& message) {
    return json{{"ok", false}, {"scope", scope}, {"server", ""}, {"port", 0}, {"port_open", false}, {"message", message}};
}

TEST_F(SettingsVerify, ServerSettingsAreTestedOnTheirServicesPorts) {
    const std::string host = ownLoopbackAddress(1);
    settings.storeText(kArchiveName, host);
    // Stored with blanks around it, while the expected answer has the bare host, so the name must
    // be trimmed before it is used and shown.
    settings.storeText(kVakorName, "  " + host + " ");
    settings.storeText(kSqlName, host);
    struct Case {
        std::vector<std::pair<std::string, std::string>> query;
        std::string scope;
        int port;
    };
    // A request without a scope is treated as "archive". Nothing listens on these addresses, so
    // every port is reported closed, yet the status stays 200: an unreachable server is a result,
    // not a failed request.
    const std::vector<Case> cases = {
        {{}, "archive", 445},
        {{{"scope", "archive"}}, "archive", 445},
        {{{"scope", "vakor"}}, "vakor", 445},
        {{{"scope", "sql"}}, "sql", 1433},
    };
    for (const auto& c : cases) {
        auto answer = verify(c.query);
        EXPECT_EQ(answer.status, 200) << c.scope;
        EXPECT_EQ(answer.body, reachable(c.scope, host, c.port, false)) << c.scope;
    }
}

TEST_F(SettingsVerify, AnOpenFileSharingPortIsReachable) {
    const std::string host = ownLoopbackAddress(2);
    Listener share(host, 445);
    // Only a lack of rights skips the test. Any other reason for not getting port 445 leaves
    // port() at 0 and fails the next line.
    if (share.refused()) GTEST_SKIP() << "binding port 445 needs administrator rights";
    ASSERT_EQ(share.port(), 445);
    settings.storeText(kArchiveName, host);
    auto answer = verify({{"scope", "archive"}});
    EXPECT_EQ(answer.body, reachable("archive", host, 445, true));
}

TEST_F(SettingsVerify, AServerNameThatIsNotSetOrDoesNotResolveIsReported) {
    auto missing = verify({{"scope", "sql"}});
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body, notTried("sql", "نام سرور تنظیم نشده است"));

    // A name made of blanks must give the same answer as a missing row.
    settings.storeText(kSqlName, "   ");
    EXPECT_EQ(verify({{"scope", "sql"}}).body, notTried("sql", "نام سرور تنظیم نشده است"));

    // A name the resolver refuses by itself, so no name server is asked.
    settings.storeText(kSqlName, "bad..host");
    auto unresolved = verify({{"scope", "sql"}});
    EXPECT_EQ(unresolved.status, 200);
    // This differs from notTried in one point: the name that failed to resolve is reported as the
    // server. There is no "ips" member, and the port stays 0 because no connection was tried.
    EXPECT_EQ(unresolved.body, json({{"ok", false},
                                     {"scope", "sql"},
                                     {"server", "bad..host"},
                                     {"port", 0},
                                     {"port_open", false},
                                     {"message", "امکان حل نام سرور وجود ندارد: bad..host"}}));
}

TEST_F(SettingsVerify, ATcpLayerIsTestedOnItsPortSetting) {
    const std::string host = ownLoopbackAddress(3);
    // Nothing here accepts connections, and nothing needs to: the system completes the handshake
    // for a listening socket by itself.
    Listener exchange(host, 0);
    ASSERT_GT(exchange.port(), 0);
    // The type, the host and, further down, the id in the query are all padded with blanks, and
    // the layer must still be found and recognised as a TCP one.
    addLayer(kTcpLayer, " TcpIp ", " " + host + " ");
    setLayerPort(kTcpLayer, std::to_string(exchange.port()));
    auto open = verify({{"scope", "layer"}, {"id", std::string(" ") + kTcpLayer + " "}});
    EXPECT_EQ(open.status, 200);
    EXPECT_EQ(open.body, reachable("layer", host, exchange.port(), true));

    // The first listener stays open on its own port, so a closed result here can only come from
    // the newly stored port number.
    Listener closed(host, 0, false);
    ASSERT_GT(closed.port(), 0);
    setLayerPort(kTcpLayer, std::to_string(closed.port()));
    EXPECT_EQ(verify({{"scope", "layer"}, {"id", kTcpLayer}}).body, reachable("layer", host, closed.port(), false));
}

TEST_F(SettingsVerify, ATcpLayerWithoutAPortSettingIsTestedOnTheExchangeDefault) {
    const std::string host = ownLoopbackAddress(4);
    addLayer(kTcpLayer, "TcpIp", host);
    // The empty entry writes no setting and must come first, because each later pass leaves a row
    // behind. A missing row, 0, a negative number and NULL must all lead to port 2300.
    for (const char* setting : {"", "0", "-5", "NULL"}) {
        if (*setting) setLayerPort(kTcpLayer, setting);
        auto answer = verify({{"scope", "layer"}, {"id", kTcpLayer}});
        EXPECT_EQ(answer.body, reachable("layer", host, 2300, false)) << setting;
    }
}

TEST_F(SettingsVerify, AnIPv6AddressIsTested) {
    // The IPv6 loopback has just one address, shared by all processes, so the system picks a free
    // port instead of the test choosing one.
    Listener exchange("::1", 0);
    ASSERT_GT(exchange.port(), 0) << "no IPv6 loopback";
    addLayer(kTcpLayer, "TcpIp", "::1");
    setLayerPort(kTcpLayer, std::to_string(exchange.port()));
    EXPECT_EQ(verify({{"scope", "layer"}, {"id", kTcpLayer}}).body, reachable("layer", "::1", exchange.port(), true));
}

TEST_F(SettingsVerify, ASerialLayerIsAnsweredWithoutAnyAttempt) {
    // Were it tried, its port name would fail to resolve and the message would say so.
    addLayer(kSerialLayer, "SerialPort", "bad..host");
    // The time limit backs up the message check: an answer that waited on a network attempt would
    // take longer. The steady clock is not affected by changes to the system time.
    auto started = std::chrono::steady_clock::now();
    auto answer = verify({{"scope", "layer"}, {"id", kSerialLayer}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, notTried("layer", "لایه سریال از راه دور قابل بررسی نیست (پورت COM محلی است)"));
    // Only the exact type name is a TCP input.
    addLayer(kTcpLayer, "tcpip", "bad..host");
    // Blanks around the type are tolerated, as the TCP test shows, but letter case is not: "tcpip"
    // gets the answer of a serial layer.
    EXPECT_EQ(verify({{"scope", "layer"}, {"id", kTcpLayer}}).body["message"],
              "لایه سریال از راه دور قابل بررسی نیست (پورت COM محلی است)");
}

TEST_F(SettingsVerify, UnknownLayersAndServersAreNotFound) {
    EXPECT_EQ(verify({{"scope", "layer"}, {"id", kTcpLayer}}).body, notTried("layer", "لایه یافت نشد"));
    // An id that is not a GUID must read as an unknown layer and not surface as a database error.
    EXPECT_EQ(verify({{"scope", "layer"}, {"id", "not-a-guid"}}).body, notTried("layer", "لایه یافت نشد"));
    EXPECT_EQ(verify({{"scope", "recorder"}, {"id", kRecorder}}).body, notTried("recorder", "سرور یافت نشد"));
    // A database without the recorder table must answer just like one where the row is missing.
    settings.run("DROP TABLE OfflineRecordServers;");
    EXPECT_EQ(verify({{"scope", "recorder"}, {"id", kRecorder}}).body, notTried("recorder", "سرور یافت نشد"));
}

TEST_F(SettingsVerify, ARecorderServerIsTestedByItsTrimmedName) {
    const std::string host = ownLoopbackAddress(5);
    // The stored name has a blank before it and a tab after it. Recorder servers are tried on port
    // 445, like the archive.
    settings.run(std::string("INSERT INTO OfflineRecordServers (VF_Id, ServerName) VALUES ('") + kRecorder + "', ' " +
                 host + "\t');");
    auto answer = verify({{"scope", "recorder"}, {"id", kRecorder}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, reachable("recorder", host, 445, false));
}

TEST_F(SettingsVerify, RequestsThatNameNoRecordOrNoKnownScopeAreRefused) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> query;
        const char* message;
    };
    // A missing id and a blank one are refused alike, with a message that depends on the scope. An
    // empty scope is refused too, unlike a missing one, which means "archive", and the names are
    // case-sensitive.
    const std::vector<Case> cases = {
        {{{"scope", "layer"}}, "شناسه لایه مشخص نشده است"},
        {{{"scope", "layer"}, {"id", "  "}}, "شناسه لایه مشخص نشده است"},
        {{{"scope", "recorder"}}, "شناسه سرور مشخص نشده است"},
        {{{"scope", "recorder"}, {"id", ""}}, "شناسه سرور مشخص نشده است"},
        {{{"scope", ""}}, "محدوده معتبر نیست"},
        {{{"scope", "ARCHIVE"}}, "محدوده معتبر نیست"},
        {{{"scope", "ftp"}}, "محدوده معتبر نیست"},
    };
    for (const auto& c : cases) {
        auto answer = verify(c.query);
        EXPECT_EQ(answer.status, 400) << c.message;
        EXPECT_EQ(answer.body, json({{"ok", false}, {"message", c.message}}));
    }
}

}  // namespace
}  // namespace vakor::general_settings
