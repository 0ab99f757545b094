/*
 * Decides whether a session's account is still good, from a cache by account id that is refilled
 * from the database when an entry is missing or too old. Absent accounts are cached too, failed
 * reads are not. The mutex guards only the map, so requests may read the same account at once and
 * the last store wins.
 */
#include "auth/session_accounts.h"

#include <utility>

#include "auth/accounts.h"
#include "server/core/integers.h"
#include "server/core/strings.h"

namespace vakor::auth {

SessionAccountCheck::SessionAccountCheck(Now now) : now_(std::move(now)) {}

std::optional<SessionAccountCheck::Entry> SessionAccountCheck::cached(std::int64_t id, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(id);
    if (it == accounts_.end() || now - it->second.readAt >= kAccountRecheckAfter) return std::nullopt;
    return it->second;
}

bool SessionAccountCheck::stillValid(db::Execer& db, const web::Session& session) {
    auto idText = session.get("user_id");
    if (!idText) return true;
    auto id = parseDecimalInteger(*idText);
    if (!id) return false;

    auto now = now_();
    auto entry = cached(*id, now);
    if (!entry) {
        auto found = findActiveUserById(db, *id);
        if (!found) return false;
        Entry fresh{std::nullopt, now};
        if (*found) fresh.account = Identity{(*found)->VFID, (*found)->Nickname};
        std::lock_guard lock(mutex_);
        // Clearing loses no answer, only the saved reads: dropped accounts are read again when
        // next asked for.
        if (accounts_.size() >= kMaxCachedAccounts) accounts_.clear();
        accounts_[*id] = fresh;
        entry = std::move(fresh);
    }
    if (!entry->account) return false;
    return iequals(entry->account->vfId, session.get("user_vf_id").value_or("")) &&
           entry->account->nickname == session.get("user_nickname").value_or("");
}

bool sessionAccountStillValid(db::Execer& db, const web::Session& session) {
    static SessionAccountCheck check;
    return check.stillValid(db, session);
}

}  // namespace vakor::auth
