/*
 * Shows the friends lobby: a setup view to find, create or join a room, and a room view with its
 * requests, roster and actions. Widgets are built in the constructor, apart from those of the
 * online mode, which open() asks for when needed. bind() attaches a RoomSession, whose `changed`
 * signal leads to refresh(); button presses call the session, and the resulting change comes back
 * the same way. refresh() sets visibility and texts from `mode`, `page` and the session, and
 * rebuilds the room's rows while a room is active. The nearby list, requests and roster keep a key
 * of what they last drew and skip identical redraws.
 */
#include "game/menu/friends_lobby.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/core/text.hpp"
#include "game/menu/pilot_profile.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/menu/choice_overlay.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/local_lobby_view.hpp"
#include "game/menu/local_room_page.hpp"
#include "game/menu/page_text.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/menu/touch_choices.hpp"
#include "engine/input/input.hpp"
#include "game/network/room_session.hpp"
#include "game/results/pilot_card.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// The longest LAN invitation (certificate and key included) fits in this many characters.
constexpr int INVITATION_LIMIT = 4096;

// An empty string counts as blank too, since all_of is true on an empty range.
bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// For two spaces, "abc" and a newline, the first kept index is 2 and the last is 4, so the length
// is 4 - 2 + 1 = 3. Text made only of whitespace returns early, as it has no first kept index.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

FriendsLobby::FriendsLobby() : MenuPage("FriendsLobby") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // Watches the display language, hidden or not: the next showing must not draw the old one.
    locale_revision_ = translation::revision();
    set_process(true);
    // The lobby covers the menu page under it.
    auto* backdrop = emplace_child<ColorRect>("LobbyBackdrop", ui_style::PAPER);
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin = emplace_child<MarginContainer>("LobbyMargin");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_margin_all(24.0f);
    // Children of this column appear in the order they are added: top bar, status, hint, setup,
    // room, filler, actions, footer. Moving a block of the constructor moves it on screen.
    column = margin->add(std::make_unique<VBoxContainer>("LobbyColumn"));
    column->separation = 10;

    auto* top = column->add(std::make_unique<HBoxContainer>("LobbyTopBar"));
    top->separation = 10;
    title = top->add(ui_style::label("SALONS SUR TON WI-FI", 40, true));
    title->set_name("LobbyTitle");
    title->size_flags_horizontal = size_flags::ExpandFill;
    settings_button = top->add(ui_style::button("RÉGLAGES"));
    settings_button->set_name("LobbySettings");
    settings_button->set_custom_minimum_size({0.0f, 52.0f});
    settings_button->pressed.connect(this, [this] {
        // The room's own settings are fixed once it exists.
        if (session && session->active) return;
        if (!open_settings) return;
        open_settings([this] {
            // The feel may have changed on the settings page: the lobby's profile follows it.
            if (garage && garage->feel_select) inherited_feel = garage->feel_select->selected;
            if (!is_visible()) show();
            refresh();
        });
    });
    back_button = top->add(ui_style::button("RETOUR"));
    back_button->set_name("LobbyBack");
    back_button->set_custom_minimum_size({0.0f, 52.0f});
    back_button->pressed.connect(this, [this] { go_back(); });

    status_line = column->add(ui_style::label("", 18, false, ui_style::MUTED));
    status_line->set_name("LobbyStatus");
    status_line->set_autowrap(true);
    status_line->set_custom_minimum_size({0.0f, 46.0f});
    network_hint = column->add(ui_style::label(
        "Connectez-vous au même réseau Wi-Fi ou à un point d’accès commun pour rejoindre une partie locale.", 16, false, ui_style::MUTED));
    network_hint->set_name("LobbyNetworkHint");
    network_hint->set_autowrap(true);

    // Called here so that the setup view sits between the network hint and the room view. It only
    // connects handlers that use join_button, which is created further down, so none of them may
    // run before the constructor ends.
    build_entry();

    room_view = column->add(std::make_unique<VBoxContainer>("LobbyRoom"));
    room_view->size_flags_vertical = size_flags::ExpandFill;
    room_view->separation = 10;
    room_columns = room_view->add(std::make_unique<HBoxContainer>("LobbyRoomColumns"));
    room_columns->separation = 16;
    room_columns->size_flags_vertical = size_flags::ExpandFill;
    room_scroll = room_columns->add(std::make_unique<TouchScroll>("LobbyRoomScroll"));
    room_scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    room_scroll->size_flags_horizontal = size_flags::ExpandFill;
    room_scroll->size_flags_stretch_ratio = 2.0f;
    room_scroll->size_flags_vertical = size_flags::ExpandFill;
    body = room_scroll->add(std::make_unique<VBoxContainer>("LobbyBody"));
    body->separation = 8;
    body->size_flags_horizontal = size_flags::ExpandFill;
    body->size_flags_vertical = size_flags::ExpandFill;
    preparation_column = room_columns->add(std::make_unique<VBoxContainer>("LobbyPreparation"));
    preparation_column->size_flags_horizontal = size_flags::ExpandFill;
    preparation_column->size_flags_vertical = size_flags::ExpandFill;
    auto* steps = preparation_column->add(std::make_unique<TouchScroll>("LobbyPrepScroll"));
    steps->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    steps->size_flags_vertical = size_flags::ExpandFill;
    step_list = steps->add(std::make_unique<PrepStepList>());
    step_list->size_flags_horizontal = size_flags::ExpandFill;
    // Placeholder shown until build_room() finds options in the session.
    options_line = body->add(ui_style::label("Connexion…", 18, true));
    options_line->set_name("RoomOptions");
    options_line->set_autowrap(true);
    request_scroll = body->add(std::make_unique<ScrollContainer>("JoinRequests"));
    request_scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    request_list = request_scroll->add(std::make_unique<VBoxContainer>("JoinRequestList"));
    request_list->size_flags_horizontal = size_flags::ExpandFill;
    invite_row = body->add(std::make_unique<HBoxContainer>("RoomInvitation"));
    invite_row->separation = 10;
    roster = body->add(std::make_unique<GridContainer>("RoomRoster"));
    roster->columns = ROSTER_COLUMNS;
    roster->h_separation = 10.0f;
    roster->v_separation = 10.0f;
    // One row under both columns: the room's actions stay in reach however far the column scrolls.
    room_actions = room_view->add(std::make_unique<HBoxContainer>("RoomActions"));
    room_actions->separation = 10;
    retry_button = room_view->add(ui_style::button("RÉESSAYER", true));
    retry_button->set_name("LobbyRetry");
    retry_button->pressed.connect(this, [this] {
        // A failed attempt is tried again as it was (the session refuses it for another pilot).
        if (session) session->retry_preparation();
    });

    // An empty control that takes the height the views leave free and keeps the action row at the
    // bottom. refresh() hides it whenever the room view is shown.
    spacer = column->add(std::make_unique<Control>("LobbyFiller"));
    spacer->size_flags_vertical = size_flags::ExpandFill;
    action_row = column->add(std::make_unique<HBoxContainer>("LobbyActions"));
    action_row->separation = 10;
    create_button = action_row->add(ui_style::button("CRÉER LA PARTIE  ›", true, 27));
    create_button->set_name("CreateWifiRoom");
    create_button->size_flags_horizontal = size_flags::ExpandFill;
    create_button->set_custom_minimum_size({0.0f, 60.0f});
    create_button->pressed.connect(this, [this] {
        // Online rooms have their settings on this screen; a local one is prepared on its page.
        if (mode == "online") _create_room();
        else open_creator();
    });
    join_button = action_row->add(ui_style::button("REJOINDRE LA PARTIE  ›", true, 27));
    join_button->set_name("JoinWithInvitation");
    join_button->size_flags_horizontal = size_flags::ExpandFill;
    join_button->set_custom_minimum_size({0.0f, 60.0f});
    join_button->pressed.connect(this, [this] { join_typed(); });
    column->add(ui_style::label("VELKSTRA · salons locaux · partie privée", 14, false, ui_style::MUTED))->set_name("LobbyFooter");

    // Rows a redraw replaced wait here, hidden, for the frame's end: their own button may be
    // what asked for the redraw.
    retired_ = emplace_child<Node>("LobbyRetired");

    local_view = emplace_child<LocalLobbyView>();
    // Comes after the widgets above are built, because the view receives the whole lobby and the
    // filler to rearrange.
    local_view->setup(*this, *spacer);
    // Has to follow the creation of both the invitation field and join_button: it updates the
    // button from the field's text.
    set_invitation_shown(false);
}

