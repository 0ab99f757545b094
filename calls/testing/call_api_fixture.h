// The fixture of the call API suites: one real server per suite over a demo installation large
// enough for the last call table to hold more than one page of 100, and before each test client_,
// a client signed in as the administrator. A suite that changes the installation first names a
// public static serverOptions() built on CallApiTest::serverOptions().
#pragma once

#include <nlohmann/json.hpp>

#include "server/testing/shared_server.h"

namespace vakor::calls::testing {

inline constexpr int kCallApiDemoCalls = 3000;

template <class Suite>
class CallApiTest : public vakor::testing::SignedInServerTest<Suite> {
public:
    static vakor::testing::ServerOptions serverOptions() { return {.demoCalls = kCallApiDemoCalls}; }
};

// The first call of an /api/latest answer not yet marked played; null when every call is.
inline nlohmann::json firstUnplayedCall(const nlohmann::json& latest) {
    for (const auto& call : latest["calls"]) {
        if (!call["played"].get<bool>()) return call;
    }
    return nullptr;
}

}  // namespace vakor::calls::testing
