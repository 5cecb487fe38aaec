// The participants table: its periods, the column set of each mode and period, the cell texts in
// both languages, the local row, the fallbacks for a seat the roster lacks, and the pilot popup
// its name buttons open.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/pilot_card.hpp"
#include "game/results/report_entry.hpp"
#include "game/diagnostics/observed_scene.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Sets the process-wide locale for the length of a scope. The destructor goes back to "fr" rather
// than to whatever was set before, so the rest of these tests can count on French texts, and
// nested use would not restore an outer language.
struct Locale {
    explicit Locale(const char* id) { translation::set_locale(id); }
    ~Locale() { translation::set_locale("fr"); }
};

// Builds one round of a series. It is marked resolved in every case, so what varies between tests
// is the number and the rows.
Record king_round(int number, Record rows) { return Record{{"number", number}, {"rows", rows}, {"resolved", true}}; }

// The fields of extra are written last, so they replace a default of the same name as well as
// adding new ones.
Record king_row(int slot, int rank, double points, Record extra = Record::object()) {
    Record r{{"slot", slot}, {"rank", rank}, {"state", "resolved"}, {"wins", 0}, {"points", points}};
    for (const auto& [k, v] : extra.items()) r[k] = v;
    return r;
}

// The index in this array is the seat: slot 0 is Alix and slot 1 is Rita, a bot. Any higher slot
// has no entry here.
const Record ROSTER = Record::array({Record{{"name", "Alix"}}, Record{{"name", "Rita"}, {"bot", true}}});

// An empty tree with a full-screen table in it. The order of the members matters: the harness is
// built on the tree and the table is created through the tree's root, so the tree has to come
// first. The tree owns the table, and the pointer is only a shortcut to it.
struct Table {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    ParticipantsTable* table = tree.root()->emplace_child<ParticipantsTable>();
    Table() { table->set_anchors_and_offsets_preset(LayoutPreset::FullRect); }
    // Reads what was really built, child by child. The static_cast holds only while the header row
    // contains nothing but labels.
    std::vector<std::string> headers() const {
        std::vector<std::string> out;
        for (const auto& c : table->header->children()) out.push_back(static_cast<Label*>(c.get())->text());
        return out;
    }
    std::vector<std::string> periods() const {
        std::vector<std::string> out;
        for (int i = 0; i < table->period->item_count(); ++i) out.push_back(table->period->item_text(i));
        return out;
    }
    // Reads the column definitions instead of the built header, so a test can compare the two.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& c : table->columns()) out.push_back(c.key);
        return out;
    }
};

}  // namespace

