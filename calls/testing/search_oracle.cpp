/*
 * Works out in plain C++ what a call search should answer, so that the real search can be checked
 * against it. A seeded generator draws rows with duplicates, NULLs and malformed starts,
 * writeCalls stores them in a test database, and SearchModel filters, merges and sorts the same
 * rows in memory. Pages are then cut from that sorted list and turned into the expected JSON
 * records. The model keeps pointers into the rows it was given, so the CallData must outlive it
 * and its rows must not be moved or changed meanwhile.
 */
#include "calls/testing/search_oracle.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <tuple>

#include "calls/jalali.h"

namespace vakor::calls::testing {
namespace {

using Text = std::optional<std::string>;
using Number = std::optional<std::int64_t>;

// The names sort in the order listed, since '0' comes before '1' after the shared prefix.
// keptBefore relies on name order, so a call stored both in the bare table and elsewhere is shown
// from the bare one.
constexpr const char* kBareTable = "OfflineCallInfo";
constexpr const char* kLiveTable = "OfflineCallInfo_0Live";
constexpr const char* kOlderDays = "OfflineCallInfo_1402";
constexpr const char* kLaterDays = "OfflineCallInfo_1403";
constexpr const char* kEmptyLast = "OfflineCallInfo_1404";

// The row generator draws an index from 0 to 5 here and from 0 to 7 in kNumbers, so a list that
// changes length needs its pick changed too.
constexpr const char* kTypes[] = {"Incoming_Call",        "Outgoing_Call",        "Missed_Call",
                                  "Incoming_Missed_Call", "Outgoing_Missed_Call", "Voice_Call"};
// Dialled and calling numbers; nullopt stands for NULL, which the search reads as "".
const Text kNumbers[] = {"09121234567", "09127654321", "02188001200", "4412", "09351200012", "3100", "", std::nullopt};
// Days 0 to 5 run from 18 to 23 March 2024. Adding kStoredDay moves a start on by one day only
// while the result stays within the month.
constexpr int kDays = 6;
constexpr std::int64_t kFirstDay = 20240318000000;
constexpr std::int64_t kStoredDay = 1000000;
// Channel 9 is recorded on but has no name.
constexpr int kChannels = 9;

// The call types the page's keys stand for, as stored.
const std::map<std::string, std::string> kTypeKeys = {
    {"incoming", "Incoming_Call"},
    {"outgoing", "Outgoing_Call"},
    {"missed", "Missed_Call"},
    {"incoming_missed", "Incoming_Missed_Call"},
    {"outgoing_missed", "Outgoing_Missed_Call"},
    {"voice", "Voice_Call"},
};

// Changes ASCII letters only, so the bytes of UTF-8 text such as Persian names pass through as
// they are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string text) {
    for (char& c : text) c = lowerAscii(c);
    return text;
}

std::string without(std::string text, char removed) {
    text.erase(std::remove(text.begin(), text.end(), removed), text.end());
    return text;
}

// A whole number as the filters read one: an optional sign, then digits and nothing else.
Number decimal(const std::string& text) {
    // Skips one sign. An empty text and a lone "-" both end here with no digits left and give no
    // number, while "-5" gives -5. The callers treat no number as no filter.
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (at == text.size()) return std::nullopt;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    return std::stoll(text);
}

// Dates and times of the filters become digits compared with the stored start; the model knows
// only well-formed ones.
std::int64_t digitsOf(const std::string& text) {
    // Throwing makes a test with an unsupported filter fail loudly instead of comparing the search
    // with a guess.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        throw std::invalid_argument("the search model reads only well-formed dates and times: " + text);
    }
    return std::stoll(text);
}

