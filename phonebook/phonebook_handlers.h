// The phone book API: contacts page by page, filtered by kind and a search text, each with its
// numbers gathered from the contact row and the numbers table.
#pragma once

#include "server/handler.h"

namespace vakor::phonebook {

// GET /api/phonebook?page=&per_page=&q=&type=person|company
void phoneBookListHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::phonebook
