// Text crosses the ODBC boundary as UTF-16 (the W functions), so Persian text arrives intact
// whatever the client code page; the rest of the program speaks UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "server/db/odbc/odbc_api.h"

namespace vakor::db::odbc {

using WideString = std::basic_string<SQLWCHAR>;

WideString toWide(std::string_view utf8);
std::string fromWide(const SQLWCHAR* text, std::size_t length);

}  // namespace vakor::db::odbc
