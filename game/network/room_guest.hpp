// RoomGuest: what only a room's guest holds. Its seat's resume key, when its host was last
// heard, its window to take its seat back after a lost link, the begin it defers to its
// preparation's next step, and the mirror of the King rounds (the same one the phone's online
// client runs), which also keeps the guest's heartbeat time. The room session reads and changes
// them only through the operations below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/record.hpp"
#include "game/session/king_mirror.hpp"

namespace velkstra::game {

class RoomGuest {
public:
    // How long a guest has to take its seat back, and how often it tries.
    static constexpr double RESUME_SECONDS = 15.0;
    static constexpr double FIRST_RETRY_SECONDS = 1.0;
    static constexpr double RETRY_SECONDS = 2.0;

    RoomGuest();
    RoomGuest(const RoomGuest&) = delete;
    RoomGuest& operator=(const RoomGuest&) = delete;

    // --- the key the host gave this guest's seat, which takes it back after a lost link ---
    const std::string& resume_key() const { return resume_key_; }
    void keep_resume_key(std::string key) { resume_key_ = std::move(key); }
    void forget_resume_key() { resume_key_.clear(); }

    // --- the host's silence ---
    void heard(double now) { last_host_packet_ = now; }
    double silent_for(double now) const { return now - last_host_packet_; }

    // --- the reconnection window ---
    // The link is lost with a seat to take back: the window opens (unless one runs already), the
    // first try soon, and the next begin of the same round resumes it.
    void lost_link(double now);
    bool reconnecting() const { return retry_until_ > 0.0; }
    bool window_over(double now) const { return reconnecting() && now > retry_until_; }
    // True when a try is due at `now`; the next one is then scheduled.
    bool retry_due(double now);
    // Back in the room: no window runs.
    void welcomed() { retry_until_ = 0.0; }
    // Whether the next begin may be the current round's again, and its taking.
    bool resuming() const { return needs_resume_; }
    void resumed() { needs_resume_ = false; }
    void clear();

    // --- the begin waiting for the next frame ---
    void defer(Record begin, std::int64_t token);
    // The deferred begin, if any, when it was deferred under `token`; it is gone either way.
    std::optional<Record> take_deferred(std::int64_t token);

    KingMirror& king_mirror() { return king_mirror_; }
    const KingMirror& king_mirror() const { return king_mirror_; }

private:
    std::string resume_key_;
    double last_host_packet_ = 0.0;
    bool needs_resume_ = false;
    double retry_until_ = 0.0, retry_at_ = 0.0;
    Record deferred_begin_;
    std::int64_t deferred_token_ = -1;
    KingMirror king_mirror_;
};

}  // namespace velkstra::game