FriendsLobby::~FriendsLobby() = default;

// The step list knows two languages here: any display language other than English gets the French
// steps.
std::string FriendsLobby::step_language() { return translation::english() ? "en" : "fr"; }

void FriendsLobby::process(double) {
    // Compares a revision number each frame, which costs little and also catches a change made
    // while the lobby is hidden.
    if (translation::revision() == locale_revision_) return;
    locale_revision_ = translation::revision();
    // Once per change, after whatever else the frame does with the new language.
    if (refresh_queued_) return;
    SceneTree* t = tree();
    // Without a tree there is no deferred queue, so the redraw happens at once.
    if (!t) {
        refresh();
        return;
    }
    // The flag folds several changes into one redraw. A second change before the queue runs
    // updates the stored revision and returns early; the pending refresh reads the language when
    // it runs, so it draws the latest one.
    refresh_queued_ = true;
    t->call_deferred(this, [this] {
        refresh_queued_ = false;
        refresh();
    });
}

void FriendsLobby::ready() {
    // The cancel key steps back while the lobby is on screen, as the system back request does. A
    // phone's Back key is left alone: the platform raises a back request for it, which reaches the
    // lobby through the player's input (taking both would step back twice).
    SceneTree* t = tree();
    // Without a tree or an input service the lobby still works, just without the cancel key.
    Input* input = t ? t->find_service<Input>() : nullptr;
    if (!input) return;
    input->input.connect(this, [this, input](InputEvent& event) {
        // Acts on a press that nobody has handled, and not on its release, which would step back a
        // second time. The visibility test matters because the connection stays in place while the
        // lobby is hidden.
        if (event.handled || !event.pressed || !is_visible_in_tree() || !input->actions().matches(event, "ui_cancel")) return;
        if (event.type == InputEventType::Key && event.key == Key::Back) return;
        // Marked before go_back() runs, so that a listener reached later, such as the page
        // uncovered by it, doesn't take the same press as its own.
        event.handled = true;
        go_back();
    });
}

