#include "server/db/sqlite/sqlite_functions.h"

#include <memory>
#include <string>

#include "server/config/crypto.h"
#include "server/db/date_time_text.h"
#include "server/db/sqlite/sql_rewriter.h"
#include "server/db/sqlite/sql_server_like.h"

namespace vakor::db::sqlite {
namespace {

constexpr int kGuidBytes = 16;
constexpr const char* kDateConversionError = "Conversion failed when converting date and/or time from character string.";

std::string_view valueText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

// NEWID(): a random (version 4) GUID in lower-case 8-4-4-4-12 text, the form GUID columns hold.
void newId(sqlite3_context* context, int, sqlite3_value**) {
    auto bytes = crypto::randomBytes(kGuidBytes);
    if (!bytes) {
        sqlite3_result_error(context, bytes.error().message.c_str(), -1);
        return;
    }
    std::string& b = *bytes;
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
    std::string hex = crypto::hexEncode(b);
    std::string text = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
                       "-" + hex.substr(20);
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// CONCAT(a, b, ...): NULL arguments count as empty text, as in SQL Server.
void concat(sqlite3_context* context, int argc, sqlite3_value** argv) {
    std::string joined;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL) joined += valueText(argv[i]);
    }
    sqlite3_result_text(context, joined.c_str(), static_cast<int>(joined.size()), SQLITE_TRANSIENT);
}

// LEN(x): characters without the trailing blanks, as SQL Server counts them.
void len(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    std::string_view text = valueText(argv[0]);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    sqlite3_int64 characters = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    sqlite3_result_int64(context, characters);
}

void deletePattern(void* pattern) { delete static_cast<LikePattern*>(pattern); }

// like(pattern, text[, escape]) implements "text LIKE pattern [ESCAPE escape]". The decoded
// pattern is kept with the statement while the pattern argument stays the same.
void like(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    if (argc == 2) {
        if (const auto* kept = static_cast<const LikePattern*>(sqlite3_get_auxdata(context, 0))) {
            sqlite3_result_int(context, kept->matches(valueText(argv[1])) ? 1 : 0);
            return;
        }
    }
    std::optional<char32_t> escape;
    if (argc == 3) escape = firstCodePoint(valueText(argv[2]));
    auto pattern = std::make_unique<LikePattern>(valueText(argv[0]), escape);
    sqlite3_result_int(context, pattern->matches(valueText(argv[1])) ? 1 : 0);
    // The engine may free it at once, so it is handed over last and not used afterwards.
    if (argc == 2) sqlite3_set_auxdata(context, 0, pattern.release(), deletePattern);
}

// CAST(x AS DATETIME2) and TRY_CAST(x AS DATETIME2): text that is a valid date and time becomes
// its canonical text; anything else fails the statement, as the conversion fails on SQL Server,
// or gives NULL when `tried`.
template <bool tried>
void dateTime2(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto parsed = sqlite3_value_type(argv[0]) == SQLITE_TEXT ? parseDateTimeText(valueText(argv[0])) : std::nullopt;
    if (!parsed) {
        if constexpr (tried) sqlite3_result_null(context);
        else sqlite3_result_error(context, kDateConversionError, -1);
        return;
    }
    std::string text = formatDateTimeText(*parsed, true);
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

Status registerSqlServerFunctions(sqlite3* db) {
    struct Function {
        const char* name;
        int arguments;
        bool deterministic;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Function kFunctions[] = {
        {"NEWID", 0, false, newId},          {"CONCAT", -1, true, concat}, {"LEN", 1, true, len},
        {"like", 2, true, like},             {"like", 3, true, like},      {kDateTime2Function, 1, true, dateTime2<false>},
        {kTryDateTime2Function, 1, true, dateTime2<true>},
    };
    for (const auto& function : kFunctions) {
        int flags = SQLITE_UTF8 | (function.deterministic ? SQLITE_DETERMINISTIC : 0);
        int rc = sqlite3_create_function_v2(db, function.name, function.arguments, flags, nullptr, function.call, nullptr,
                                            nullptr, nullptr);
        if (rc != SQLITE_OK) return Error{std::string("register ") + function.name + ": " + sqlite3_errmsg(db)};
    }
    return {};
}

}  // namespace vakor::db::sqlite
