/*
 * Holds one static registry that decides who may log in, which session was last published and
 * which nodes hear of it. A login calls begin, keeps the operation number and the revision, checks
 * both with current when an answer arrives, and closes with publish or finish. A Google wait is
 * reserved inside such an operation but outlives it, and it keeps the registry busy until it is
 * released, expires or a publication clears it. Nothing here runs on a timer: liveness, deadline
 * and policy are tested again at each question.
 */
#include "game/account/account_session.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "game/account/access_gate.hpp"

namespace velkstra::game::account_session {

namespace {

constexpr std::uint64_t GOOGLE_WINDOW_MS = 120000;

// Zero in `operation` or `google_ticket` means none is held. The two counters stay apart from them
// and survive their clearing, so a number that was given up is not handed out again before reset.
struct Registry {
    std::vector<ObjectId> watchers;
    bool published = false;
    MaybeSession session;
    std::string address;
    std::string verified_uid;
    std::string verified_address;
    std::uint64_t revision = 0;
    std::int64_t operation = 0;
    ObjectId owner;
    std::int64_t counter = 0;
    bool legacy_purged = false;
    ObjectId google_owner;
    std::int64_t google_ticket = 0;
    std::int64_t google_counter = 0;
    std::int64_t google_policy = -1;
    std::uint64_t google_deadline = 0;
};

Registry& reg() {
    static Registry r;
    return r;
}

bool alive(ObjectId id) { return id.is_valid() && Object::from_id(id) != nullptr; }
bool is(ObjectId id, const Object* source) { return source && alive(id) && id == source->instance_id(); }

void clear_google() {
    reg().google_owner = {};
    reg().google_ticket = 0;
}

}  // namespace

// The flag is set only after all three names are absent or removed, so a failure on the second one
// makes the next call go through the list again.
Status prepare() {
    auto& r = reg();
    if (r.legacy_purged) return Status::Ok;
    for (const char* name : {"store_session.cfg", "store_session.cfg.tmp", "store_session.cfg.bak"}) {
        const auto path = files::user_path(name);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            // exists also answers false when the lookup itself fails. Only a clear error code
            // proves the file absent; otherwise the purge must not count as done.
            if (ec) return Status::CantRead;
            continue;
        }
        if (!std::filesystem::remove(path, ec) || ec) return Status::CantWrite;
    }
    r.legacy_purged = true;
    return Status::Ok;
}

std::uint64_t revision() { return reg().revision; }

// A ticket reserved at 5000 ms waits up to 124999 ms and has ended at 125000. A change of policy
// revision ends it earlier, as does the death of its owner.
bool google_waiting() {
    const auto& r = reg();
    return alive(r.google_owner) && r.google_ticket > 0 && access_gate().google_authorized() &&
           static_cast<std::int64_t>(access_gate().policy_revision()) == r.google_policy &&
           clock::monotonic_msec() < r.google_deadline;
}

// Watchers are not called here, and a node that starts watching afterwards receives nothing until
// the next publish. A Google wait that is still valid is kept, so its owner can go on with it; a
// stale one is cleared.
void suspend() {
    auto& r = reg();
    ++r.revision;
    r.operation = 0;
    r.owner = {};
    r.session.reset();
    r.address.clear();
    r.verified_uid.clear();
    r.verified_address.clear();
    r.published = false;
    if (!google_waiting()) clear_google();
}

// An operation whose owner was freed without finish does not count, so the next begin simply takes
// its place.
bool auth_busy() { return google_waiting() || (reg().operation != 0 && alive(reg().owner)); }

// Returns -1 for a null source or while busy, even when the asker is itself the owner: a node
// cannot nest logins.
std::int64_t begin(const Object* source) {
    if (!source || auth_busy()) return -1;
    auto& r = reg();
    r.operation = ++r.counter;
    r.owner = source->instance_id();
    return r.operation;
}

// Say a login began as operation 4 at revision 7. A suspend clears the operation and moves to
// revision 8, and the next login is operation 5, so the late answer carrying 4 and 7 is refused.
bool current(const Object* source, std::int64_t operation, std::uint64_t revision) {
    const auto& r = reg();
    return r.operation != 0 && is(r.owner, source) && r.operation == operation && r.revision == revision;
}

// A late call from an overtaken login matches neither number nor owner and leaves the newer login
// alone. The Google ticket is untouched.
void finish(const Object* source, std::int64_t operation) {
    auto& r = reg();
    if (r.operation != 0 && r.operation == operation && is(r.owner, source)) {
        r.operation = 0;
        r.owner = {};
    }
}

