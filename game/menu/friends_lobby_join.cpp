// The friends lobby's join step: a join waits on the vehicle the player brings (a garage car, or
// the truck for a Fugitif room) before it is sent, and a room that vanished or was reopened in
// the meantime is refused then rather than asked for.
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/line_edit.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/network/room_session.hpp"
#include "game/room/protocol.hpp"

namespace velkstra::game {

namespace {

constexpr const char* STALE_ROOM = "Ce salon n’est plus disponible. Choisis un autre salon.";

std::string trimmed_code(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

Record FriendsLobby::available_room(const std::string& id) const {
    LanDiscovery* discovery = session ? session->discovery : nullptr;
    if (!discovery || id.empty()) return Record::object();
    for (const Record& room : listed_rooms(discovery->peers(), discovery->now())) {
        if (room.value("id", std::string()) != id) continue;
        if (!room.value("compatible", false) || room.value("players", 0) >= room.value("capacity", 6)) break;
        return room;
    }
    return Record::object();
}

bool FriendsLobby::pending_stale() const {
    const std::string id = pending_local_room.value("id", std::string());
    if (id.empty()) return false;  // a pasted invitation names no listed room to check
    const Record room = available_room(id);
    return room.empty() || room.value("invitation", std::string()) != pending_local_room.value("invitation", std::string());
}

void FriendsLobby::begin_join(const std::string& id) {
    if (!session || session->active) return;
    const Record room = available_room(id);
    if (room.empty()) return;
    const Record options = room.value("options", Record::object());
    const std::string room_mode = options.is_object() ? options.value("mode", std::string("king")) : std::string("king");
    pending_local_room = Record{{"id", id}, {"invitation", room.value("invitation", std::string())}, {"mode", room_mode}};
    if (room_mode == "fugitif") open_truck_garage(true);
    else open_garage();
}

void FriendsLobby::begin_join_code(const std::string& code) {
    if (!session || session->active) return;
    // Only a LAN invitation (unexpired) starts a join here: any other text does nothing.
    const Record parsed = lan_identity::parse_invitation(code);
    if (!parsed.is_object() || parsed.value("kind", std::string()) != "lan") return;
    pending_local_room = Record{{"invitation", trimmed_code(code)}};
    open_garage();
}

bool FriendsLobby::join_vehicle_available(int model) const {
    if (!vehicle_trials::available(model)) return false;
    // A pasted invitation does not tell the room's mode: its host checks the vehicle itself.
    return protocol::vehicle_allowed(Record(model), pending_local_room.value("mode", std::string()));
}

void FriendsLobby::hook_garage() {
    if (!garage || hooked_garage_ == garage) return;
    hooked_garage_ = garage;
    // The garage menu's back from its garage page goes to "local": the join is abandoned.
    garage->multiplayer_requested.connect(this, [this](const std::string& key) {
        if (key == "local") pending_local_room = Record::object();
    });
    if (GarageMenuPage* page = garage->garage_page) {
        page->join_pending = [this] { return !pending_local_room.empty() && !(session && session->active); };
        page->join_allowed = [this](int vehicle) { return join_vehicle_available(vehicle); };
        page->join = [this] { finish_join(); };
    }
}

void FriendsLobby::open_garage() {
    if (!session || session->active) return;
    if (!garage) {
        // A lobby on its own has no garage to pick in: the join goes with the profile it offers.
        const std::string invitation = pending_local_room.value("invitation", std::string());
        pending_local_room = Record::object();
        if (!invitation.empty()) session->join_room(invitation, offered_profile());
        return;
    }
    garage->close_choice_popups();
    if (on_back) on_back();
    else hide();
    garage->open(garage->profile(), false);
    hook_garage();
    garage->local_context = true;
    garage->online_context = false;
    garage->local_return_page = "local";
    garage->navigate("garage");
}

void FriendsLobby::finish_join() {
    if (!session || session->active || pending_local_room.empty() || !garage) return;
    if (!join_vehicle_available(garage->selected_vehicle)) return;
    if (pending_stale()) {
        pending_local_room = Record::object();
        garage->navigate("local");
        session->status = STALE_ROOM;
        refresh();
        return;
    }
    const Record profile = garage->profile();
    const std::string invitation = pending_local_room.value("invitation", std::string());
    pending_local_room = Record::object();
    // The lobby lives in the menu: the menu stays, on its home page, under the room screen.
    garage->navigate("home");
    mode = "local";
    if (on_open) on_open();
    else show();
    session->join_room(invitation, profile);
    refresh();
}

void FriendsLobby::close_truck_layer() {
    if (!truck_layer) return;
    Node* layer = truck_layer;
    truck_layer = nullptr;
    // The truck garage's own button may be what closes it: it is freed at the frame's end, and
    // outside a tree it waits with the lobby's other retired nodes (never freed under the button).
    if (auto* canvas = dynamic_cast<CanvasLayer*>(layer)) canvas->visible = false;
    if (tree()) layer->queue_free();
    else if (layer->parent()) retire(layer);
}

void FriendsLobby::open_truck_garage(bool joining) {
    if (!session || session->active || truck_layer) return;
    if (garage) garage->close_choice_popups();
    if (on_back) on_back();
    else hide();
    if (garage) garage->close();
    auto* layer = emplace_child<CanvasLayer>("LobbyTruckLayer", 30);
    truck_layer = layer;
    auto made = std::make_unique<TruckGarage>();
    made->network_selection = true;
    made->render_matches = false;
    made->available_pilots = {profile_reader::capture()};
    TruckGarage* truck = layer->add(std::move(made));
    if (truck->page_layer) truck->page_layer->layer = 30;
    if (truck->profile_picker) truck->profile_picker->hide();
    if (truck->variant_row) truck->variant_row->hide();
    auto back_to_lobby = [this] {
        if (garage) {
            garage->live = true;
            garage->show();
            garage->navigate("home");
        }
        mode = "local";
        if (on_open) on_open();
        else show();
        refresh();
    };
    truck->network_selected.connect(this, [this, joining, back_to_lobby](const Record& source) {
        close_truck_layer();
        const bool stale = !joining || pending_stale();
        const std::string invitation = pending_local_room.value("invitation", std::string());
        pending_local_room = Record::object();
        back_to_lobby();
        if (stale || !session || session->active) return;
        session->join_room(invitation, source.value("public", Record::object()));
    });
    truck->network_cancelled.connect(this, [this, back_to_lobby] {
        close_truck_layer();
        pending_local_room = Record::object();
        back_to_lobby();
    });
}

void FriendsLobby::clear_lan_invitation() {
    pending_local_room = Record::object();
    invitation_field->set_text("");
    update_join_button();
}

}  // namespace velkstra::game
