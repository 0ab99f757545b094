// A GoogleTest fixture whose tests share one real server over one demo installation, started
// before the suite's first test and stopped after its last:
//
//   class LoginApi : public vakor::testing::SharedServerTest<LoginApi> {};
//   TEST_F(LoginApi, ...) { auto http = server_->client(); ... }
//   TEST_F(LoginApi, ...) { auto admin = signedIn("admin"); ... }
//
// A suite that needs other options names them in a public static serverOptions() of its own.
//
// SignedInServerTest adds client_, a new client signed in before each test as the demo account
// that the suite's public static account() names (the administrator unless it names another).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "server/testing/server_fixture.h"
#include "server/testing/signed_in.h"

namespace vakor::testing {

template <class Suite>
class SharedServerTest : public ::testing::Test {
protected:
    static ServerOptions serverOptions() { return {}; }

    static void SetUpTestSuite() {
        auto started = TestServer::start(Suite::serverOptions());
        if (started) {
            server_ = std::move(*started);
        } else {
            startError_ = started.error().message;
        }
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { ASSERT_TRUE(server_) << startError_; }
    // A new client of the suite's server, signed in as the demo account (see signed_in.h).
    static HttpClient signedIn(const std::string& account) { return vakor::testing::signedIn(*server_, account); }

    static inline std::unique_ptr<TestServer> server_;
    static inline std::string startError_;
};

template <class Suite>
class SignedInServerTest : public SharedServerTest<Suite> {
public:
    static std::string account() { return "admin"; }

protected:
    void SetUp() override {
        SharedServerTest<Suite>::SetUp();
        if (this->HasFatalFailure()) return;
        client_ = std::make_unique<HttpClient>(this->server_->client());
        ASSERT_TRUE(signIn(*client_, Suite::account()));
    }

    std::unique_ptr<HttpClient> client_;
};

}  // namespace vakor::testing
