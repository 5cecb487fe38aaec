// The standings table, the result XP layout, the pilot card's score row, the level meter and the
// season line that the results screens build from. They are the least that keeps the screens
// working until the garage's profile pages bring the full pilot cards: a row per slot with the
// name (and its vehicle), points and round victories, a waiting/status line for the XP side, and
// a compact switch for small screens.
//
// Invariants: no row is ever read past the lists it is given; a roster shorter than the count
// shows names only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/ui/container.hpp"

namespace velkstra {
class Label;
}

namespace velkstra::game {

// One standings row, in slot order.
struct StandingRow {
    std::string name;
    double points = 0.0;
    int victories = 0;
};

class ParticipantsTable : public VBoxContainer {
public:
    ParticipantsTable();
    // `mode` "ramp" (King); `rows` in slot order; the local slot is marked, the complete match's
    // leader carries the cup mark.
    void configure(const std::string& mode, const std::vector<StandingRow>& rows, const Record& roster, int local_slot,
                   bool complete);
    int row_count() const { return rows_; }

private:
    int rows_ = 0;
};

// Switches between standings and XP on small screens; shows the XP side's status line.
class ResultXpLayout : public VBoxContainer {
public:
    static constexpr float COMPACT_WIDTH = 900.0f;
    static constexpr float COMPACT_HEIGHT = 560.0f;
    ResultXpLayout();
    bool compact = false;
    // Compact while the screen is smaller than either bound.
    void set_screen(Vector2 screen);
    void set_report(const Record& report, bool confirmed, const std::string& status);
    const Record& report() const { return report_; }
    bool confirmed() const { return confirmed_; }
    const std::string& status() const { return status_; }

private:
    Record report_ = Record::object();
    bool confirmed_ = false;
    std::string status_;
    Label* line_ = nullptr;
};

namespace result_parts {
// The pilot card's score row: "<name> · <vehicle name>" of a public pilot record, the vehicle
// name in the current language.
std::string score_row(const Record& pilot);
// "+%d XP DE SAISON" for a season gain above 0, else "".
std::string season_line(const Record& xp);
}  // namespace result_parts

}  // namespace velkstra::game

namespace velkstra::game::result_parts {
// Score text: a value nearly equal to its nearest whole number is that number; otherwise two
// decimals, one trailing zero dropped, and a decimal comma. Non-finite values read as 0.
std::string points(double value);
// The engine's approximate equality: equal, or closer than 0.00001 × max(1, |a|).
bool nearly_equal(double a, double b);
// Removes and frees every child at once (not at the end of the frame), so a rebuilt block never
// shows its old rows beside the new ones.
void clear(Node& node);
}  // namespace velkstra::game::result_parts
