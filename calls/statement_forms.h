// The statements the call features send, for the site self-check (server/db/statement_catalogue.h).
#pragma once

#include <vector>

#include "server/core/result.h"
#include "server/db/statement_catalogue.h"

namespace vakor::calls {

// Every call statement with every filter set, over the site's call tables as discovery finds
// them (the bare OfflineCallInfo when there are none): the searches and counts over all of
// them, and each per-table statement for each table, so a table that lacks a column shows.
Result<std::vector<db::StatementForm>> statementForms(db::Execer& db);

}  // namespace vakor::calls