// Switches to the "local", "online" or "room" mode and shows the lobby. The online widgets are
// prepared first, then the profile and the visible parts, then the lobby is shown; refresh() runs
// last and has the final word on visibility.
void FriendsLobby::open(const std::string& next) {
    // The invitation box is reset only on a change of mode, so this step leaves the box alone when
    // the same mode is reopened.
    if (next != mode) set_invitation_shown(next == "online");
    mode = next;
    // Must come before the loop below that shows name_row, tabs and vehicle_button: in online mode
    // that loop uses them without a null check.
    if (mode == "online") build_online();
    close_pickers();
    // An active room keeps the feel and setup it was entered with. Otherwise feel comes from the
    // session's profile, or is 1 when absent, and is held to 0..2: a stored 7 becomes 2.
    if (!(session && session->active)) {
        const int feel = session ? session->my_profile.value("feel", 1) : 1;
        inherited_feel = std::clamp(feel, 0, 2);
        load_online_setup();
    }
    hold_setup(mode == "online");
    if (mode != "online") {
        // The online setup serves the online mode only.
        for (Control* part : {static_cast<Control*>(name_row), static_cast<Control*>(tabs), static_cast<Control*>(vehicle_button)})
            if (part) part->hide();
        // Drops whichever online page was chosen earlier, since the other modes have no page to
        // choose.
        page = "join";
    } else {
        for (Control* part : {static_cast<Control*>(name_row), static_cast<Control*>(tabs), static_cast<Control*>(vehicle_button)})
            part->show();
    }
    // The local mode opens on the room list every time, even if the player left it with the
    // invitation box open.
    if (mode == "local") {
        set_invitation_shown(false);
        invitation_toggle->set_text("UTILISER UN CODE DE SECOURS");
    }
    // When a host supplies on_open, showing the lobby is its job; show() is the fallback for a
    // lobby used on its own.
    if (on_open) on_open();
    else show();
    if (mode == "online") apply_page(page);
    refresh();
}

// Builds the profile in layers: the offered one, then the feel, then in online mode the typed
// name, the chosen vehicle and its looks. Each layer overwrites the fields it sets and keeps the
// others.
Record FriendsLobby::profile() const {
    Record p = offered_profile();
    if (!p.is_object()) p = Record::object();
    // The garage's current choice wins over inherited_feel, which covers a lobby without a garage
    // or without its feel selector.
    p["feel"] = garage && garage->feel_select ? garage->feel_select->selected : inherited_feel;
    // Outside the online mode, or before its fields exist, the offered profile with its feel is
    // the full answer.
    if (mode != "online" || !name_field) return p;
    // The online mode's member: its own name, the tile's car in that car's saved looks.
    p["name"] = name_field->text();
    const int vehicle = vehicle_catalog::clean_local(vehicle_tile->selected);
    p["vehicle"] = vehicle;
    // Looks are saved per vehicle, so they are read for the tile's car and not for the one
    // selected in the garage. Without a garage, the offered profile's looks stay in place.
    if (garage) {
        const VehicleCosmetics looks = garage->cosmetics_for(vehicle);
        p["paint"] = looks.paint;
        p["number"] = looks.number;
        p["livery"] = looks.livery;
        p["sticker"] = looks.sticker;
        p["marking"] = looks.marking;
    }
    return pilot_profile::capture(p);
}

