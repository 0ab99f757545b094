// What a client can make the server write, against the real server over a demo installation:
// log lines, redirect headers, caching of signed-in answers, the Host header and the log file's
// permissions.
#include <sys/stat.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/core/strings.h"
#include "server/embedded/embedded_files.h"
#include "server/testing/shared_server.h"

namespace vakor {
namespace {

using testing::HttpClient;
using testing::HttpResponse;
using testing::TestServer;

// What a forged line would look like; no line of the log may begin with it.
const std::string kForged = "[2030-01-01 00:00:00] | INFO | LOGIN_COMPLETE | User: forged";

// Tests only the stamp at the start of a line, not the level or message behind it. The size check
// comes first because it keeps every index used below inside the line: the stamp and its separator
// fill positions 0 to 23, hence 24.
bool isEventLine(const std::string& line) {
    // "[YYYY-MM-DD HH:MM:SS] | "
    if (line.size() < 24 || line[0] != '[' || line[20] != ']' || line.compare(21, 3, " | ") != 0) return false;
    // These are the digit positions of the stamp: 1 to 4 hold the year, 6 and 7 the month, 18 and
    // 19 the seconds, with the closing bracket at 20.
    for (int i : {1, 2, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19}) {
        if (line[i] < '0' || line[i] > '9') return false;
    }
    return true;
}

// Naming itself as the template argument gives each suite its own instantiation of the base, so
// static members of the base are not shared between suites.
class LogLines : public testing::SharedServerTest<LogLines> {};

// A request template with one marker. QFIELD in the target takes the percent-encoded value, while
// FIELD in the body takes a complete JSON string with its quotes, so the templates leave FIELD
// unquoted.
struct LoggedField {
    const char* name;
    std::string method;
    std::string target;
    std::string body;  // with FIELD where the hostile value goes (JSON-escaped there)
};

// Each request field that a handler writes into a log line, with the hostile value in it.
const std::vector<LoggedField> kLoggedFields = {
    {"loginName", "POST", "/api/login", R"({"username":FIELD,"password":"x"})"},
    {"searchPhone", "POST", "/api/search", R"({"phone":FIELD})"},
    {"searchDateFrom", "POST", "/api/search", R"({"date_from":FIELD})"},
    {"searchDateTo", "POST", "/api/search", R"({"date_to":FIELD})"},
    {"searchType", "POST", "/api/search", R"({"type":FIELD})"},
    {"streamCallId", "GET", "/api/audio/stream?table=OfflineCallInfo&call_id=QFIELD", ""},
    {"streamTable", "GET", "/api/audio/stream?call_id=1&table=QFIELD", ""},
    {"checkTable", "GET", "/api/audio/check?call_id=1&table=QFIELD", ""},
    {"batchTable", "POST", "/api/audio/check", R"({"items":[{"call_id":"1","table":FIELD}]})"},
    {"playedCallId", "POST", "/api/played", R"({"call_id":FIELD,"table":"OfflineCallInfo"})"},
    {"settingsPathId", "DELETE", "/api/settings/cclayer/QFIELD", ""},
    {"maintenanceTable", "GET", "/api/settings/dbadmin/browse?table=QFIELD", ""},
};

// One value in two forms, because a control character cannot stand raw in a request target but can
// be carried in a JSON body by escaping.
struct HostileValue {
    const char* name;
    std::string text;
    std::string query;  // the same, percent-encoded for a URL
};

// Must stay below kForged: globals of one source file are initialised in order of definition, and
// two entries copy that string. The nul entry gives its length, 3, because a string built from the
// bare literal would end at the zero byte and hold only "x".
const std::vector<HostileValue> kHostileValues = {
    {"lineFeed", "x\n" + kForged, "x%0A%5B2030-01-01%2000%3A00%3A00%5D%20%7C%20INFO%20%7C%20LOGIN_COMPLETE"},
    {"carriageReturnLineFeed", "x\r\n" + kForged, "x%0D%0A%5B2030-01-01%2000%3A00%3A00%5D%20%7C%20INFO"},
    {"ansiEscape", "x\x1b[2J\x1b[31mred", "x%1B%5B2J%1B%5B31mred"},
    {"nul", std::string("x\0y", 3), "x%00y"},
};

// Sends every field with every value, 12 by 4 requests, and only then reads the log once, so the
// checks below cover all of them together.
TEST_F(LogLines, EveryLoggedRequestFieldStaysOnOneLine) {
    HttpClient http = signedIn("admin");
    for (const LoggedField& field : kLoggedFields) {
        for (const HostileValue& value : kHostileValues) {
            SCOPED_TRACE(std::string(field.name) + "/" + value.name);
            std::string target = field.target;
            // A target without the marker is sent as it stands. The length 6 is that of QFIELD and
            // must change with it, as must the 5 for FIELD below.
            if (auto at = target.find("QFIELD"); at != std::string::npos) target.replace(at, 6, value.query);
            std::string body = field.body;
            // dump() writes the quotes and escapes, so a line feed travels as the two characters
            // \n inside valid JSON and is a real line feed again once the body is parsed.
            if (auto at = body.find("FIELD"); at != std::string::npos) body.replace(at, 5, nlohmann::json(value.text).dump());
            // The login request goes out from a client that has not signed in; the other requests
            // use the administrator's. The comparison goes through std::string because two const
            // char pointers would be compared by address.
            HttpClient fresh = field.name == std::string("loginName") ? server_->client() : http;
            auto answer = fresh.request(field.method, target, body, {{"Content-Type", "application/json"}});
            // Any status will do, since many of these values are rightly refused. What counts is
            // that an answer came at all; the verdict is in the log.
            EXPECT_NE(answer.status, 0) << answer.error;
        }
    }
    std::string log = server_->logText();
    std::istringstream lines(log);
    std::size_t count = 0;
    // getline splits at line feeds only, so a carriage return stays inside the line, where the
    // check below can find it.
    for (std::string line; std::getline(lines, line);) {
        ++count;
        EXPECT_TRUE(isEventLine(line)) << "line " << count << " is not an event line: " << line.substr(0, 200);
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << "an escape sequence reached the log: " << line.substr(0, 200);
        EXPECT_EQ(line.find('\r'), std::string::npos) << line.substr(0, 200);
        // The needle is a char on purpose: the literal "\0" would be taken as an empty string,
        // which find reports at position 0 of every line.
        EXPECT_EQ(line.find('\0'), std::string::npos) << line.substr(0, 200);
    }
    // The doubled backslash stands for one in the log: the line feed must appear as a backslash
    // and an n, with the rest of the value following on the same line. This also shows that the
    // value was logged and not dropped.
    EXPECT_NE(log.find("LOGIN_FAILED | User: x\\n[2030-01-01"), std::string::npos) << "the value is written visibly";
    // The same for the escape character, which must appear as the four characters \x1b.
    EXPECT_NE(log.find("phone=x\\x1b[2J"), std::string::npos);
}

class Redirects : public testing::SharedServerTest<Redirects> {};

// A request whose target ends in a slash, and the exact Location expected for the address without
// it.
struct RedirectCase {
    const char* name;
    std::string method;
    std::string target;
    std::string location;  // the path, encoded again
};

// The targets use lower-case escapes and the expected addresses upper-case ones, so %0d must come
// back as %0D: the path is encoded anew, not copied from the request. Colon, equals sign and %20
// come back as they were sent.
const std::vector<RedirectCase> kSlashRedirects = {
    {"crlfInAnAdminPath", "DELETE", "/api/settings/cclayer/%0d%0aSet-Cookie:%20x=1/",
     "/api/settings/cclayer/%0D%0ASet-Cookie:%20x=1"},
    {"crOnly", "DELETE", "/api/settings/cclayer/%0dSet-Cookie:%20x=1/", "/api/settings/cclayer/%0DSet-Cookie:%20x=1"},
    {"lfOnly", "DELETE", "/api/settings/ccformat/%0aSet-Cookie:%20x=1/", "/api/settings/ccformat/%0ASet-Cookie:%20x=1"},
    {"nul", "DELETE", "/api/settings/ivr/channel/%00x/", "/api/settings/ivr/channel/%00x"},
    {"headerOfItsOwn", "DELETE", "/api/settings/recorder/path/x%0d%0aX-Injected:%201/",
     "/api/settings/recorder/path/x%0D%0AX-Injected:%201"},
};

// The client never signs in, so these redirects must be given before any demand for a session,
// even on settings paths.
TEST_F(Redirects, NoDecodedControlCharacterReachesAHeader) {
    HttpClient http = server_->client();
    for (const RedirectCase& c : kSlashRedirects) {
        SCOPED_TRACE(c.name);
        auto answer = http.request(c.method, c.target);
        // Ends the test at once, because the absence checks below would pass on an answer that
        // never came.
        ASSERT_NE(answer.status, 0) << answer.error;
        EXPECT_FALSE(answer.header("X-Injected"));
        for (const std::string& cookie : answer.headerValues("Set-Cookie")) {
            // rfind with position 0 can match only at the start, so this asks whether the cookie
            // begins with x=1. Other cookies are allowed.
            EXPECT_NE(cookie.rfind("x=1", 0), 0u) << "a header was injected: " << cookie;
        }
        for (const auto& [name, value] : answer.headers) {
            // The length 3 keeps the zero byte in the set of characters searched for; without it
            // the set would end after the line feed.
            EXPECT_EQ(value.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << name;
        }
        // 307 makes the client repeat the same method, so a DELETE stays a DELETE. The plain GET
        // further down is answered with 301.
        EXPECT_EQ(answer.status, 307);
        // header() gives an optional, so a missing Location fails here as well as a different one.
        EXPECT_EQ(answer.header("Location"), c.location);
    }
    // An ordinary redirect keeps its path and query.
    auto plain = http.get("/login/?next=1");
    EXPECT_EQ(plain.status, 301);
    EXPECT_EQ(plain.header("Location"), "/login?next=1");
    // A path of letters outside ASCII goes out percent-encoded.
    auto encoded = http.request("DELETE", "/api/settings/cclayer/%D8%B9/");
    EXPECT_EQ(encoded.status, 307);
    EXPECT_EQ(encoded.header("Location"), "/api/settings/cclayer/%D8%B9");
}

class CacheControl : public testing::SharedServerTest<CacheControl> {};

// Whether a Cache-Control value holds the directive ("no-store, no-cache" holds "no-store").
bool hasDirective(const std::string& value, const std::string& directive) {
    // Compares whole directives, not substrings: "no-cache, no-store" is split at the comma and
    // "no-store" is found after the blank before it is trimmed.
    std::istringstream parts(value);
    for (std::string part; std::getline(parts, part, ',');) {
        // For a part of blanks alone the search gives npos, which erases everything; the next line
        // then computes npos + 1, which is 0, and erases from the start of an empty string, which
        // is allowed.
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        if (part == directive) return true;
    }
    return false;
}

// One request and the directive its answer must carry. The value may hold further directives,
// since it is checked with hasDirective.
struct CacheCase {
    const char* name;
    std::string method;
    std::string target;
    std::string body;
    bool signedIn;
    std::optional<std::string> cacheControl;  // nullopt: no header
};

// Covers refusals, a missing page and the login page as well as signed-in answers. Only the static
// files may be kept, and then only if the browser asks again before using them.
const std::vector<CacheCase> kCacheCases = {
    {"search", "POST", "/api/search", "{}", true, "no-store"},
    {"latest", "GET", "/api/latest", "", true, "no-store"},
    {"users", "GET", "/api/users", "", false, "no-store"},
    {"loginRefused", "POST", "/api/login", R"({"username":"admin","password":"no"})", false, "no-store"},
    {"unauthorized", "GET", "/api/latest", "", false, "no-store"},
    {"callsPage", "GET", "/", "", true, "no-store"},
    {"dashboardPage", "GET", "/dashboard", "", true, "no-store"},
    {"settingsPage", "GET", "/settings", "", true, "no-store"},
    {"loginPage", "GET", "/login", "", false, "no-store"},
    {"notFound", "GET", "/nope", "", true, "no-store"},
    // A version other than the file's content tag may name older bytes: asked about again.
    {"staticOtherVersion", "GET", "/static/js/app.js?v=34", "", false, "no-cache"},
    {"staticPlain", "GET", "/static/css/style.css", "", false, "no-cache"},
};

// Two clients serve the whole table, one signed in and one not. The refused login in the table
// leaves the second without a session, so the order of the rows does not matter.
TEST_F(CacheControl, SignedInAnswersAndJsonAreNeverStored) {
    HttpClient in = signedIn("admin");
    HttpClient out = server_->client();
    for (const CacheCase& c : kCacheCases) {
        SCOPED_TRACE(c.name);
        // A reference, so that both clients are used in place and not copied for each row.
        HttpClient& http = c.signedIn ? in : out;
        auto answer = http.request(c.method, c.target, c.body, {{"Content-Type", "application/json"}});
        ASSERT_NE(answer.status, 0) << answer.error;
        // Presence is compared first, so that a missing header is reported as such, together with
        // the status.
        EXPECT_EQ(answer.header("Cache-Control").has_value(), c.cacheControl.has_value()) << "status " << answer.status;
        if (c.cacheControl) {
            EXPECT_TRUE(hasDirective(answer.header("Cache-Control").value_or(""), *c.cacheControl))
                << answer.header("Cache-Control").value_or("");
        }
    }
    // Comes after the loop because it signs this client in, and the rows above need it signed out.
    // Here the whole header value must match, not just one directive.
    auto login = out.signIn("operator", "operator");
    EXPECT_EQ(login.status, 200);
    EXPECT_EQ(login.header("Cache-Control"), "no-store");
}

// The addresses a page gives its style sheet and scripts carry each file's content tag, and only
// those are kept for a year: a changed file gets a new address, so no browser keeps old bytes.
TEST_F(CacheControl, PagesGiveStaticFilesTheirContentVersions) {
    auto page = server_->client().get("/login");
    ASSERT_EQ(page.status, 200);
    std::vector<std::string> addresses;
    // Collects each address from "/static/" up to the closing quote of either kind:
    // href="/static/css/a.css?v=1f" gives /static/css/a.css?v=1f. The search resumes one character
    // further on, so the loop always advances.
    for (std::size_t at = page.body.find("/static/"); at != std::string::npos; at = page.body.find("/static/", at + 1)) {
        std::string address = page.body.substr(at, page.body.find_first_of("\"'", at) - at);
        if (address.find("?v=") != std::string::npos) addresses.push_back(address);
    }
    // Keeps the loop below from passing on an empty list.
    ASSERT_GE(addresses.size(), 2u) << page.body;
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_EQ(address.find("?v=34"), std::string::npos);
        auto file = server_->client().get(address);
        EXPECT_EQ(file.status, 200);
        // 31536000 seconds are 365 days. A browser may keep the file that long without asking,
        // which holds only because other content has another address.
        EXPECT_EQ(file.header("Cache-Control"), "public, max-age=31536000, immutable");
        // The 3 skips "?v=". The address carries the tag bare and the header carries it in quotes,
        // so ?v=1f belongs to the ETag "1f".
        EXPECT_EQ("\"" + address.substr(address.find("?v=") + 3) + "\"", file.header("ETag"));
    }
}

// Static files are written from the compiled-in bytes where they lie: each answer, plain or
// gzip, text or binary, one after another on one connection, is those bytes whole.
TEST_F(CacheControl, StaticFilesGoOutAsTheirCompiledInBytes) {
    auto client = server_->client();
    for (const char* file : {"css/style.css", "js/app.js", "favicon.svg", "js/i18n.js"}) {
        SCOPED_TRACE(file);
        // The compiled-in name has no leading slash, while the URL does.
        auto asset = embedded::findAsset(std::string("static/") + file);
        ASSERT_TRUE(asset);
        auto plain = client.get(std::string("/static/") + file);
        ASSERT_EQ(plain.status, 200) << plain.error;
        EXPECT_EQ(plain.body, asset->data);
        EXPECT_EQ(plain.header("Content-Length"), std::to_string(asset->data.size()));
        // A file without a packed form has nothing more to compare.
        if (asset->gzip.empty()) continue;
        auto packed = client.get(std::string("/static/") + file, {{"Accept-Encoding", "gzip"}});
        ASSERT_EQ(packed.status, 200) << packed.error;
        EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
        // The client hands over the body still packed, so it can be compared directly with the
        // stored gzip bytes.
        EXPECT_EQ(packed.body, asset->gzip);
    }
}

// A 304 carries no Content-Length, as a length of 0 would tell a cache that the file is empty,
// and the connection it came on carries the next request as usual.
TEST_F(CacheControl, NotModifiedHasNoLengthAndKeepsTheConnection) {
    // An ordinary request first, to learn the current tag and the body that the raw exchange is
    // compared with.
    auto file = server_->client().get("/static/css/style.css");
    ASSERT_EQ(file.status, 200) << file.error;
    const std::string tag = file.header("ETag").value_or("");
    ASSERT_FALSE(tag.empty());
    // Ends after the Host line without the blank line, so that each request below can add its own
    // headers.
    const std::string head =
        "GET /static/css/style.css HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
    // Both requests are sent together. Only the second asks for the connection to be closed, so
    // the first must leave it open for the second to be answered.
    auto exchange = server_->client().sendRawUntilClosed(head + "If-None-Match: " + tag + "\r\n\r\n" + head +
                                                         "Connection: close\r\n\r\n");
    ASSERT_TRUE(exchange.error.empty()) << exchange.error;
    const std::string& bytes = exchange.received;
    // A 304 has no body, so its first blank line is also the end of the answer.
    const std::size_t firstEnd = bytes.find("\r\n\r\n");
    ASSERT_NE(firstEnd, std::string::npos) << bytes;
    // The + 2 keeps the line end of the last header, so each header stands between two line ends
    // and can be searched for as a whole line. Lower case is used because header names may be
    // written in any case, which is why the tag is lowered too.
    const std::string notModified = asciiLower(bytes.substr(0, firstEnd + 2));
    EXPECT_EQ(notModified.rfind("http/1.1 304 not modified\r\n", 0), 0u) << notModified;
    EXPECT_EQ(notModified.find("\r\ncontent-length:"), std::string::npos) << notModified;
    EXPECT_EQ(notModified.find("\r\ntransfer-encoding:"), std::string::npos) << notModified;
    EXPECT_NE(notModified.find("\r\netag: " + asciiLower(tag) + "\r\n"), std::string::npos) << notModified;

    // The second answer begins right after the 304's head and is the whole file.
    const std::string rest = bytes.substr(firstEnd + 4);
    const std::size_t secondEnd = rest.find("\r\n\r\n");
    ASSERT_NE(secondEnd, std::string::npos) << rest.substr(0, 200);
    const std::string full = asciiLower(rest.substr(0, secondEnd + 2));
    EXPECT_EQ(full.rfind("http/1.1 200 ok\r\n", 0), 0u) << full;
    EXPECT_NE(full.find("\r\ncontent-length: " + std::to_string(file.body.size()) + "\r\n"), std::string::npos) << full;
    // Nothing may follow the file: the connection was read until it closed, so any stray byte
    // would make the two differ.
    EXPECT_EQ(rest.substr(secondEnd + 4), file.body);
}

// Sends hand-written request heads, which can be malformed in ways an ordinary client call would
// not produce.
class HostHeader : public testing::SharedServerTest<HostHeader> {};

struct RawCase {
    const char* name;
    std::string head;  // request line and header lines, each ending in CRLF, without the blank line
    int status;
};

// The rule counts Host lines and not their content: an empty Host is accepted, two equal ones are
// refused. HTTP/1.0 does not require the header.
TEST_F(HostHeader, AnHttp11RequestNeedsExactlyOneHostAndNoFoldedLines) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
    // Built inside the test because the Host line needs the port of the running server. The folded
    // X-Note cases carry a proper Host, so only the fold can be the cause of their 400.
    const std::vector<RawCase> cases = {
        {"oneHost", "GET /login HTTP/1.1\r\n" + host, 200},
        {"noHost", "GET /login HTTP/1.1\r\n", 400},
        {"twoHosts", "GET /login HTTP/1.1\r\n" + host + host, 400},
        {"twoDifferentHosts", "GET /login HTTP/1.1\r\n" + host + "Host: other.example\r\n", 400},
        {"emptyHost", "GET /login HTTP/1.1\r\nHost: \r\n", 200},
        {"http10WithoutHost", "GET /login HTTP/1.0\r\n", 200},
        {"foldedHeader", "GET /login HTTP/1.1\r\n" + host + "X-Note: one\r\n  two\r\n", 400},
        {"foldedWithTab", "GET /login HTTP/1.1\r\n" + host + "X-Note: one\r\n\ttwo\r\n", 400},
        {"foldedHost", "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\n :" + std::to_string(server_->port()) + "\r\n", 400},
    };
    HttpClient http = server_->client();
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = http.sendRaw(c.head + "Connection: close\r\n\r\n");
        EXPECT_EQ(answer.status, c.status) << answer.error << answer.body;
    }
}

