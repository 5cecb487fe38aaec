// The process-wide account session registry behind every account service node. Many nodes live
// at once, but the player has one account: the registry lets one node authenticate at a time,
// tells a slow continuation that it was overtaken (`current`), hands every node the session any
// of them obtained or lost, and keeps the one Google sign-in that may wait at a time (120 s,
// valid only under the age policy revision it was given in). It also removes, once per run, the
// session file older versions left ("store_session.cfg" and its ".tmp", ".bak").
//
// Invariants: watchers and owners are held by object id, so a freed node stops counting at once
// without any release; every call runs to its end on the main thread; operation ids and Google
// tickets only grow during a run; the revision grows with every publication and suspension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/net/game_server_client.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

using MaybeSession = std::optional<net::GameServerSession>;

// What a watcher of the registry offers (an Object, so the registry can hold it weakly).
class SessionWatcher {
public:
    virtual ~SessionWatcher() = default;
    virtual void shared_session_changed(const MaybeSession& session, const std::string& address) = 0;
};

namespace account_session {

Status prepare();
std::uint64_t revision();
void suspend();
bool auth_busy();
bool google_waiting();
std::int64_t begin(const Object* source);
bool current(const Object* source, std::int64_t operation, std::uint64_t revision);
void finish(const Object* source, std::int64_t operation);
std::int64_t reserve_google(const Object* source);
bool google_owned(const Object* source, std::int64_t ticket);
bool google_current(const Object* source, std::int64_t ticket);
bool release_google(const Object* source, std::int64_t ticket);
// `service` must also be a SessionWatcher.
void watch(const Object* service);
void unwatch(const Object* source);
void publish(const Object* source, const MaybeSession& session, const std::string& address);
// The live nodes that follow the shared session.
std::vector<ObjectId> watchers();

// The full address the server verified for the Google-linked session of `uid`, held in memory
// only (never saved, logged or shown): set before that session is published, dropped with it.
void set_verified_address(const std::string& uid, const std::string& address);
std::string verified_address(const std::string& uid);

// The last publication (none after a suspension).
bool published();
MaybeSession session();

// Forgets everything (tests).
void reset();

}  // namespace account_session
}  // namespace velkstra::game