void FriendsLobby::build_entry() {
    setup_view = column->add(std::make_unique<VBoxContainer>("LobbySetup"));
    setup_view->separation = 12;
    // The online create page's tiles belong to private online rooms, switched off in this build.
    create_page = setup_view->add(std::make_unique<VBoxContainer>("CreatePage"));
    create_page->hide();
    join_page = setup_view->add(std::make_unique<VBoxContainer>("JoinPage"));
    join_page->separation = 14;

    nearby_header = join_page->add(std::make_unique<HBoxContainer>("NearbyHeader"));
    nearby_status = nearby_header->add(ui_style::label("", 18, false, ui_style::MUTED));
    nearby_status->set_name("NearbyStatus");
    nearby_status->set_autowrap(true);
    nearby_status->size_flags_horizontal = size_flags::ExpandFill;
    nearby_status->size_flags_vertical = size_flags::ShrinkCenter;
    refresh_button = nearby_header->add(ui_style::button("ACTUALISER"));
    refresh_button->set_name("NearbyRefresh");
    refresh_button->pressed.connect(this, [this] {
        // The button does nothing once a room is active: the search belongs to the time before
        // joining.
        if (!session || session->active) return;
        // Clearing the flag forces a redraw even when the rooms are the same as before, so a press
        // rebuilds the list in any case.
        nearby_drawn_ = false;
        if (session->discovery) session->discovery->refresh();
        refresh_nearby();
    });
    nearby_scroll = join_page->add(std::make_unique<ScrollContainer>("NearbyScroll"));
    nearby_scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    nearby_scroll->set_custom_minimum_size({0.0f, 140.0f});
    nearby_scroll->size_flags_vertical = size_flags::ExpandFill;
    nearby_list = nearby_scroll->add(std::make_unique<VBoxContainer>("NearbyList"));
    nearby_list->size_flags_horizontal = size_flags::ExpandFill;
    nearby_list->separation = 8;

    invitation_toggle = join_page->add(ui_style::button("UTILISER UN CODE DE SECOURS"));
    invitation_toggle->set_name("InvitationToggle");
    invitation_toggle->pressed.connect(this, [this] {
        set_invitation_shown(!invitation_shown());
        refresh();
    });
    invitation_box = join_page->add(std::make_unique<VBoxContainer>("InvitationFallback"));
    invitation_box->separation = 8;
    invitation_caption = invitation_box->add(ui_style::label("Invitation de secours", 18, true));
    invitation_caption->set_name("InvitationCaption");
    invitation_field = invitation_box->add(std::make_unique<LineEdit>("InvitationBox"));
    invitation_field->placeholder_text = "Colle l’invitation ici";
    invitation_field->set_max_length(INVITATION_LIMIT);
    invitation_field->font = ui_style::body();
    invitation_field->font_size = 18;
    invitation_field->font_color = ui_style::INK;
    invitation_field->caret_color = ui_style::INK;
    invitation_field->style_normal = ui_style::panel(Color(1, 1, 1), ui_style::LINE, 8);
    invitation_field->style_focus = ui_style::panel(Color(1, 1, 1), ui_style::ORANGE, 8);
    invitation_field->set_custom_minimum_size({0.0f, 48.0f});
    invitation_field->focus_mode = FocusMode::All;
    // Enter in the field takes the same path as the join button, including its checks.
    invitation_field->text_submitted.connect(this, [this](const std::string&) { join_typed(); });
    invitation_field->text_changed.connect(this, [this](const std::string&) { update_join_button(); });
    paste_button = invitation_box->add(ui_style::button("COLLER L’INVITATION"));
    paste_button->set_name("PasteInvitation");
    paste_button->set_custom_minimum_size({0.0f, 60.0f});
    paste_button->pressed.connect(this, [this] {
        // Copied invitations often bring spaces or a line break along, so these are cut before the
        // text goes into the field.
        invitation_field->set_text(trimmed(clipboard::get_text()));
        // Called directly so that the button's state doesn't depend on set_text() emitting
        // text_changed.
        update_join_button();
    });
    help_text = invitation_box->add(
        ui_style::label("Si ton réseau ne permet pas la détection, colle ici l’invitation envoyée par l’hôte.", 18, false, ui_style::MUTED));
    help_text->set_name("InvitationHelp");
    help_text->set_autowrap(true);
}

// Attaches the lobby to a session, or detaches it when given null. The previous session must still
// be alive at this point, because its signals are disconnected through the old pointer.
void FriendsLobby::bind(RoomSession* room) {
    if (session) {
        session->changed.disconnect_all(this);
        if (session->discovery) session->discovery->changed.disconnect_all(this);
    }
    session = room;
    // The new session may have other rooms, or none. Resetting the flag makes the next
    // refresh_nearby() draw whatever key the old session left behind.
    nearby_drawn_ = false;
    // The step list receives the address of a member of the session, so bind() must be called
    // again before that session is destroyed.
    step_list->bind(session ? &session->preparation : nullptr, step_language());
    if (session) {
        session->changed.connect(this, [this] { refresh(); });
        // Discovery changes redraw the nearby list alone; session changes go through the full
        // refresh.
        if (session->discovery) session->discovery->changed.connect(this, [this] { refresh_nearby(); });
    }
    refresh();
}

std::string FriendsLobby::nearby_caption(const Record& room) {
    const std::string name = room_schema::clean_text(room.value("name", "Salon"), 40);
    // A room that doesn't state its compatibility is treated as incompatible. A compatible room
    // "Alpha" with 2 players of 6 reads "Alpha · Salon ouvert · 2/6 joueurs".
    if (!room.value("compatible", false)) return name + " · Version différente · mise à jour nécessaire";
    return name + " · Salon ouvert · " + std::to_string(room.value("players", 0)) + "/" + std::to_string(room.value("capacity", 6)) +
           " joueurs";
}

std::string FriendsLobby::seat_word(const Record& member, bool first) {
    // Connection is tested first, so a host who dropped out reads as reconnecting and not as host.
    // A missing `connected` counts as connected, a missing `ready` as not ready.
    if (!member.value("connected", true)) return "RECONNEXION…";
    if (first) return "HÔTE";
    return member.value("ready", false) ? "PRÊT" : "EN ATTENTE";
}

std::string FriendsLobby::seat_text(const Record& member, bool first) {
    // The id comes from another member's record, so it is checked against the catalogue before
    // being used as an index; one out of range gives no car name.
    const int vehicle = member.value("vehicle", 0);
    const std::string car =
        vehicle >= 0 && vehicle < static_cast<int>(vehicle_catalog::NAMES.size()) ? std::string(vehicle_catalog::NAMES[static_cast<std::size_t>(vehicle)]) : "";
    // The word is asked of the catalogue on its own: inside a composed line it could be missed.
    return car + " · " + translation::translate(seat_word(member, first));
}

// Keeps the rooms that carry an invitation and were heard within LanDiscovery::TTL, that limit
// included. A room without `seen` gets -1e9, which makes it far too old to pass.
std::vector<Record> FriendsLobby::listed_rooms(const std::vector<Record>& heard, double now) {
    std::vector<Record> rooms;
    for (const Record& room : heard)
        if (!room.value("invitation", std::string()).empty() && now - room.value("seen", -1e9) <= LanDiscovery::TTL) rooms.push_back(room);
    // Names are compared in lower case. The stable sort keeps rooms of the same name in the order
    // they were heard, so they don't swap places between redraws.
    std::stable_sort(rooms.begin(), rooms.end(), [](const Record& a, const Record& b) {
        return text::to_lower(a.value("name", std::string())) < text::to_lower(b.value("name", std::string()));
    });
    return rooms;
}

