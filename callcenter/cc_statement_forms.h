// The statements the call-center routes send, for the site self-check
// (server/db/statement_catalogue.h).
#pragma once

#include <vector>

#include "server/core/result.h"
#include "server/db/statement_catalogue.h"

namespace vakor::callcenter {

// Every call-center statement with every filter set, over the site's message tables as discovery
// finds them (CallCenterMessage_1 when there are none): the pages in both readings for each sort
// key, the totals whole and split, and each per-table statement for each table.
Result<std::vector<db::StatementForm>> statementForms(db::Execer& db);

}  // namespace vakor::callcenter
