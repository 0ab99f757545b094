/*
 * Runs SQL with typed parameters over one ODBC connection and turns fetched rows into typed
 * values. open connects and learns whether the server is SQL Server, which decides how execute
 * rewrites a statement and how compile checks one. exec, query and ping go through execute, which
 * binds, runs and hands back the statement handle that the count or the rows are then read from.
 * begin switches autocommit off, and commit or rollback switches it on again. Driver errors pass
 * through fail, which also sets broken_ when the link is gone; nothing here clears that flag.
 */
#include "server/db/odbc/odbc_connection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "server/core/strings.h"
#include "server/db/odbc/odbc_error.h"
#include "server/db/odbc/odbc_parameters.h"
#include "server/db/odbc/odbc_text.h"

namespace vakor::db::odbc {
namespace {

constexpr SQLULEN kLoginTimeoutSeconds = 10;
// A liveness check or a compile answers at once from a server that is there.
constexpr long kPingTimeoutSeconds = 10;
// Longer texts and byte strings go as (max) types; shorter ones are bound at these sizes rather
// than their own, as the statement's parameter list declares them (odbc_parameters.h).
constexpr std::size_t kMaxShortTextUnits = 4000;
// varbinary(n) ends at 8000 bytes and nvarchar(n) at 4000 two-byte units, which is the same 8000
// bytes.
constexpr std::size_t kMaxShortBinaryBytes = 8000;
// Read size for long values, in bytes.
constexpr std::size_t kReadChunkBytes = 8192;
// The terminator is counted in, so 255 units of a name fit. open uses the same size for the
// database product's name.
constexpr std::size_t kMaxColumnNameUnits = 256;
// datetime2 keeps 100-nanosecond steps.
constexpr SQLUINTEGER kDateTime2Step = 100;
// The length of a datetime2 as text: 19 characters for date and time, the point, and 7 fractional
// digits make 27.
constexpr SQLULEN kDateTime2ColumnSize = 27;
constexpr SQLSMALLINT kDateTime2Digits = 7;
// Driver-specific SQL Server types.
constexpr SQLSMALLINT kSqlSsTime2 = -154;
constexpr SQLSMALLINT kSqlSsTimestampOffset = -155;
// A DECIMAL of up to this many digits and no scale fits a 64-bit integer.
constexpr SQLULEN kMaxIntegerDecimalDigits = 18;

// The one environment that every connection here is allocated from. The static is set up once, on
// the first call, even when threads race for it. A failed allocation is kept as well, so each
// later call gives the same error.
Result<SQLHANDLE> environment() {
    static EnvironmentHandle env = [] {
        EnvironmentHandle handle(SQL_NULL_HANDLE);
        if (handle.valid()) {
            // The ODBC version has to be declared before a connection handle is allocated from the
            // environment; the driver manager refuses the allocation otherwise.
            SQLSetEnvAttr(handle.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        return handle;
    }();
    if (!env.valid()) return Error{"odbc: cannot allocate an environment handle"};
    return env.get();
}

// Storage of one bound parameter; lives until the statement has run.
struct ParameterBuffer {
    // Only the member that fits the parameter's type is filled. SQLBindParameter keeps addresses,
    // not values, and the driver reads through them at execution, so a buffer must neither move
    // nor change between the two.
    WideString text;
    std::string bytes;
    SQLBIGINT integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQLGUID guid{};
    // The byte length for text and byte strings, or SQL_NULL_DATA for NULL. It stays 0 for the
    // fixed-size types, whose length follows from the C type.
    SQLLEN indicator = 0;
};

// The GUID of 8-4-4-4-12 text; all zero when the text is not one.
SQLGUID guidFromText(std::string_view text) {
    std::string hex;
    for (char c : text) {
        // Hyphens are dropped wherever they stand, so 32 bare digits are accepted too. Any other
        // extra character, such as a brace or a space, stays in and fails the length or the digit
        // check.
        if (c != '-') hex += c;
    }
    SQLGUID guid{};
    if (hex.size() != 32) return guid;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int high = nibble(hex[2 * i]), low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) return SQLGUID{};
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    // The text reads most significant digit first, so 00112233 at the front becomes Data1 =
    // 0x00112233. The first three groups are numbers in SQLGUID, while the last two are plain
    // bytes in text order.
    guid.Data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
    guid.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
    return guid;
}

// SQL Server's 16 raw bytes of a uniqueidentifier: the first three groups least significant
// byte first, as the server stores them.
std::string rawGuidBytes(const SQLGUID& guid) {
    std::string bytes(16, '\0');
    // Shifting by 8 * i takes the lowest byte first, whatever the machine's own byte order: Data1
    // = 0x00112233 gives 33 22 11 00. Data4 is copied in order.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((guid.Data1 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<char>((guid.Data2 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<char>((guid.Data3 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<char>(guid.Data4[i]);
    return bytes;
}

SQLRETURN bindParameter(SQLHANDLE statement, SQLUSMALLINT index, const Param& param, ParameterBuffer& buffer) {
    // Copies the value into the buffer and binds the buffer, not the Param. The generic lambda is
    // compiled once per alternative of Param, and if constexpr keeps just the branch for that
    // type. Whatever type is not named in a branch lands in the last one, which expects a `text`
    // member holding a GUID.
    return std::visit(
        [&](const auto& value) -> SQLRETURN {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Null>) {
                // A Null carries no type of its own, so it goes as a short text whose indicator
                // says NULL; the empty text buffer is not read.
                buffer.indicator = SQL_NULL_DATA;
                return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, kMaxShortTextUnits,
                                        0, buffer.text.data(), 0, &buffer.indicator);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                buffer.integer = value;
                return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                        &buffer.integer, 0, &buffer.indicator);
            } else if constexpr (std::is_same_v<T, double>) {
                buffer.real = value;
                return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                        &buffer.real, 0, &buffer.indicator);
            } else if constexpr (std::is_same_v<T, std::string>) {
                buffer.text = toWide(value);
                // The indicator counts bytes, while the column size below counts units: with
                // two-byte units \"abc\" gives 6. An empty text gives 0 and so arrives as an empty
                // string, not as NULL.
                buffer.indicator = static_cast<SQLLEN>(buffer.text.size() * sizeof(SQLWCHAR));
                // Measured in units after the conversion, so a character that needs a surrogate
                // pair counts as two. 4000 units still go as the short type, 4001 as the long one.
                bool longText = buffer.text.size() > kMaxShortTextUnits;
                return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                        longText ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                                        longText ? buffer.text.size() : kMaxShortTextUnits, 0, buffer.text.data(),
                                        buffer.indicator, &buffer.indicator);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                buffer.bytes = value.data;
                buffer.indicator = static_cast<SQLLEN>(buffer.bytes.size());
                // Here size and indicator are both in bytes: 8000 bytes are still short, 8001 are
                // long.
                bool longBytes = buffer.bytes.size() > kMaxShortBinaryBytes;
                return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_BINARY,
                                        longBytes ? SQL_LONGVARBINARY : SQL_VARBINARY,
                                        longBytes ? buffer.bytes.size() : kMaxShortBinaryBytes, 0, buffer.bytes.data(),
                                        buffer.indicator, &buffer.indicator);
            } else if constexpr (std::is_same_v<T, bool>) {
                buffer.bit = value ? 1 : 0;
                return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &buffer.bit, 0,
                                        &buffer.indicator);
            } else if constexpr (std::is_same_v<T, DateTime>) {
                buffer.timestamp.year = static_cast<SQLSMALLINT>(value.year);
                buffer.timestamp.month = static_cast<SQLUSMALLINT>(value.month);
                buffer.timestamp.day = static_cast<SQLUSMALLINT>(value.day);
                buffer.timestamp.hour = static_cast<SQLUSMALLINT>(value.hour);
                buffer.timestamp.minute = static_cast<SQLUSMALLINT>(value.minute);
                buffer.timestamp.second = static_cast<SQLUSMALLINT>(value.second);
                // The integer division cuts off what datetime2(7) cannot hold: 123456789 ns
                // becomes 123456700. Digits beyond the declared scale can make a driver refuse the
                // value as a fractional overflow.
                buffer.timestamp.fraction = static_cast<SQLUINTEGER>(value.nanosecond) / kDateTime2Step * kDateTime2Step;
                return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                        kDateTime2ColumnSize, kDateTime2Digits, &buffer.timestamp, 0,
                                        &buffer.indicator);
            } else {
                buffer.guid = guidFromText(value.text);
                return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_GUID, SQL_GUID, 16, 0, &buffer.guid,
                                        0, &buffer.indicator);
            }
        },
        param);
}

