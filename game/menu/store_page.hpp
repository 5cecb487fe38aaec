// The garage's store page: packs, a pack's detail and the season pass, rebuilt from its members.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class Container;
class HBoxContainer;
class Label;
class TouchScroll;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class PortraitCache;

// The store: the header ("BOUTIQUE", the pass button, the tabs "LES PACKS" and "PASS SAISON 1")
// over a body rebuilt at every refresh from the members below: the carousel of packs, one pack's
// detail (pack_presentation) or the season pass. Every pack and the premium band are owned.
class StorePage : public MenuPage {
public:
    StorePage();
    void setup(GarageMenu& garage) override;
    void refresh() override;
    // "packs" or "track" (anything else reads as "packs").
    void show_section(const std::string& value);
    // Steps back from a pack detail: true when one was shown.
    bool back();
    // Opens a pack's detail; an id that is no pack changes nothing.
    void open_pack(const std::string& id);

    // Building blocks of the pack sections.
    Label* copy(Container& parent, const std::string& text, int size = 18);
    void preview(Container& parent, const Record& entry);
    void vehicle_attributes(Container& parent);
    void select_pack_item(const std::string& id);
    void select_pack_vehicle(int model);
    void acquired_block(Container& parent);
    // The stage's height for a screen `visible_height` high.
    static float preview_height(float visible_height);
    Vector2 visible_size() const;
    PortraitCache* portraits();

    std::string section = "packs";
    std::string pack_id;
    std::string reward_id;
    std::string previous_section = "packs";
    std::string previous_reward_id;
    std::string pack_category = "vehicle";
    int pack_preview_model = -1;
    int catalog_scroll = 0;

    Label* heading = nullptr;
    Button* pass_button = nullptr;
    Button* packs_tab = nullptr;
    Button* track_tab = nullptr;
    TouchScroll* scroll = nullptr;
    VBoxContainer* body = nullptr;
    HBoxContainer* header = nullptr;

private:
    PortraitCache* portraits_ = nullptr;
};

}  // namespace velkstra::game
