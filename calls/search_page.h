// What a call search answers, and the names of the ways it answers: the plan that read the page
// and where its total came from (call_search.h chooses them). The names are written to the log.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "calls/call_record.h"

namespace vakor::calls {

// The ways of reading a page of a search (call_search.h explains when each is used):
// WholeUnion reads and sorts every matching call (plans/whole_union.h); BestRows reads each
// table's best rows in the search's order and then only the calls they name (plans/best_rows.h);
// StartLimited reads the calls within the start that the page's end reaches (plans/start_limited.h).
enum class SearchPlan { WholeUnion, BestRows, StartLimited };

// Where a page's total came from. Counted: counted for this request, by the page's own statement
// or a count. Kept: from the kept totals (search_totals.h), the recent part counted now. Pending:
// not given; the caller asked for the page first and the count-only search gives the total.
enum class TotalSource { Counted, Kept, Pending };

// Whether the caller takes the page without its total when the total is not kept (the calls page
// does, asking for the total apart): the pending total.
enum class PendingTotal { Refused, Allowed };

struct SearchPage {
    std::vector<CallRecord> calls;
    // The number of calls the search matches; 0 when the page lies beyond the last call, and
    // nothing to read when the total is pending.
    std::int64_t total = 0;
    SearchPlan plan = SearchPlan::WholeUnion;
    TotalSource totalSource = TotalSource::Counted;
};

// The log's names: whole_union, best_rows, start_limited; counted, kept, pending.
std::string_view planName(SearchPlan plan);
std::string_view totalSourceName(TotalSource source);

}  // namespace vakor::calls
