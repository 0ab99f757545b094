// Whether a signed-in session still belongs to an account that may sign in: one that exists, is
// active, and still has the key and nickname the session was issued for. A deactivated, removed
// or renamed account thereby loses its sessions (and the administrator rights its nickname gave)
// within a minute, without waiting for the cookie to expire.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/db/database.h"
#include "server/web/session.h"

namespace vakor::auth {

// How long an account read from the database is trusted before it is read again.
inline constexpr std::chrono::seconds kAccountRecheckAfter{60};
// The cache starts afresh beyond this many accounts (account ids come only from cookies the
// server signed, so this is not reached in practice).
inline constexpr std::size_t kMaxCachedAccounts = 4096;

class SessionAccountCheck {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    explicit SessionAccountCheck(Now now = Clock::now);

    // True for a session without a user, and for one whose user_id names an active account with
    // the session's user_vf_id and user_nickname. A failed read refuses the session and is not
    // remembered, so the next request asks again.
    bool stillValid(db::Execer& db, const web::Session& session);

private:
    struct Identity {
        std::string vfId;
        std::string nickname;
    };
    struct Entry {
        std::optional<Identity> account;  // nullopt: no active account with that id
        Clock::time_point readAt;
    };

    std::optional<Entry> cached(std::int64_t id, Clock::time_point now);

    Now now_;
    std::mutex mutex_;
    std::map<std::int64_t, Entry> accounts_;
};

// The process-wide check that the session layer runs for every request with a session.
bool sessionAccountStillValid(db::Execer& db, const web::Session& session);

}  // namespace vakor::auth
