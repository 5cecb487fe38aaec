// StatisticsPage: the active pilot's statistics under the key "statistics" (breadcrumb
// "STATISTIQUES"): one mode at a time, filtered by source, Fugitif variant and context fields,
// with the four headline cards, records, per-track lines, recent rounds, preserved older totals
// and the backup sentence. Reads only; every read is synchronous.
//
// A friend comparison (handed over by the friends page) shows the friend's server-confirmed
// figures beside the pilot's own; it is accepted only for the active pilot, the social node's
// current account and generation, and two snapshots that pass `public_snapshot`, and is left as
// soon as any of those changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class GridContainer;
class HBoxContainer;
class Label;
class TouchScroll;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class StatisticsPage : public MenuPage {
public:
    StatisticsPage();
    void setup(GarageMenu& garage) override;
    void refresh() override;
    void select_mode(const std::string& value);
    void select_source(const std::string& value);  // "" for all
    void select_variant(const std::string& value);
    void toggle_filters();
    // Sets (or with a null value removes) one context filter.
    void set_filter(const std::string& field, const Record& value);
    bool show_comparison(const std::string& target_pilot, const std::string& target_name, const Record& snapshot,
                         const std::string& owner_profile = "", const Record& captured_binding = Record::object(),
                         const Record& own_snapshot = Record::object());
    void invalidate_comparison(const std::string& target_pilot = "");
    void clear_comparison();
    std::string current_variant() const { return mode == "fugitive" ? variant : "standard"; }
    bool comparing() const { return !comparison.empty(); }

    std::string mode = "ramp";
    std::string source;
    std::string variant = "solo";
    Record context = Record::object();
    bool filters_open = false;
    Record ledger = Record::object();
    std::string bound_profile;
    Record comparison = Record::object();
    Record comparison_own = Record::object();
    std::string comparison_name;
    std::string comparison_account;
    std::string comparison_pilot;
    std::int64_t comparison_generation = -1;

    VBoxContainer* body = nullptr;
    GridContainer* filter_grid = nullptr;
    HBoxContainer* variant_row = nullptr;
    Label* heading = nullptr;
    Label* pilot_line = nullptr;
    Button* compare = nullptr;

private:
    void later(std::function<void()> fn);
    void bind_social();
    void social_changed();
    void build_filters();
    void add_note(const std::string& text);
    void add_cards(const Record& stats, const std::string& caption);
    void add_section(const std::string& title);
    void add_line(const std::string& label, const std::string& value);
    std::vector<Button*> mode_buttons_, source_buttons_, variant_buttons_;
    Button* filters_button_ = nullptr;
    Label* title_ = nullptr;
    Button* achievements_button_ = nullptr;
    bool social_bound_ = false;
};

}  // namespace velkstra::game