struct Column {
    std::string name;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

}  // namespace

// Has to be the first call after the failure, because the next ODBC call on the same handle
// replaces its diagnostic records.
Error OdbcConnection::fail(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& action,
                           StatementTimeout timeout) {
    DriverError failure = driverError(handleType, handle, action);
    SQLUINTEGER dead = SQL_CD_FALSE;
    // The driver is asked about the link only when the error's own states do not already show it
    // as lost.
    if (failure.connectionLost() ||
        (SQL_SUCCEEDED(SQLGetConnectAttrW(connection_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE)) {
        broken_ = true;
    }
    // Both parts are needed: a time-out state can also come from calls that ran without a
    // statement limit, and then there are no seconds to name. Of the callers here, only the run in
    // execute passes its limit.
    if (failure.timedOut() && timeout.count() > 0) {
        return wrap("statement timed out after " + std::to_string(timeout.count()) + " s", failure.error);
    }
    return failure.error;
}

Result<std::unique_ptr<Connection>> OdbcConnection::open(const std::string& connectionString) {
    auto env = environment();
    if (!env) return env.error();
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<OdbcConnection> connection(new OdbcConnection(*env));
    SQLHANDLE dbc = connection->connection_.get();
    if (!connection->connection_.valid()) return Error{"odbc: cannot allocate a connection handle"};
    // The login time-out counts only when it is set before connecting.
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), SQL_IS_UINTEGER);
    WideString text = toWide(connectionString);
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog for missing details; an
    // incomplete string fails instead.
    SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                                     nullptr, SQL_DRIVER_NOPROMPT);
    // fail gives the error by value, so it outlives the connection object that is dropped on this
    // return.
    if (!SQL_SUCCEEDED(rc)) return connection->fail(SQL_HANDLE_DBC, dbc, "connect");
    connection->connection_.markConnected();
    std::array<SQLWCHAR, kMaxColumnNameUnits> name{};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_NAME, name.data(), static_cast<SQLSMALLINT>(sizeof name), &length))) {
        // SQLGetInfoW reports its length in bytes, hence the division. The min keeps the read
        // inside the array when the name was cut, as the length is then that of the full name.
        std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), name.size() - 1);
        // When the name cannot be read, sqlServer_ stays false and statements take the positional
        // route.
        connection->sqlServer_ = fromWide(name.data(), units).find("SQL Server") != std::string::npos;
    }
    return std::unique_ptr<Connection>(std::move(connection));
}

