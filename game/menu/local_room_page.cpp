/*
 * Collects the choices for a new local room and turns them into the options record the room starts
 * from. Each setter ignores a value outside its list or range, stores a good one and calls
 * refresh(), which redraws the page and decides whether the action button is enabled. play()
 * relies on that button state and only emits a request; room_options() builds the record
 * separately from the garage profile and the page's fields.
 */
#include "game/menu/local_room_page.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/protocol.hpp"

namespace velkstra::game {

namespace {
constexpr int ROOM_COUNTS[] = {6, 8, 10, 12, 15};
constexpr int ROUNDS[] = {1, 2, 3, 5};
}  // namespace

LocalRoomPage::LocalRoomPage() { set_name("LocalPage"); }

std::vector<int> LocalRoomPage::available_counts() const { return {std::begin(ROOM_COUNTS), std::end(ROOM_COUNTS)}; }

void LocalRoomPage::setup(GarageMenu& garage) {
    ModesPage::setup(garage);
    // The last line of the left column is the page's hint.
    if (left && !left->children().empty())
        if (auto* hint = dynamic_cast<Label*>(left->children().back().get())) hint->set_text("Même réseau Wi-Fi · entre amis");
    if (garage_button) {
        // Handlers the base setup connected under this object go first, so that a press leads only
        // to open_vehicle().
        garage_button->pressed.disconnect_all(this);
        garage_button->pressed.connect(this, [this] { open_vehicle(); });
    }
}

// Only the pilot's id is taken over; the choices made on the page stay as they are.
void LocalRoomPage::refresh_selection() { profile_id = profiles::active(); }

void LocalRoomPage::choose(const std::string& mode) {
    // A mode without a button on this page is ignored, so `current` keeps its last value.
    if (!buttons.count(mode)) return;
    current = mode;
    refresh();
}

void LocalRoomPage::set_count(int value) {
    if (std::find(std::begin(ROOM_COUNTS), std::end(ROOM_COUNTS), value) == std::end(ROOM_COUNTS)) return;
    count = value;
    refresh();
}

void LocalRoomPage::set_surface(const std::string& value) {
    if (!coliseum_config::valid_surface(value)) return;
    surface = value;
    refresh();
}

void LocalRoomPage::set_rounds(int value) {
    if (std::find(std::begin(ROUNDS), std::end(ROUNDS), value) == std::end(ROUNDS)) return;
    rounds = value;
    refresh();
}

void LocalRoomPage::set_difficulty(int value) {
    if (value < 0 || value > 2) return;
    coliseum_difficulty = value;
    refresh();
}

void LocalRoomPage::set_solo_choices(const Record& value) {
    solo_choices = solo_options::clean(value);
    refresh();
}

// The fugitive mode does not depend on the garage's car, so it passes, as does a page without a
// garage. Otherwise the car must be available and also allowed by the protocol, where "ramp" is
// checked as "king" and other modes as "coliseum".
bool LocalRoomPage::vehicle_supported() const {
    if (current == "fugitive" || !garage_) return true;
    const int v = garage_->selected_vehicle;
    return vehicle_trials::available(v) && protocol::vehicle_allowed(Record(v), current == "ramp" ? "king" : "coliseum");
}

void LocalRoomPage::refresh() {
    refresh_selection();
    if (!garage_) return;
    GarageMenu& g = *garage_;
    // The garage's six King tiles live in this page's grid while it shows.
    for (CompactChoice* tile : {g.vehicle_select, g.track_select, g.participants_select, g.rounds_select, g.duration_select,
                                g.difficulty_select}) {
        // Tiles already in the grid are skipped, so repeated refreshes do not reorder them.
        if (!tile || !king_setup || tile->parent() == king_setup) continue;
        std::unique_ptr<Node> moved = tile->parent()->remove_child(tile);
        king_setup->add_child(std::move(moved));
    }
    refresh_frame();
    if (g.vehicle_select) g.vehicle_select->picker_override = [this] { open_vehicle(); };
    const bool supported = vehicle_supported();
    if (note) {
        if (supported) note->set_text("Prépare ton salon, puis invite tes amis sur le même Wi-Fi.");
        else if (current == "ramp" && g.selected_vehicle == 10)
            note->set_text("Titan indisponible dans King : choisis une autre voiture ou joue à Coliséeum.");
        else note->set_text("Choisis un véhicule disponible dans ton garage.");
    }
    if (action) {
        action->set_text("CRÉER CE SALON  ›");
        // play() tests this flag, so an unsupported car or a resumable game also stops a call that
        // does not come from a press.
        action->set_disabled(g.can_resume || !supported);
    }
}

void LocalRoomPage::play() {
    if (!garage_ || !action || action->disabled()) return;
    garage_->multiplayer_requested.emit("local:create");
}

void LocalRoomPage::open_vehicle() {
    if (garage_) garage_->navigate("garage");
}

// The garage profile is the base and supplies the King settings; the other two modes overwrite the
// fields they own before the protocol cleans the result.
Record LocalRoomPage::room_options() const {
    Record o = garage_ ? const_cast<GarageMenu*>(garage_)->profile() : Record::object();
    if (!o.is_object()) o = Record::object();
    o["mode"] = current == "fugitive" ? "fugitif" : current == "coliseum" ? "coliseum" : "king";
    // A missing, non-numeric or zero format means a single round. With format 1 and wins 3 the
    // room gets 3 rounds; with format 0 it gets 1, whatever wins says.
    const auto format = o.contains("format") && o["format"].is_number() ? o["format"].get<int>() : 0;
    o["rounds"] = format != 0 && o.contains("wins") ? o["wins"] : Record(1);
    if (current == "coliseum") {
        o["track"] = surface;
        o["count"] = count;
        o["rounds"] = rounds;
        o["difficulty"] = coliseum_difficulty;
        // At least two take part: a missing value or 1 becomes 2, while 4 stays 4.
        const int participants = o.contains("participants") && o["participants"].is_number() ? o["participants"].get<int>() : 2;
        o["participants"] = std::max(2, participants);
    } else if (current == "fugitive") {
        o["rounds"] = solo_choices.rounds;
        o["bots"] = solo_choices.bots;
        o["difficulty"] = solo_choices.difficulty;
        o["track"] = solo_choices.track;
    }
    Record cleaned = protocol::clean_options(o);
    // Tests the mode as cleaned, and sets the seed after cleaning so that 0 is the value returned.
    if (cleaned.value("mode", "") != "king") cleaned["seed"] = 0;
    return cleaned;
}

}  // namespace velkstra::game
