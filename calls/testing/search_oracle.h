// A model of the call search for tests, written apart from the search: calls generated in plain
// C++, written into a database built from the schema, and each search's calls and total worked
// out from the generated rows alone. It filters, keeps one row per call, sorts and slices with
// its own code: none of the search's statements, conditions, sort clause or row reading.
//
// What the model says a search answers:
// - Filters as the calls page sends them: a phone fragment matched with LIKE (its "%", "_" and
//   "[...]" act as wildcards, ASCII letters match either case) against the dialled or the calling
//   number; days and times of day compared with the stored start number; call type keys; whole
//   second durations; the recorder server; the channel; played or not, a NULL played mark
//   counting as not played. Any other NULL column matches no condition on it.
// - A call is its start, dialled number and calling number (NULL numbers read as empty); of its
//   rows the one of the table whose name sorts first is kept, then the one with the smallest
//   call id (NULL first).
// - Sorted by the chosen column, NULL lowest, then by start, dialled and calling number in the
//   same direction.
// - A page is a slice of that order; the total counts every kept call. A page past the last has
//   no calls and total 0. Rows without a call id are counted but not listed.
// - A call without a start time, or with a stored start that is no date and time (not fourteen
//   digits, or month 13), is listed with an empty call_datetime, sorted by its stored number (NULL
//   lowest); one without a call type with an empty call_type. Data with such rows is generated
//   only when a test asks for it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "calls/search_query.h"
#include "server/core/result.h"
#include "server/db/testing/test_database.h"

namespace vakor::calls::testing {

// One stored row of a call table; every column the search reads may be NULL.
struct StoredCall {
    std::string table;
    std::optional<std::string> callId;  // lower-case GUID text
    std::optional<std::int64_t> start;  // yyyyMMddHHmmss, or anything else a recorder stored
    std::optional<std::int64_t> duration;
    std::optional<std::string> dialled, caller, type;
    std::optional<std::int64_t> card, channel, server;
    std::optional<bool> played;
    std::optional<std::string> phonebookName;
};

struct CallData {
    std::vector<std::string> tables;  // every call table, empty ones included
    std::vector<StoredCall> rows;
    std::map<std::int64_t, std::string> channelNames;  // OfflineChannel
};

// How generated calls are laid out over the tables.
enum class Layout {
    // The bare OfflineCallInfo with a few calls, two yearly tables (older days, later days), a
    // live table holding copies of the last two days with their own ids and details, and an
    // empty table whose name sorts last.
    SeveralTables,
    // Only OfflineCallInfo, holding every call and some twice.
    OneTable,
    // Call tables without a row.
    NoCalls,
};

struct Generation {
    std::uint32_t seed = 1;
    Layout layout = Layout::SeveralTables;
    int calls = 900;
    // Percent of calls stored twice in one table, with their own ids and details.
    int twiceInOneTable = 3;
    // Percent of calls with each unusual value.
    int nullDetails = 3;  // duration, card, channel, server, played, phone book name, each
    int nullIds = 0;
    int nullStarts = 0;
    int malformedStarts = 0;  // 13 digits, or 14 with month 13
    int nullTypes = 0;
};

CallData generateCalls(const Generation& generation);

// Creates the tables and writes the rows and channel names, in the engine's own dialect.
Status writeCalls(db::testing::TestDatabase& database, const CallData& data);

struct ModelPage {
    std::int64_t total = 0;
    std::vector<nlohmann::ordered_json> calls;  // as the search answers each call
};

class SearchModel {
public:
    // Filters, keeps one row per call and sorts once; pages are slices of that.
    SearchModel(const CallData& data, const SearchFilters& filters);

    std::int64_t total() const { return static_cast<std::int64_t>(kept_.size()); }
    ModelPage page(std::int64_t page, std::int64_t perPage) const;
    // Whether the calls at positions i - 1 and i (from 0) have the same sort column value, so
    // that only the tie-break orders them.
    bool tiedWithPrevious(std::size_t i) const;

private:
    const CallData& data_;
    SearchFilters filters_;
    std::vector<const StoredCall*> kept_;
};

// The answer a search gives for a stored row, as the model reads it.
nlohmann::ordered_json expectedRecord(const StoredCall& row, const std::map<std::int64_t, std::string>& channelNames);

// SQL Server's LIKE as the recorder's case-insensitive collation applies it, over ASCII text.
bool likeMatches(std::string_view pattern, std::string_view text);

}  // namespace vakor::calls::testing
