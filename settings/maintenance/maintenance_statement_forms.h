// The statements of database maintenance, for the site self-check
// (server/db/statement_catalogue.h).
#pragma once

#include <vector>

#include "server/core/result.h"
#include "server/db/statement_catalogue.h"

namespace vakor::maintenance {

// Every reset action over the first call table and the first message table discovery finds (the
// bare names when there are none), browsing each kind of table with and without a filter,
// emptying the framework cache, the path rewrite and the exchange-line report.
Result<std::vector<db::StatementForm>> statementForms(db::Execer& db);

}  // namespace vakor::maintenance
