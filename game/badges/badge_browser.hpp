// BadgeBrowser: the achievements page — the active pilot's badges as a grid of cards, filtered by
// chips (state, mode, family; on demand session, track and vehicle) and sorted so that badges in
// progress come first; the "Records" state shows the pilot's per-vehicle speed records instead.
// Above the grid: the count line, the pilot's next objective or, under the challenge filter, the
// weekly challenge rewards. A short tap on the equip button of an earned card equips that badge.
//
// It is a standalone control: the menu that hosts it hands it its owner through `setup` and calls
// `refresh` on each visit. The owner keeps the state filter as a French label ("Toutes",
// "En cours", "Débloquées"/"Obtenues", "Records"; any other reads as "Toutes"), knows whether
// identity changes are blocked, and redraws the pilot identity after an equip.
//
// Invariants: every text is chosen when the page is built, in English when the locale begins
// with "en" (no automatic translation). Nothing is cached between refreshes: each reads the
// ledger again, computes every visual and rebuilds every card and chip; chip taps are handled at
// the end of the frame, so rebuilding the rows never removes the chip being handled. Numbers
// from the ledger (values, dates in ms, record speeds) are range-checked before they are used.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/ui/container.hpp"
#include "game/core/status.hpp"

namespace velkstra {
class GridContainer;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class BadgeScroll;

// What the page needs of its owner.
struct BadgeBrowserOwner {
    std::string filter = "Toutes";
    std::function<bool()> blocked = [] { return false; };
    std::function<void()> refresh_identity = [] {};
};

class BadgeBrowser : public VBoxContainer {
public:
    struct Filters {
        std::string state = "all", mode = "all", family = "all", session = "all", track = "all", vehicle = "all";
    };
    // One listed achievement.
    struct Row {
        Record definition;
        std::string state;
        double value = 0.0;
        bool earned = false;
        std::string date;
    };

    BadgeBrowser();

    // Builds the fixed parts and keeps the owner (which must outlive the page).
    void setup(BadgeBrowserOwner& owner);
    void refresh();

    void select_filter(const std::string& key, const std::string& value);
    bool compatible(const Record& visual) const;
    std::string upcoming_reason(const Record& visual) const;
    static std::string earned_date(const Record& value);
    // Sorts rows: in progress (best ratio first), earned, locked, upcoming; then date, most recent
    // first; then id.
    static void sort_rows(std::vector<Row>& rows);
    // The state label written to the owner, and the state a label reads back as.
    static std::string state_label(const std::string& state);
    static std::string state_of_label(const std::string& label);

    Filters filters;
    bool more_open = false;
    std::string shown_profile;
    GridContainer* grid = nullptr;
    BadgeScroll* scroll = nullptr;
    Label* count = nullptr;
    const std::vector<Row>& rows() const { return rows_; }

    // The progression this page reads (the ledger, the catalogue, the objective, the equipped
    // badge and equipping); tests plant their own.
    std::function<std::string()> active_pilot;
    std::function<Record(const std::string&)> ledger_of;
    std::function<Record()> catalog;
    std::function<double(const Record&, std::string_view)> metric;
    std::function<std::string(const Record&, const std::string&, bool)> objective_sentence;
    std::function<std::string(const Record&, const std::string&)> equipped_badge;
    std::function<Status(const std::string&, const std::string&, const Record&)> equip;

protected:
    void draw() override;

private:
    bool english() const { return english_; }
    std::string txt(const char* fr, const char* en) const { return english_ ? en : fr; }
    void build_filter_rows();
    void add_strip(Control& row, const std::string& key, const std::string& current);
    void build_records(const Record& ledger);
    void update_columns();
    void on_equip(const std::string& profile_id, const std::string& badge_id);
    void scroll_to_top();

    BadgeBrowserOwner* owner_ = nullptr;
    bool english_ = false;
    Label* objective_note_ = nullptr;
    Label* weekly_note_ = nullptr;
    VBoxContainer* filter_rows_ = nullptr;
    Label* empty_ = nullptr;
    std::vector<Row> rows_;
};

}  // namespace velkstra::game
