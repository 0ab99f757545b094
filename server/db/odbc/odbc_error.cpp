/*
 * Collects a handle's diagnostic records into one error text and a list of SQLSTATEs, which the
 * two predicates then search.
 */
#include "server/db/odbc/odbc_error.h"

#include <algorithm>
#include <array>

#include "server/db/odbc/odbc_text.h"

namespace vakor::db::odbc {
namespace {

// More records than this say nothing new; the first ones name the cause.
constexpr SQLSMALLINT kMaxRecords = 8;
constexpr std::size_t kMessageCapacity = 1024;

}  // namespace

// rfind at position 0 is a prefix test: "08S01" matches, "HY008" does not.
bool DriverError::connectionLost() const {
    return std::any_of(sqlStates.begin(), sqlStates.end(), [](const std::string& state) { return state.rfind("08", 0) == 0; });
}

bool DriverError::timedOut() const { return std::find(sqlStates.begin(), sqlStates.end(), "HYT00") != sqlStates.end(); }

DriverError driverError(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& action) {
    DriverError result;
    std::string message;
    for (SQLSMALLINT record = 1; record <= kMaxRecords; ++record) {
        std::array<SQLWCHAR, 6> state{};
        std::array<SQLWCHAR, kMessageCapacity> text{};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state.data(), &nativeError, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        // Running out of records ends the loop here. A message cut to the buffer returns
        // SQL_SUCCESS_WITH_INFO, which counts as success and is kept.
        if (!SQL_SUCCEEDED(rc)) break;
        std::string sqlState = fromWide(state.data(), 5);
        // The driver reports the full length even for a cut message, so 3000 is capped to the 1023
        // characters before the terminator.
        std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1);
        result.sqlStates.push_back(sqlState);
        if (!message.empty()) message += "; ";
        message += fromWide(text.data(), used) + " (SQLSTATE " + sqlState + ")";
    }
    result.error = Error{message.empty() ? action + " failed without a diagnostic" : message};
    return result;
}

}  // namespace vakor::db::odbc
