/*
 * Builds the result panel of a Coliseum round into the HUD's centre overlay, and refreshes its XP
 * part when a later report arrives. build() records the round first, then reads the personal
 * report, derives the heading and the table rows from the live combat and the series, and hands
 * back pointers to the widgets it made. update_report() uses those pointers, rebuilding the XP
 * column through the same build_xp() that first filled it. The heading and the cup are told from
 * the side of slot 0. Texts are picked in French or English here, so labels and buttons have
 * automatic translation off.
 */
#include "game/coliseum_view/results_panel.hpp"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/coliseum_view/arena_view.hpp"
#include "game/coliseum_view/coliseum_hud.hpp"
#include "game/progression/experience.hpp"
#include "game/results/participant_results.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/pilot_card.hpp"
#include "game/results/result_xp_layout.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::coliseum_results_panel {

namespace {

const Color MUTED_LINE = ui_style::MUTED;

// The text comes in already in its final language, hence no automatic translation. The parent owns
// the label; the returned pointer is good only as long as the parent keeps it.
Label* add_label(Control& parent, const std::string& name, const std::string& text, int size, bool heading,
                 const Color& color = ui_style::INK) {
    auto* l = parent.add(ui_style::label(text, size, heading, color));
    l->set_name(name);
    l->auto_translate = false;
    return l;
}

// Falls back on a non-object, a missing key, a value that is not a number, and NaN or infinity, so
// a partial report still draws. Fractions are rounded, not cut: 12.6 reads as 13.
std::int64_t int_of(const Record& r, const char* key, std::int64_t fallback = 0) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_number()) return fallback;
    const double v = r[key].get<double>();
    return std::isfinite(v) ? static_cast<std::int64_t>(std::llround(v)) : fallback;
}

bool flag(const Record& r, const char* key) { return r.is_object() && r.contains(key) && r[key] == true; }

// Both arguments are passed whatever the format uses; a surplus one is ignored, so one-number
// formats pass 0 as `b`. Conversions must be %lld to match long long, and text past 127 bytes is
// cut.
std::string fmt(const char* format, long long a, long long b) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// A single round is no series here, even when complete, so it gets the round's own title, cup and
// standings heading.
bool series_over(const ArenaMatch& scene) { return scene.series().total > 1 && scene.series().complete(); }

}  // namespace

// The order of the tests is the rule: a finished series outranks its last round, a win outranks
// the time limit, and a drawn round is told as a draw only to a surviving car level with the
// leader. A car that died before time ran out reaches the last line and reads as eliminated.
std::string heading(const ArenaMatch& scene, bool english) {
    const Combat& combat = scene.combat();
    if (series_over(scene)) {
        const std::vector<int> leaders = scene.series().leaders(scene.count());
        if (leaders.size() == 1 && leaders[0] == 0) return english ? "VICTORY!" : "VICTOIRE !";
        if (std::find(leaders.begin(), leaders.end(), 0) != leaders.end()) return english ? "DRAW" : "ÉGALITÉ";
        return english ? "SERIES COMPLETE" : "PARTIE TERMINÉE";
    }
    const bool timed = combat.finish_reason == "time_limit";
    const bool alive = combat.is_alive(0);
    if (combat.winner == 0) return english ? "VICTORY!" : "VICTOIRE !";
    if (timed && combat.winner == Combat::DRAW && alive) {
        const std::vector<int> order = combat.standings();
        // A drawn combat need not involve slot 0: other cars can share the top score. Comparing
        // with the first car in the standings sends a lower-placed survivor on to the time-up
        // title.
        if (!order.empty() && combat.time_score(0) == combat.time_score(order.front())) return english ? "DRAW" : "ÉGALITÉ";
    }
    if (timed && alive) return english ? "TIME UP" : "TEMPS ÉCOULÉ";
    if (combat.finish_reason == "double_ko") return english ? "DOUBLE K.O." : "DOUBLE K.-O.";
    return english ? "ELIMINATED" : "ÉLIMINÉ";
}

