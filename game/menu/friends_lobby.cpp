#include "game/menu/friends_lobby.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/os/clipboard.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/network/room_session.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

FriendsLobby::FriendsLobby() : MenuPage("FriendsLobby") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The lobby covers the menu page under it.
    auto* backdrop = emplace_child<ColorRect>("LobbyBackdrop", ui_style::PAPER);
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* column = emplace_child<VBoxContainer>("LobbyColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 10;
    title = column->add(ui_style::label("PARTIE LOCALE", 40, true));
    title->set_name("LobbyTitle");
    status_line = column->add(ui_style::label("", 18, false, ui_style::MUTED));
    status_line->set_name("LobbyStatus");
    body = column->add(std::make_unique<VBoxContainer>("LobbyBody"));
    // Crossing the compact height re-lays the entry screen at the frame's end.
    resized.connect(this, [this] {
        if (is_compact() == drawn_compact_ || !session || session->active) return;
        if (SceneTree* t = tree()) t->call_deferred(this, [this] { refresh(); });
        else refresh();
    });
    body->separation = 8;
}

FriendsLobby::~FriendsLobby() = default;

void FriendsLobby::bind(RoomSession* room) {
    session = room;
    if (session) session->changed.connect(this, [this] { refresh(); });
    refresh();
}

std::string FriendsLobby::nearby_caption(const Record& room) {
    const std::string name = room_schema::clean_text(room.value("name", "Salon"), 40);
    if (!room.value("compatible", false)) return name + " · Version différente · mise à jour nécessaire";
    return name + " · Salon ouvert · " + std::to_string(room.value("players", 0)) + "/" + std::to_string(room.value("capacity", 6)) +
           " joueurs";
}

std::string FriendsLobby::seat_text(const Record& member, bool first) {
    const int vehicle = member.value("vehicle", 0);
    const std::string car =
        vehicle >= 0 && vehicle < static_cast<int>(vehicle_catalog::NAMES.size()) ? std::string(vehicle_catalog::NAMES[static_cast<std::size_t>(vehicle)]) : "";
    std::string state;
    if (!member.value("connected", true)) state = "RECONNEXION…";
    else if (first) state = "HÔTE";
    else state = member.value("ready", false) ? "PRÊT" : "EN ATTENTE";
    return car + " · " + state;
}

Button* FriendsLobby::add_button(const std::string& text, bool accent, const std::function<void()>& action) {
    Button* b = body->add(ui_style::button(text, accent));
    b->pressed.connect(this, action);
    return b;
}

bool FriendsLobby::is_compact() const { return size().y > 0.0f && size().y < COMPACT_HEIGHT; }

void FriendsLobby::refresh() {
    // The old rows go at the end of the frame: a row's own button may be what asked for this.
    for (int i = 0; i < body->child_count(); ++i) {
        if (auto* c = dynamic_cast<Control*>(body->child(i))) c->hide();
        body->child(i)->queue_free();
    }
    invitation_box = nullptr;
    if (!session) {
        status_line->set_text("");
        return;
    }
    status_line->set_text(session->status);
    drawn_compact_ = is_compact();
    if (session->active) build_room();
    else build_entry();
}