// The row owns the button; the returned pointer is for naming or disabling it right away. It must
// not be kept, since the next refresh in a room retires the row's children.
Button* FriendsLobby::add_button(const std::string& text, bool accent, const std::function<void()>& action) {
    Button* b = room_actions->add(ui_style::button(text, accent));
    b->pressed.connect(this, action);
    return b;
}

// A height of 0 means the lobby has not been laid out yet, and that doesn't count as compact.
bool FriendsLobby::is_compact() const { return size().y > 0.0f && size().y < COMPACT_HEIGHT; }

// An attempt the player cancelled may also carry an error, but it counts as no failure, so the
// lobby goes back to its setup view instead of offering a retry.
bool FriendsLobby::attempt_failed() const { return session && !session->preparation.error.empty() && !session->preparation.cancelled; }

// The box's own visibility is the state; there is no separate flag to keep in step.
bool FriendsLobby::invitation_shown() const { return invitation_box->is_visible(); }

void FriendsLobby::set_invitation_shown(bool shown) {
    invitation_box->set_visible(shown);
    update_join_button();
}

void FriendsLobby::update_join_button() { join_button->set_disabled(blank(invitation_field->text())); }

void FriendsLobby::join_typed() {
    // Checked again here because Enter in the field gets past the button's disabled state.
    if (!session || session->active || blank(invitation_field->text())) return;
    if (garage) garage->close_choice_popups();
    // Online, the typed text goes straight to the session with the full profile. In the other
    // modes begin_join_code() takes over.
    if (mode == "online") {
        session->join_room(invitation_field->text(), profile());
        return;
    }
    begin_join_code(invitation_field->text());
}

// The room_profile callback comes first, then the session's own profile, then an empty object, so
// callers always have something to build on.
Record FriendsLobby::offered_profile() const { return room_profile ? room_profile() : session ? session->my_profile : Record::object(); }

void FriendsLobby::open_creator() {
    if (!session || session->active) return;
    if (!garage) {
        _create_room();
        return;
    }
    // Drops a room the player had chosen to join, so that creating one doesn't leave that choice
    // pending.
    pending_local_room = Record::object();
    garage->close_choice_popups();
    // The lobby leaves the screen before the garage opens, as it would otherwise cover the
    // creation page.
    if (on_back) on_back();
    else hide();
    garage->open(garage->profile(), false);
    garage->navigate("local-create");
}

// Creates a room from one of three sources: the online tiles, the garage's local room page, or
// default options when there is no such page.
void FriendsLobby::_create_room() {
    if (!session || session->active) return;
    if (garage) garage->close_choice_popups();
    if (mode == "online") {
        close_pickers();
        session->create_online_room(profile(), settings());
        return;
    }
    auto* page = garage && mode != "online" ? dynamic_cast<LocalRoomPage*>(garage->local_page) : nullptr;
    if (!page) {
        // Cleaning an empty record yields a default set of options, so a room can be created
        // without any settings page.
        session->create_room(offered_profile(), protocol::clean_options(Record::object()));
        return;
    }
    const Record options = page->room_options();
    // A Fugitif host drives the truck under its pilot's public card; a car host its garage car.
    const Record profile =
        options.value("mode", std::string()) == "fugitif" ? profile_reader::capture().value("public", Record::object()) : garage->profile();
    session->create_room(profile, options);
}

// Takes a widget out of its row at once while keeping it alive until its queued deletion. This
// lets a button's handler trigger a redraw that replaces that very button. The node must have a
// parent.
void FriendsLobby::retire(Node* node) {
    if (auto* c = dynamic_cast<Control*>(node)) c->hide();
    // remove_child() hands over ownership, and dropping it would destroy the node here. Moving it
    // under retired_ leaves the old row's child count right for the widgets added next.
    if (std::unique_ptr<Node> owned = node->parent()->remove_child(node)) retired_->add_child(std::move(owned));
    node->queue_free();
}

// Undoes one layer per press: text focus first, then an open picker, and only then the room or the
// lobby itself.
void FriendsLobby::go_back() {
    for (LineEdit* field : {invitation_field, name_field}) {
        if (field && field->has_focus()) {
            field->release_focus();
            return;
        }
    }
    for (CompactChoice* tile : tiles()) {
        if (tile->popup && tile->popup->is_visible()) {
            tile->close_picker();
            return;
        }
    }
    // Read before leave() is called, because the navigation below still needs to know whether the
    // player was in a room.
    const bool room = session && session->active;
    // Local play comes back to the room list from a room, to the home page otherwise; a room's
    // own view ("room") over a LAN room counts as local play.
    const bool local = mode == "local" || (mode == "room" && room && session->lan());
    pending_local_room = Record::object();
    // Leaving a room doesn't close the lobby through on_back; that call is for a lobby with no
    // active room.
    if (room) session->leave();
    else if (on_back) on_back();
    // From a LAN room in mode "room" this goes to "local", and from mode "local" without a room it
    // goes to "home". In mode "room" without a room, `local` is false and the garage stays where
    // it is.
    if (local && garage) garage->navigate(room ? "local" : "home");
}

