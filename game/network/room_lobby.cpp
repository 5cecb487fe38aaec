/*
 * Answers questions about the roster and edits it by slot, a slot being the member's position in
 * `members_`. Removing a member shifts the later ones down, so a slot found with `index_of` must
 * be used before the roster changes. Setters ignore a slot out of range, and a missing `ready` or
 * `connected` field counts as false.
 */
#include "game/network/room_lobby.hpp"

#include "game/dressing/bot_names.hpp"
#include "game/room/room_schema.hpp"

namespace velkstra::game {

Record RoomLobby::member(const std::string& pid) const {
    for (const auto& m : members_)
        if (m.value("pid", "") == pid) return m;
    return Record::object();
}

int RoomLobby::index_of(const std::string& pid) const {
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].value("pid", "") == pid) return static_cast<int>(i);
    return -1;
}

std::string RoomLobby::start_blocker() const {
    if (members_.size() < 2) return START_NEEDS_FRIEND;
    for (const auto& m : members_)
        if (!m.value("connected", false)) return START_NEEDS_RECONNECT;
    for (const auto& m : members_)
        if (!m.value("ready", false)) return START_NEEDS_READY;
    return "";
}

std::vector<std::string> RoomLobby::names(const std::string& session_id) const {
    const int seats = capacity();
    std::vector<std::string> humans;
    for (const auto& m : members_) humans.push_back(room_schema::clean_text(m.value("name", "Pilote"), 18));
    // Every phone draws the same bots: the roster is seeded by the session and avoids only the
    // room's own pilots, never this phone's registered ones (the phones would disagree).
    const auto bots = bot_names::roster(session_id, 6, humans);
    std::vector<std::string> out;
    std::size_t next_bot = 0;
    // With 6 seats and 2 members, seats 0 and 1 take the members' names and seats 2 to 5 the first
    // four bots. Members beyond the capacity get no entry, and the fixed name covers a roster with
    // too few bots.
    for (int seat = 0; seat < seats; ++seat) {
        if (static_cast<std::size_t>(seat) < humans.size()) out.push_back(humans[static_cast<std::size_t>(seat)]);
        else out.push_back(next_bot < bots.size() ? bots[next_bot++] : std::string("Pilote"));
    }
    return out;
}

void RoomLobby::remove_at(int slot) {
    if (slot > 0 && static_cast<std::size_t>(slot) < members_.size()) members_.erase(static_cast<std::size_t>(slot));
}

void RoomLobby::set_ready(int slot, bool ready) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < members_.size()) members_[static_cast<std::size_t>(slot)]["ready"] = ready;
}

void RoomLobby::set_connected(int slot, bool connected) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < members_.size())
        members_[static_cast<std::size_t>(slot)]["connected"] = connected;
}

void RoomLobby::unready_all_but(const std::string& kept) {
    // An empty `kept` is tested on its own, so that a member without a pid is not spared by
    // matching it.
    for (auto& m : members_)
        if (kept.empty() || m.value("pid", "") != kept) m["ready"] = false;
}

}  // namespace velkstra::game