// Gives one entry per earlier round from the recorded results, then the current round from the
// live combat, so the array has at least one entry.
Record rounds(const ArenaMatch& scene) {
    const Combat& combat = scene.combat();
    const std::vector<Record>& recorded = scene.series().results;
    // A decided round is already the series' last record; the live combat gives its exact rows.
    const std::size_t earlier = combat.decided() && !recorded.empty() ? recorded.size() - 1 : recorded.size();
    Record out = Record::array();
    // Three records with the round decided give earlier = 2 and the live round as the third entry;
    // two records with the round still running give 2 as well.
    for (std::size_t i = 0; i < earlier; ++i) {
        const Record players = records::get_list(recorded[i], "players");
        const Record comparison = recorded[i].is_object() ? recorded[i].value("comparison", Record::object()) : Record::object();
        Record rows = Record::array();
        Record unranked = Record::array();
        for (const Record& r : records::get_list(comparison, "rows")) {
            const std::int64_t slot = records::get_int(r, "slot", -1);
            // The slot indexes `players` below, so a row without a slot (-1) or with one beyond
            // that list is dropped.
            if (slot < 0 || slot >= static_cast<std::int64_t>(players.size())) continue;
            // A figure the round never reported (a round known only from a later result's history)
            // stays an empty cell.
            const auto figure = [&r](const char* key) { return r.value(key, Record()).is_number() ? r[key] : Record(nullptr); };
            // Read on its own so that a missing health stays null while a reported one is floored
            // at 0: -12 becomes 0.
            const Record health = figure("health");
            Record row{{"slot", slot},
                       {"state", records::get_bool(r, "eliminated") ? "eliminated" : "resolved"},
                       {"wins", records::get_int(players[static_cast<std::size_t>(slot)], "wins")},
                       {"damage", figure("damage")},
                       {"eliminations", figure("kills")},
                       {"assists", figure("assists")},
                       {"health", health.is_number() ? Record(std::max(0.0, health.get<double>())) : health},
                       {"survival", figure("survived")}};
            // Unranked cars stay out of the ranking call, so they take no place from the others;
            // they follow with a null rank, in their recorded order. A row that says nothing about
            // it counts as ranked.
            if (records::get_bool(r, "ranked", true)) {
                rows.push_back(std::move(row));
            } else {
                row["rank"] = nullptr;
                unranked.push_back(std::move(row));
            }
        }
        Record ranked = participant_results::rank_by(rows, {"wins", "survival", "eliminations", "damage"});
        for (Record& row : unranked) ranked.push_back(std::move(row));
        out.push_back(Record{{"number", records::get_int(comparison, "round", static_cast<std::int64_t>(i) + 1)}, {"rows", ranked}, {"resolved", true}});
    }
    out.push_back(participant_results::coliseum(combat, scene.series().number));
    return out;
}

Control* add_table_row(Control& parent, const std::string& name, const std::string& pilot,
                       const std::vector<std::string>& figures, bool header, bool local) {
    auto* row = parent.emplace_child<HBoxContainer>(name);
    row->separation = 8;
    const Color color = header ? ui_style::MUTED : (local ? Color::hex("#C2491D") : ui_style::INK);
    Label* who = add_label(*row, "Pilot", pilot, header ? 14 : 17, true, color);
    who->size_flags_horizontal = size_flags::ExpandFill;
    who->size_flags_stretch_ratio = 2.0f;
    who->set_text_overrun(Label::Overrun::Ellipsis);
    int i = 0;
    for (const std::string& f : figures) {
        Label* cell = add_label(*row, "Figure" + std::to_string(i++), f, header ? 14 : 17, true, color);
        cell->horizontal_alignment = HorizontalAlignment::Center;
        cell->size_flags_horizontal = size_flags::ExpandFill;
    }
    return row;
}

// Pending is tested first, so a report carrying both flags still reads as awaiting confirmation.
// An empty or null report falls through to the not-saved text.
std::string progress_text(const Record& report, bool english) {
    if (flag(report, "pending")) return english ? "RESULT AWAITING CONFIRMATION" : "RÉSULTAT EN ATTENTE DE CONFIRMATION";
    if (flag(report, "persisted")) return english ? "PROGRESS SAVED" : "PROGRESSION SAUVEGARDÉE";
    return english ? "PROGRESS NOT SAVED · NO XP CREDITED" : "PROGRESSION NON ENREGISTRÉE · XP NON CRÉDITÉS";
}

