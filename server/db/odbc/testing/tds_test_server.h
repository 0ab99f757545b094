// The TDS test server (tds_test_server.py beside this file) for tests that drive the real
// FreeTDS driver: started on a free loopback port with a script of canned answers, it records
// every login, batch and RPC the driver sends.
//
//   auto server = TdsTestServer::start({{"rules", nlohmann::json::array({...})}});
//   ASSERT_TRUE(server) << server.error().message;
//   auto db = db::Database::open((*server)->settings());
//   ...
//   auto sent = (*server)->requests("rpc");
//
// The server speaks TLS unless the script says "encryption": "none"; its certificate is issued
// for 127.0.0.1 by caFile(); otherCaFile() did not issue it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/result.h"
#include "server/db/connection_settings.h"

namespace vakor::db::testing {

class TdsTestServer {
public:
    static Result<std::unique_ptr<TdsTestServer>> start(nlohmann::json script = nlohmann::json::object());
    ~TdsTestServer();
    TdsTestServer(const TdsTestServer&) = delete;
    TdsTestServer& operator=(const TdsTestServer&) = delete;

    int port() const { return port_; }
    // Connection settings for this server: FreeTDS, user "app", password "secret", catalogue Vakor.
    ConnectionSettings settings() const;
    std::string caFile() const;
    std::string otherCaFile() const;

    // Every request recorded so far, or those of one kind ("prelogin", "login", "batch", "rpc",
    // "attention").
    std::vector<nlohmann::json> requests(const std::string& kind = "") const;
    // Closes every open link from the server's side, as a database restart does.
    void dropLinks();

private:
    TdsTestServer(std::string dir, pid_t pid, int port) : dir_(std::move(dir)), pid_(pid), port_(port) {}

    std::string dir_;
    pid_t pid_;
    int port_;
};

}  // namespace vakor::db::testing
