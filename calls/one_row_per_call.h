// One row per call. The recorder may store a call more than once (in two call tables, or twice in
// one). The search, its counts, the export and the dashboard tell calls apart by their stored
// start, dialled number and calling number, and keep of each call the row of the table whose name
// sorts first, then the one with the smallest call id, so that a call looks the same however it
// is reached. This is the one place that rule is written.
#pragma once

#include <string>
#include <string_view>

namespace vakor::calls {

// `SELECT c.*, ROW_NUMBER() OVER (...) AS rn FROM <source> c`: every row of `source` (the name of
// a common table expression) numbered within its call, the kept row numbered 1. `source` has the
// columns `startColumn`, DialedNumber and CallerID (NULL numbers read as ''), tbl (the row's
// table name) and CallID.
std::string numberedCallRows(std::string_view source, std::string_view startColumn = "StartKey");

}  // namespace vakor::calls
