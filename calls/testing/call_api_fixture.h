// The fixture of the call API suites: one real server per suite over a demo installation large
// enough for the last call table to hold more than one page of 100, and before each test client_,
// a client signed in as the administrator. A suite that changes the installation first names a
// public static serverOptions() built on CallApiTest::serverOptions().
#pragma once

#include "server/testing/shared_server.h"

namespace vakor::calls::testing {

inline constexpr int kCallApiDemoCalls = 3000;

template <class Suite>
class CallApiTest : public vakor::testing::SignedInServerTest<Suite> {
public:
    static vakor::testing::ServerOptions serverOptions() { return {.demoCalls = kCallApiDemoCalls}; }
};

}  // namespace vakor::calls::testing