// Redraws the lobby from the current state. The order of steps matters, because later ones
// override earlier ones: the local view rearranges widgets, the online mode then hides some of
// them again, and the room view settles the action row and the filler last.
void FriendsLobby::refresh() {
    const bool active = session && session->active;
    const bool failed = attempt_failed();
    // The two views are exact opposites, so one of them is shown at any time. A failed attempt
    // uses the room view although no room is active, so that its steps and the retry button can be
    // seen.
    setup_view->set_visible(!active && !failed);
    room_view->set_visible(active || failed);
    preparation_column->set_visible(session && !session->preparation.is_complete());
    step_list->language = step_language();
    // Motion is reduced only when the callback exists and answers false; without a callback the
    // animations stay on.
    step_list->reduced_motion = motion && !motion();
    step_list->refresh();
    // A retry needs something to repeat, so the button also requires a non-empty record of the
    // last preparation.
    retry_button->set_visible(failed && !active && session->last_preparation.is_object() && !session->last_preparation.empty());
    network_hint->set_visible(mode != "online" && !active);
    refresh_nearby();
    settings_button->set_visible(!active);
    back_button->set_text(active ? "QUITTER LE SALON" : "RETOUR");
    std::string fallback;
    const bool online = mode == "online";
    static constexpr const char* ONLINE_FALLBACK = "Crée une partie puis partage l’invitation, ou colle celle de ton ami.";
    if (active) {
        title->set_text("SALON PRIVÉ");
        fallback = online || session->online_room() ? ONLINE_FALLBACK : "Même Wi-Fi ou partage de connexion. Crée une partie ou rejoins ton ami.";
    } else if (online) {
        title->set_text("EN LIGNE ENTRE AMIS");
        fallback = ONLINE_FALLBACK;
    } else if (mode == "room") {
        title->set_text("EN LOCAL ENTRE AMIS");
        fallback = "Même Wi-Fi ou partage de connexion. Crée une partie ou rejoins ton ami.";
    } else {
        title->set_text("SALONS SUR TON WI-FI");
        fallback = "Choisis un salon, puis ton véhicule. Ou crée ton propre salon.";
    }
    // A message from the session takes precedence; the text chosen above fills the line when there
    // is none.
    status_line->set_text(session && !session->status.empty() ? session->status : fallback);
    status_line->show();
    // The list and its header give way to the invitation box; the join button comes with it.
    // The online mode always shows the box and never the list or its toggle.
    if (online && !invitation_shown()) set_invitation_shown(true);
    // Read after the online mode has forced the box open, so the lines below see its final state.
    const bool box = invitation_shown();
    invitation_caption->set_text(online ? "Invitation" : "Invitation de secours");
    help_text->set_text(online ? "Colle l’invitation envoyée par ton ami, puis demande à rejoindre son salon."
                               : "Si ton réseau ne permet pas la détection, colle ici l’invitation envoyée par l’hôte.");
    // The toggle and the room list serve local discovery. Online, an invitation is the way in, so
    // there is nothing to switch to.
    invitation_toggle->set_visible(!online);
    nearby_header->set_visible(!box && !online);
    nearby_scroll->set_visible(!box && !online);
    if (online) {
        refresh_vehicle_summary();
        create_page->set_visible(page == "create");
        join_page->set_visible(page == "join");
        create_button->set_visible(page == "create");
        join_button->set_visible(page == "join");
    } else {
        join_button->set_visible(box);
        create_page->hide();
        join_page->show();
        create_button->show();
    }
    local_view->refresh();
    if (online) {
        // The local re-layout puts back what it moved as it was: the online mode hides it again.
        for (Control* part : {static_cast<Control*>(nearby_header), static_cast<Control*>(nearby_scroll),
                              static_cast<Control*>(invitation_toggle)})
            part->hide();
        // Its setup takes the free height and scrolls on a short screen.
        online_scroll_->set_visible(setup_view->is_visible());
        spacer->set_visible(!setup_view->is_visible() && !room_view->is_visible());
    } else if (name_row && !room_view->is_visible()) {
        // Once the online setup has been built, a visit to that mode may have left the filler
        // hidden. The other modes put it back unless the room view needs the height.
        spacer->show();
    }
    // The create and join buttons belong to the setup view, and the room view takes the free
    // height the filler holds under it.
    if (room_view->is_visible()) {
        action_row->hide();
        spacer->hide();
    }
    // Outside a room the room column keeps what it last showed (a failed attempt's view).
    if (!active) return;
    // Both rows are emptied on each refresh in a room, and build_room() fills them again. The loop
    // runs backwards because retire() removes the child from the row, which would shift the
    // indices still to come.
    for (HBoxContainer* row : {invite_row, room_actions})
        for (int i = row->child_count() - 1; i >= 0; --i) retire(row->child(i));
    build_room();
}