// Starts its own servers, since the list is passed in the environment at the start.
TEST(AllowedHosts, OnlyTheNamedHostsAreServedWhenAListIsGiven) {
    // The blanks and capitals are deliberate: entries must be trimmed and compared without regard
    // to case for the cases below to hold.
    auto server = TestServer::start({.env = {{"VAKOR_ALLOWED_HOSTS", " Vakor.Example , 127.0.0.1,[::1]"}}});
    ASSERT_TRUE(server) << server.error().message;
    const std::string port = std::to_string((*server)->port());
    struct Case {
        const char* name;
        std::string host;
        int status;
    };
    // The port plays no part in the match, and the name must match whole: a longer name that ends
    // in a listed one is refused, and so is a listed name with a dot after it.
    for (const Case& c : {Case{"listedName", "vakor.example:" + port, 200}, Case{"listedNameUpperCase", "VAKOR.EXAMPLE", 200},
                          Case{"listedAddress", "127.0.0.1:" + port, 200}, Case{"listedIpv6", "[::1]:" + port, 200},
                          Case{"rebindingName", "attacker.example:" + port, 400},
                          Case{"suffixOfAListedName", "evil-vakor.example", 400},
                          Case{"listedNameWithDot", "vakor.example.", 400}}) {
        SCOPED_TRACE(c.name);
        auto answer = (*server)->client().sendRaw("GET /login HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(answer.status, c.status) << answer.body;
    }
    // A page of a rebinding name cannot post as if it were the server's own origin.
    auto forged = (*server)->client().sendRaw(
        "POST /api/login HTTP/1.1\r\nHost: attacker.example:" + port + "\r\nOrigin: http://attacker.example:" + port +
        "\r\nContent-Type: application/json\r\nContent-Length: 39\r\nConnection: close\r\n\r\n" +
        R"({"username":"admin","password":"admin"})");
    // Origin and Host agree and the body is a complete login, so it is the host list that must
    // refuse the request.
    EXPECT_EQ(forged.status, 400);
    // No cookie means that no session was opened.
    EXPECT_TRUE(forged.headerValues("Set-Cookie").empty());

    auto any = TestServer::start();
    ASSERT_TRUE(any) << any.error().message;
    auto answer = (*any)->client().sendRaw("GET /login HTTP/1.1\r\nHost: whatever.example\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answer.status, 200) << "without a list every host is served";
}

TEST(LogFile, IsReadableByItsOwnerAndGroupOnly) {
    auto server = TestServer::start();
    ASSERT_TRUE(server) << server.error().message;
    struct stat info {};
    // stat gives 0 on success. The test stops otherwise, as the mode would still be zero.
    ASSERT_EQ(::stat(((*server)->dir() + "/Log/VakorWebServer/VakorWebServer.log").c_str(), &info), 0);
    // The mask removes the file type bits. 0640 is read and write for the owner, read for the
    // group and nothing for others, and the match must be exact.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace vakor
