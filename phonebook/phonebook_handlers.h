// The phone book API.
#pragma once

#include "server/handler.h"

namespace vakor::phonebook {

void phoneBookListHandler(const AppContext& app, web::Request& req, web::Response& res);

}  // namespace vakor::phonebook
