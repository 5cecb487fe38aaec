// The podium reward inbox of one cloud pilot: fetches the server's podium award notifications,
// keeps the valid ones (at most 20, first of equal ids wins) and acknowledges them one at a time.
// Nothing is saved: the server's list is the truth, and an acknowledged award is no longer listed.
//
// PodiumAward: {id "podium:<occurrence>:<pilot>", state "credited", pilot (the inbox's),
// occurrence (non-empty), rank 1..3, week >= 0, gain = podium_xp + badge_xp, podium_xp > 0,
// badge_xp >= 0, credited_at >= 0, new_badges (list of ids)}. Whole numbers may arrive as whole
// reals; a fraction, a negative, an infinite value or a string makes the award invalid. Every
// number is also bounded (at most MAX_XP XP, weeks within the valid-time rule) before it may
// reach a level or a text.
//
// `epoch` rises with every clear and acknowledgement; a reply that finds another epoch is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"

namespace velkstra::game {

class WeeklyRewardInbox {
public:
    static constexpr std::size_t KEPT = 20;
    static constexpr std::int64_t MAX_XP = 1000000;

    using Reply = std::function<void(Record)>;
    // A call (action, extra fields) answered with the gateway's {ok, value} record.
    using Transport = std::function<void(const std::string& action, const Record& extra, Reply done)>;

    std::string pilot;
    std::uint64_t epoch = 0;
    Transport rpc;
    Record pending = Record::array();
    bool loading = false;
    bool acknowledging = false;

    void bind(const std::string& pilot_id, Transport transport);
    void clear();
    static bool valid(const Record& value, const std::string& pilot_id);
    void refresh(std::function<void()> done = {});
    void acknowledge(const std::string& id, std::function<void(bool)> done);
};

}  // namespace velkstra::game
