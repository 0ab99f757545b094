// The access audit against the real server over a demo installation: plays and downloads
// written to the audit file with the call's number and kept from other users, the file kept and
// appended to across a restart, renamed aside at its size, the API's filters, pages and CSV, and
// the administrators-only rule.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/file_text.h"
#include "server/testing/shared_server.h"

namespace vakor::audit_settings {
namespace {

using nlohmann::json;
using vakor::testing::HttpClient;
using vakor::testing::HttpResponse;

namespace fs = std::filesystem;

// Small enough that a few dozen entries rename the file aside.
constexpr int kRotateKib = 2;

using vakor::testing::readFile;

// Each line must be a complete JSON document: parse throws on anything else, so a half-written or
// merged line fails the test that reads it.
std::vector<json> fileEntries(const std::string& path) {
    std::vector<json> entries;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) entries.push_back(json::parse(line));
    return entries;
}

// The id and the table together name a call in requests; the number is what the audit is expected
// to record beside them, though the play request does not send it.
struct Call {
    std::string id, table, number;
};

class AuditApi : public vakor::testing::SharedServerTest<AuditApi> {
public:
    static vakor::testing::ServerOptions serverOptions() {
        return {.env = {{"VAKOR_AUDIT_ROTATE_KB", std::to_string(kRotateKib)}}};
    }

protected:
    static std::string folder() { return server_->dir() + "/Log/audit"; }
    static std::string currentFile() { return folder() + "/access.jsonl"; }

