// GarageMenuPage: the menu's "garage" key. It hosts the garage page (GaragePage) on a selection
// bound to the active pilot, and the shell's race-number keypad, which the page's number button
// opens. The pilot file is the one truth: on every visit the selection is bound again to the
// active pilot and its ledger and read back from the file; every save the page makes, and every
// departure from the page, hands the saved car to the menu (GarageMenu::adopt_car), so the
// menu's own selections (mode tiles, `profile()`, the name badge) never drift from the file.
// The page is made on the first visit (it chooses its language then); until then `view` and
// `number` are null.
//
// Where nothing of the pilot's may be written (the host uses no pilot files), the selection is
// bound to the placeholder pilot, whose file is never written: choices hold for the session.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/menu/menu_page.hpp"

namespace velkstra::game {

class GaragePage;
class NumberPicker;

class GarageMenuPage : public MenuPage {
public:
    GarageMenuPage();
    ~GarageMenuPage() override;
    void setup(GarageMenu& garage) override;
    // Binds the selection to the active pilot again, reads it back and redraws the page.
    void refresh() override;
    // The page is left: the file's car goes to the menu.
    void leave();
    // The item previewed on the car ("" when none), and its end.
    std::string preview_id() const;
    void end_preview();

    // A join waiting on this page (set by the local lobby): the course button sends it instead
    // of going on to the race choice, and takes only a vehicle `join_allowed` accepts.
    std::function<bool()> join_pending;
    std::function<bool(int vehicle)> join_allowed;
    std::function<void()> join;

    GaragePage* view = nullptr;
    // The keypad behind the page's number button (the picker button itself stays hidden).
    NumberPicker* number = nullptr;

private:
    class Selection;
    void build();
    void bind();
    void saved();
    std::unique_ptr<Selection> selection_;
    // A save in progress: the page redraws itself afterwards.
    bool saving_ = false;
};

}  // namespace velkstra::game
