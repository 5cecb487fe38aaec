/*
 * Keeps the guest's reconnection times and its one deferred begin; every `now` passed in must come
 * from the same clock.
 */
#include "game/network/room_guest.hpp"

#include <utility>

namespace velkstra::game {

RoomGuest::RoomGuest() = default;

void RoomGuest::lost_link(double now) {
    needs_resume_ = true;
    // A second loss keeps the first deadline: lost at 100, the window ends at 115, and a loss at
    // 110 only moves the next try to 111.
    if (retry_until_ <= 0.0) retry_until_ = now + RESUME_SECONDS;
    retry_at_ = now + FIRST_RETRY_SECONDS;
}

bool RoomGuest::retry_due(double now) {
    if (now < retry_at_) return false;
    retry_at_ = now + RETRY_SECONDS;
    return true;
}

void RoomGuest::clear() {
    retry_until_ = 0.0;
    needs_resume_ = false;
}

void RoomGuest::defer(Record begin, std::int64_t token) {
    deferred_begin_ = std::move(begin);
    deferred_token_ = token;
}

std::optional<Record> RoomGuest::take_deferred(std::int64_t token) {
    if (deferred_begin_.is_null()) return std::nullopt;
    Record begin = std::move(deferred_begin_);
    // The slot is emptied before the token is compared, so a stale begin cannot be taken later.
    deferred_begin_ = Record();
    if (deferred_token_ != token) return std::nullopt;
    return begin;
}

}  // namespace velkstra::game
