#include "calls/one_row_per_call.h"

namespace vakor::calls {

std::string numberedCallRows(std::string_view source, std::string_view startColumn) {
    // The call id settles which of a call's rows in one table is kept, so that the same call
    // looks the same on every page and in every way of reaching it.
    return "SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c." + std::string(startColumn) +
           ", c.DialedNumber, c.CallerID ORDER BY c.tbl, c.CallID) AS rn FROM " + std::string(source) + " c";
}

}  // namespace vakor::calls