void FriendsLobby::build_entry() {
    title->set_text("PARTIE LOCALE");
    // A failed attempt can be tried again as it was (the session refuses it for another pilot).
    if (!session->preparation.error.empty() && session->last_preparation.is_object() && !session->last_preparation.empty())
        add_button("RÉESSAYER", true, [this] {
            if (session) session->retry_preparation();
        });
    // Short screens (a phone held sideways) get compact sizes so the list keeps some room.
    const bool compact = is_compact();
    const int heading = compact ? 22 : 28, caption = compact ? 14 : 17;
    const float tall = compact ? 44.0f : 60.0f;
    auto card = [&](Container& row, const std::string& name, bool available) {
        auto* panel = row.add(std::make_unique<PanelContainer>(name));
        panel->style = ui_style::panel(available ? Color(1, 1, 1) : ui_style::LINE, available ? ui_style::ORANGE : ui_style::LINE, 14);
        panel->size_flags_horizontal = size_flags::ExpandFill;
        panel->size_flags_stretch_ratio = 1.0f;
        auto* margin = panel->add(std::make_unique<MarginContainer>("CardMargin"));
        margin->set_margin_all(compact ? 8.0f : 18.0f);
        auto* inner = margin->add(std::make_unique<VBoxContainer>("CardContent"));
        inner->separation = compact ? 4 : 10;
        return inner;
    };
    auto* choices = body->add(std::make_unique<HBoxContainer>("LocalConnectionChoices"));
    choices->separation = compact ? 8 : 12;
    VBoxContainer* wifi = card(*choices, "ExistingWifiCard", true);
    wifi->add(ui_style::label("Wi-Fi existant", heading, true));
    wifi->add(ui_style::label("Connecte les téléphones au même réseau Wi-Fi.", caption, false, ui_style::MUTED))->set_autowrap(true);
    Button* create = wifi->add(ui_style::button("CRÉER SUR MON WI-FI  ›", true, compact ? 22 : 27));
    create->set_name("CreateWifiRoom");
    create->set_custom_minimum_size({0.0f, tall});
    create->pressed.connect(this, [this] {
        if (!session) return;
        const Record profile = room_profile ? room_profile() : session->my_profile;
        const Record settings = room_settings ? room_settings() : protocol::clean_options(Record::object());
        session->create_room(profile, settings);
    });
    VBoxContainer* direct = card(*choices, "DirectConnectionCard", false);
    auto* direct_heading = direct->add(std::make_unique<HBoxContainer>("DirectHeading"));
    direct_heading->add(ui_style::label("Connexion directe", heading, true, ui_style::MUTED));
    direct_heading->add(ui_style::label("INDISPONIBLE", caption, true, ui_style::MUTED));
    direct->add(ui_style::label("Entre téléphones, sans box ni Internet.", caption, false, ui_style::MUTED))->set_autowrap(true);
    Button* direct_button = direct->add(ui_style::button("CRÉER EN CONNEXION DIRECTE", false, compact ? 22 : 26));
    direct_button->set_name("CreateDirectRoom");
    direct_button->set_custom_minimum_size({0.0f, tall});
    direct_button->set_disabled(true);
    direct_button->focus_mode = FocusMode::None;
    direct_button->tooltip_text = "La connexion directe n’est pas disponible dans cette version.";

    auto* join_panel = body->add(std::make_unique<PanelContainer>("LocalJoinPanel"));
    join_panel->style = ui_style::panel(Color(1, 1, 1), ui_style::LINE, 14);
    join_panel->size_flags_vertical = size_flags::ExpandFill;
    auto* join_margin = join_panel->add(std::make_unique<MarginContainer>("JoinMargin"));
    join_margin->set_margin_all(compact ? 10.0f : 18.0f);
    auto* join_column = join_margin->add(std::make_unique<VBoxContainer>("JoinContent"));
    join_column->separation = compact ? 6 : 8;
    join_column->add(ui_style::label("REJOINDRE UN SALON", heading, true));
    const auto& rooms = session->discovery ? session->discovery->peers() : std::vector<Record>{};
    if (rooms.empty()) join_column->add(ui_style::label("Aucun salon trouvé sur ce Wi-Fi pour l’instant.", compact ? 14 : 18, false, ui_style::MUTED));
    for (const Record& room : rooms) {
        auto* room_card = join_column->add(std::make_unique<PanelContainer>("NearbyRoomCard"));
        room_card->style = ui_style::panel(ui_style::PAPER, ui_style::LINE, 12);
        auto* room_margin = room_card->add(std::make_unique<MarginContainer>("NearbyMargin"));
        room_margin->set_margin(Side::Top, compact ? 6.0f : 10.0f);
        room_margin->set_margin(Side::Bottom, compact ? 6.0f : 10.0f);
        auto* row = room_margin->add(std::make_unique<HBoxContainer>("NearbyRoom"));
        auto* texts = row->add(std::make_unique<VBoxContainer>("NearbyTexts"));
        texts->size_flags_horizontal = size_flags::ExpandFill;
        texts->add(ui_style::label(nearby_caption(room), 18, true));
        texts->add(ui_style::label(protocol::room_summary(room.value("options", Record::object())), 16, false, ui_style::MUTED));
        Button* join = row->add(ui_style::button("REJOINDRE", true));
        join->set_name("NearbyRoomJoin");
        const bool compatible = room.value("compatible", false);
        join->set_disabled(compatible && room.value("players", 0) >= room.value("capacity", 6));
        const std::string invitation = room.value("invitation", "");
        join->pressed.connect(this, [this, compatible, invitation] {
            if (!compatible) {
                if (show_update_notice) show_update_notice();
                return;
            }
            if (session) session->join_room(invitation, room_profile ? room_profile() : session->my_profile);
        });
    }
    invitation_box = join_column->add(std::make_unique<LineEdit>("InvitationBox"));
    invitation_box->placeholder_text = "Colle ici l’invitation de l’hôte";
    Button* join_typed = add_button("REJOINDRE LA PARTIE  ›", false, [this] {
        if (session && invitation_box)
            session->join_room(invitation_box->text(), room_profile ? room_profile() : session->my_profile);
    });
    join_typed->set_custom_minimum_size({0.0f, tall});
    add_button("RETOUR", false, [this] {
        if (on_back) on_back();
    });
}

