// Between Beast messages and the project's Request and Response.
#pragma once

#include <boost/beast/http.hpp>

#include <string>

#include "server/web/request.h"
#include "server/web/response.h"

namespace vakor::http {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;

web::Request toRequest(BeastRequest&& message, const std::string& peerAddress);

// Status and header fields of an answer; the caller sets keep-alive and writes the body.
void copyHead(const web::Response& res, unsigned version, boost::beast::http::response_header<>& head);

}  // namespace vakor::http