Result<StatementHandle> OdbcConnection::execute(const std::string& sql, const Params& params, StatementTimeout timeout,
                                                Text form) {
    std::string text;
    Params bound;
    // Nothing is bound on this route: `bound` stays empty, and `params` is left out of account.
    if (form == Text::AsWritten) {
        text = sql;
    } else if (sqlServer_ && !params.empty()) {
        // The parameters keep their own order and number here, since the statement's parameter
        // list names them.
        auto form = executeSqlForm(sql, params);
        if (!form) return form.error();
        text = std::move(*form);
        bound = params;
    } else {
        auto positional = toPositional(sql);
        if (!positional) return positional.error();
        // Positional markers cannot be named twice, so the values are laid out once per use. For a
        // text that uses @p2, @p1 and @p2 again, three values are bound: the second, the first,
        // the second.
        auto ordered = orderParameters(*positional, params);
        if (!ordered) return ordered.error();
        text = std::move(positional->sql);
        bound = std::move(*ordered);
    }

    StatementHandle statement(connection_.get());
    if (!statement.valid()) return fail(SQL_HANDLE_DBC, connection_.get(), "allocate statement");
    // Zero leaves the driver's default in place, which is no limit.
    if (timeout.count() > 0) {
        SQLRETURN rc = SQLSetStmtAttrW(statement.get(), SQL_ATTR_QUERY_TIMEOUT,
                                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout.count())), SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, statement.get(), "set statement time-out");
    }
    // Sized once, before the first bind; growing the vector later would move the buffers away from
    // the addresses the driver holds.
    std::vector<ParameterBuffer> buffers(bound.size());
    for (std::size_t i = 0; i < bound.size(); ++i) {
        // ODBC numbers parameters from 1.
        SQLRETURN rc = bindParameter(statement.get(), static_cast<SQLUSMALLINT>(i + 1), bound[i], buffers[i]);
        if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, statement.get(), "bind parameter");
    }
    WideString wide = toWide(text);
    SQLRETURN rc = SQLExecDirectW(statement.get(), wide.data(), static_cast<SQLINTEGER>(wide.size()));
    // The diagnostics go with the next call on the handle, so they are read first.
    std::optional<Error> failure;
    // SQL_NO_DATA is no failure: ODBC 3 gives it for an UPDATE or DELETE that matched no row.
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) failure = fail(SQL_HANDLE_STMT, statement.get(), "execute", timeout);
    // The parameters were sent with the statement; unbind them before their buffers go.
    SQLFreeStmt(statement.get(), SQL_RESET_PARAMS);
    if (failure) return *failure;
    // The handle moves to the caller with its cursor still open; the results last as long as the
    // handle does.
    return statement;
}

