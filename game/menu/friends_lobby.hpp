// The friends lobby in its local mode: the menu page under "local" from which a player creates a
// room on its Wi-Fi, joins one of the rooms the phone hears nearby or pastes an invitation, and,
// once in a room, the room screen: join requests for the host, the seats, and the ready, start
// and leave buttons. It keeps no room state of its own: it draws the room session and redraws on
// its `changed`.
//
// The entry screen is built once: a redraw only sets texts and visibilities, and the nearby list
// is rebuilt only when what it shows changed (the adverts of an unchanged room cost nothing). The
// local re-layout (`LocalLobbyView`) moves and restyles these elements into its connection cards
// and join panel, and puts them back as they were when it stops applying.
//
// Seats read "<vehicle> · <state>": "HÔTE" for the first seat, "PRÊT" or "EN ATTENTE" for the
// others, "RECONNEXION…" for any seat whose link is down; free seats read "PLACE LIBRE".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class Control;
class HBoxContainer;
class Label;
class LineEdit;
class MarginContainer;
class ScrollContainer;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class GarageMenu;
class LocalLobbyView;
class RoomSession;

class FriendsLobby : public MenuPage {
public:
    FriendsLobby();
    ~FriendsLobby() override;

    // The session it draws; connects to its `changed`. Null: the page only says so.
    void bind(RoomSession* room);
    void refresh() override;
    // Redraws the nearby list when the rooms heard (or discovery's error) changed.
    void refresh_nearby();
    // The back action: a focused field only loses its focus; otherwise the room, if any, ends,
    // and outside a room the lobby hands back to the menu.
    void go_back();

    // Creating a room goes through the garage's local room page, where the host picks the
    // room's mode and settings: the create button opens it (`open_creator`), its action comes
    // back through the main scene, which shows the lobby and calls `_create_room`.
    void open_creator();
    void _create_room();

    // The menu the lobby stands over; its local room page holds the room's choices. Null (a
    // lobby on its own): the create button creates a room of the default options at once.
    GarageMenu* garage = nullptr;
    // The profile a joining player (and, without a garage, a host) offers: the garage's choices.
    std::function<Record()> room_profile;
    // Leaves the lobby for the menu (its back button, outside a room).
    std::function<void()> on_back;
    // Opens the menu's settings page; the lobby comes back through the callback it passes.
    std::function<void(std::function<void()> come_back)> open_settings;
    // Shows the required-update notice (a room of another build was chosen).
    std::function<void()> show_update_notice;

    // The caption of a nearby room's row: its name and either its seats or the other build.
    static std::string nearby_caption(const Record& room);
    // The state text of a seat card.
    static std::string seat_text(const Record& member, bool first);
    // The rooms the list shows: heard within the discovery TTL, with an invitation, by name
    // ignoring case.
    static std::vector<Record> listed_rooms(const std::vector<Record>& heard, double now);

    // Below this lobby height the entry screen takes its compact sizes.
    static constexpr float COMPACT_HEIGHT = 560.0f;
    bool is_compact() const;
    // A create or join attempt failed (and was not cancelled): the room view shows its outcome.
    bool attempt_failed() const;
    bool invitation_shown() const;

    RoomSession* session = nullptr;
    // "local" or "room" ("online" belongs to private online rooms, switched off in this build).
    std::string mode = "local";

    // The screen's parts, top to bottom (the local re-layout moves some of them).
    MarginContainer* margin = nullptr;
    VBoxContainer* column = nullptr;
    Label* title = nullptr;
    Button* settings_button = nullptr;
    Button* back_button = nullptr;
    Label* status_line = nullptr;
    Label* network_hint = nullptr;
    VBoxContainer* setup_view = nullptr;
    VBoxContainer* create_page = nullptr;
    VBoxContainer* join_page = nullptr;
    HBoxContainer* nearby_header = nullptr;
    Label* nearby_status = nullptr;
    Button* refresh_button = nullptr;
    ScrollContainer* nearby_scroll = nullptr;
    VBoxContainer* nearby_list = nullptr;
    Button* invitation_toggle = nullptr;
    VBoxContainer* invitation_box = nullptr;
    LineEdit* invitation_field = nullptr;
    Button* paste_button = nullptr;
    Label* help_text = nullptr;
    VBoxContainer* room_view = nullptr;
    // The room column's rows, redrawn from the session while a room is active.
    VBoxContainer* body = nullptr;
    Button* retry_button = nullptr;
    Control* spacer = nullptr;
    HBoxContainer* action_row = nullptr;
    Button* create_button = nullptr;
    Button* join_button = nullptr;
    LocalLobbyView* local_view = nullptr;

private:
    void build_entry();
    void build_room();
    void set_invitation_shown(bool shown);
    void update_join_button();
    void join_typed();
    void retire(Node* node);
    Record offered_profile() const;
    Button* add_button(const std::string& text, bool accent, const std::function<void()>& action);
    Node* retired_ = nullptr;
    std::string nearby_key_;
    bool nearby_drawn_ = false;
};

}  // namespace velkstra::game