    // The newest calls of the demo, with their numbers.
    static std::vector<Call> calls(HttpClient& http) {
        // Asks for up to 50 calls, as the paging test needs at least 30 different ones.
        auto answer = http.postJson("/api/search", R"({"per_page": 50})");
        EXPECT_EQ(answer.status, 200) << answer.body;
        std::vector<Call> found;
        json body = answer.json();
        for (const auto& call : body["calls"]) {
            found.push_back({call["call_id"], call["table"], call["dialed_number"]});
        }
        return found;
    }
    static HttpResponse play(HttpClient& http, const Call& call) {
        return http.postJson("/api/played", json{{"call_id", call.id}, {"table", call.table}}.dump());
    }
    // The query is given without its question mark; an empty one asks for the default list.
    static HttpResponse list(HttpClient& http, const std::string& query) {
        return http.get("/api/settings/audit" + (query.empty() ? "" : "?" + query));
    }
};

TEST_F(AuditApi, PlaysAndDownloadsAreWrittenWithTheCallsNumberAndNoSecret) {
    HttpClient http = signedIn("operator");
    auto found = calls(http);
    ASSERT_GE(found.size(), 2u);
    ASSERT_EQ(play(http, found[0]).status, 200);

    // The first call of the list whose recording is there, asked for as a download.
    std::optional<Call> downloaded;
    // Calls whose recording cannot be served are passed over. Such attempts must leave no entry,
    // since the checks below expect the play directly before the download.
    for (const auto& call : found) {
        auto answer = http.get("/api/audio/stream?call_id=" + call.id + "&table=" + call.table + "&download=1");
        if (answer.status != 200) continue;
        downloaded = call;
        break;
    }
    ASSERT_TRUE(downloaded) << "the demo should hold a recording among its newest calls";
    // Streaming for the player, whole or a range, is no download.
    auto streamed = http.get("/api/audio/stream?call_id=" + downloaded->id + "&table=" + downloaded->table);
    ASSERT_EQ(streamed.status, 200);
    auto ranged = http.get("/api/audio/stream?call_id=" + downloaded->id + "&table=" + downloaded->table,
                           {{"Range", "bytes=0-9"}});
    ASSERT_EQ(ranged.status, 206);

    // Read after the two streaming requests on purpose: the download must still be the last entry,
    // which shows that neither of them was written.
    auto entries = fileEntries(currentFile());
    ASSERT_GE(entries.size(), 2u);
    // Counted from the end, so entries already in the file do not matter.
    const json& playEntry = entries[entries.size() - 2];
    const json& downloadEntry = entries.back();
    EXPECT_EQ(playEntry["action"], "play");
    EXPECT_EQ(playEntry["user"], "operator");
    EXPECT_EQ(playEntry["address"], "127.0.0.1");
    EXPECT_EQ(playEntry["call_id"], found[0].id);
    EXPECT_EQ(playEntry["table"], found[0].table);
    // The request carried only the id and the table, so the number must have been looked up by the
    // server.
    EXPECT_EQ(playEntry["call_number"], found[0].number);
    EXPECT_EQ(downloadEntry["action"], "download");
    EXPECT_EQ(downloadEntry["call_id"], downloaded->id);
    EXPECT_EQ(downloadEntry["call_number"], downloaded->number);

    std::string text = readFile(currentFile());
    // The search runs over the whole file, not just the two entries above.
    for (const char* secret : {"password", "Cookie", "cookie", "vakor_session", "operator\",\"password"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    struct stat status {};
    ASSERT_EQ(::stat(currentFile().c_str(), &status), 0);
    // The mask drops the file type and keeps the permission and special bits. Only the owner may
    // read or write the file, and only the owner may enter the folder.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(folder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(AuditApi, OnlyAdministratorsReadTheAudit) {
    HttpClient anonymous = server_->client();
    // Without a session the answer is 401; a signed-in user who lacks the right gets 403, for the
    // list, the CSV and the page alike.
    EXPECT_EQ(list(anonymous, "").status, 401);
    HttpClient op = signedIn("operator");
    EXPECT_EQ(list(op, "").status, 403);
    EXPECT_EQ(list(op, "format=csv").status, 403);
    EXPECT_EQ(op.get("/settings/audit").status, 403);
    HttpClient admin = signedIn("admin");
    EXPECT_EQ(list(admin, "").status, 200);
    auto page = admin.get("/settings/audit");
    EXPECT_EQ(page.status, 200);
    // The Persian text means "access report"; finding it shows that the audit page itself was
    // served, not some other page with status 200.
    EXPECT_NE(page.body.find("گزارش دسترسی"), std::string::npos);
}

TEST_F(AuditApi, TheFileSurvivesARestartAndIsAppendedTo) {
    HttpClient op = signedIn("operator");
    auto found = calls(op);
    ASSERT_GE(found.size(), 3u);
    ASSERT_EQ(play(op, found[1]).status, 200);
    std::size_t before = fileEntries(currentFile()).size();

    ASSERT_TRUE(server_->restart());
    HttpClient again = signedIn("operator");
    ASSERT_EQ(play(again, found[2]).status, 200);
    auto entries = fileEntries(currentFile());
    // Exactly one entry more: the restart neither emptied the file nor wrote an entry of its own.
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(entries[before - 1]["call_id"], found[1].id);
    EXPECT_EQ(entries.back()["call_id"], found[2].id);
}

TEST_F(AuditApi, FiltersAndPagesRunNewestFirstOverTheRenamedAsideFiles) {
    HttpClient admin = signedIn("admin");
    HttpClient op = signedIn("operator");
    auto found = calls(admin);
    ASSERT_GE(found.size(), 30u);
    // Enough plays to rename the 2 KiB file aside more than once.
    for (int i = 0; i < 30; ++i) {
        // Every third play is the administrator's: i = 0, 3, ..., 27, which makes 10 of the 30.
        // The rest are the operator's.
        ASSERT_EQ(play(i % 3 ? op : admin, found[static_cast<std::size_t>(i) % found.size()]).status, 200);
    }
    std::size_t files = 0;
    for (const auto& item : fs::directory_iterator(folder())) {
        ++files;
        // The limit holds for each file, the current one included, so a file has to be renamed
        // before an entry would take it past 2048 bytes.
        EXPECT_LE(fs::file_size(item.path()), kRotateKib * 1024u) << item.path();
    }
    // Three files are the current one and at least two that were renamed aside.
    EXPECT_GE(files, 3u);

    auto all = list(admin, "per_page=200");
    ASSERT_EQ(all.status, 200) << all.body;
    json body = all.json();
    std::int64_t total = body["total"];
    EXPECT_GE(total, 30);
    // The comparisons below need the whole list on one page, so the total must stay within the 200
    // asked for.
    ASSERT_EQ(body["entries"].size(), static_cast<std::size_t>(total));
    // The last play comes first: i = 29 by the operator.
    EXPECT_EQ(body["entries"][0]["call_id"], found[29 % found.size()].id);
    // 29 % 3 is 2, which is not zero, so the last play was the operator's.
    EXPECT_EQ(body["entries"][0]["user"], "operator");
    EXPECT_FALSE(body["entries"][0]["time_jalali"].get<std::string>().empty());

    // Pages are slices of the whole list.
    auto second = list(admin, "page=2&per_page=7").json();
    EXPECT_EQ(second["page"], 2);
    EXPECT_EQ(second["per_page"], 7);
    EXPECT_EQ(second["total"], total);
    ASSERT_EQ(second["entries"].size(), 7u);
    // With 7 entries to a page, page 2 starts at index 7 of the whole list and ends at index 13.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(second["entries"][i], body["entries"][7 + i]) << i;

    // Filters: user (any case), the call's number, today's range in both calendars, and a
    // range that holds nothing.
    auto byUser = list(admin, "user=ADMIN&per_page=200").json();
    // An exact count: it holds because the tests above play calls only as the operator. A play by
    // the administrator added before this point would change it.
    EXPECT_EQ(byUser["total"], 10);
    for (const auto& entry : byUser["entries"]) EXPECT_EQ(entry["user"], "admin");
    Call numbered = found[0];
    // The first 30 calls are the ones played above, so a number found among them is sure to be in
    // the audit. Calls without a number are passed over.
    for (std::size_t i = 0; i < 30 && i < found.size(); ++i) {
        if (!found[i].number.empty()) {
            numbered = found[i];
            break;
        }
    }
    ASSERT_FALSE(numbered.number.empty()) << "the demo's newest calls should have numbers";
    auto byNumber = list(admin, "call=" + numbered.number + "&per_page=200").json();
    EXPECT_GE(byNumber["total"].get<int>(), 1);
    for (const auto& entry : byNumber["entries"]) {
        // Tested with find rather than for equality, so an entry whose number merely contains the
        // filter is accepted too.
        EXPECT_NE(entry["call_number"].get<std::string>().find(numbered.number), std::string::npos);
    }
    // The first ten characters are the date, in the year/month/day form that the filter also
    // takes.
    std::string jalaliToday = body["entries"][0]["time_jalali"].get<std::string>().substr(0, 10);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char isoToday[16];
    std::strftime(isoToday, sizeof isoToday, "%Y-%m-%d", &local);
    // The same day as both ends must return everything, so the range includes its last day in
    // full.
    EXPECT_EQ(list(admin, "from=" + jalaliToday + "&to=" + jalaliToday).json()["total"], total);
    EXPECT_EQ(list(admin, std::string("from=") + isoToday).json()["total"], total);
    // 1400/01/01 falls in March 2021, before any entry this test could have written.
    EXPECT_EQ(list(admin, "to=1400/01/01").json()["total"], 0);

    // A month 13, a word that is no date, and a range whose end lies before its start are each
    // refused with 400 rather than answered with an empty list.
    for (const char* wrong : {"from=1403/13/01", "to=yesterday", "from=1405/01/02&to=1405/01/01"}) {
        auto answer = list(admin, wrong);
        EXPECT_EQ(answer.status, 400) << wrong << answer.body;
    }
}

TEST_F(AuditApi, TheCsvHoldsTheFilteredEntriesWithAByteOrderMarkAndQuotedFields) {
    HttpClient admin = signedIn("admin");
    auto found = calls(admin);
    ASSERT_FALSE(found.empty());
    ASSERT_EQ(play(admin, found[0]).status, 200);
    // Fetched after the play and with the same filter as the CSV, so the two answers cover the
    // same entries.
    auto filtered = list(admin, "user=admin&per_page=200").json();

    auto csv = list(admin, "user=admin&format=csv");
    ASSERT_EQ(csv.status, 200) << csv.body;
    EXPECT_EQ(csv.header("Content-Type").value_or("").rfind("text/csv", 0), 0u);
    EXPECT_NE(csv.header("Content-Disposition").value_or("").find("attachment"), std::string::npos);
    // The body must open with the three bytes of the UTF-8 byte order mark, followed at once by
    // the quote of the first header field.
    ASSERT_EQ(csv.body.rfind("\xEF\xBB\xBF\"", 0), 0u);
    std::vector<std::string> lines;
    std::istringstream in(csv.body.substr(3));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One line more than the entries, for the header row. This also requires that no field
    // contains a line break.
    ASSERT_EQ(lines.size(), filtered["entries"].size() + 1);
    // Newest first, as the list: the first row is the play just made.
    EXPECT_NE(lines[1].find("\"" + found[0].id + "\""), std::string::npos) << lines[1];
    // The word is Persian for "play": the CSV gives the action in the reader's language, while the
    // audit file stores it as "play".
    EXPECT_NE(lines[1].find("\"پخش\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"admin\""), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace vakor::audit_settings