// Redraws the list of nearby rooms if something visible has changed since the last time. Without a
// discovery service the list is empty, and the status line says that no room was found.
void FriendsLobby::refresh_nearby() {
    if (!nearby_list) return;
    LanDiscovery* discovery = session ? session->discovery : nullptr;
    const std::vector<Record> rooms = discovery ? listed_rooms(discovery->peers(), discovery->now()) : std::vector<Record>{};
    Record key = Record::array();
    for (Record room : rooms) {
        // `seen` changes whenever a room is heard again. Left in the key, it would rebuild the
        // rows constantly and could replace a button while it is being pressed.
        room.erase("seen");
        key.push_back(std::move(room));
    }
    const std::string error = discovery ? discovery->error() : std::string();
    // The error is part of the key, so an error that appears or clears redraws the status line
    // even when the rooms are the same.
    const std::string drawn = key.dump() + error;
    if (nearby_drawn_ && drawn == nearby_key_) return;
    nearby_drawn_ = true;
    nearby_key_ = drawn;
    if (!error.empty()) nearby_status->set_text(error);
    else if (rooms.empty()) nearby_status->set_text("Aucun salon actif détecté. Tu peux créer un salon sur ce Wi-Fi.");
    else nearby_status->set_text("SALONS ACTIFS · choisis un salon pour rejoindre");
    for (int i = nearby_list->child_count() - 1; i >= 0; --i) retire(nearby_list->child(i));
    for (const Record& room : rooms) {
        auto* row = nearby_list->add(std::make_unique<HBoxContainer>("NearbyRoom"));
        row->separation = 10;
        auto* texts = row->add(std::make_unique<VBoxContainer>("NearbyTexts"));
        texts->size_flags_horizontal = size_flags::ExpandFill;
        Label* caption = texts->add(ui_style::label(nearby_caption(room), 18, true));
        caption->set_text_overrun(Label::Overrun::Ellipsis);
        texts->add(ui_style::label(protocol::room_summary(room.value("options", Record::object())), 16, false, ui_style::MUTED))
            ->set_autowrap(true);
        Button* join = row->add(ui_style::button("REJOINDRE", true));
        join->set_name("NearbyJoin");
        const bool compatible = room.value("compatible", false);
        // A compatible room with 6 players of 6 can't be joined. An incompatible one stays
        // pressable however full it is, because its press shows the update notice.
        join->set_disabled(compatible && room.value("players", 0) >= room.value("capacity", 6));
        // Copied for the lambda, which outlives `room` and the list it comes from.
        const std::string id = room.value("id", "");
        join->pressed.connect(this, [this, compatible, id] {
            if (!compatible) {
                if (show_update_notice) show_update_notice();
                return;
            }
            begin_join(id);
        });
    }
}

// Fills the room view for an active session. refresh() has just emptied invite_row and
// room_actions, so buttons are simply added here; requests and roster decide for themselves
// whether to redraw.
void FriendsLobby::build_room() {
    const Record& options = session->options();
    if (!options.is_object() || options.empty()) {
        options_line->set_text("Connexion…");
    } else {
        const long long seats = options.value("participants", 6);
        // The count follows the summary, as in "3/6 joueurs" for three members. The seats come
        // from the options and fall back to 6.
        options_line->set_text(protocol::room_summary(options) + " · " +
                               page_text::tr_ints("%d/%d joueurs", {static_cast<long long>(session->members().size()), seats}));
    }
    // No native sharing in this build: the invitation goes to the clipboard for the player to send.
    if (!session->invitation.empty() && !session->in_match) {
        Button* copy = invite_row->add(ui_style::button("COPIER L’INVITATION"));
        copy->pressed.connect(this, [this] {
            // Checked again at press time, as the session may have been unbound or its invitation
            // cleared since the button was drawn.
            if (!session || session->invitation.empty()) return;
            clipboard::set_text(session->invitation);
            session->status = "Invitation copiée. Envoie-la à tes amis.";
            // Leads back to refresh(), which shows the new status and also replaces this button
            // while its handler is still running; retire() is what keeps it alive until then.
            session->changed.emit();
        });
    }
    // Hidden when empty, so that the row takes no space during a match.
    invite_row->set_visible(invite_row->child_count() > 0);
    draw_requests();
    draw_roster();
    if (session->phase == RoomSession::Phase::Lobby) {
        if (session->is_host) {
            Button* start = add_button("LANCER LA PARTIE", true, [this] {
                if (session) session->start_match();
            });
            start->set_name("RoomStart");
            // can_start() decides whether the button works; the blocker text below only explains a
            // refusal and may be empty.
            start->set_disabled(!session->can_start());
            // A disabled start says what it waits for.
            const std::string blocker = session->start_blocker();
            if (start->disabled() && !blocker.empty()) {
                Label* why = room_actions->add(ui_style::label(blocker, 16, false, ui_style::MUTED));
                why->set_name("RoomStartReason");
                why->set_autowrap(true);
                why->size_flags_horizontal = size_flags::ExpandFill;
                why->size_flags_vertical = size_flags::ShrinkCenter;
            }
        } else if (!session->local_pid.empty()) {
            // Before the host's welcome this phone has no seat whose ready flag a press could set.
            const bool ready = session->member(session->local_pid).value("ready", false);
            // The lambda keeps the value the button was drawn with and asks for its opposite, so a
            // press does what the caption said even if the state has changed since.
            add_button(ready ? "ANNULER PRÊT" : "JE SUIS PRÊT", true, [this, ready] {
                if (session) session->ready(!ready);
            })->set_name("RoomReady");
        }
    }
    if (session->is_host && session->in_match && session->paused)
        add_button("REPRENDRE POUR TOUS", true, [this] {
            if (session) session->set_paused(false);
        });
    // The host can bring everyone back at any point of a match except while it is loading, paused
    // or not.
    if (session->is_host && session->in_match && session->phase != RoomSession::Phase::Loading)
        add_button("RETOUR AU SALON", false, [this] {
            if (session) session->return_to_lobby();
        });
}

