// The session of one request: a few text values carried in the signed cookie `vakorSession`,
// under a random session id. Handlers read and change it; the cookie is written only when a
// handler calls save().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vakor::web {

class Session {
public:
    // A session that ended for good: its id and issue time.
    struct Ended {
        std::string id;
        std::int64_t issuedAt = 0;
    };

    std::optional<std::string> get(const std::string& key) const;
    void set(const std::string& key, std::string value);
    // Empties the session. It is a new session from here on: saved, it gets an id of its own.
    void clear();
    // Marks the session to be written back as the response's cookie.
    void save() { saved_ = true; }
    // Ends the session for good (logout): its id stays refused until its cookie would have
    // expired, even where a copy of the cookie survives. The session is emptied and saved.
    void endForGood();
    // Marks the session to be removed from the browser (cookie with Max-Age 0).
    void destroy() {
        clear();
        saved_ = true;
        destroyed_ = true;
    }

    bool saved() const { return saved_; }
    bool destroyed() const { return destroyed_; }
    const std::optional<Ended>& ended() const { return ended_; }
    const std::map<std::string, std::string>& values() const { return values_; }
    // The id and issue time of the cookie the session came from; empty and 0 for a new one.
    const std::string& id() const { return id_; }
    std::int64_t issuedAt() const { return issuedAt_; }
    void load(std::map<std::string, std::string> values) { values_ = std::move(values); }
    void load(std::string id, std::int64_t issuedAt, std::map<std::string, std::string> values) {
        id_ = std::move(id);
        issuedAt_ = issuedAt;
        values_ = std::move(values);
    }

private:
    std::map<std::string, std::string> values_;
    std::string id_;
    std::int64_t issuedAt_ = 0;
    bool saved_ = false;
    bool destroyed_ = false;
    std::optional<Ended> ended_;
};

}  // namespace vakor::web
