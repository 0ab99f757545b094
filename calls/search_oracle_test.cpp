// The call search against a model of its own (calls/testing/search_oracle.h): generated calls
// with same-second calls, calls stored in several tables with their own details, calls stored
// twice in one table, NULL numbers, durations, cards, channels, servers and played marks, one
// table alone and tables without calls. Every filter, every sort key in both directions, page
// sizes and pages drawn from a seeded generator (the first, the second, one inside, the last, one
// past the last, and all at once), with and without kept totals. Which way the search answered a
// page (its start limit, or the whole union after it) is read from the statements it ran.
#include <algorithm>
#include <map>
#include <memory>
#include <cstdio>
#include <stdexcept>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calls/call_search.h"
#include "calls/search_totals.h"
#include "calls/testing/search_oracle.h"
#include "server/db/testing/counting_execer.h"
#include "server/db/testing/test_database.h"

namespace vakor::calls {
namespace {

using db::testing::CountingExecer;
using db::testing::RecordedStatement;
using db::testing::TestDatabase;
using testing::CallData;
using testing::Generation;
using testing::Layout;
using testing::ModelPage;
using testing::SearchModel;
using testing::StoredCall;

// A database holding generated calls, with the caches a server would keep across searches.
struct SearchData {
    explicit SearchData(const Generation& generation) : data(testing::generateCalls(generation)) {
        Status written = testing::writeCalls(database, data);
        if (!written) throw std::runtime_error("write calls: " + written.error().message);
    }
    explicit SearchData(CallData given) : data(std::move(given)) {
        Status written = testing::writeCalls(database, data);
        if (!written) throw std::runtime_error("write calls: " + written.error().message);
    }

