// CompactChoice: the setup tile. A card-like button showing a caption, the current value, a hint
// and "›"; a press opens a full-screen ChoiceOverlay listing every value, as plain buttons or, for
// tracks and vehicles, as drawn cards (TrackCard, VehicleCard). Used by the garage's King setup,
// the Coliseum tiles of the mode chooser and the Fugitif options.
//
// Invariants: the overlay is built once in `configure` under the host and then only shown and
// hidden; `option_buttons[i]` is the option of value i whatever its place on screen; `select`
// never emits `item_selected`, a pick in the overlay emits it once, after the tile shows the new
// value and the overlay is closed (also for the value already selected). Indices are clamped; an
// empty list shows "—".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/math/vector3.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "game/garage/garage_selection.hpp"

namespace velkstra {
class GridContainer;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class PortraitCache;

class ChoiceOverlay;

// The card of one King track: title, ground line, length and the route's miniature.
class TrackCard : public Button {
public:
    explicit TrackCard(int track_id);
    int track_id = 0;
    bool selected = false;
    std::string title;
    double length = 0.0;
    // The miniature in card coordinates (origin at the card's vertical middle); the first
    // polyline is closed, branches stay open.
    std::vector<std::vector<Vector2>> preview_paths;

protected:
    void draw() override;
};

// The card of one vehicle: its catalogue name and where it comes from.
class VehicleCard : public Button {
public:
    explicit VehicleCard(int vehicle_id);
    int vehicle_id = 0;
    bool selected = false;
    std::string pack_label;
    // The vehicle's portrait; a swatch stands in while it is absent.
    TextureRef portrait;
    // Where the vehicle comes from as the store names it ("Pass saison 1", the pack's name,
    // translated); for a vehicle no item names a source, "Véhicule de départ" for a line-up
    // vehicle every pilot owns (ids 0 and 1, and the store's base vehicles) and "Pack à venir"
    // for the others (English in an English locale).
    static std::string source_label(int vehicle_id);
    // The portrait's look: the vehicle in "orange", "blue", "green", "red", "yellow" by id
    // modulo 5, plain, without sticker or marking.
    static CarSelection portrait_look(int vehicle_id);

protected:
    void draw() override;
};

namespace track_preview {
// The miniature of world polylines (ground plane x, z) fitted into `frame`: one scale for both
// axes (each bounds side at least 0.001 m), centred; the first polyline is closed by repeating
// its first point. An empty route gives no polylines.
std::vector<std::vector<Vector2>> paths(const std::vector<std::vector<Vector3>>& world, const Rect2& frame);
// The world polylines of King track `id`: its centre line, the moon base's map paths, the
// forest's shortcut appended.
std::vector<std::vector<Vector3>> route_of(int id, std::string* title = nullptr, double* length = nullptr);
}  // namespace track_preview

class CompactChoice : public Button {
public:
    explicit CompactChoice(std::string name = "CompactChoice");

    void configure(Control& host, const std::string& label_text, const std::vector<std::string>& values,
                   int initial = 0, const std::string& detail = "", const std::string& style = "");
    void select(int index);
    void open_picker();
    void close_picker();

    int selected = 0;
    std::vector<std::string> captions;
    std::string caption;
    std::string hint;
    std::string kind;
    std::function<void()> picker_override;
    ChoiceOverlay* popup = nullptr;
    // The vehicle picker's portraits, drawn once for the tile's life.
    PortraitCache* portraits = nullptr;
    Control* popup_panel = nullptr;
    GridContainer* popup_grid = nullptr;
    std::vector<Button*> option_buttons;
    Label* caption_label = nullptr;
    Label* value_label = nullptr;
    Label* hint_label = nullptr;

    Signal<int> item_selected;

private:
    void pick(int index);
};

}  // namespace velkstra::game