// Characters 9 to 14 of the stored start's text, read as a number (nothing gives 0).
std::int64_t timeOfDay(std::int64_t start) {
    // For 20240318091502 the part is "091502", which gives 91502. A start one digit short,
    // 2024031809150, gives "09150" and so 9150; such rows still take part in time filters.
    std::string text = std::to_string(start);
    std::string part = text.size() > 8 ? text.substr(8, 6) : "";
    std::int64_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "YYYY-MM-DD HH:MM:SS" for a stored start that is a real date and time; "" for any other.
std::string startText(Number start) {
    // The bounds admit exactly the 14-digit numbers, so the divisions below split cleanly into a
    // four-digit year and five two-digit parts.
    if (!start || *start < 10000000000000 || *start > 99999999999999) return "";
    std::int64_t s = *start;
    int second = static_cast<int>(s % 100), minute = static_cast<int>(s / 100 % 100);
    int hour = static_cast<int>(s / 10000 % 100), day = static_cast<int>(s / 1000000 % 100);
    int month = static_cast<int>(s / 100000000 % 100), year = static_cast<int>(s / 10000000000);
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return "";
    // February gets its 29th day here: 20240229 is a real date, 20230229 gives "".
    if (day > kMonthDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0)) return "";
    char text[64];  // room for any int, so the compiler sees no truncation
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

std::string durationText(std::int64_t seconds) {
    // Zero and negative durations share one text, and a NULL duration arrives here as 0. A full
    // example is 125 seconds, shown as 2 minutes and 5 seconds.
    if (seconds <= 0) return "0 ثانیه";
    if (seconds < 60) return std::to_string(seconds) + " ثانیه";
    return std::to_string(seconds / 60) + " دقیقه " + std::to_string(seconds % 60) + " ثانیه";
}

std::string shownType(const Text& type) {
    std::string text = type.value_or("");
    const std::string suffix = "_Call";
    // Only a trailing "_Call" goes: "Incoming_Missed_Call" becomes "Incoming_Missed". A type
    // without that ending is shown unchanged.
    if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
        text.erase(text.size() - suffix.size());
    }
    return text;
}

template <typename T>
int compareNullable(const std::optional<T>& a, const std::optional<T>& b) {
    // A missing value sorts below every present one and two missing values tie, which is how SQL
    // Server orders NULL. Ascending lists therefore begin with the NULLs and descending ones end
    // with them.
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    return *a < *b ? -1 : *b < *a ? 1 : 0;
}

int compareText(const std::string& a, const std::string& b) { return a < b ? -1 : b < a ? 1 : 0; }

enum class Column { Start, Duration, Dialled, Caller, Type, Card, Channel };

// The key is matched without regard to ASCII case, and an unknown or empty key sorts by start.
Column sortColumn(const SearchFilters& filters) {
    static const std::map<std::string, Column> kKeys = {
        {"date", Column::Start},    {"time", Column::Start},   {"duration", Column::Duration},
        {"dialed", Column::Dialled}, {"caller", Column::Caller}, {"type", Column::Type},
        {"card", Column::Card},      {"channel", Column::Channel},
    };
    auto found = kKeys.find(lowerAscii(filters.sortBy));
    return found == kKeys.end() ? Column::Start : found->second;
}

// Anything other than "asc", an empty order included, means descending.
bool descending(const SearchFilters& filters) { return lowerAscii(filters.sortOrder) != "asc"; }

// Numbers dialled and calling treat NULL and "" as equal, while a NULL type, duration, card or
// channel stays apart from every stored value and sorts below it.
int compareOn(Column column, const StoredCall& a, const StoredCall& b) {
    switch (column) {
        case Column::Start: return compareNullable(a.start, b.start);
        case Column::Duration: return compareNullable(a.duration, b.duration);
        case Column::Dialled: return compareText(a.dialled.value_or(""), b.dialled.value_or(""));
        case Column::Caller: return compareText(a.caller.value_or(""), b.caller.value_or(""));
        case Column::Type: return compareNullable(a.type, b.type);
        case Column::Card: return compareNullable(a.card, b.card);
        case Column::Channel: return compareNullable(a.channel, b.channel);
    }
    return 0;
}

