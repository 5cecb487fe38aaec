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
// Members are shown as pilot cards (this phone's own in its local form) whose status reads
// "<vehicle> · <state>": "HÔTE" for the first seat, "PRÊT" or "EN ATTENTE" for the others,
// "RECONNEXION…" for any seat whose link is down; free seats read "PLACE LIBRE".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class Control;
class GridContainer;
class HBoxContainer;
class Label;
class LineEdit;
class MarginContainer;
class ScrollContainer;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class CompactChoice;
class GarageMenu;
class LocalLobbyView;
class PrepStepList;
class RoomSession;

class FriendsLobby : public MenuPage {
public:
    FriendsLobby();
    ~FriendsLobby() override;
    void ready() override;
    // A change of display language redraws the lobby once, at the end of that frame.
    void process(double delta) override;

    // The session it draws; connects to its `changed`. Null: the page only says so.
    void bind(RoomSession* room);
    // Shows the lobby on the entry screen of `mode` ("local", "online" or "room", the last when the
    // session shows it over an active room) and redraws.
    void open(const std::string& mode);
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

    // Joining goes through a vehicle step first: a room from the list (`begin_join`, by its id)
    // or a pasted LAN invitation (`begin_join_code`) becomes the pending join, then the garage
    // page (`open_garage`; its course button calls `finish_join`) or, for a Fugitif room, the
    // truck garage (`open_truck_garage`) picks what the player brings.
    void begin_join(const std::string& id);
    void begin_join_code(const std::string& code);
    void open_garage();
    void open_truck_garage(bool joining);
    void finish_join();
    // The player may drive it and the pending room's mode takes it.
    bool join_vehicle_available(int model) const;
    // A LAN room ended: no join is pending and the invitation field is empty.
    void clear_lan_invitation();
    // The listed room of that id while it can be joined (fresh, same build, a free seat); else
    // an empty record.
    Record available_room(const std::string& id) const;
    // The lobby's own member profile: the offered one with the garage's driving feel, or
    // `inherited_feel` when there is no garage; in the online mode, under the name field's text
    // with the vehicle tile's car dressed in its saved cosmetics.
    Record profile() const;
    // The online create page's room settings: track, difficulty, participants, duration, rounds
    // (no mode: the room is a King room).
    Record settings() const;
    // The online mode's page, "create" or "join", drawn with its tab selected.
    void apply_page(const std::string& next);
    void close_pickers();

    // The join waiting on its vehicle step: {id, invitation, mode} from the list, {invitation}
    // from a pasted text; an empty object when none.
    Record pending_local_room = Record::object();
    // The driving feel 0..2 `profile()` carries without a garage: the last one the session's profile
    // or the settings page handed over.
    int inherited_feel = 1;
    // The truck step's layer while it is open.
    Node* truck_layer = nullptr;

    // The menu the lobby stands over; its local room page holds the room's choices. Null (a
    // lobby on its own): the create button creates a room of the default options at once, and a
    // car room's join goes at once with the offered profile.
    GarageMenu* garage = nullptr;
    // The profile a joining player (and, without a garage, a host) offers: the garage's choices.
    std::function<Record()> room_profile;
    // Leaves the lobby for the menu (its back button, outside a room, and the vehicle steps).
    std::function<void()> on_back;
    // Shows the lobby again once a vehicle step ends; none: the lobby shows itself.
    std::function<void()> on_open;
    // Opens the menu's settings page; the lobby comes back through the callback it passes.
    std::function<void(std::function<void()> come_back)> open_settings;
    // Shows the required-update notice (a room of another build was chosen).
    std::function<void()> show_update_notice;
    // The active pilot's motion preference; off, the step list's spinners stand still. Unset,
    // motion on.
    std::function<bool()> motion;

    // The caption of a nearby room's row: its name and either its seats or the other build.
    static std::string nearby_caption(const Record& room);
    // A member's state word, in French: "HÔTE", "PRÊT", "EN ATTENTE" or "RECONNEXION…".
    static std::string seat_word(const Record& member, bool first);
    // The status line of a member's card: its vehicle's catalogue name and its state word in the
    // display language.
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
    // "local", "online" (private online rooms, while switched on) or "room".
    std::string mode = "local";
    // "join" or "create"; only the online mode switches it.
    std::string page = "join";

    // The online mode's setup, built the first time the lobby opens in it: the name row, the page
    // tabs, the create page's six tiles and the join page's vehicle button.
    HBoxContainer* name_row = nullptr;
    LineEdit* name_field = nullptr;
    HBoxContainer* tabs = nullptr;
    Button* create_tab = nullptr;
    Button* join_tab = nullptr;
    CompactChoice* vehicle_tile = nullptr;
    CompactChoice* track_tile = nullptr;
    CompactChoice* participants_tile = nullptr;
    CompactChoice* format_tile = nullptr;
    CompactChoice* duration_tile = nullptr;
    CompactChoice* difficulty_tile = nullptr;
    Button* vehicle_button = nullptr;
    Label* invitation_caption = nullptr;
    static constexpr int NAME_LIMIT = 18;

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
    // The room view: the room column (scrolling) and the preparation column side by side, the
    // room's action row under both, then the retry button of a failed attempt.
    VBoxContainer* room_view = nullptr;
    HBoxContainer* room_columns = nullptr;
    ScrollContainer* room_scroll = nullptr;
    // The room column's rows, redrawn from the session while a room is active.
    VBoxContainer* body = nullptr;
    // The start-preparation checklist, bound to the session's preparation; shown with the room
    // view until the preparation is complete, in the display language.
    VBoxContainer* preparation_column = nullptr;
    PrepStepList* step_list = nullptr;
    // The room column: the options line, the host's join requests (right under it in the local
    // mode, under the roster in the others), the invitation buttons and the roster grid; then
    // the room's actions, in their row under the columns. The requests and the roster are
    // rebuilt only when what they show changed.
    Label* options_line = nullptr;
    ScrollContainer* request_scroll = nullptr;
    VBoxContainer* request_list = nullptr;
    HBoxContainer* invite_row = nullptr;
    GridContainer* roster = nullptr;
    HBoxContainer* room_actions = nullptr;
    // Cards a roster row holds; the local mode's request list takes this many px a row, between
    // one and three rows.
    static constexpr int ROSTER_COLUMNS = 3;
    static constexpr float REQUEST_ROW = 60.0f;
    Button* retry_button = nullptr;
    Control* spacer = nullptr;
    HBoxContainer* action_row = nullptr;
    Button* create_button = nullptr;
    Button* join_button = nullptr;
    LocalLobbyView* local_view = nullptr;

private:
    void build_entry();
    void build_online();
    // The setup view in the online mode's scrolling holder (true) or back in the column.
    void hold_setup(bool scrolling);
    void load_online_setup();
    void refresh_vehicle_summary();
    std::vector<CompactChoice*> tiles() const;
    void build_room();
    void set_invitation_shown(bool shown);
    void update_join_button();
    void join_typed();
    void hook_garage();
    void close_truck_layer();
    bool pending_stale() const;
    void retire(Node* node);
    Record offered_profile() const;
    Button* add_button(const std::string& text, bool accent, const std::function<void()>& action);
    Node* retired_ = nullptr;
    void draw_requests();
    void draw_roster();
    static std::string step_language();
    unsigned locale_revision_ = 0;
    ScrollContainer* online_scroll_ = nullptr;
    bool refresh_queued_ = false;
    std::string nearby_key_;
    std::string roster_key_;
    std::string requests_key_;
    bool nearby_drawn_ = false;
    GarageMenu* hooked_garage_ = nullptr;
};

}  // namespace velkstra::game
