// XpReceipt: the XP the game server credited to a player's cloud pilot for one online round,
// which the server adds as `xp` to the result it forwards to that player. It is outside input:
// `clean` takes it only when it names this player's pilot and this round ("<session>:<epoch>")
// and every number is whole, 0..MAX_XP, with the gain at most the total, so nothing malformed
// ever reaches a level computation. Detail lines keep the XP report's keys (`round` also read
// from `participation`, `party` from `completion`). `report` is the only form a results view
// gets: the raw record may name its lines the server's way, which the views do not read.
//
// ReceiptSyncs: the guard a session puts before the cloud sync a receipt starts. The server
// re-sends a round's result (and its receipt) once a second for five seconds: only the first
// starts a sync; another copy starts one only when that sync failed.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/progression/experience.hpp"

namespace velkstra::game {

struct XpReceipt {
    static constexpr std::int64_t MAX_XP = 1'000'000'000;
    static constexpr std::size_t MAX_TEXT = 128;

    std::string pilot;
    std::string receipt;
    std::int64_t total = 0;
    std::int64_t gain = 0;
    /// round, win, actions, distinction, party, badges (0 when absent).
    Record detail = Record::object();
    /// The season line's credit: {gain} when the server sent one.
    Record season = Record::object();
    bool trial = false;
    std::optional<Record> weekly;

    /// The total before the round: total - gain (never below 0).
    std::int64_t total_before() const { return total - gain > 0 ? total - gain : 0; }
    /// The level rewards the round brought: those above the level of `total_before()` and at
    /// most `level_after` (the level of the pilot's synced ledger).
    Record unlocks(std::int64_t level_after, const std::vector<experience::LevelReward>& rewards = experience::REWARDS) const {
        return experience::unlocks(experience::progress(total_before()).level, level_after, rewards);
    }

    /// The XP report a results view shows for this receipt: `gain`, `total`, the cleaned
    /// `detail`, `season`, `trial`, `after` (a level progress record) and the `unlocks` up to
    /// its level.
    Record report(const Record& after) const;

    static std::optional<XpReceipt> clean(const Record& value, std::string_view pilot, std::string_view session,
                                          std::int64_t epoch);
};

class ReceiptSyncs {
public:
    /// True when a sync may start for this receipt: none runs and none succeeded for it.
    bool begin(const std::string& receipt);
    void finish(const std::string& receipt, bool succeeded);
    bool syncing(const std::string& receipt) const { return running_.count(receipt) > 0; }
    void reset() {
        running_.clear();
        done_.clear();
    }

private:
    std::set<std::string> running_, done_;
};

}  // namespace velkstra::game