// A row must pass every filter that is set. A NULL in a filtered column fails the filter, as a
// comparison with NULL does in SQL; the played mark is the exception. Number filters that do not
// parse are ignored.
bool matches(const StoredCall& row, const SearchFilters& f) {
    if (!f.phone.empty()) {
        // The phone goes into the pattern unescaped, so %, _ and [ typed by the user act as
        // wildcards.
        std::string pattern = "%" + f.phone + "%";
        bool dialled = row.dialled && likeMatches(pattern, *row.dialled);
        bool caller = row.caller && likeMatches(pattern, *row.caller);
        if (!dialled && !caller) return false;
    }
    // Both ends of the date range are inclusive: "2024-03-31" as dateTo becomes 20240331235959,
    // the last second of that day.
    if (!f.dateFrom.empty() && !(row.start && *row.start >= digitsOf(without(f.dateFrom, '-') + "000000"))) return false;
    if (!f.dateTo.empty() && !(row.start && *row.start <= digitsOf(without(f.dateTo, '-') + "235959"))) return false;
    if (!f.fromTime.empty() || !f.toTime.empty()) {
        // A missing end defaults to the edge of the day. A toTime of "11:59" alone gives the range
        // 0 to 115959, so the whole last minute counts. With fromTime later than toTime no time
        // fits and no row matches.
        std::string from = without(f.fromTime, ':'), to = without(f.toTime, ':');
        std::int64_t low = digitsOf((from.empty() ? "0000" : from) + "00");
        std::int64_t high = digitsOf((to.empty() ? "2359" : to) + "59");
        if (!row.start) return false;
        std::int64_t time = timeOfDay(*row.start);
        if (time < low || time > high) return false;
    }
    if (std::string key = lowerAscii(f.type); !key.empty() && key != "all") {
        // An unknown type key filters nothing. For a known key a NULL type compares unequal to the
        // stored text, so that row is dropped.
        if (auto stored = kTypeKeys.find(key); stored != kTypeKeys.end() && row.type != stored->second) return false;
    }
    if (auto least = decimal(f.minDuration); least && !(row.duration && *row.duration >= *least)) return false;
    if (auto most = decimal(f.maxDuration); most && !(row.duration && *row.duration <= *most)) return false;
    if (auto server = decimal(f.serverId); server && row.server != *server) return false;
    if (auto channel = decimal(f.channelId); channel && row.channel != *channel) return false;
    // A call never marked has not been played.
    if (f.played && row.played.value_or(false) != *f.played) return false;
    return true;
}

// Whether `a` is the row kept over `b` among the rows of one call.
bool keptBefore(const StoredCall& a, const StoredCall& b) {
    // The table name decides first, then the smaller id. A NULL id counts as smallest, so within
    // one table such a row wins over one with an id, which matters in SearchModel::page.
    if (a.table != b.table) return a.table < b.table;
    return compareNullable(a.callId, b.callId) < 0;
}

// Matches the pattern from pi against the text from ti, ignoring ASCII case. Apart from a run of
// %, each pattern element uses up exactly one byte of text, so the loop recurses only at %.
bool likeAt(std::string_view p, std::size_t pi, std::string_view t, std::size_t ti) {
    while (pi < p.size()) {
        char c = p[pi];
        if (c == '%') {
            while (pi < p.size() && p[pi] == '%') ++pi;
            if (pi == p.size()) return true;
            // Tries every remaining tail, the empty one included, because % may stand for any
            // number of bytes. For "%12" on "0912" the tails from 0 and 1 fail and the one from 2
            // matches.
            for (std::size_t from = ti; from <= t.size(); ++from) {
                if (likeAt(p, pi, t, from)) return true;
            }
            return false;
        }
        if (ti == t.size()) return false;
        if (c == '[') {
            // Without a closing bracket the '[' falls through to the comparison below and matches
            // itself as an ordinary character.
            std::size_t close = p.find(']', pi + 1);
            if (close != std::string_view::npos) {
                std::string_view members = p.substr(pi + 1, close - pi - 1);
                bool negated = !members.empty() && members[0] == '^';
                if (negated) members.remove_prefix(1);
                char x = lowerAscii(t[ti]);
                bool in = false;
                for (std::size_t i = 0; i < members.size(); ++i) {
                    // A range such as "0-4" takes three members: the extra 2 here plus the loop's
                    // own step. A '-' with nothing after it is a plain member.
                    if (i + 2 < members.size() && members[i + 1] == '-') {
                        in = in || (x >= lowerAscii(members[i]) && x <= lowerAscii(members[i + 2]));
                        i += 2;
                    } else {
                        in = in || x == lowerAscii(members[i]);
                    }
                }
                // Fails when the byte is in a negated set or outside a plain one: "[^0-4]" rejects
                // '1', "[0-4]" accepts it.
                if (in == negated) return false;
                pi = close + 1;
                ++ti;
                continue;
            }
        }
        if (c != '_' && lowerAscii(c) != lowerAscii(t[ti])) return false;
        ++pi;
        ++ti;
    }
    // The text must be used up too, so "09" does not match "0912" without a trailing %.
    return ti == t.size();
}

