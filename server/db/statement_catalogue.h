// Every form of statement the program can send, for the site self-check: each feature gives its
// forms through a function next to its store code, built by the same builders the feature runs,
// with sample values of the kinds it sends. The self-check compiles each on the site's database
// (Database::compile) and reports the ones it refuses.
//
// Adding a feature's forms is one line where the catalogue is assembled:
//   catalogue.add("calls", calls::statementForms);
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"

namespace vakor::db {

struct StatementForm {
    std::string name;  // what the program uses it for, e.g. "search page"
    std::string sql;
    Params params;     // sample values, of the kinds the feature sends
};

// A feature's forms. It may read the database to fill in names found at run time (the call
// tables), so the statements are checked against the tables the site really has.
using StatementFormSource = std::function<Result<std::vector<StatementForm>>(Execer& db)>;

class StatementCatalogue {
public:
    void add(std::string feature, StatementFormSource source);

    struct Entry {
        std::string feature;
        StatementFormSource source;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// One form the database refused, or a feature whose forms could not be made.
struct RefusedStatement {
    std::string feature;
    std::string name;
    std::string sql;
    std::string error;  // the database's own text
};

struct StatementCheck {
    int checked = 0;
    std::vector<RefusedStatement> refused;
};

// Compiles every form of every feature, none of them run. `progress` is told of each form as it
// is checked (for the report), with its error or an empty text.
StatementCheck checkStatements(
    Database& db, const StatementCatalogue& catalogue,
    const std::function<void(const RefusedStatement& form, bool accepted)>& progress = nullptr);

}  // namespace vakor::db