Result<std::int64_t> OdbcConnection::exec(const std::string& sql, const Params& params, StatementTimeout timeout) {
    auto statement = execute(sql, params, timeout);
    if (!statement) return statement.error();
    SQLLEN count = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(statement->get(), &count))) return fail(SQL_HANDLE_STMT, statement->get(), "row count");
    // The driver answers -1 when it has no count, for instance after a statement that is not an
    // insert, update or delete. That becomes 0.
    return static_cast<std::int64_t>(count < 0 ? 0 : count);
}

namespace {

template <typename T>
SQLRETURN readFixed(SQLHANDLE statement, SQLUSMALLINT column, SQLSMALLINT cType, std::optional<T>& out) {
    T value{};
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(statement, column, cType, &value, sizeof value, &indicator);
    // On failure `out` is left as it was; readInto passes in an empty optional and so ends up with
    // Null beside the error code.
    if (SQL_SUCCEEDED(rc)) out = indicator == SQL_NULL_DATA ? std::nullopt : std::optional<T>(value);
    return rc;
}

// Reads a long value in chunks: text as UTF-16 units, bytes as they are.
template <typename Unit>
SQLRETURN readChunks(SQLHANDLE statement, SQLUSMALLINT column, SQLSMALLINT cType, std::optional<std::basic_string<Unit>>& out) {
    // For wide text the driver ends each piece with a terminator that takes up one unit of the
    // buffer; binary pieces have none.
    constexpr std::size_t kTerminator = std::is_same_v<Unit, SQLWCHAR> ? 1 : 0;
    std::array<Unit, kReadChunkBytes / sizeof(Unit)> buffer{};
    std::basic_string<Unit> all;
    while (true) {
        SQLLEN indicator = 0;
        // Each call continues where the last one stopped. SQL_SUCCESS_WITH_INFO means that more is
        // left, SQL_SUCCESS that this was the last piece.
        SQLRETURN rc = SQLGetData(statement, column, cType, buffer.data(), sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (indicator == SQL_NULL_DATA) {
            out.reset();
            return SQL_SUCCESS;
        }
        std::size_t capacity = buffer.size() - kTerminator;
        // The indicator tells what was left before this call, not what was written, so it is
        // capped at the capacity. With two-byte units that is 4095: a text of 10000 units reports
        // 10000, 5905 and 1810, and 4095 + 4095 + 1810 units are appended. SQL_NO_TOTAL means the
        // driver does not know the rest, and the piece is then taken as full.
        std::size_t units = indicator == SQL_NO_TOTAL ? capacity : static_cast<std::size_t>(indicator) / sizeof(Unit);
        all.append(buffer.data(), std::min(units, capacity));
        if (rc == SQL_SUCCESS) break;
    }
    // An empty value gets here with nothing appended and is stored as an empty string, which keeps
    // it apart from NULL.
    out = std::move(all);
    return SQL_SUCCESS;
}

DateTime fromTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
    return DateTime{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction)};
}

