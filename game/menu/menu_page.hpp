// MenuPage: a page the garage menu hosts under a key. It is set up once with `setup(garage)`
// (and keeps the garage to call back), and refreshed on every navigation to its key; it has no
// other duty towards the garage. Pages add their own overlays and dialogs to the garage's
// `menu_root`.
#pragma once

#include <string>

#include "engine/ui/control.hpp"

namespace velkstra::game {

class GarageMenu;

class MenuPage : public Control {
public:
    explicit MenuPage(std::string name) : Control(std::move(name)) {}
    virtual void setup(GarageMenu& garage) { garage_ = &garage; }
    virtual void refresh() {}
    GarageMenu* garage() const { return garage_; }

    // Set for a page hosted in a vertical scroll: the page then reports the height its anchored
    // content needs, so a page taller than a phone's screen scrolls instead of being cut.
    bool measures_content_height = false;
    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;

protected:
    GarageMenu* garage_ = nullptr;
};

}  // namespace velkstra::game
