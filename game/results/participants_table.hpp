// ParticipantsTable: the standings widget of every results screen. It shows the result rounds of
// participant_results one round at a time or summed over the series: a bar (the period selector
// `Period`, the action-details toggle `ActionDetails`), a header line and the scrolling rows
// `RowsScroll`, one per seat, with the pilot's name button (it opens the pilot detail popup), the
// local seat's row highlighted and marked "VOUS · ". Columns depend on the mode and the period.
// The bar also holds the report entry of online matches (report_entry).
//
// `configure` copies what it is given; before the table is placed in the tree the values wait and
// are applied when it enters. Every rebuild after a press or a choice runs once that event is done.
//
// ParticipantsIcon draws the three figures of the HUD participants toggles (`participants_icon`).
#pragma once

#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/ui/container.hpp"

namespace velkstra {
class Button;
class HBoxContainer;
class OptionButton;
class TouchScroll;
}  // namespace velkstra

namespace velkstra::game {

class ParticipantsTable : public VBoxContainer {
public:
    struct Column {
        std::string key;
        std::string header;
    };

    ParticipantsTable();

    // `game_mode` "ramp" (King), "coliseum" or "fugitive"; `results` the list of ResultRounds;
    // `roster` one pilot record per seat; `complete` the series is over.
    void configure(const std::string& game_mode, const Record& results, const Record& roster, int local_slot,
                   bool complete = false);
    void refresh();

    std::string mode = "ramp";
    Record rounds = Record::array();
    Record pilots = Record::array();
    int own = 0;
    int selected = -1;
    bool details_open = false;

    // The columns and rows of the current period, as shown.
    std::vector<Column> columns() const;
    Record shown_rows() const;
    // The text of a cell as the table writes it.
    std::string cell(const Record& row, const std::string& key) const;
    int row_count() const;

    OptionButton* period = nullptr;
    Button* action_details = nullptr;
    // The report entry ("ReportEncounter"), made when the table is first placed.
    Button* report = nullptr;
    HBoxContainer* bar = nullptr;
    HBoxContainer* header = nullptr;
    TouchScroll* rows_scroll = nullptr;
    VBoxContainer* rows_box = nullptr;

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void fill_periods();
    void rebuild_later();
    bool pending_ = false;
    // The local seat's row is brought into view once the rows are laid out (after each rebuild and
    // each resize of the list), so a player finds their own line without scrolling for it.
    bool reveal_own_ = false;
};

namespace participants_icon {
// Turns `button` into a participants toggle: its text goes to its tooltip, the count becomes its
// text (right-aligned), and the icon is drawn at its left.
void apply(Button& button, int count);
}  // namespace participants_icon

}  // namespace velkstra::game