void FriendsLobby::build_room() {
    title->set_text(session->is_host ? "TON SALON" : "SALON");
    // No native sharing in this build: the invitation goes to the clipboard for the player to send.
    if (!session->invitation.empty() && !session->in_match)
        add_button("COPIER L’INVITATION", false, [this] {
            if (!session || session->invitation.empty()) return;
            clipboard::set_text(session->invitation);
            session->status = "Invitation copiée. Envoie-la à tes amis.";
            session->changed.emit();
        });
    if (session->is_host) {
        for (const auto& [peer, request] : session->pending) {
            auto* row = body->add(std::make_unique<HBoxContainer>("JoinRequest"));
            auto* line = row->add(ui_style::label(request.profile.value("name", "Pilote") + " souhaite rejoindre", 18, true));
            line->size_flags_horizontal = size_flags::ExpandFill;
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
    const int seats = session->options.value("participants", 6);
    for (std::size_t i = 0; i < session->members.size(); ++i) {
        const Record& m = session->members[i];
        auto* card = body->add(std::make_unique<VBoxContainer>("SeatCard"));
        card->add(ui_style::label(room_schema::clean_text(m.value("name", "Pilote"), 18), 20, true));
        card->add(ui_style::label(seat_text(m, i == 0), 16, false, ui_style::MUTED));
    }
    for (int free = static_cast<int>(session->members.size()); free < seats; ++free) {
        auto* card = body->add(std::make_unique<VBoxContainer>("FreeSeat"));
        card->add(ui_style::label("PLACE LIBRE", 20, true));
        card->add(ui_style::label("Bot si aucun ami ne rejoint", 16, false, ui_style::MUTED));
    }
    if (session->phase == "lobby") {
        if (session->is_host) {
            Button* start = add_button("LANCER LA PARTIE", true, [this] {
                if (session) session->start_match();
            });
            start->set_name("RoomStart");
            start->set_disabled(!session->can_start());
        } else {
            const bool ready = session->member(session->local_pid).value("ready", false);
            add_button(ready ? "PAS ENCORE PRÊT" : "PRÊT", true, [this, ready] {
                if (session) session->ready(!ready);
            })->set_name("RoomReady");
        }
    }
    if (session->is_host && session->in_match && session->paused)
        add_button("REPRENDRE POUR TOUS", true, [this] {
            if (session) session->set_paused(false);
        });
    if (session->is_host && session->in_match && session->phase != "loading")
        add_button("RETOUR AU SALON", false, [this] {
            if (session) session->return_to_lobby();
        });
    add_button("QUITTER LE SALON", false, [this] {
        if (session) session->leave();
    });
}

}  // namespace velkstra::game