// Reads a fixed-size value of C type `cType` as T and stores it converted by `make`, or NULL.
template <typename T, typename Make>
SQLRETURN readInto(SQLHANDLE statement, SQLUSMALLINT index, SQLSMALLINT cType, Value& value, Make make) {
    std::optional<T> read;
    SQLRETURN rc = readFixed(statement, index, cType, read);
    value = read ? Value(make(*read)) : Value(Null{});
    return rc;
}

// Picks the C type from the column's SQL type and lets the driver convert. Each column can be read
// only once per row, as SQLGetData hands a value out a single time.
SQLRETURN readColumn(SQLHANDLE statement, SQLUSMALLINT index, const Column& column, Value& value) {
    auto integer = [](SQLBIGINT n) { return static_cast<std::int64_t>(n); };
    SQLRETURN rc;
    switch (column.type) {
        case SQL_BIT:
            return readInto<unsigned char>(statement, index, SQL_C_BIT, value, [](unsigned char b) { return b != 0; });
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return readInto<SQLBIGINT>(statement, index, SQL_C_SBIGINT, value, integer);
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            // Eighteen nines stay below the 64-bit limit of about 9.22e18, while nineteen can
            // exceed it. So DECIMAL(18,0) comes back as an integer, and DECIMAL(19,0) or
            // DECIMAL(10,2) falls through to double.
            if (column.digits == 0 && column.size <= kMaxIntegerDecimalDigits) {
                return readInto<SQLBIGINT>(statement, index, SQL_C_SBIGINT, value, integer);
            }
            [[fallthrough]];
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return readInto<double>(statement, index, SQL_C_DOUBLE, value, [](double d) { return d; });
        case SQL_GUID:
            return readInto<SQLGUID>(statement, index, SQL_C_GUID, value,
                                     [](const SQLGUID& g) { return Bytes{rawGuidBytes(g)}; });
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
        case kSqlSsTimestampOffset:
            return readInto<SQL_TIMESTAMP_STRUCT>(statement, index, SQL_C_TYPE_TIMESTAMP, value, fromTimestamp);
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            std::optional<std::string> bytes;
            rc = readChunks<char>(statement, index, SQL_C_BINARY, bytes);
            value = bytes ? Value(Bytes{std::move(*bytes)}) : Value(Null{});
            return rc;
        }
        // A time of day has no place in DateTime and is read as text. The character types come
        // here as well, along with whatever type has no case above.
        case kSqlSsTime2:
        default: {
            std::optional<WideString> text;
            rc = readChunks<SQLWCHAR>(statement, index, SQL_C_WCHAR, text);
            value = text ? Value(fromWide(text->data(), text->size())) : Value(Null{});
            return rc;
        }
    }
}

}  // namespace

