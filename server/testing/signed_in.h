// Signing a test's client in to the real server, checked the GoogleTest way:
//
//   ASSERT_TRUE(vakor::testing::signIn(http, "admin"));        // a client of the test's own
//   HttpClient http = vakor::testing::signedIn(*server_, "operator");  // a new one
//
// The demo installation's accounts have their own names as passwords.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "server/testing/server_fixture.h"

namespace vakor::testing {

// Signs the client in as the demo account; a refusal names the account and the answer.
inline ::testing::AssertionResult signIn(HttpClient& http, const std::string& account) {
    HttpResponse answer = http.signIn(account, account);
    if (answer.status == 200) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sign in as " << account << ": status " << answer.status << " "
                                         << answer.error << answer.body;
}

// A new client of the server, signed in as the demo account. A refusal fails the test without
// ending it: the requests that follow then fail with messages of their own.
inline HttpClient signedIn(const TestServer& server, const std::string& account) {
    HttpClient http = server.client();
    EXPECT_TRUE(signIn(http, account));
    return http;
}

}  // namespace vakor::testing
