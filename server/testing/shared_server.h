// A GoogleTest fixture whose tests share one real server over one demo installation, started
// before the suite's first test and stopped after its last:
//
//   class LoginApi : public vakor::testing::SharedServerTest<LoginApi> {};
//   TEST_F(LoginApi, ...) { auto http = server_->client(); ... }
//
// A suite that needs other options names them in a public static serverOptions() of its own.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "server/testing/server_fixture.h"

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

    static inline std::unique_ptr<TestServer> server_;
    static inline std::string startError_;
};

}  // namespace vakor::testing
