// RoomLobby: the room's roster as both sides hold it. Its members in slot order (the host first,
// each {pid, name, vehicle…, ready, connected}) and its options (mode, track, seats, rounds…). The
// host changes it as guests join, ready, drop and leave and sends it in its "room" and "begin"
// messages; a guest takes it whole from those. The room session changes it only through the
// operations below.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

class RoomLobby {
public:
    static constexpr const char* START_NEEDS_FRIEND =
        "Il faut au moins un ami dans le salon pour lancer la partie. Les places restantes iront aux bots.";
    static constexpr const char* START_NEEDS_RECONNECT = "Un joueur se reconnecte : attends son retour pour lancer la partie.";
    static constexpr const char* START_NEEDS_READY = "Attends que chaque joueur soit prêt pour lancer la partie.";

    const Record& members() const { return members_; }
    const Record& options() const { return options_; }
    std::size_t size() const { return members_.size(); }
    // The member with id `pid` ({} when none) and its slot (-1 when none).
    Record member(const std::string& pid) const;
    int index_of(const std::string& pid) const;
    // The seats the room offers, and whether its members fill them.
    int capacity() const { return options_.value("participants", 6); }
    bool full() const { return static_cast<int>(members_.size()) >= capacity(); }
    // The room's mode ("king", "coliseum" or "fugitif"); a room whose rounds are not King plays
    // them outside the main scene.
    std::string mode() const { return options_.value("mode", "king"); }
    bool mode_round() const { return mode() != "king"; }
    // Why the roster cannot start ("" when it can): alone, a seat reconnecting, a seat not ready,
    // checked in that order.
    std::string start_blocker() const;
    // The seats' names in slot order: the members' (cleaned), then the bots the room's session id
    // draws, the same on every phone.
    std::vector<std::string> names(const std::string& session_id) const;

    // --- changes ---
    void set_members(Record players) { members_ = std::move(players); }
    void set_options(Record options) { options_ = std::move(options); }
    void set_option(const std::string& key, Record value) { options_[key] = std::move(value); }
    void add(Record seat) { members_.push_back(std::move(seat)); }
    // The member at `slot`; the host's own seat (slot 0) never goes.
    void remove_at(int slot);
    void set_ready(int slot, bool ready);
    void set_connected(int slot, bool connected);
    // Every seat but `kept`'s is not ready any more ("" keeps none).
    void unready_all_but(const std::string& kept);

private:
    friend struct RoomSessionAccess;
    Record members_ = Record::array();
    Record options_ = Record::object();
};

}  // namespace velkstra::game
