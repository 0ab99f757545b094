// The administrators' view of the access audit file.
#pragma once

#include "server/handler.h"

namespace vakor::audit_settings {

// GET /api/settings/audit: the entries newest first, filtered by user, date range (Jalali
// "1403/01/15" or ISO "2024-04-03", local calendar days, both ends included) and call (part of
// its number, or its call id), a page at a time; with format=csv all filtered entries as a CSV
// file (UTF-8 with a byte-order mark, every field quoted).
void auditListHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::audit_settings
