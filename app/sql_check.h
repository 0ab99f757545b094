// The site self-check (-check-sql): every statement form the program can send, compiled on the
// installation's database without running, each refused one reported with its statement and
// the database's text. Features add their forms in statementCatalogue(), one line each.
#pragma once

#include "server/db/database.h"
#include "server/db/statement_catalogue.h"

namespace vakor {

db::StatementCatalogue statementCatalogue();

// Prints the report on the standard output and logs it; gives the exit code: 0 when the
// database accepted every form, 1 otherwise.
int runStatementCheck(db::Database& db);

}  // namespace vakor
