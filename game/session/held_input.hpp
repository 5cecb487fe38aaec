// HeldInput: a remote person's latest controls as a host holds them (a room guest's seat, a mode
// round's seat, an online seat), and the one rule of their freshness. A packet is taken only with
// a seq above the one held (the realtime channel may reorder or repeat); the controls then drive
// for STALE_SECONDS after they arrived, and the seat stands on idle pedals once they are older.
#pragma once

#include <cstdint>
#include <optional>

#include "game/match/slot_input.hpp"

namespace velkstra::game {

struct HeldInput {
    static constexpr double STALE_SECONDS = 0.25;

    SlotInput input;
    std::int64_t seq = 0;  ///< of the packet held; 0 before any (a packet's seq is at least 1)
    double received = -100.0;
    bool present = false;

    /// Takes `packet`, received at `at`, unless it is no newer than the one held.
    bool take(const InputPacket& packet, double at) {
        if (packet.seq <= seq) return false;
        seq = packet.seq;
        take(packet.input, at);
        return true;
    }
    /// Controls without a seq (the host's own relay of them).
    void take(const SlotInput& controls, double at) {
        input = controls;
        received = at;
        present = true;
    }
    void clear() { *this = HeldInput{}; }
    /// The controls while they drive at `now`; nothing once they are stale or absent.
    std::optional<SlotInput> fresh(double now) const {
        if (!present || now - received > STALE_SECONDS) return std::nullopt;
        return input;
    }
};

}  // namespace velkstra::game
