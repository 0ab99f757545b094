/*
 * Checks the SQL statements that the features register against a given database, and reports the
 * outcome. The catalogue pairs a feature name with a source of its statement forms; the check
 * walks it and hands results to a callback that prints them. Refusals also go to the log.
 */
#include "app/sql_check.h"

#include <cstdio>

#include "auth/accounts.h"
#include "callcenter/cc_statement_forms.h"
#include "calls/statement_forms.h"
#include "recordings/file_resolution.h"
#include "server/core/log.h"
#include "server/recorder_settings/setting_primitives.h"
#include "settings/maintenance/maintenance_statement_forms.h"

namespace vakor {

db::StatementCatalogue statementCatalogue() {
    db::StatementCatalogue catalogue;
    catalogue.add("auth", auth::statementForms);
    catalogue.add("calls", calls::statementForms);
    catalogue.add("callcenter", callcenter::statementForms);
    catalogue.add("recordings", recordings::statementForms);
    // This list needs no database access, so the lambda ignores its argument and wraps the list in
    // a Result to match the other sources.
    catalogue.add("settings", [](db::Execer&) { return Result(recorder_settings::settingStatementForms()); });
    catalogue.add("maintenance", maintenance::statementForms);
    return catalogue;
}

int runStatementCheck(db::Database& db) {
    auto report = [](const db::RefusedStatement& form, bool accepted) {
        if (accepted) {
            std::printf("OK       %s | %s\n", form.feature.c_str(), form.name.c_str());
            return;
        }
        std::printf("REFUSED  %s | %s: %s\n", form.feature.c_str(), form.name.c_str(), form.error.c_str());
        if (!form.sql.empty()) std::printf("         %s\n", form.sql.c_str());
        logWrite(LogLevel::Warn, "SQL_CHECK_REFUSED | %s | %s | %s | %s", form.feature.c_str(), form.name.c_str(),
                 form.error.c_str(), form.sql.c_str());
    };
    db::StatementCheck check = db::checkStatements(db, statementCatalogue(), report);
    std::printf("Checked %d statements on the %s database: %zu refused\n", check.checked, db.backendName().c_str(),
                check.refused.size());
    // Redirected output may be held in a buffer, so it is pushed out before the summary is logged.
    std::fflush(stdout);
    logWrite(check.refused.empty() ? LogLevel::Info : LogLevel::Error, "SQL_CHECK | checked=%d | refused=%zu",
             check.checked, check.refused.size());
    // Suits a process exit status: one refusal is enough for 1.
    return check.refused.empty() ? 0 : 1;
}

}  // namespace vakor
