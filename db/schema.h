// db/schema.sql compiled into the program, and the making of further call and call-center
// tables from its templates. Used by the test databases and the demo generator.
#pragma once

#include <string>
#include <string_view>

namespace vakor::schema {

// The recorder tables the call tables and call-center tables are made like.
inline constexpr const char* kCallTableTemplate = "OfflineCallInfo";
inline constexpr const char* kCallCenterTableTemplate = "CallCenterMessage_1";

// The whole text of db/schema.sql.
std::string_view schemaSql();

// The CREATE TABLE and CREATE INDEX statements of a template table of the schema with the
// template's name replaced by `newName` (index names too), each ending with ";". Empty when the
// schema has no such table.
std::string tableLikeSql(std::string_view templateName, std::string_view newName);

}  // namespace vakor::schema