    TestDatabase database;
    CallData data;
    ChannelNameCache names;
    SearchTotalCache totals;
};

struct NamedFilters {
    std::string name;
    SearchFilters filters;
};

std::vector<NamedFilters> filterCases() {
    std::vector<NamedFilters> cases;
    auto add = [&](const char* name, auto change) {
        SearchFilters f;
        change(f);
        cases.push_back({name, f});
    };
    add("no filter", [](SearchFilters&) {});
    add("phone fragment", [](SearchFilters& f) { f.phone = "12"; });
    add("phone with a one-character wildcard", [](SearchFilters& f) { f.phone = "0_12"; });
    add("phone with a run wildcard", [](SearchFilters& f) { f.phone = "2%00"; });
    add("phone with a character class", [](SearchFilters& f) { f.phone = "[3-4]1"; });
    add("phone that every stored number matches", [](SearchFilters& f) { f.phone = "%"; });
    add("one day", [](SearchFilters& f) { f.dateFrom = f.dateTo = "2024-03-20"; });
    add("from a day", [](SearchFilters& f) { f.dateFrom = "2024-03-22"; });
    add("up to a day", [](SearchFilters& f) { f.dateTo = "2024-03-19"; });
    add("time of day", [](SearchFilters& f) {
        f.fromTime = "09:00";
        f.toTime = "11:30";
    });
    add("from a time", [](SearchFilters& f) { f.fromTime = "15:02"; });
    add("up to a time", [](SearchFilters& f) { f.toTime = "08:01"; });
    add("type", [](SearchFilters& f) { f.type = "incoming"; });
    add("type key in capitals", [](SearchFilters& f) { f.type = "Outgoing_Missed"; });
    add("unknown type", [](SearchFilters& f) { f.type = "fax"; });
    add("durations", [](SearchFilters& f) {
        f.minDuration = "10";
        f.maxDuration = "400";
    });
    add("signed minimum and unreadable maximum", [](SearchFilters& f) {
        f.minDuration = "+25";
        f.maxDuration = " 5";
    });
    add("server", [](SearchFilters& f) { f.serverId = "2"; });
    add("channel", [](SearchFilters& f) { f.channelId = "3"; });
    add("channel as sent by an older page", [](SearchFilters& f) { f.channelId = "all"; });
    add("played", [](SearchFilters& f) { f.played = true; });
    add("not played, never marked included", [](SearchFilters& f) { f.played = false; });
    add("channel, played and a day", [](SearchFilters& f) {
        f.channelId = "2";
        f.played = true;
        f.dateFrom = f.dateTo = "2024-03-21";
    });
    add("phone and days", [](SearchFilters& f) {
        f.phone = "0";
        f.dateFrom = "2024-03-19";
        f.dateTo = "2024-03-21";
    });
    add("nothing matches", [](SearchFilters& f) { f.phone = "no such number"; });
    return cases;
}

SearchFilters filtersNamed(const std::string& name) {
    for (const auto& c : filterCases()) {
        if (c.name == name) return c.filters;
    }
    throw std::invalid_argument("no filter case " + name);
}

SearchFilters sorted(SearchFilters f, const char* by, const char* order) {
    f.sortBy = by;
    f.sortOrder = order;
    return f;
}

// Searches by start time, in the ways the page and older clients send them.
const std::pair<const char*, const char*> kStartSorts[] = {{"date", "desc"}, {"date", "asc"}};
const std::pair<const char*, const char*> kOtherStartSorts[] = {{"time", "ASC"}, {"", "up"}, {"unknown", "desc"}};
const char* const kOtherSortKeys[] = {"duration", "dialed", "caller", "type", "card", "channel"};

bool isPageStatement(const RecordedStatement& s) { return !s.failed && s.hasColumn("TotalCnt"); }

::testing::AssertionResult sameAsModel(const SearchPage& actual, const ModelPage& expected) {
    if (actual.total != expected.total) {
        return ::testing::AssertionFailure() << "total " << actual.total << ", the model " << expected.total;
    }
    for (std::size_t i = 0; i < std::max(actual.calls.size(), expected.calls.size()); ++i) {
        std::string got = i < actual.calls.size() ? toJson(actual.calls[i]).dump() : "(none)";
        std::string want = i < expected.calls.size() ? expected.calls[i].dump() : "(none)";
        if (got != want) {
            return ::testing::AssertionFailure() << actual.calls.size() << " calls, the model " << expected.calls.size()
                                                 << "; the first difference at " << i << ":\n  search " << got
                                                 << "\n  model  " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// What a run of searches met, so that a test can show its data reached the cases it claims.
struct Coverage {
    int pagesCompared = 0;
    int boundariesInsideTies = 0;  // a page starting between two calls equal on the sort column
    int limitedAnswers = 0;
    int fallbacks = 0;
};

class ModelComparison {
public:
    explicit ModelComparison(SearchData& s, std::uint32_t seed = 7) : s_(s), random_(seed) {}

    // The page sizes: every call at once (0), a drawn small one, a drawn larger one and the whole
    // answer in one page; for each, the first, second, a drawn, the last and the next pages.
    void expectModelPages(const SearchFilters& filters, const std::string& label) {
        SearchModel model(s_.data, filters);
        const std::int64_t total = model.total();
        std::vector<std::int64_t> sizes = {0, 1 + draw(9), 10 + draw(90), total + 3};
        for (std::int64_t perPage : sizes) {
            std::int64_t last = perPage > 0 ? (total + perPage - 1) / perPage : 1;
            std::set<std::int64_t> pages = {1, 2, 1 + draw(std::max<std::int64_t>(last, 1)), last, last + 1};
            if (perPage == 0) pages = {1};
            for (std::int64_t page : pages) {
                if (page >= 1) expectPage(model, filters, page, perPage, label);
            }
        }
    }

    void expectPage(const SearchModel& model, const SearchFilters& filters, std::int64_t page, std::int64_t perPage,
                    const std::string& label) {
        std::string where = label + ", page " + std::to_string(page) + " at " + std::to_string(perPage) + " a page";
        CountingExecer counted(s_.database.db());
        auto actual = searchTables(counted, page, perPage, filters, s_.names, &s_.totals);
        ASSERT_TRUE(actual.ok()) << where << ": " << actual.error().message;
        EXPECT_TRUE(sameAsModel(*actual, model.page(page, perPage))) << where;
        ++coverage.pagesCompared;

        std::vector<std::size_t> params;
        for (const auto& statement : counted.statements()) {
            if (isPageStatement(statement)) params.push_back(statement.params);
        }
        EXPECT_LE(params.size(), 2u) << where << ": at most the limited page and the whole union";
        // Every call at once runs the union alone, without paging: the limited statement has
        // three parameters more (the limit and two for paging), the whole union's page two.
        if (perPage == 0 && params.size() == 1) unionParams_ = params[0];
        if (params.size() == 2) ++coverage.fallbacks;
        if (params.size() == 1 && perPage > 0 && params[0] == unionParams_ + 3) ++coverage.limitedAnswers;
        std::int64_t first = perPage * (page - 1);
        if (perPage > 0 && first > 0 && model.tiedWithPrevious(static_cast<std::size_t>(first))) {
            ++coverage.boundariesInsideTies;
        }
    }

    Coverage coverage;

private:
    std::int64_t draw(std::int64_t n) { return static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(n)); }

    SearchData& s_;
    std::size_t unionParams_ = 0;
    std::mt19937 random_;
};

TEST(SearchOracle, SearchesByStartTimeMatchTheModelForEveryFilter) {
    SearchData s(Generation{});
    ModelComparison compare(s);
    for (const auto& c : filterCases()) {
        for (const auto& [by, order] : kStartSorts) {
            compare.expectModelPages(sorted(c.filters, by, order), c.name + " by '" + by + "' " + order);
        }
    }
    for (const char* filter : {"no filter", "phone and days"}) {
        for (const auto& [by, order] : kOtherStartSorts) {
            compare.expectModelPages(sorted(filtersNamed(filter), by, order),
                                     std::string(filter) + " by '" + by + "' " + order);
        }
    }
    // The data reaches the cases it is made for: both ways of answering, and pages that start
    // between two calls of the same start.
    EXPECT_GT(compare.coverage.boundariesInsideTies, 0);
    EXPECT_GT(compare.coverage.limitedAnswers, 0);
    EXPECT_GT(compare.coverage.fallbacks, 0);
}

TEST(SearchOracle, EverySortKeyInBothDirectionsMatchesTheModel) {
    SearchData s(Generation{});
    ModelComparison compare(s);
    for (const char* filter : {"no filter", "durations", "phone with a character class"}) {
        for (const char* by : kOtherSortKeys) {
            for (const char* order : {"desc", "asc"}) {
                compare.expectModelPages(sorted(filtersNamed(filter), by, order),
                                         std::string(filter) + " by " + by + " " + order);
            }
        }
    }
    compare.expectModelPages(sorted(SearchFilters{}, "Duration", "Asc"), "sort key and direction in capitals");
    EXPECT_GT(compare.coverage.boundariesInsideTies, 20) << "page boundaries should often fall inside ties";
}

TEST(SearchOracle, OneTableAloneMatchesTheModel) {
    SearchData s(Generation{.seed = 3, .layout = Layout::OneTable, .calls = 600});
    ModelComparison compare(s);
    for (const char* filter : {"no filter", "phone fragment", "one day", "time of day", "durations"}) {
        for (const auto& [by, order] : kStartSorts) {
            compare.expectModelPages(sorted(filtersNamed(filter), by, order), std::string(filter) + " by date " + order);
        }
        compare.expectModelPages(sorted(filtersNamed(filter), "caller", "asc"), std::string(filter) + " by caller");
    }
    EXPECT_GT(compare.coverage.limitedAnswers, 0);
}

TEST(SearchOracle, TablesWithoutCallsAnswerNoCallsAndTotalZero) {
    SearchData s(Generation{.layout = Layout::NoCalls});
    ModelComparison compare(s);
    for (const char* filter : {"no filter", "phone fragment", "one day"}) {
        compare.expectModelPages(sorted(filtersNamed(filter), "date", "desc"), filter);
        compare.expectModelPages(sorted(filtersNamed(filter), "duration", "asc"), filter);
    }
    EXPECT_EQ(*countCalls(s.database.db(), SearchFilters{}, &s.totals), 0);
}

TEST(SearchOracle, CallsWithoutAnIdAreCountedButNotListed) {
    SearchData s(Generation{.seed = 11, .calls = 800, .nullIds = 2});
    ModelComparison compare(s);
    for (const char* filter : {"no filter", "from a day", "server"}) {
        for (const auto& [by, order] : kStartSorts) {
            compare.expectModelPages(sorted(filtersNamed(filter), by, order), std::string(filter) + " " + order);
        }
        compare.expectModelPages(sorted(filtersNamed(filter), "channel", "desc"), std::string(filter) + " by channel");
    }
}

// Calls without a start time, with one that is no date, and without a call type are listed where
// the filters select them (below), and where they lie outside what the filters select they must
// change nothing, also in the start limits and kept totals of the tables that hold them.
TEST(SearchOracle, UnusualStartsAndTypesOutsideTheFiltersChangeNothing) {
    SearchData s(Generation{.seed = 5, .calls = 1000, .nullStarts = 3, .malformedStarts = 3, .nullTypes = 3});
    ModelComparison compare(s);
    std::vector<SearchFilters> bounded;
    for (const char* filter : {"one day", "phone and days"}) bounded.push_back(filtersNamed(filter));
    SearchFilters week;
    week.dateFrom = "2024-03-18";
    week.dateTo = "2024-03-23";
    bounded.push_back(week);
    for (const auto& base : bounded) {
        for (const char* type : {"incoming", "voice"}) {
            SearchFilters f = base;
            f.type = type;
            std::string label = f.dateFrom + ".." + f.dateTo + " " + f.phone + " " + type;
            for (const auto& [by, order] : kStartSorts) compare.expectModelPages(sorted(f, by, order), label + " " + order);
            for (const char* by : {"duration", "type"}) compare.expectModelPages(sorted(f, by, "asc"), label + " by " + by);
        }
    }
}

// Every such call is listed: with an empty start time, first oldest first and last newest first,
// on whichever page its order puts it, by every filter that does not exclude it and every sort key.
TEST(SearchOracle, CallsWithoutAStartOrATypeAreListedAsTheModelSays) {
    SearchData s(Generation{.seed = 5, .calls = 1000, .nullStarts = 3, .malformedStarts = 3, .nullTypes = 3});
    ModelComparison compare(s);
    for (const auto& c : filterCases()) {
        for (const auto& [by, order] : kStartSorts) {
            compare.expectModelPages(sorted(c.filters, by, order), c.name + " by '" + by + "' " + order);
        }
    }
    for (const char* filter : {"no filter", "phone fragment", "durations"}) {
        for (const char* by : kOtherSortKeys) {
            for (const char* order : {"desc", "asc"}) {
                compare.expectModelPages(sorted(filtersNamed(filter), by, order),
                                         std::string(filter) + " by " + by + " " + order);
            }
        }
    }
    // The data holds what the test is about, where a search by date reaches it.
    SearchModel every(s.data, sorted(SearchFilters{}, "date", "asc"));
    ModelPage all = every.page(1, 0);
    int undated = 0, untyped = 0;
    for (const auto& call : all.calls) {
        undated += call["call_datetime"] == "" ? 1 : 0;
        untyped += call["call_type"] == "" ? 1 : 0;
    }
    EXPECT_GT(undated, 20);
    EXPECT_GT(untyped, 20);
    EXPECT_EQ(every.page(1, 10).calls.front()["call_datetime"], "") << "oldest first, the undated calls lead";
    EXPECT_GT(compare.coverage.limitedAnswers, 0);
    EXPECT_GT(compare.coverage.fallbacks, 0);
}

TEST(SearchOracle, CountsMatchTheModelWithAndWithoutKeptTotals) {
    SearchData s(Generation{});
    for (const auto& c : filterCases()) {
        std::int64_t expected = SearchModel(s.data, c.filters).total();
        EXPECT_EQ(*countCalls(s.database.db(), c.filters), expected) << c.name;
        EXPECT_EQ(*countCalls(s.database.db(), c.filters, &s.totals), expected) << c.name << ", counted";
        EXPECT_EQ(*countCalls(s.database.db(), c.filters, &s.totals), expected) << c.name << ", kept";
    }
}

// Which way a page was answered, from the statements the search ran: the limited page statement
// carries one parameter more than the whole union's.
class SearchPath : public ::testing::Test {
protected:
    struct Answer {
        SearchPage page;
        std::vector<std::size_t> pageStatementParams;  // in the order they ran
    };

    static StoredCall call(const std::string& table, int id, std::int64_t start, const char* dialled) {
        StoredCall c;
        c.table = table;
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", id);
        c.callId = text;
        c.start = start;
        c.dialled = dialled;
        c.caller = "3100";
        c.duration = id;
        c.type = "Incoming_Call";
        return c;
    }

    Answer search(SearchData& s, const SearchFilters& filters, std::int64_t page, std::int64_t perPage) {
        CountingExecer counted(s.database.db());
        auto result = searchTables(counted, page, perPage, filters, s.names, &s.totals);
        EXPECT_TRUE(result.ok()) << result.error().message;
        Answer answer;
        if (result.ok()) answer.page = *result;
        for (const auto& statement : counted.statements()) {
            if (isPageStatement(statement)) answer.pageStatementParams.push_back(statement.params);
        }
        EXPECT_TRUE(sameAsModel(answer.page, modelFor(s, filters).page(page, perPage)));
        return answer;
    }

    // The model of a search, worked out once per data and filters.
    const SearchModel& modelFor(SearchData& s, const SearchFilters& filters) {
        auto key = std::make_pair(&s, toJson(filters).dump());
        auto found = models_.find(key);
        if (found == models_.end()) found = models_.emplace(key, std::make_unique<SearchModel>(s.data, filters)).first;
        return *found->second;
    }

private:
    std::map<std::pair<const SearchData*, std::string>, std::unique_ptr<SearchModel>> models_;

protected:

    // The parameters of the whole union's page statement, for these filters.
    std::size_t wholeUnionParams(SearchData& s, const SearchFilters& filters) {
        Answer every = search(s, filters, 1, 0);  // every call: the union without paging parameters
        EXPECT_EQ(every.pageStatementParams.size(), 1u);
        return every.pageStatementParams.empty() ? 0 : every.pageStatementParams[0] + 2;
    }
};

TEST_F(SearchPath, ThePagesOfADateSearchComeFromTheStartLimitAlone) {
    // No table holds a call twice, so a table's rows inside a limit are as many calls.
    SearchData s(Generation{.calls = 900, .twiceInOneTable = 0});
    for (const char* order : {"desc", "asc"}) {
        for (const char* filter : {"no filter", "phone fragment", "durations"}) {
            SearchFilters f = sorted(filtersNamed(filter), "date", order);
            std::size_t whole = wholeUnionParams(s, f);
            for (std::int64_t page : {1, 2, 5}) {
                Answer answer = search(s, f, page, 40);
                EXPECT_EQ(answer.pageStatementParams, std::vector<std::size_t>{whole + 1})
                    << filter << " " << order << " page " << page << ": the limited statement alone";
            }
        }
    }
}

TEST_F(SearchPath, ALimitHoldingTooFewCallsFallsBackToTheWholeUnion) {
    // The only table's third newest row is the second row of the call at 10:00:02, so a limit
    // at its start holds two calls where the page needs three.
    const char* table = "OfflineCallInfo_1403";
    CallData data;
    data.tables = {"OfflineCallInfo", table};
    data.rows = {call(table, 1, 20240320100003, "1"), call(table, 2, 20240320100002, "2"),
                 call(table, 3, 20240320100002, "2"), call(table, 4, 20240320100001, "3"),
                 call(table, 5, 20240320100000, "4")};
    SearchData s(data);
    SearchFilters f;
    std::size_t whole = wholeUnionParams(s, f);
    Answer answer = search(s, f, 1, 3);
    EXPECT_EQ(answer.pageStatementParams, (std::vector<std::size_t>{whole + 1, whole}));
    ASSERT_EQ(answer.page.calls.size(), 3u);
    EXPECT_EQ(answer.page.calls[2].callId, "00000000-0000-4000-8000-000000000004");
}

TEST_F(SearchPath, WithoutATableHoldingAPageOfCallsOnlyTheWholeUnionRuns) {
    CallData data;
    data.tables = {"OfflineCallInfo", "OfflineCallInfo_1402", "OfflineCallInfo_1403"};
    data.rows = {call("OfflineCallInfo_1402", 1, 20230320100000, "1"), call("OfflineCallInfo_1402", 2, 20230320100001, "2"),
                 call("OfflineCallInfo_1403", 3, 20240320100000, "3"), call("OfflineCallInfo_1403", 4, 20240320100001, "4")};
    SearchData s(data);
    for (const char* order : {"desc", "asc"}) {
        SearchFilters f = sorted(SearchFilters{}, "date", order);
        std::size_t whole = wholeUnionParams(s, f);
        EXPECT_EQ(search(s, f, 1, 3).pageStatementParams, std::vector<std::size_t>{whole}) << order;
    }
}

TEST_F(SearchPath, APagePastTheLastCallRunsNoPageStatement) {
    SearchData s(Generation{.calls = 50});
    SearchFilters f;
    std::int64_t total = modelFor(s, f).total();
    Answer answer = search(s, f, total / 10 + 2, 10);
    EXPECT_TRUE(answer.pageStatementParams.empty());
    EXPECT_EQ(answer.page.total, 0);
}

// A search sorted by another column reads each table's best rows and the calls they name; the
// whole union runs only when a call left unread could reach the page, and then once.
TEST_F(SearchPath, SearchesByOtherColumnsReadTheTablesBestRowsOrTheWholeUnionOnce) {
    SearchData s(Generation{.calls = 300});
    int fromBestRows = 0;
    for (const char* by : kOtherSortKeys) {
        for (const char* order : {"asc", "desc"}) {
            SearchFilters f = sorted(filtersNamed("durations"), by, order);
            std::size_t whole = wholeUnionParams(s, f);
            auto params = search(s, f, 2, 25).pageStatementParams;
            if (params.empty()) ++fromBestRows;
            else EXPECT_EQ(params, std::vector<std::size_t>{whole}) << by << " " << order;
        }
    }
    EXPECT_GT(fromBestRows, 0);
}

}  // namespace
}  // namespace vakor::calls
