/*
 * Collects sample texts of the maintenance statements without running them; the database is used
 * only to discover table names. One call table and one message table are picked first, then the
 * store's own builders and constants supply each text, so a change to a statement there shows up
 * here as well. The first failed discovery or name check ends the work with a wrapped error and no
 * partial list.
 */
#include "settings/maintenance/maintenance_statement_forms.h"

#include "callcenter/callcenter_store.h"
#include "calls/call_tables.h"
#include "settings/maintenance/maintenance_store.h"

namespace vakor::maintenance {
namespace {

// Serves as both page size and offset, so the sample page is the second one, with 50 rows skipped.
constexpr std::int64_t kSamplePerPage = 50;

db::StatementForm form(std::string name, db::Statement statement) {
    return {std::move(name), std::move(statement.sql), std::move(statement.params)};
}

// The first discovered table, or `fallback` when there is none; checked as a request's name is.
Result<db::TableName> sampleTable(const Result<std::vector<std::string>>& discovered, const char* fallback) {
    // A failed discovery is an error, but an empty one is not: it takes the fallback name.
    if (!discovered) return discovered.error();
    std::string name = discovered->empty() ? fallback : discovered->front();
    return db::TableName::checked(name, browsePatterns());
}

}  // namespace

Result<std::vector<db::StatementForm>> statementForms(db::Execer& db) {
    auto callTable = sampleTable(calls::discoverTables(db), "OfflineCallInfo");
    if (!callTable) return wrap("call table", callTable.error());
    auto messageTable = sampleTable(callcenter::discoverCallCenterTables(db), "CallCenterMessage_1");
    if (!messageTable) return wrap("message table", messageTable.error());

    std::vector<db::StatementForm> forms;
    // For an action that needs no table the optional stays empty, and resetStatement turns to the
    // channel table.
    for (const ResetAction& action : resetActions()) {
        std::optional<db::TableName> table;
        if (action.needsTable == TableKind::CallInfo) table = *callTable;
        if (action.needsTable == TableKind::CallCenter) table = *messageTable;
        forms.push_back({"reset " + std::string(action.key), resetStatement(action, table), {}});
    }
    std::vector<db::TableName> browsed{*callTable, *messageTable};
    for (const char* name : {"VF_VFCache", "OfflinePath"}) {
        auto table = db::TableName::checked(name, browsePatterns());
        if (!table) return wrap("browsed table", table.error());
        browsed.push_back(*table);
    }
    // Four tables, two filters and two statements give 16 forms. For the cache and path tables the
    // filtered text equals the unfiltered one, since browseWhere ignores their filter.
    for (const auto& table : browsed) {
        for (const char* filter : {"", "0912"}) {
            db::WhereClause where = browseWhere(table, filter);
            std::string how = *filter ? " filtered" : "";
            forms.push_back(form("browse count of " + table.name() + how, browseCountStatement(table, where)));
            forms.push_back(form("browse page of " + table.name() + how,
                                 browsePageStatement(table, where, kSamplePerPage, kSamplePerPage)));
        }
    }
    forms.push_back({"clear the framework cache", kClearCacheSql, {}});
    forms.push_back(form("rewrite storage paths", pathRewriteStatement("D:\\Rec", "E:\\Rec")));
    forms.push_back({"exchange-line report", kLineReportSql, {}});
    return forms;
}

}  // namespace vakor::maintenance
