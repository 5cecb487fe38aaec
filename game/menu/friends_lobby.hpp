// The friends lobby in its local mode: the menu page under "local" from which a player creates a
// room on its Wi-Fi, joins one of the rooms the phone hears nearby or pastes an invitation, and,
// once in a room, the room screen: join requests for the host, the seats, and the ready, start
// and leave buttons. It keeps no room state of its own: it draws the room session and redraws on
// its `changed`.
//
// Seats read "<vehicle> · <state>": "HÔTE" for the first seat, "PRÊT" or "EN ATTENTE" for the
// others, "RECONNEXION…" for any seat whose link is down; free seats read "PLACE LIBRE".
#pragma once

#include <functional>
#include <string>

#include "engine/core/record.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class Label;
class LineEdit;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class RoomSession;

class FriendsLobby : public MenuPage {
public:
    FriendsLobby();
    ~FriendsLobby() override;

    // The session it draws; connects to its `changed`. Null: the page only says so.
    void bind(RoomSession* room);
    void refresh() override;

    // The host's profile and room settings for "CRÉER SUR MON WI-FI" (the garage's choices).
    std::function<Record()> room_profile;
    std::function<Record()> room_settings;
    // Leaves the lobby for the menu (its back button, outside a room).
    std::function<void()> on_back;
    // Shows the required-update notice (a room of another build was chosen).
    std::function<void()> show_update_notice;

    // The caption of a nearby room's row: its name and either its seats or the other build.
    static std::string nearby_caption(const Record& room);
    // The state text of a seat card.
    static std::string seat_text(const Record& member, bool first);

    // Below this lobby height the entry screen takes its compact sizes.
    static constexpr float COMPACT_HEIGHT = 560.0f;
    bool is_compact() const;

    RoomSession* session = nullptr;
    Label* title = nullptr;
    Label* status_line = nullptr;
    VBoxContainer* body = nullptr;
    LineEdit* invitation_box = nullptr;

private:
    void build_entry();
    void build_room();
    Button* add_button(const std::string& text, bool accent, const std::function<void()>& action);
    int observer_ = -1;
    bool drawn_compact_ = false;
};

}  // namespace velkstra::game