// Only the node that owns the running operation can reserve, so begin must come first. An expired
// ticket of another node is overwritten.
std::int64_t reserve_google(const Object* source) {
    auto& r = reg();
    if (google_waiting() || r.operation == 0 || !is(r.owner, source) || !access_gate().allows("google")) return -1;
    r.google_ticket = ++r.google_counter;
    r.google_owner = source->instance_id();
    r.google_policy = static_cast<std::int64_t>(access_gate().policy_revision());
    r.google_deadline = clock::monotonic_msec() + GOOGLE_WINDOW_MS;
    return r.google_ticket;
}

// Ignores deadline and policy, unlike google_current, so an owner can still release a ticket that
// has run out.
bool google_owned(const Object* source, std::int64_t ticket) {
    const auto& r = reg();
    return is(r.google_owner, source) && ticket > 0 && ticket == r.google_ticket;
}

bool google_current(const Object* source, std::int64_t ticket) { return google_owned(source, ticket) && google_waiting(); }

bool release_google(const Object* source, std::int64_t ticket) {
    if (!google_owned(source, ticket)) return false;
    clear_google();
    return true;
}

void watch(const Object* service) {
    if (!service || !dynamic_cast<const SessionWatcher*>(service)) return;
    auto& r = reg();
    const auto id = service->instance_id();
    if (std::find(r.watchers.begin(), r.watchers.end(), id) != r.watchers.end()) return;
    r.watchers.push_back(id);
    // A late watcher catches up at once, including when the last publication was a sign-out with
    // an empty session.
    if (r.published) {
        // A copy: the watcher may publish or suspend from inside its callback.
        const auto session = r.session;
        const auto address = r.address;
        dynamic_cast<SessionWatcher*>(Object::from_id(id))->shared_session_changed(session, address);
    }
}

void unwatch(const Object* source) {
    auto& r = reg();
    const ObjectId gone = source ? source->instance_id() : ObjectId{};
    std::erase_if(r.watchers, [&](ObjectId id) { return id == gone || !alive(id); });
    if (r.operation != 0 && r.owner == gone) {
        r.operation = 0;
        r.owner = {};
    }
    if (r.google_owner == gone) clear_google();
}

// Ends the running login and any Google wait, whoever owns them. When the gate refuses accounts,
// an empty session is stored and delivered instead of the given one.
void publish(const Object* source, const MaybeSession& session, const std::string& address) {
    auto& r = reg();
    const bool allowed = access_gate().allows("account");
    ++r.revision;
    r.operation = 0;
    r.owner = {};
    clear_google();
    r.published = true;
    r.session = allowed ? session : MaybeSession();
    r.address = allowed ? address : std::string();
    // An address set just before this call survives only if it belongs to the user being
    // published; another user or a sign-out drops it.
    if (!r.session || r.session->user_id != r.verified_uid) {
        r.verified_uid.clear();
        r.verified_address.clear();
    }
    const auto delivered = r.session;
    const auto delivered_address = r.address;
    const ObjectId from = source ? source->instance_id() : ObjectId{};
    // The loop walks a copy because a callback may watch or unwatch and so change the list. The
    // publisher is skipped and must update its own state.
    const auto watchers = r.watchers;
    for (const auto id : watchers) {
        if (id == from) continue;
        if (auto* w = dynamic_cast<SessionWatcher*>(Object::from_id(id))) w->shared_session_changed(delivered, delivered_address);
    }
    std::erase_if(r.watchers, [](ObjectId id) { return !alive(id); });
}

std::vector<ObjectId> watchers() {
    auto& r = reg();
    std::erase_if(r.watchers, [](ObjectId id) { return !alive(id); });
    return r.watchers;
}

// If either argument is empty, both fields end up empty, so a half-filled pair is never stored.
void set_verified_address(const std::string& uid, const std::string& address) {
    auto& r = reg();
    r.verified_uid = address.empty() ? std::string() : uid;
    r.verified_address = r.verified_uid.empty() ? std::string() : address;
}

std::string verified_address(const std::string& uid) {
    const auto& r = reg();
    return !uid.empty() && uid == r.verified_uid ? r.verified_address : std::string();
}

bool published() { return reg().published; }
MaybeSession session() { return reg().session; }

void reset() { reg() = Registry{}; }

}  // namespace velkstra::game::account_session
