// The two widgets of the online waiting panel: the seat list (`PilotList`, node `WaitingPilots`),
// six seats a page with a pager, and the tip strip (`TipStrip`, node `WaitingTip`), one gameplay
// tip at a time for the mode, track and vehicle of the search, rotating by itself while the search
// runs (the choice of tips is `TipRotation`'s).
//
// The seat list rebuilds its rows only when their signature (members, seat count, page, layout,
// truck flag, language) changes, so the panel may reconfigure it on every refresh.
#pragma once

#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/ui/container.hpp"
#include "game/online/tip_rotation.hpp"

namespace velkstra {
class Button;
class Label;
class TextureRect;
}  // namespace velkstra

namespace velkstra::game {

class PilotList : public VBoxContainer {
public:
    static constexpr int PAGE_SIZE = 6;
    static constexpr int MAX_SEATS = 25;

    PilotList();

    /// `values`: seat records in seat order (non-records are skipped); `seats` clamped to 1..25.
    void configure(const Record& values, int seats, bool small, bool trucks = false);
    void reset();
    int page_count() const;
    void change_page(int direction);

    std::vector<Record> members;
    int total = 1;
    int page = 0;
    bool compact = false;
    bool truck = false;
    std::string key;

    Label* heading = nullptr;
    Label* counter = nullptr;
    HBoxContainer* pager = nullptr;
    Label* range = nullptr;
    Label* page_label = nullptr;
    Button* previous = nullptr;
    Button* next = nullptr;
    VBoxContainer* rows = nullptr;

private:
    void redraw();
    void add_row(int seat);
};

class TipStrip : public HBoxContainer {
public:
    TipStrip();

    /// Reconfigures the rotation for the context and redraws; `running` lets the tips rotate.
    void configure(const std::string& mode, const Record& track, int vehicle, bool compact, bool running);
    /// Shows the next tip at once.
    void show_next();
    void redraw_texts();

    TipRotation tips;
    bool enabled = false;
    std::string mode;
    TextureRect* picture = nullptr;
    Label* category = nullptr;
    Label* title = nullptr;
    Label* body = nullptr;
    Button* next_button = nullptr;

protected:
    void process(double delta) override;

private:
    void follow_visibility();
};

}  // namespace velkstra::game