// Quotes inside the text are doubled, so O'Neil becomes 'O''Neil'. NULL is written bare, which
// keeps it distinct from the empty text ''.
std::string sqlValue(const Text& text) {
    if (!text) return "NULL";
    std::string quoted = "'";
    for (char c : *text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

std::string sqlValue(const Number& number) { return number ? std::to_string(*number) : "NULL"; }

// Draws the calls of one generation; every choice comes from the seeded generator, in a fixed
// order, so the same generation always gives the same rows.
class Generator {
public:
    explicit Generator(const Generation& g) : g_(g), random_(g.seed) {}

    CallData run() {
        CallData data;
        for (int channel = 1; channel < kChannels; ++channel) {
            data.channelNames[channel] = channel == 3 ? "Sales" : "کانال " + std::to_string(channel);
        }
        // addCall picks tables by their index in this list, so the order of the SeveralTables
        // names matters; index 4 is never picked and that table stays empty. NoCalls returns with
        // tables and channel names but no rows.
        switch (g_.layout) {
            case Layout::SeveralTables: data.tables = {kBareTable, kLiveTable, kOlderDays, kLaterDays, kEmptyLast}; break;
            case Layout::OneTable: data.tables = {kBareTable}; break;
            case Layout::NoCalls: data.tables = {kBareTable, kLaterDays}; return data;
        }
        for (int n = 0; n < g_.calls; ++n) addCall(data);
        return data;
    }

private:
    // Uses up one output of the engine and gives 0 to n - 1; n must be above zero. The standard
    // fixes the sequence of mt19937, but not how uniform_int_distribution would use it.
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    // A share of 0 is never true and 100 always is, since the draw runs from 0 to 99.
    bool percent(int share) { return pick(100) < share; }

    // Most calls within a few seconds of each other's minute, so that many share their start.
    Number drawStart(int day) {
        // Ten hours, four minutes and three seconds make 120 possible starts a day, so a larger
        // generation is bound to repeat some.
        std::int64_t start = kFirstDay + day * kStoredDay + (8 + pick(10)) * 10000 + pick(4) * 100 + pick(3);
        if (percent(g_.nullStarts)) return std::nullopt;
        // Half of the malformed starts lose their last digit; the others have 10 added to the
        // month, so 20240318091502 becomes 20241318091502. startText gives "" for both kinds.
        if (percent(g_.malformedStarts)) return pick(2) == 0 ? start / 10 : start + 1000 * kStoredDay;
        return start;
    }

    void addCall(CallData& data) {
        // Start and numbers are drawn once and shared by every copy of the call, because
        // SearchModel recognises a call by those three. Each copy gets its own id and details from
        // row.
        int day = pick(kDays);
        Number start = drawStart(day);
        Text dialled = kNumbers[pick(8)], caller = kNumbers[pick(8)];
        auto add = [&](const std::string& table) { data.rows.push_back(row(table, start, dialled, caller)); };
        if (g_.layout == Layout::OneTable) {
            add(kBareTable);
            if (percent(g_.twiceInOneTable)) add(kBareTable);
            return;
        }
        // Like yearly tables: the first days in one table, the later ones in another, a few in the
        // bare table; the last two days also in the live table, with their own id and details;
        // a few anywhere else.
        std::size_t home = pick(10) == 0 ? 0 : day < kDays / 2 ? 2 : 3;  // in data.tables
        add(data.tables[home]);
        bool live = day >= kDays - 2 && pick(2) == 0;
        if (live) add(kLiveTable);
        if (percent(5)) {
            // Adding 1 to 3 modulo 4 never lands on home again: from 3 it gives 0, 1 or 2.
            std::size_t other = (home + 1 + static_cast<std::size_t>(pick(3))) % 4;
            // A live copy may already exist, so a second one is skipped here. Two copies in one
            // table then come only from twiceInOneTable.
            if (!(other == 1 && live)) add(data.tables[other]);
        }
        if (percent(g_.twiceInOneTable)) add(data.tables[home]);
    }

    // Each value is drawn before the decision to leave it NULL, so a row uses the same number of
    // draws whatever the shares are. Raising nullDetails blanks fields without changing the other
    // values of that row.
    StoredCall row(const std::string& table, Number start, const Text& dialled, const Text& caller) {
        StoredCall r;
        r.table = table;
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", ++lastId_);
        // Ids differ only in their last group, which SQL Server compares first: the smallest id
        // is the same on both engines.
        if (!percent(g_.nullIds)) r.callId = id;
        r.start = start;
        r.dialled = dialled;
        r.caller = caller;
        // Short durations, so that many calls tie on them.
        std::int64_t duration = pick(4) == 0 ? pick(600) : pick(30);
        if (!percent(g_.nullDetails)) r.duration = duration;
        std::string type = kTypes[pick(6)];
        if (!percent(g_.nullTypes)) r.type = type;
        std::int64_t card = 1 + pick(3), channel = 1 + pick(kChannels), server = 1 + pick(3);
        if (!percent(g_.nullDetails)) r.card = card;
        if (!percent(g_.nullDetails)) r.channel = channel;
        if (!percent(g_.nullDetails)) r.server = server;
        bool played = pick(2) == 0;
        if (!percent(g_.nullDetails)) r.played = played;
        int name = pick(6);
        // One name holds a quote, which exercises the escaping in sqlValue, and one is not ASCII;
        // the remaining four draws give an empty name.
        if (!percent(g_.nullDetails)) r.phonebookName = name == 0 ? "O'Neil" : name == 1 ? "علی رضایی" : "";
        return r;
    }

    // A reference, so the Generation must outlive this object; generateCalls uses the object up
    // within one expression.
    const Generation& g_;
    std::mt19937 random_;
    int lastId_ = 0;
};

}  // namespace

// A fresh Generator for each call starts again from the seed, so earlier generations have no
// influence.
CallData generateCalls(const Generation& generation) { return Generator(generation).run(); }

// Tables are created before the script runs, since its inserts name them; the first table that
// cannot be added ends the work with its error.
Status writeCalls(db::testing::TestDatabase& database, const CallData& data) {
    for (const auto& table : data.tables) {
        if (table == kBareTable) continue;  // the schema's own
        if (auto added = database.addCallTable(table); !added) return added;
    }
    // The inserts form one script inside a single transaction, so rows and channel names are
    // committed together.
    std::string script = "BEGIN;";
    for (const auto& r : data.rows) {
        script += "INSERT INTO [" + r.table +
                  "] (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, CardID, "
                  "ChannelID, RecordServerID, Played, PhoneBookName) VALUES (" +
                  sqlValue(r.callId) + ", " + sqlValue(r.start) + ", " + sqlValue(r.duration) + ", " +
                  sqlValue(r.dialled) + ", " + sqlValue(r.caller) + ", " + sqlValue(r.type) + ", " + sqlValue(r.card) +
                  ", " + sqlValue(r.channel) + ", " + sqlValue(r.server) + ", " +
                  sqlValue(r.played ? Number(*r.played ? 1 : 0) : std::nullopt) + ", " + sqlValue(r.phonebookName) + ");";
    }
    for (const auto& [id, name] : data.channelNames) {
        script += "INSERT INTO OfflineChannel (ChannelID, Name) VALUES (" + std::to_string(id) + ", " + sqlValue(name) + ");";
    }
    return database.run(script + "COMMIT;");
}

// Builds the record expected for one row, with NULLs turned into what the page shows: 0, "0", ""
// or false. A NULL channel thus has id "0" and no name. ordered_json keeps its keys in the order
// of these assignments.
nlohmann::ordered_json expectedRecord(const StoredCall& row, const std::map<std::int64_t, std::string>& channelNames) {
    std::string start = startText(row.start);
    std::string channelName;
    if (row.channel) {
        if (auto name = channelNames.find(*row.channel); name != channelNames.end()) channelName = name->second;
    }
    nlohmann::ordered_json json;
    json["table"] = row.table;
    json["call_datetime"] = start;
    json["call_datetime_jalali"] = gregorianToJalali(start);
    json["duration_sec"] = row.duration.value_or(0);
    json["duration_fmt"] = durationText(row.duration.value_or(0));
    json["dialed_number"] = row.dialled.value_or("");
    json["caller_id"] = row.caller.value_or("");
    json["call_type"] = shownType(row.type);
    json["card_id"] = std::to_string(row.card.value_or(0));
    json["channel_id"] = std::to_string(row.channel.value_or(0));
    json["channel_name"] = channelName;
    json["call_id"] = row.callId.value_or("");
    json["played"] = row.played.value_or(false);
    json["phonebook_name"] = row.phonebookName.value_or("");
    return json;
}

bool likeMatches(std::string_view pattern, std::string_view text) { return likeAt(pattern, 0, text, 0); }

SearchModel::SearchModel(const CallData& data, const SearchFilters& filters) : data_(data), filters_(filters) {
    using Key = std::tuple<Number, std::string, std::string>;
    std::map<Key, const StoredCall*> calls;
    for (const auto& row : data.rows) {
        // Filtering comes before merging. If a call lasts 60 seconds in the bare table and 300 in
        // a later one, a minimum of 100 still finds it, through the later row.
        if (!matches(row, filters)) continue;
        Key key{row.start, row.dialled.value_or(""), row.caller.value_or("")};
        // emplace leaves an existing entry alone and returns it, so the better of the two rows is
        // chosen explicitly. The outcome does not depend on the order of tables in the data.
        auto [at, added] = calls.emplace(key, &row);
        if (!added && keptBefore(row, *at->second)) at->second = &row;
    }
    for (const auto& [key, row] : calls) kept_.push_back(row);

    Column column = sortColumn(filters);
    bool down = descending(filters);
    // Ties on the sort column are broken by start, dialled and calling number. Those three are the
    // key of the map, so no two entries compare equal and the unstable std::sort still gives one
    // fixed order. Descending order reverses the tie-breaks as well.
    std::sort(kept_.begin(), kept_.end(), [&](const StoredCall* a, const StoredCall* b) {
        int order = compareOn(column, *a, *b);
        for (Column next : {Column::Start, Column::Dialled, Column::Caller}) {
            if (order == 0 && next != column) order = compareOn(next, *a, *b);
        }
        return down ? order > 0 : order < 0;
    });
}

// Pages count from 1. With 120 calls at 50 a page, page 3 covers indexes 100 to 119 and page 4 is
// empty. A perPage of zero or less returns the whole list whatever the page.
ModelPage SearchModel::page(std::int64_t page, std::int64_t perPage) const {
    auto size = static_cast<std::int64_t>(kept_.size());
    std::int64_t from = perPage > 0 ? perPage * (page - 1) : 0;
    std::int64_t to = perPage > 0 ? std::min(size, from + perPage) : size;
    ModelPage answer;
    if (from >= size) return answer;  // past the last call: no calls and total 0
    answer.total = size;
    for (std::int64_t i = from; i < to; ++i) {
        const StoredCall& row = *kept_[static_cast<std::size_t>(i)];
        // A kept row without an id is left out of the list but still counts in the total and takes
        // its place on the page, so a page may show fewer calls than perPage.
        if (row.callId) answer.calls.push_back(expectedRecord(row, data_.channelNames));
    }
    return answer;
}

// Looks at the sort column alone, without the tie-breaks, so true means that only those decided
// the order of the two calls. The first index and any past the end give false.
bool SearchModel::tiedWithPrevious(std::size_t i) const {
    return i > 0 && i < kept_.size() && compareOn(sortColumn(filters_), *kept_[i - 1], *kept_[i]) == 0;
}

}  // namespace vakor::calls::testing