void build_xp(const Record& report, VBoxContainer& box, bool english) {
    add_label(box, "ResultXPTitle", english ? "ROUND XP" : "XP DE LA MANCHE", 18, true);
    const bool persisted = flag(report, "persisted");
    // The gain is shown only once persisted; until then the big line says pending, while the
    // breakdown beneath still lists the report's figures.
    add_label(box, "ResultXPGain", persisted ? fmt("+%lld XP", int_of(report, "gain"), 0) : (english ? "PENDING" : "EN ATTENTE"), 40,
              true, ui_style::ORANGE);
    struct Line {
        const char* key;
        const char* fr;
        const char* en;
    };
    static constexpr Line LINES[] = {
        {"round", "Participation active", "Active participation"},
        {"win", "Victoire", "Victory"},
        {"actions", "Actions utiles (plafond 30)", "Useful actions (cap 30)"},
        {"distinction", "Trois derniers survivants", "Final three survivors"},
        {"party", "Partie terminée", "Series complete"},
        {"badges", "Badges", "Badges"},
    };
    // An absent or malformed breakdown becomes an empty object, and the six lines below then read
    // +0 instead of disappearing.
    const Record detail = report.is_object() && report.contains("detail") && report["detail"].is_object() ? report["detail"]
                                                                                                           : Record::object();
    for (const Line& l : LINES) {
        auto* row = box.emplace_child<HBoxContainer>(std::string("ResultXPLine_") + l.key);
        Label* name = add_label(*row, "Name", english ? l.en : l.fr, 15, false);
        name->set_autowrap(true);
        name->size_flags_horizontal = size_flags::ExpandFill;
        add_label(*row, "Value", fmt("+%lld", int_of(detail, l.key), 0), 15, true);
    }
    const Record season = report.is_object() && report.contains("season") ? report["season"] : Record();
    if (int_of(season, "gain") > 0)
        add_label(box, "ResultSeason", fmt(english ? "SEASON PASS +%lld XP" : "PASS DE SAISON +%lld XP", int_of(season, "gain"), 0), 15,
                  true, ui_style::ORANGE);
    const Record after = report.is_object() && report.contains("after") ? report["after"] : Record::object();
    add_label(box, "ResultLevel", fmt(english ? "LEVEL %lld" : "NIVEAU %lld", int_of(after, "level", 1), 0), 18, true);
    // The amount needed is held at 1 or more, so a report with needed = 0 does not give the meter
    // an empty range; a missing value counts as 100.
    auto meter = xp_breakdown::level_meter(
        Record{{"current", int_of(after, "current")}, {"needed", std::max<std::int64_t>(1, int_of(after, "needed", 100))}}, 15);
    meter->set_name("ResultXPMeter");
    meter->set_custom_minimum_size({0, 15});
    box.add(std::move(meter));
    add_label(box, "ResultXPNumbers", fmt("%lld / %lld XP", int_of(after, "current"), int_of(after, "needed", 100)), 14, false);
    add_label(box, "ResultXPGeometrySpacer", " ", 14, false);
    // Wraps the report's new XP total in the nested record the call takes; a result without a name
    // draws no line. The name is translated explicitly because add_label() turns the label's own
    // translation off.
    const Record reward = experience::next_reward(Record{{"xp", {{"total", int_of(after, "total")}}}});
    if (reward.is_object() && reward.contains("name") && reward["name"].is_string()) {
        Label* next = add_label(box, "ResultNextReward",
                                std::string(english ? "Next unlock: " : "Prochain déblocage : ") +
                                    translation::translate(reward["name"].get<std::string>()) +
                                    fmt(english ? " · Lv. %lld" : " · Niv. %lld", int_of(reward, "level"), 0),
                                14, false, MUTED_LINE);
        next->set_autowrap(true);
    }
}