// Answers the first result set that has columns and reads no further ones. An error on the way
// drops the rows fetched so far.
Result<Rows> OdbcConnection::query(const std::string& sql, const Params& params, StatementTimeout timeout) {
    auto executed = execute(sql, params, timeout);
    if (!executed) return executed.error();
    SQLHANDLE statement = executed->get();

    // Skip the row counts some statements report before their result set.
    SQLSMALLINT columnCount = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &columnCount))) return fail(SQL_HANDLE_STMT, statement, "describe");
    while (columnCount == 0) {
        SQLRETURN rc = SQLMoreResults(statement);
        // A statement that yields no result set at all is not an error; it gives empty Rows.
        if (rc == SQL_NO_DATA) return Rows{};
        if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, statement, "next result");
        if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &columnCount))) return fail(SQL_HANDLE_STMT, statement, "describe");
    }

    Rows rows;
    std::vector<Column> columns(static_cast<std::size_t>(columnCount));
    for (SQLSMALLINT i = 0; i < columnCount; ++i) {
        std::array<SQLWCHAR, kMaxColumnNameUnits> name{};
        SQLSMALLINT nameLength = 0, nullable = 0;
        Column& column = columns[static_cast<std::size_t>(i)];
        SQLRETURN rc = SQLDescribeColW(statement, static_cast<SQLUSMALLINT>(i + 1), name.data(),
                                       static_cast<SQLSMALLINT>(name.size()), &nameLength, &column.type, &column.size,
                                       &column.digits, &nullable);
        if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, statement, "describe column");
        // The name length is in characters here, not bytes as with SQLGetInfoW, and it may exceed
        // the buffer when the name was cut.
        column.name = fromWide(name.data(), std::min<std::size_t>(static_cast<std::size_t>(nameLength), name.size() - 1));
        rows.columns.push_back(column.name);
    }

    SQLRETURN rc;
    while ((rc = SQLFetch(statement)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, statement, "fetch");
        std::vector<Value> row(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Columns are read from left to right, because many drivers allow SQLGetData only in
            // rising column order.
            if (!SQL_SUCCEEDED(readColumn(statement, static_cast<SQLUSMALLINT>(i + 1), columns[i], row[i]))) {
                return fail(SQL_HANDLE_STMT, statement, "read column " + columns[i].name);
            }
        }
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

Status OdbcConnection::begin() {
    // ODBC has no call to begin a transaction: with autocommit off, the next statement opens one,
    // and it lasts until SQLEndTran.
    SQLRETURN rc = SQLSetConnectAttrW(connection_.get(), SQL_ATTR_AUTOCOMMIT,
                                      reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_AUTOCOMMIT_OFF)),
                                      SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_DBC, connection_.get(), "begin");
    return {};
}

Status OdbcConnection::endTransaction(SQLSMALLINT completion) {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection_.get(), completion);
    Status status;
    // The error is taken before autocommit is touched, since that call on the same handle would
    // replace the diagnostics.
    if (!SQL_SUCCEEDED(rc)) status = fail(SQL_HANDLE_DBC, connection_.get(), completion == SQL_COMMIT ? "commit" : "rollback");
    SQLSetConnectAttrW(connection_.get(), SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_AUTOCOMMIT_ON)), SQL_IS_UINTEGER);
    return status;
}

Status OdbcConnection::commit() { return endTransaction(SQL_COMMIT); }

Status OdbcConnection::rollback() { return endTransaction(SQL_ROLLBACK); }

Status OdbcConnection::ping() {
    auto rows = query("SELECT 1", {}, StatementTimeout{kPingTimeoutSeconds});
    if (!rows) return rows.error();
    return {};
}

Status OdbcConnection::compile(const std::string& sql, const Params& params) {
    if (sqlServer_) {
        // The parameters go into the batch text itself, so execute gets none to bind. As written
        // is needed because the batch's @names would otherwise be taken for parameters without
        // values.
        auto ran = execute(noExecBatch(sql, params), {}, StatementTimeout{kPingTimeoutSeconds}, Text::AsWritten);
        if (!ran) return ran.error();
        return {};
    }
    // Elsewhere preparing compiles.
    auto positional = toPositional(sql);
    if (!positional) return positional.error();
    StatementHandle statement(connection_.get());
    if (!statement.valid()) return fail(SQL_HANDLE_DBC, connection_.get(), "allocate statement");
    WideString wide = toWide(positional->sql);
    // Preparing needs no values, so nothing is bound.
    if (!SQL_SUCCEEDED(SQLPrepareW(statement.get(), wide.data(), static_cast<SQLINTEGER>(wide.size())))) {
        return fail(SQL_HANDLE_STMT, statement.get(), "prepare");
    }
    return {};
}

}  // namespace vakor::db::odbc
