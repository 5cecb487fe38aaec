// GaragePage: the garage of the menu, where the player picks the active pilot's vehicle and
// dresses it: race number, pattern, paint or wrap livery, sticker. A rotatable preview shows
// the car as it will race. The page writes nothing itself: every choice goes through the
// selection it is given (GarageSelection, whose operations the menu shell shares), and a
// cosmetic the pilot does not own is only previewed on the car, with its lock text, never
// equipped.
//
// Tabs: number, motif, livery (paints and wraps by theme), sticker (by sticker theme). Cards are
// rebuilt on every refresh; a card press is handled after the input event, since it frees the
// pressed card. Named controls for tests and scripts: "Tab_<id>", "Theme_<id>", "Card_<id>",
// "Summary", "Status", "NumberHidden", "NumberShown", "NumberPicker", "ClosePreview",
// "Recenter", "StoreButton", "CourseButton", "VehicleCard<i>", "VehicleTitle", "GaragePreview",
// "RatingLabel<i>" and "RatingValue<i>" (i 0-12: nine driving rows, then four Coliseum rows).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/container.hpp"
#include "game/garage/garage_layout.hpp"
#include "game/garage/garage_selection.hpp"

namespace velkstra {
class Button;
class Label;
class GridContainer;
class TouchScroll;
}  // namespace velkstra

namespace velkstra::game {

class CarPreview;
class PortraitCache;
class VehicleArt;

class GaragePage : public HBoxContainer {
public:
    struct Actions {
        std::function<void(const std::string& destination)> open_store;  // a pack id, "track" or "packs"
        std::function<void()> finish_vehicle;                             // the course button
        // French to display text; none: the program's translation (its locale decides).
        std::function<std::string(std::string_view)> translate;
        bool english = false;  // English whatever the program's locale
        std::function<float()> available_height;  // the page area's height (0: none yet)
        std::function<bool()> resumable;          // a match can be resumed under the menu
        // A join to a room waits on this page: the course button sends it, for a vehicle the
        // room takes (`joinable`); none: the button goes on to the race choice.
        std::function<bool()> joining;
        std::function<bool(int vehicle)> joinable;
        // The garage was opened from the local rooms and goes back to them (none: never).
        std::function<bool()> returning_to_rooms;
    };
    static constexpr const char* TITAN_UNAVAILABLE = "Titan indisponible dans King : choisis une autre voiture.";

    GaragePage(GarageSelection& selection, Actions actions);

    void refresh();
    void choose(const std::string& kind, const std::string& id);
    void open_tab(const std::string& section);
    void open_theme(const std::string& theme);
    void end_preview();
    // Sizes the page for the height it has (one of the four layout classes).
    void apply_layout();
    const GarageLayout& layout() const { return layout_; }

    const std::string& section() const { return section_; }
    const std::string& preview_id() const { return preview_id_; }
    CarPreview* preview() const { return preview_; }
    Label* status() const { return status_; }
    std::vector<Button*> vehicle_cards;

    static constexpr const char* SAVED = "Personnalisation enregistrée";

private:
    struct Entry {
        std::string kind, id, name;
    };
    std::vector<Entry> entries() const;
    void build_cards();
    std::string summary() const;
    std::string translate(std::string_view fr) const;
    std::function<std::string(std::string_view)> translator() const;
    bool equipped(const Entry& e) const;
    void report(Status status);

    GarageSelection& selection_;
    Actions actions_;
    std::string section_ = "motif";
    std::string sticker_theme_ = "race";
    std::string livery_theme_ = "solid";
    std::string preview_id_;
    std::string preview_kind_;
    std::string failure_;
    GarageLayout layout_;
    PortraitCache* portraits_ = nullptr;
    std::vector<VehicleArt*> vehicle_art_;  // these four by vehicle id, like `vehicle_cards`
    std::vector<Label*> vehicle_names_;
    std::vector<Label*> vehicle_sources_;
    std::vector<Control*> vehicle_locks_;

    CarPreview* preview_ = nullptr;
    Label* title_ = nullptr;
    Label* description_ = nullptr;
    Label* summary_ = nullptr;
    Label* status_ = nullptr;
    Button* close_preview_ = nullptr;
    Control* number_panel_ = nullptr;
    Button* number_hidden_ = nullptr;
    Button* number_shown_ = nullptr;
    Button* number_picker_ = nullptr;
    Control* paint_themes_ = nullptr;
    Control* sticker_themes_ = nullptr;
    TouchScroll* scroll_ = nullptr;
    GridContainer* grid_ = nullptr;
    std::vector<std::pair<Label*, Label*>> rating_rows_;
    Label* coliseum_heading_ = nullptr;
    bool english_ = false;
    std::vector<std::pair<std::string, Button*>> tabs_;
    std::vector<std::pair<std::string, Button*>> themes_;
};

}  // namespace velkstra::game
