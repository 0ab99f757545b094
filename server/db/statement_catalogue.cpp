/*
 * Collects the statement forms of each feature and has the database compile them, gathering the
 * refusals in one result. Sources run only during the check, against the database being checked.
 */
#include "server/db/statement_catalogue.h"

#include <utility>

namespace vakor::db {

void StatementCatalogue::add(std::string feature, StatementFormSource source) {
    entries_.push_back(Entry{std::move(feature), std::move(source)});
}

StatementCheck checkStatements(Database& db, const StatementCatalogue& catalogue,
                               const std::function<void(const RefusedStatement&, bool)>& progress) {
    StatementCheck check;
    for (const auto& entry : catalogue.entries()) {
        auto forms = entry.source(db);
        // A feature whose forms cannot be made is reported as one refusal and the rest still run;
        // it does not raise `checked`.
        if (!forms) {
            RefusedStatement failed{entry.feature, "statement forms", "", forms.error().message};
            if (progress) progress(failed, false);
            check.refused.push_back(std::move(failed));
            continue;
        }
        for (auto& form : *forms) {
            ++check.checked;
            Status compiled = db.compile(form.sql, form.params);
            // Takes over the form's SQL, so the compile above has to come first.
            RefusedStatement result{entry.feature, form.name, std::move(form.sql),
                                    compiled ? std::string() : compiled.error().message};
            if (progress) progress(result, compiled.ok());
            if (!compiled) check.refused.push_back(std::move(result));
        }
    }
    return check;
}

}  // namespace vakor::db
