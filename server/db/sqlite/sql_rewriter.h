// Turns a statement written in the SQL Server dialect into one the embedded engine runs with the
// same meaning. The rewriter knows a closed set of SQL-Server-only forms:
//
//   TOP n / TOP (n)                          -> LIMIT n at the end of that SELECT
//   OFFSET a ROWS FETCH NEXT b ROWS ONLY     -> LIMIT b OFFSET a
//   OUTPUT INSERTED.x (INSERT, UPDATE)       -> RETURNING x
//   ISNULL(a, b)                             -> IFNULL(a, b)
//   CAST(x AS DATETIME2 | DATETIME)          -> vakor_datetime2(x), a checked conversion
//   TRY_CAST(x AS DATETIME2 | DATETIME)      -> vakor_try_datetime2(x), NULL where x is no date
//   [dbo]. / dbo.                            -> removed (one schema)
//   INFORMATION_SCHEMA.TABLES                -> a per-connection view over the catalogue
//   N'text'                                  -> 'text'
//   @pN                                      -> ?N, so a parameter used twice binds once
//
// NEWID(), LEN(), CONCAT() and a LIKE with SQL Server's bracket classes are functions the
// connection registers. Any other SQL-Server-only form it recognises (GETDATE, DATEADD, CONVERT,
// table hints, variables, temporary tables, '+' joining text, ...) is refused with an error
// naming it, so a statement never runs with another meaning.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"

namespace vakor::db::sqlite {

// Name of the view that stands for INFORMATION_SCHEMA.TABLES on every connection.
inline constexpr const char* kInformationSchemaTablesView = "vakor_information_schema_tables";
// Name of the registered conversion that stands for CAST(... AS DATETIME2).
inline constexpr const char* kDateTime2Function = "vakor_datetime2";
// Name of the registered conversion that stands for TRY_CAST(... AS DATETIME2).
inline constexpr const char* kTryDateTime2Function = "vakor_try_datetime2";

struct RewrittenSql {
    std::string sql;
    // Result column names given to a [TRY_]CAST(... AS DATETIME2) by an alias; their values come back
    // as date-times, as they do from SQL Server.
    std::vector<std::string> dateTimeColumns;
};

Result<RewrittenSql> rewriteForSqlite(std::string_view sqlServerText);

// rewriteForSqlite, remembered per distinct statement text (failures too). Thread-safe.
Result<std::shared_ptr<const RewrittenSql>> rewriteCached(const std::string& sqlServerText);

}  // namespace vakor::db::sqlite
