// Whether a statement only reads. A read that failed because its connection died can run again
// on another connection: nothing of it took effect. Anything not plainly a read counts as a write.
#pragma once

#include <string_view>

namespace vakor::db {

// True for a SELECT (or WITH ... SELECT) that names no keyword that changes data or calls code
// (INSERT, UPDATE, DELETE, MERGE, INTO, EXEC, CREATE, ...); false for anything else, including
// text the lexer cannot read.
bool isReadOnlyStatement(std::string_view sql);

}  // namespace vakor::db