// Redraws the join requests when they change, then places their list according to the mode. The
// placement runs on each call, even if the rows are kept, because the mode may have changed.
void FriendsLobby::draw_requests() {
    Record drawn = Record::object();
    // The key maps each peer to its profile, so a new request, a withdrawn one or a changed
    // profile rebuilds the rows, and other session changes leave the accept and refuse buttons
    // alone.
    for (const auto& [peer, request] : session->host().requests()) drawn[peer] = request.profile;
    const std::string key = drawn.dump();
    if (key != requests_key_) {
        requests_key_ = key;
        for (int i = request_list->child_count() - 1; i >= 0; --i) retire(request_list->child(i));
        for (const auto& [peer, request] : session->host().requests()) {
            auto* row = request_list->add(std::make_unique<HBoxContainer>("JoinRequest"));
            row->separation = 10;
            // The name comes from another player, so it is cleaned and limited to 18. Cleaning may
            // leave nothing, hence the second fallback to "Pilote" on the next line.
            const std::string name = room_schema::clean_text(request.profile.value("name", "Pilote"), 18);
            auto* line = row->add(ui_style::label((name.empty() ? std::string("Pilote") : name) + " souhaite rejoindre", 18, true));
            line->set_autowrap(true);
            line->size_flags_horizontal = size_flags::ExpandFill;
            // Copied so that the two handlers keep a valid id after the request has left the
            // host's table.
            const std::string id = peer;
            Button* accept = row->add(ui_style::button("ACCEPTER", true));
            accept->set_name("JoinRequestAccept");
            accept->pressed.connect(this, [this, id] {
                if (session) session->admit(id);
            });
            Button* refuse = row->add(ui_style::button("REFUSER"));
            refuse->set_name("JoinRequestReject");
            refuse->pressed.connect(this, [this, id] {
                if (session) session->reject(id, "L’hôte a refusé la demande.");
            });
        }
    }
    // The local host meets its requests first, right under the options line; elsewhere they
    // follow the roster and take the free height.
    const int rows = static_cast<int>(session->host().requests().size());
    if (mode == "local") {
        body->move_child(request_scroll, options_line->index_in_parent() + 1);
        request_scroll->set_visible(session->is_host && rows > 0);
        request_scroll->size_flags_vertical = size_flags::Fill;
        // The height follows the number of requests between one row and three: two requests take
        // two rows, while five take three and the rest scroll.
        request_scroll->set_custom_minimum_size({0.0f, std::clamp(REQUEST_ROW * static_cast<float>(rows), REQUEST_ROW, 3 * REQUEST_ROW)});
    } else {
        body->move_child(request_scroll, body->child_count() - 1);
        // Shown even without requests in this mode, because the list takes up the free height
        // under the roster.
        request_scroll->show();
        request_scroll->size_flags_vertical = size_flags::ExpandFill;
        request_scroll->set_custom_minimum_size({0.0f, 3 * REQUEST_ROW});
    }
}

// Draws one card per member and fills the remaining seats with placeholders, if the key differs
// from the last one drawn.
void FriendsLobby::draw_roster() {
    const int seats = session->options().value("participants", 6);
    // The locale is in the key because the seat words are translated while the cards are built;
    // without it a change of language would leave the old words in place.
    const std::string key = translation::locale() + "\n" + session->members().dump() + "\n" + (session->in_match ? "1" : "0") + "\n" +
                            std::to_string(seats);
    if (key == roster_key_) return;
    roster_key_ = key;
    for (int i = roster->child_count() - 1; i >= 0; --i) retire(roster->child(i));
    for (std::size_t i = 0; i < session->members().size(); ++i) {
        // A copy, so that the cleaned name goes on the card without altering the session's member.
        Record m = session->members()[i];
        const std::string name = room_schema::clean_text(m.value("name", "Pilote"), 18);
        m["name"] = name.empty() ? std::string("Pilote") : name;
        // The empty test keeps a member without a pid from matching a local player who has none
        // yet.
        const bool own = !session->local_pid.empty() && m.value("pid", std::string()) == session->local_pid;
        // The first member is drawn as the host, so the order of members() matters here.
        std::unique_ptr<PanelContainer> card = pilot_card::card(m, seat_text(m, i == 0), own);
        card->size_flags_horizontal = size_flags::ExpandFill;
        roster->add(std::move(card));
    }
    // With 6 seats and 2 members this adds 4 cards. If there are as many members as seats, or
    // more, the loop doesn't run.
    for (int free = static_cast<int>(session->members().size()); free < seats; ++free) {
        auto* card = roster->add(std::make_unique<PanelContainer>("FreeSeat"));
        card->set_style(ui_style::panel(ui_style::PAPER, ui_style::LINE, 12));
        card->size_flags_horizontal = size_flags::ExpandFill;
        auto* words = card->add(std::make_unique<VBoxContainer>("FreeSeatWords"));
        words->size_flags_vertical = size_flags::ShrinkCenter;
        words->add(ui_style::label("PLACE LIBRE", 20, true));
        words->add(ui_style::label("Bot si aucun ami ne rejoint", 16, false, ui_style::MUTED));
    }
}

}  // namespace velkstra::game