TEST(ParticipantsTable, PeriodsFollowTheRoundsAndTheEndOfTheSeries) {
    const Record one = Record::array({king_round(1, Record::array({king_row(0, 1, 24)}))});
    Record three = Record::array();
    // The rounds are worth 4, 8 and 12 points.
    for (int n = 1; n <= 3; ++n) three.push_back(king_round(n, Record::array({king_row(0, 1, 4.0 * n)})));
    struct Case {
        const char* what;
        Record rounds;
        bool complete;
        std::vector<std::string> items;
        // The index of the round shown, counted from 0, or -1 when the whole series is shown or
        // there is no round at all.
        int selected;
    };
    const Case cases[] = {
        {"a single round, even complete, has no series item", one, true, {"MANCHE 1"}, 0},
        {"three rounds in play open on the last", three, false, {"PARTIE", "MANCHE 1", "MANCHE 2", "MANCHE 3"}, 2},
        {"three rounds of a complete series open on the series", three, true, {"PARTIE", "MANCHE 1", "MANCHE 2", "MANCHE 3"}, -1},
        {"no rounds show an empty table", Record::array(), false, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        t.table->configure("ramp", c.rounds, ROSTER, 0, c.complete);
        t.ui.layout();
        EXPECT_EQ(t.periods(), c.items);
        EXPECT_EQ(t.table->selected, c.selected);
        // The list and the selection are numbered differently: with a series item in front, round
        // index 2 is item 3. A negative selection must show item 0, "PARTIE", and a selected round
        // must show the last item, which works because each case here that opens on a round opens
        // on its last one.
        if (!c.items.empty()) { EXPECT_EQ(t.table->period->item_text(t.table->period->selected()), c.items[c.selected < 0 ? 0 : c.items.size() - 1]); }
        // Each round holds one row for the same seat, so both a round and the merged series give
        // one line.
        EXPECT_EQ(t.table->row_count(), c.rounds.empty() ? 0 : 1);
    }
}

TEST(ParticipantsTable, ConfiguredBeforeItIsPlacedItWaitsAndAChoiceRebuildsAfterTheEvent) {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    auto made = std::make_unique<ParticipantsTable>();
    Record three = Record::array();
    // Seat 0 scores 1, 2 and 3 points and seat 1 scores none, so the last round shows 3 and the
    // series shows 1 + 2 + 3 = 6.
    for (int n = 1; n <= 3; ++n) three.push_back(king_round(n, Record::array({king_row(0, 1, n), king_row(1, 2, 0)})));
    made->configure("ramp", three, ROSTER, 0, false);
    EXPECT_EQ(made->row_count(), 0) << "nothing is built outside the tree";
    // Ownership passes to the tree here, and entering it is what lets the table build the rows it
    // was configured with earlier.
    ParticipantsTable* table = tree.root()->add(std::move(made));
    ui.layout();
    EXPECT_EQ(table->row_count(), 2);
    EXPECT_EQ(table->cell(table->shown_rows()[0], "points"), "3,0");
    // Emitting the signal directly runs the handler at once, without a frame, which lets the next
    // two checks tell the immediate change of selection from the delayed rebuild. Rebuilding at
    // once would replace children while an event is still being handled.
    table->period->item_selected.emit(0);  // the series item
    EXPECT_EQ(table->selected, -1);
    EXPECT_EQ(table->header->children().size(), 6u) << "the rebuild waits for the end of the event";
    ui.frame();
    EXPECT_EQ(table->header->children().size(), 7u) << "the series adds the victories";
    EXPECT_EQ(table->cell(table->shown_rows()[0], "points"), "6,0");
}

TEST(ParticipantsTable, ColumnsPerModeAndPeriod) {
    struct Case {
        const char* mode;
        int rounds;
        int pilots;
        bool details;
        std::vector<std::string> keys;
    };
    // Every case is configured as complete, so two rounds open on the series and one round opens
    // on itself. The ramp mode gains "wins" for a series, the coliseum swaps "health" for "wins",
    // and the fugitive changes its columns again when there is a single pilot.
    const Case cases[] = {
        {"ramp", 2, 2, false, {"rank", "slot", "boarding_ratio", "defenses", "occupied", "wins", "points"}},
        {"ramp", 1, 2, false, {"rank", "slot", "boarding_ratio", "defenses", "occupied", "points"}},
        {"ramp", 1, 2, true, {"slot", "collisions", "occupied", "boardings", "defenses"}},
        {"coliseum", 2, 2, false, {"rank", "slot", "damage", "eliminations", "assists", "wins"}},
        {"coliseum", 1, 2, false, {"rank", "slot", "damage", "eliminations", "assists", "health"}},
        {"coliseum", 2, 2, true, {"slot", "damage", "survival", "health", "assists"}},
        {"fugitive", 2, 1, false, {"slot", "escapes", "rounds", "distance", "defenses"}},
        {"fugitive", 2, 2, false, {"slot", "wins", "draws", "distance", "defenses"}},
        {"fugitive", 1, 2, false, {"slot", "state", "survival", "distance", "defenses"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " rounds " + std::to_string(c.rounds) + (c.details ? " details" : ""));
        Table t;
        Record rounds = Record::array();
        for (int n = 1; n <= c.rounds; ++n) rounds.push_back(king_round(n, Record::array({king_row(0, 1, 1)})));
        Record pilots = Record::array();
        // The pilots are taken from the start of ROSTER, so a case can ask for no more than the
        // two it holds.
        for (int p = 0; p < c.pilots; ++p) pilots.push_back(ROSTER[static_cast<std::size_t>(p)]);
        // Set before configure so that the first build already uses the detailed columns.
        t.table->details_open = c.details;
        t.table->configure(c.mode, rounds, pilots, 0, true);
        EXPECT_EQ(t.keys(), c.keys);
        // One header label per column: a column without its header would shift the titles over the
        // wrong cells.
        EXPECT_EQ(t.headers().size(), c.keys.size());
    }
    Table t;
    t.table->configure("ramp", Record::array({king_round(1, Record::array({king_row(0, 1, 1)}))}), ROSTER, 0);
    EXPECT_EQ(t.headers(), (std::vector<std::string>{"#", "PILOTE", "MONTÉES / ESSAIS", "DÉFENSES", "À BORD", "POINTS"}));
    // The button's effect is checked after a frame, since a rebuild started by an event waits
    // until that event is over.
    t.ui.tap("ActionDetails");
    t.ui.frame();
    EXPECT_TRUE(t.table->details_open);
    EXPECT_EQ(t.headers(), (std::vector<std::string>{"PILOTE", "COLLISIONS", "TEMPS À BORD", "MONTÉES", "DÉFENSES"}));
    // A new configure keeps the details open.
    t.table->configure("ramp", Record::array({king_round(1, Record::array({king_row(0, 1, 1)}))}), ROSTER, 0);
    EXPECT_TRUE(t.table->details_open);
}

TEST(ParticipantsTable, CellTextsInBothLanguages) {
    // The values sit where rounding shows: 12.25 must give 12.3 and 2.5 must give 3, so halves go
    // up and not to the nearest even digit. The survival field is present but null, a different
    // case from a field that is absent.
    const Record row{{"slot", 0},       {"damage", 45.67},   {"distance", 812.6}, {"occupied", 12.25}, {"points", 24.0},
                     {"boardings", 3},  {"attempts", 7},     {"defenses", 2.5},   {"survival", nullptr}, {"state", "captured"}};
    // Carries neither boardings nor attempts, so each half of the ratio has to fall back to a dash
    // by itself.
    const Record bare{{"slot", 1}, {"state", "unknown"}};
    struct Case {
        const char* key;
        const Record* row;
        const char* fr;
        const char* en;
    };
    const Case cases[] = {
        {"damage", &row, "45,7", "45.7"},          {"distance", &row, "813 m", "813 m"},
        {"occupied", &row, "12,3 s", "12.3 s"},    {"points", &row, "24,0", "24.0"},
        {"boarding_ratio", &row, "3 / 7", "3 / 7"}, {"boarding_ratio", &bare, "— / —", "— / —"},
        {"defenses", &row, "3", "3"},              {"survival", &row, "—", "—"},
        {"state", &row, "Capture", "Captured"},    {"state", &bare, "—", "—"},
    };
    // The table is not configured: cell works from the row it is given and the language in force
    // at the time of the call.
    Table t;
    for (const Case& c : cases) {
        EXPECT_EQ(t.table->cell(*c.row, c.key), c.fr) << c.key;
        // Lives until the end of this turn of the loop, so the next case starts in French again.
        Locale english("en");
        EXPECT_EQ(t.table->cell(*c.row, c.key), c.en) << c.key;
    }
}

TEST(ParticipantsTable, TheLocalRowAndSeatsBeyondTheRoster) {
    Table t;
    // The winner sits in seat 4, beyond a roster of two, so its name must come from the slot: 4 +
    // 1 gives "P5". The local seat 0 is ranked second, which keeps the local row apart from the
    // first row.
    const Record round = king_round(1, Record::array({king_row(4, 1, 9), king_row(0, 2, 1), king_row(1, 3, 0)}));
    // The %s in the name would be altered if the name were ever used as a format string.
    const Record roster = Record::array({Record{{"name", "Al%sx"}, {"avatar", "helmet"}}, Record{{"name", "Rita"}}});
    t.table->configure("ramp", Record::array({round}), roster, 0);
    t.ui.layout();
    std::vector<std::string> names;
    for (const auto& line : t.table->rows_box->children())
        names.push_back(static_cast<Control*>(line.get())->find_control_as<Button>("PilotButton")->text());
    EXPECT_EQ(names, (std::vector<std::string>{"P5", "VOUS · Al%sx", "Rita"})) << "a peer's name is plain text";
    // Row names carry the slot and not the rank, so ParticipantRow4 is the first line on screen.
    for (const char* row : {"ParticipantRow0", "ParticipantRow4"}) {
        auto* ground = t.table->rows_box->find_control_as<PanelContainer>(row);
        ASSERT_TRUE(ground);
        const auto style = std::dynamic_pointer_cast<StyleBoxFlat>(ground->style);
        ASSERT_TRUE(style);
        // Checks both directions at once: the local row must have this colour and the other row
        // must not.
        EXPECT_EQ(style->bg_color == Color::hex("#FFE2BF"), std::string(row) == "ParticipantRow0") << row;
    }
    {
        Locale english("en");
        // The texts were built in French, and a change of locale alone is not relied on to redo
        // them. The English label is read with no frame in between, so refresh has to rebuild at
        // once.
        t.table->refresh();
        EXPECT_EQ(t.table->rows_box->find_control("ParticipantRow0")->find_control_as<Button>("PilotButton")->text(), "YOU · Al%sx");
    }

    // A name button opens the pilot popup once the press is handled; closing the table closes it.
    ASSERT_TRUE(t.ui.tap("PilotButton"));
    t.ui.frame();
    // The popup is looked for from the root because it does not live inside the table, so removing
    // the table does not by itself remove it.
    auto* popup = dynamic_cast<pilot_card::PilotDetail*>(t.tree.root()->find_child("pilot_detail", false));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->layer, 90);
    // The popup receives a pilot record with the fallback name filled in, although the roster has
    // nothing for that seat.
    EXPECT_EQ(records::get_text(popup->pilot(), "name"), "P5");
    // The removal is deferred, so two frames are run: one for the table to go and another for the
    // popup to follow it.
    t.table->queue_free();
    t.ui.frame();
    t.ui.frame();
    EXPECT_FALSE(t.tree.root()->find_child("pilot_detail", false)) << "the popup goes with the screen that opened it";
}

namespace {

// A match scene as the diagnostics see it, whose network session may be in global mode.
struct MatchScene : Node, ObservedScene {
    explicit MatchScene(std::string name) : Node(std::move(name)) {}
    // Read afresh at each query, so a test can end the online session between a press and the
    // frame that handles it.
    bool global = false;
    std::string observed_mode() const override { return "king"; }
    Node* observed_node() override { return this; }
    bool observed_network_global_mode() const override { return global; }
};

}  // namespace

TEST(ParticipantsTable, TheReportEntryShowsOnlyInAnOnlineMatchAndOpensWhileItStillIs) {
    std::vector<Node*> opened;
    // The handler is shared by the whole program and holds a reference to the local vector, so it
    // has to be replaced before this test returns.
    report_entry::install([&opened](Node& source) { opened.push_back(&source); });
    struct Case {
        const char* match;
        bool global;
    };
    for (const Case& c : {Case{"solo or local room", false}, Case{"online King match", true}}) {
        SceneTree tree;
        UiHarness ui{tree, {1280, 720}};
        auto* scene = tree.root()->emplace_child<MatchScene>("Scene");
        scene->global = c.global;
        // Placed under the match scene and not under the root, since that scene is what answers
        // whether the match is online.
        auto* table = scene->emplace_child<ParticipantsTable>();
        table->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        table->configure("ramp", Record::array({king_round(1, Record::array({king_row(0, 1, 3.0), king_row(1, 2, 1.0)}))}), ROSTER, 0);
        ui.frame();
        EXPECT_EQ(ui.is_visible("ReportEncounter"), c.global) << c.match;
        // With the entry hidden there is nothing to press, so the offline case ends here.
        if (!c.global) continue;
        EXPECT_EQ(ui.text_of("ReportEncounter"), "SIGNALER");
        opened.clear();
        ASSERT_TRUE(ui.tap("ReportEncounter"));
        ui.frame();
        // Comparing whole vectors checks the count and the source together: a double opening or
        // another node would both fail.
        EXPECT_EQ(opened, std::vector<Node*>{table}) << "a press opens the screen once, for this table";
        // A press whose match left its online session before the press was handled opens nothing.
        opened.clear();
        table->report->pressed.emit();
        // The order is the point: the press comes while the match is online and the flag drops
        // before the frame. A check made only at the press would still open the screen.
        scene->global = false;
        ui.frame();
        EXPECT_TRUE(opened.empty());
    }
    // Removes the handler that refers to the local vector, so later tests do not call into it.
    report_entry::install({});
}

TEST(ParticipantsTable, TheLocalRowIsBroughtIntoViewOnALowScreen) {
    // 25 seats, the local one ranked 21st, in a table that shows about two rows at a time.
    Record rows = Record::array();
    Record roster = Record::array();
    for (int slot = 0; slot < 25; ++slot) {
        // Points fall from 50 for slot 0 to 26 for slot 24, in step with the ranks, so row order
        // and slot order agree and seat 20 lies far down the list.
        rows.push_back(king_row(slot, slot + 1, 50.0 - slot));
        roster.push_back(Record{{"name", "Pilote " + std::to_string(slot + 1)}});
    }
    // The same rule is checked on a very low screen and on the usual one.
    for (const Vector2 screen : {Vector2(960, 300), Vector2(1280, 720)}) {
        SceneTree tree;
        UiHarness ui{tree, screen};
        auto* table = tree.root()->emplace_child<ParticipantsTable>();
        table->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        table->configure("ramp", Record::array({king_round(1, rows)}), roster, 20);
        // The row can be scrolled to only once the layout has given it a position, so a few frames
        // are run before measuring.
        for (int i = 0; i < 3; ++i) ui.frame();
        const Control* mine = ui.find("ParticipantRow20");
        ASSERT_NE(mine, nullptr);
        const Rect2 view = table->rows_scroll->global_rect();
        // The half pixel of margin absorbs rounding in the layout; the whole row must be inside
        // the view, not just a part of it.
        EXPECT_TRUE(view.grow(0.5f).encloses(mine->global_rect()))
            << "at " << screen.x << "x" << screen.y << " the local row lies at " << mine->global_rect().position.y << " of "
            << view.position.y << "+" << view.size.y;
        // Once shown, the list is the player's to scroll: it is not pulled back every frame.
        table->rows_scroll->set_scroll_vertical(0);
        // Scrolling to the top moves the local row out of view on the low screen, so a table that
        // kept following it would change the offset during this frame.
        ui.frame();
        EXPECT_EQ(table->rows_scroll->scroll_vertical(), 0);
    }
}