// Returns an untouched view when the HUD lacks a scene or an arena view. Otherwise next_button is
// set only if the combat is decided, so callers must allow for its absence.
ColiseumResultsView build(ColiseumHud& hud, const ColiseumResultsActions& actions) {
    ColiseumResultsView view;
    if (!hud.scene || !hud.view) return view;
    ArenaMatch& scene = *hud.scene;
    ArenaView& arena = *hud.view;
    const bool english = translation::english();
    // Recording comes before the reads below: rounds() takes the last record of a decided round to
    // be the current one, and would drop an earlier round if it were not there yet.
    scene.record_round();
    const Record report = arena.personal_result();
    VBoxContainer* stack = hud.center_overlay(1120);
    // The overlay's paper panel (stack < scroll < margin < panel) spans 3 % to 97 % of the width.
    Node* scroll = stack->parent();
    Node* margin = scroll ? scroll->parent() : nullptr;
    if (auto* panel = dynamic_cast<Control*>(margin ? margin->parent() : nullptr)) {
        panel->set_anchors(0.03f, 0, 0.97f, 1);
        panel->set_offsets(0, 38, 0, -38);
    }
    // The buttons stand under the scrolling results, outside their scroll: on a phone's short
    // screen the player leaves or goes on without scrolling first.
    Container* foot = stack;
    auto* scroll_box = dynamic_cast<Control*>(scroll);
    if (auto* margin_box = dynamic_cast<Control*>(margin); scroll_box && margin_box) {
        // remove_child() hands over ownership, and `moved` keeps the scroll box and the stack
        // inside it alive until the column takes them, so the raw pointers stay valid. If the
        // casts above fail, `foot` stays the stack and the buttons scroll with the results.
        std::unique_ptr<Node> moved = margin_box->remove_child(scroll_box);
        auto* column = margin_box->emplace_child<VBoxContainer>("ResultColumn");
        column->separation = 10;
        scroll_box->size_flags_vertical = size_flags::ExpandFill;
        column->add_child(std::move(moved));
        foot = column;
    }
    // The panel can open before the combat is decided, while the survivors fight on; the standings
    // heading and the second button then change to suit.
    const bool going_on = !scene.combat().decided();
    const bool over = series_over(scene);
    add_label(*stack, "ResultEyebrow",
              fmt(english ? "COLISEUM · ROUND %lld / %lld" : "COLISEUM · MANCHE %lld / %lld", hud.round_number(), hud.round_total()),
              16, true, ui_style::ORANGE);
    auto* top = stack->emplace_child<HBoxContainer>("ResultTop");
    const std::string title = heading(scene, english);
    const std::vector<int> leaders = scene.series().leaders(scene.count());
    // Follows heading(): after a series the cup goes to its sole leader, so winning the last round
    // without winning the series shows none.
    const bool cup = over ? (leaders.size() == 1 && leaders[0] == 0) : scene.combat().winner == 0;
    const victory_title::Title shown = victory_title::attach(*top, 42);
    shown.title->set_name("ResultHeading");
    shown.title->set_text(title);
    shown.cup->set_name("ResultCup");
    shown.cup->set_custom_minimum_size({42, 42});
    shown.cup->set_visible(cup);
    view.heading = shown.title;
    // An online arena has no preparation: its own pilot is the roster's first car.
    const Record card = scene.preparation() ? scene.preparation()->profile
                        : !scene.online_roster().empty() && scene.online_roster()[0].is_object() ? scene.online_roster()[0]
                                                                                              : Record::object();
    auto pilot = pilot_card::score_row(card, 48, {78, 58});
    pilot->set_name("ResultPilot");
    pilot->size_flags_horizontal = size_flags::ShrinkEnd;
    // The clipped name asks for no width of its own: room for it, or it shrinks to "…".
    pilot->set_custom_minimum_size({360, 0});
    top->add(std::move(pilot));
    if (scene.combat().finish_reason == "time_limit")
        add_label(*stack, "ResultRanking",
                  english ? "1 min 30 s · Ranking: eliminations, damage, HP %" : "1 min 30 s · Départage : éliminations, dégâts, % de PV",
                  14, false, MUTED_LINE);
    view.result_note = add_label(*stack, "ResultNote", progress_text(report, english), 15, true, MUTED_LINE);
    stack->emplace_child<Panel>("ResultSeparator")->set_custom_minimum_size({0, 2});

    auto* columns = stack->emplace_child<HBoxContainer>("ResultColumns");
    auto* standings = columns->emplace_child<VBoxContainer>("ResultStandings");
    standings->size_flags_horizontal = size_flags::ExpandFill;
    standings->size_flags_stretch_ratio = 1.65f;
    add_label(*standings, "ResultStandingsHeading",
              going_on ? (english ? "BATTLE IN PROGRESS" : "COMBAT EN COURS")
                       : over ? (english ? "FINAL STANDINGS" : "CLASSEMENT FINAL")
                              : (english ? "ROUND STANDINGS" : "CLASSEMENT DE LA MANCHE"),
              18, true);
    auto* table = standings->add(std::make_unique<ParticipantsTable>());
    table->set_name("ResultParticipants");
    table->configure(std::string(participant_results::COLISEUM), rounds(scene), scene.pilot_roster(), 0, over);
    view.participants_table = table;
    auto name_of = [&](int slot) { return slot < static_cast<int>(scene.roster().size()) ? scene.roster()[slot] : std::string(); };
    if (scene.series().total > 1) {
        Label* totals = add_label(*standings, "ResultSeriesRule",
                                  english ? "Totals: rounds won, then eliminations and damage." : "Cumul : manches gagnées, puis éliminations et dégâts.",
                                  14, false, MUTED_LINE);
        totals->set_autowrap(true);
        // Interim leaders are named while the series is still running and has at least one
        // recorded round; before that there is nothing to lead by.
        if (!over && !scene.series().results.empty()) {
            std::string names;
            for (int slot : leaders) names += (names.empty() ? "" : ", ") + name_of(slot);
            add_label(*standings, "ResultLeaders", std::string(english ? "Leading: " : "En tête : ") + names, 14, false, MUTED_LINE);
        }
    }
    if (going_on) add_label(*standings, "ResultOngoing", english ? "Battle ongoing · survivors" : "Combat en cours · survivants", 14, false, MUTED_LINE);
    auto* divider = columns->emplace_child<Panel>("ResultDivider");
    divider->set_custom_minimum_size({2, 0});
    // Kept in the view because update_report() empties and refills this box. The layout is
    // attached after the first fill and then given the report.
    view.xp_box = columns->emplace_child<VBoxContainer>("ResultXP");
    view.xp_box->size_flags_horizontal = size_flags::ExpandFill;
    build_xp(report, *view.xp_box, english);
    view.xp_layout = ResultXpLayout::attach(*columns, *standings, *view.xp_box, *divider);
    view.xp_layout->set_report(report, flag(report, "persisted"));

    auto* buttons = foot->emplace_child<HBoxContainer>("ResultButtons");
    // Button actions are put off through the scene tree because they may close the panel holding
    // the pressed button, which must not be destroyed while its signal is still running. `f` is
    // copied, as the click comes after build() has returned; `hud` is held by reference and has to
    // outlive the buttons.
    auto defer = [&hud](std::function<void()> f) {
        return [&hud, f] {
            if (SceneTree* tree = hud.tree()) tree->call_deferred(&hud, f);
        };
    };
    auto menu = ui_style::button(english ? "BACK TO MENU" : "RETOUR AU MENU");
    menu->set_name("ResultMenu");
    menu->auto_translate = false;
    view.menu_button = buttons->add(std::move(menu));
    // A caller's action replaces the default one. The default checks hud.view again at the click,
    // since the check at the top of build() holds only for that moment.
    view.menu_button->pressed.connect(&hud, defer(actions.menu ? actions.menu : std::function<void()>([&hud] {
        if (hud.view && hud.view->leave) hud.view->leave("home");
    })));
    if (going_on) {
        auto watch = ui_style::button(english ? "WATCH BATTLE" : "VOIR LE COMBAT");
        watch->set_name("ResultWatch");
        watch->auto_translate = false;
        buttons->add(std::move(watch))->pressed.connect(&hud, defer([&hud] { hud.show_pause(false); }));
    } else {
        // In a room the series is the room's: its next round, never a replay of the arena's own.
        const bool room = arena.room_rounds > 0;
        // In a room, round 2 of 3 continues and round 3 of 3 offers to play again; outside one,
        // the arena's own series decides.
        const bool has_next = room ? arena.room_round < arena.room_rounds : scene.series().has_next();
        const std::string text = has_next ? fmt(english ? "CONTINUE · ROUND %lld / %lld  ›" : "CONTINUER · MANCHE %lld / %lld  ›",
                                                hud.round_number() + 1, hud.round_total())
                                          : std::string(english ? "PLAY AGAIN  ›" : "REJOUER  ›");
        auto next = ui_style::button(text, true);
        next->set_name("ResultNext");
        next->auto_translate = false;
        next->size_flags_horizontal = size_flags::ExpandFill;
        view.next_button = buttons->add(std::move(next));
        view.next_button->pressed.connect(&hud, defer(actions.next ? actions.next : std::function<void()>([&hud] {
            if (hud.view) hud.view->continue_series();
        })));
    }
    // The last field filled: the weekly case below stores the view in the arena, so anything set
    // later would be missing there.
    if (hud.overlay) view.overlay = hud.overlay->instance_id();
    // A weekly attempt's report comes later from the weekly service: the arena redraws it here.
    if (!scene.weekly_ticket().is_null()) arena.weekly_result_view = view;
    return view;
}

// A null pointer in the view skips its part, but a non-null one must still point to a living
// widget, so this may run only while the panel stands. Title, table and buttons keep what build()
// gave them.
void update_report(ColiseumHud&, ColiseumResultsView& view, const Record& report) {
    const bool english = translation::english();
    // The box is emptied from the front; the node that remove_child() returns is not kept, so
    // pointers to the old XP labels are dead afterwards. The layout gets the report after the
    // refill.
    if (view.xp_box) {
        while (view.xp_box->child_count() > 0) view.xp_box->remove_child(view.xp_box->child(0));
        build_xp(report, *view.xp_box, english);
    }
    if (view.result_note) view.result_note->set_text(progress_text(report, english));
    if (view.xp_layout) view.xp_layout->set_report(report, flag(report, "persisted"));
}

}  // namespace velkstra::game::coliseum_results_panel
