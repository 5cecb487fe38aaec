/*
 * Builds the Coliseum's setup menu and its results table as widgets of a ColiseumHud, with
 * ArenaMatch holding the real state. show_menu() registers the choice buttons in the HUD's lists;
 * a press changes the scene, then sync_choices() repaints the selection from what the scene holds.
 * Presses go through on_press(), which defers their action. build_results() combines the shared
 * result rows, which give the order, with the combat's own score terms.
 */
#include "game/coliseum_view/lab_screens.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum_view/arena_view.hpp"
#include "game/coliseum_view/coliseum_hud.hpp"
#include "game/coliseum_view/results_panel.hpp"
#include "game/results/participant_results.hpp"
#include "game/results/pilot_card.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::coliseum_lab_screens {

namespace cfg = coliseum_config;

namespace {

const Color BRONZE = Color::hex("#A8743F");

// `id` is what select_surface() receives and what sync_choices() compares with surface(), so it
// must match the scene's spelling exactly; `fr` and `en` are display text only.
struct Floor {
    const char* id;
    const char* fr;
    const char* en;
};
constexpr Floor FLOORS[] = {
    {"earth", "TERRE", "DIRT"}, {"glacier", "GLACIER", "GLACIER"}, {"dune", "DUNE", "DUNE"}, {"promontoire", "PROMONTOIRE", "PROMONTORY"}};

struct Description {
    const char* fr;
    const char* en;
};
// Indexed by model number. vehicle_text() clamps to 0 to 4, so adding an entry means changing that
// clamp too.
constexpr Description DESCRIPTIONS[] = {
    {"Agile, légère et vive.", "Light, nimble and responsive."},
    {"Robuste, faite pour les contacts.", "Tough and built for contact."},
    {"La meilleure adhérence sur terre.", "The strongest grip on dirt."},
    {"Rapide, mais vulnérable.", "Fast, but vulnerable."},
    {"Très résistant, virages plus larges.", "Heavy armour, wider turns."},
};

Label* add_label(Control& parent, const std::string& name, const std::string& text, int size, bool heading,
                 const Color& color = ui_style::INK) {
    // The parent owns the label and the returned pointer only refers to it. Automatic translation
    // is off because callers pass text already chosen for the current language.
    auto* l = parent.add(ui_style::label(text, size, heading, color));
    l->set_name(name);
    l->auto_translate = false;
    return l;
}

Button* add_button(Control& parent, const std::string& name, const std::string& text, bool accent = false, int size = 20) {
    auto b = ui_style::button(text, accent, size);
    b->set_name(name);
    b->auto_translate = false;
    return parent.add(std::move(b));
}

// The action of a button runs at the end of the frame it was pressed in.
template <typename F>
void on_press(ColiseumHud& hud, Button* b, F action) {
    // Some actions rebuild the screen their button sits on, so running them inside the signal
    // could destroy the button while it is still emitting. With the HUD outside a tree the press
    // is dropped.
    b->pressed.connect(&hud, [&hud, action] {
        if (SceneTree* tree = hud.tree()) tree->call_deferred(&hud, action);
    });
}

std::string two_digits(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

}  // namespace

std::string vehicle_text(int model, bool english) {
    char first[96];
    // Both formats must take the same arguments in the same order, an integer and then a double.
    // snprintf cuts the text at the buffer's size instead of writing past it.
    std::snprintf(first, sizeof first, english ? "Durability %d HP  ·  Impact ×%.2f" : "Résistance %d PV  ·  Impact ×%.2f",
                  static_cast<int>(std::lround(cfg::health_of(model))), cfg::power_of(model));
    // A model out of range takes the nearest description: -1 reads entry 0 and 7 reads entry 4.
    const Description& d = DESCRIPTIONS[std::min(std::max(model, 0), 4)];
    return std::string(first) + "\n" + (english ? d.en : d.fr);
}

void show_menu(ColiseumHud& hud) {
    hud.clear_root();
    if (!hud.root || !hud.scene) return;
    // The language is read once and fixed into every text below, so a change of language needs the
    // whole menu built again.
    const bool english = translation::english();
    ArenaMatch& scene = *hud.scene;
    auto* menu = hud.root->emplace_child<Control>("ColiseumLabMenu");
    menu->set_anchors_preset(LayoutPreset::FullRect);
    menu->mouse_filter = MouseFilter::Ignore;
    auto* paper = menu->emplace_child<Panel>("ColiseumLabPanel");
    paper->style = ui_style::panel();
    paper->set_anchors(0, 0, 0, 1);
    // Anchored to the left edge at full height: x runs from 32 to 472, with 30 px free above and
    // below.
    paper->set_offsets(32, 30, 32 + 440, -30);
    // The arena button stays under the choices, outside their scroll: it is always on screen.
    auto* margin = paper->emplace_child<MarginContainer>("OverlayMargin");
    margin->set_anchors_preset(LayoutPreset::FullRect);
    margin->set_margin_all(22);
    auto* column = margin->emplace_child<VBoxContainer>("LabColumn");
    column->separation = 10;
    auto* scroll = column->emplace_child<ScrollContainer>("OverlayScroll");
    // With sideways scrolling off, long texts have to wrap within the panel's width, hence the
    // autowrap on the hint and on the vehicle text.
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    auto* stack = scroll->emplace_child<VBoxContainer>("OverlayStack");
    stack->size_flags_horizontal = size_flags::ExpandFill;
    stack->separation = 8;

    add_label(*stack, "LabKicker", "VELKSTRA  /  ROMA", 16, true, BRONZE);
    add_label(*stack, "LabTitle", "COLISEUM", 44, true);
    add_label(*stack, "LabDescription", english ? "1 MIN 30 S · LAST CAR STANDING" : "1 MIN 30 S · LE DERNIER SURVIVANT", 18, true);
    Label* hint = add_label(*stack, "LabHint",
                            english ? "Ram. Eliminate. Survive. +20 HP per elimination."
                                    : "Percute. Élimine. Survis. +20 PV par élimination.",
                            15, false, ui_style::MUTED);
    hint->set_autowrap(true);
    add_label(*stack, "LabCountsHeading", english ? "CARS IN THE ARENA" : "VOITURES DANS L’ARÈNE", 18, true);
    auto* counts = stack->emplace_child<FlowContainer>("LabCounts");
    for (int n : scene.available_counts()) {
        Button* b = add_button(*counts, "LabCount" + std::to_string(n), std::to_string(n), false, 18);
        b->set_custom_minimum_size({52, 44});
        // The HUD's lists hold plain pointers to buttons owned by the tree, so an entry must not
        // be used after its menu is gone. This function only appends to them.
        hud.count_buttons.emplace_back(n, b);
        // `n` is captured by value, as the loop variable is gone by the time of the press. The
        // scene is tested again because the action runs later, when it may no longer be set.
        on_press(hud, b, [&hud, n] {
            if (hud.scene) hud.scene->choose_count(n);
            // The selection is read back from the scene, not assumed from the press, so the
            // buttons show the count the scene really holds.
            hud.sync_choices();
        });
    }
    auto* floors = stack->emplace_child<GridContainer>("LabSurfaces");
    floors->columns = 2;
    for (const Floor& f : FLOORS) {
        Button* b = add_button(*floors, std::string("LabSurface_") + f.id, english ? f.en : f.fr, false, 18);
        b->size_flags_horizontal = size_flags::ExpandFill;
        hud.surface_buttons.emplace_back(f.id, b);
        // The action keeps its own copy of the id, which outlives this loop.
        const std::string id = f.id;
        on_press(hud, b, [&hud, id] {
            if (hud.scene) hud.scene->select_surface(id);
            hud.sync_choices();
        });
    }
    add_label(*stack, "LabVehiclesHeading", english ? "YOUR GLADIATOR" : "TON GLADIATEUR", 18, true);
    auto* cars = stack->emplace_child<GridContainer>("LabVehicles");
    cars->columns = 3;
    // The display order need not be the numeric order, so the model number itself goes into the
    // button's name, the list and the action. sync_choices() compares that number with
    // selected_model(); a position in the grid would mark the wrong car.
    for (int model : vehicle_catalog::display_order()) {
        // The cars' names have their English forms in the catalogues; the HUD's buttons translate nothing.
        const std::string name(vehicle_catalog::NAMES[model]);
        Button* b = add_button(*cars, "LabVehicle" + std::to_string(model), english ? translation::translate(name) : name, false, 15);
        b->size_flags_horizontal = size_flags::ExpandFill;
        hud.vehicle_buttons.emplace_back(model, b);
        on_press(hud, b, [&hud, model] {
            if (hud.scene) hud.scene->choose_model(model);
            hud.sync_choices();
        });
    }
    // Left empty here; sync_choices() fills it at the end of this function and after each choice.
    hud.vehicle_text = add_label(*stack, "LabVehicleText", "", 15, false);
    hud.vehicle_text->set_autowrap(true);
    Button* play = add_button(*column, "LabPlay", english ? "ENTER THE ARENA" : "ENTRER DANS L’ARÈNE", true, 24);
    // Count and model are read at the press, not captured now, so the match starts with the latest
    // choices.
    on_press(hud, play, [&hud] {
        if (hud.scene) hud.scene->start_match(hud.scene->count(), hud.scene->selected_model());
    });
    auto* row = stack->emplace_child<HBoxContainer>("LabLanguageRow");
    Button* language = add_button(*row, "LabLanguage", "FR / EN", false, 18);
    language->size_flags_horizontal = size_flags::ExpandFill;
    on_press(hud, language, [&hud] {
        // Tests whether the locale starts with "fr": "fr" and "fr_CA" switch to "en", while
        // anything else, "de" included, switches to "fr".
        translation::set_locale(translation::locale().rfind("fr", 0) == 0 ? "en" : "fr");
        if (hud.scene) hud.scene->set_locale(translation::locale());
        // Comes last: the new menu picks its texts from the locale set just before.
        hud.show_menu();
    });
    Button* quit = add_button(*row, "LabExit", english ? "EXIT LAB" : "QUITTER L’ESSAI", false, 18);
    quit->size_flags_horizontal = size_flags::ExpandFill;
    on_press(hud, quit, [&hud] {
        // A host that sets quit_application decides what leaving means; without one the whole tree
        // quits with exit code 0.
        if (hud.quit_application) {
            hud.quit_application();
        } else if (SceneTree* tree = hud.tree()) {
            tree->quit(0);
        }
    });
    add_label(*stack, "LabNote", english ? "Solo versus bots" : "Solo contre des bots", 14, false, ui_style::MUTED);
    // Needed on a fresh menu too, since until now no button is marked and the vehicle text is
    // blank.
    sync_choices(hud);
}

// Copies one way, from the scene to the widgets, and changes nothing in the scene, so it can be
// repeated at will. With empty lists and no vehicle_text it has no effect.
void sync_choices(ColiseumHud& hud) {
    if (!hud.scene) return;
    const ArenaMatch& scene = *hud.scene;
    for (auto& [n, b] : hud.count_buttons) ui_style::selected_button(*b, n == scene.count());
    for (auto& [id, b] : hud.surface_buttons) ui_style::selected_button(*b, id == scene.surface());
    for (auto& [model, b] : hud.vehicle_buttons) ui_style::selected_button(*b, model == scene.selected_model());
    if (hud.vehicle_text) hud.vehicle_text->set_text(vehicle_text(scene.selected_model(), translation::english()));
}

std::string lab_title(const ArenaMatch& scene, bool english) {
    const int won = scene.combat().winner;
    const bool timed = scene.combat().finish_reason == "time_limit";
    // Slot 0 is the player, and this test comes first so that a win reads as a victory whether it
    // came on time or by elimination. For the others, winner 3 gives "TIME UP" at the time limit
    // and "LAST CAR STANDING" otherwise. A draw counts as such only at the time limit; any other
    // end without a winner falls through to the double K.O.
    if (won == 0) return english ? "VICTORY!" : "VICTOIRE !";
    if (timed && won >= 0) return english ? "TIME UP" : "TEMPS ÉCOULÉ";
    if (timed && won == Combat::DRAW) return english ? "DRAW" : "ÉGALITÉ";
    if (!timed && won >= 0) return english ? "LAST CAR STANDING" : "DERNIER SURVIVANT";
    return english ? "DOUBLE K.O." : "DOUBLE K.-O.";
}

std::string round_title(const ArenaMatch& scene) {
    const bool english = translation::english();
    // A round started from the menus takes the heading of the shared results panel, a lab round
    // its own title. build_results() calls lab_title() directly and does not pass through this
    // choice.
    return scene.launched_from_menus() ? coliseum_results_panel::heading(scene, english) : lab_title(scene, english);
}

void build_results(ColiseumHud& hud) {
    // Without a scene the function returns before it asks for an overlay, so nothing is built.
    if (!hud.scene) return;
    ArenaMatch& scene = *hud.scene;
    const bool english = translation::english();
    VBoxContainer* stack = hud.center_overlay(680, 5);
    const Combat& combat = scene.combat();
    const int won = combat.winner;
    const bool timed = combat.finish_reason == "time_limit";
    add_label(*stack, "LabResultKicker", "COLISEUM  /  ROMA", 16, true, BRONZE);
    add_label(*stack, "LabResultTitle", lab_title(scene, english), 44, true);
    std::string winner;
    // The winner's slot is checked against the roster and the model list separately, as either may
    // be shorter. A slot without a model falls back to model 0, and the clamp keeps the name
    // lookup inside the catalogue. A slot beyond the roster ends in one of the texts below.
    if (won >= 0 && won < static_cast<int>(scene.roster().size())) {
        const int model = won < static_cast<int>(scene.models_used().size()) ? scene.models_used()[won] : 0;
        winner = scene.roster()[won] + " · " + std::string(vehicle_catalog::NAMES[std::clamp(model, 0, vehicle_catalog::COUNT - 1)]);
    } else if (timed && won == Combat::DRAW) {
        winner = english ? "Tied survivors" : "Survivants ex æquo";
    } else {
        winner = english ? "No survivors — rematch!" : "Aucun survivant — revanche !";
    }
    add_label(*stack, "LabResultWinner", winner, 20, true);
    // Fractions of a second are dropped, so 95.8 s shows as 01:35.
    const int seconds = static_cast<int>(scene.elapsed());
    char line[96];
    std::snprintf(line, sizeof line, english ? "%d cars  ·  %02d:%02d battle time" : "%d voitures  ·  %02d:%02d de combat",
                  scene.count(), seconds / 60, seconds % 60);
    add_label(*stack, "LabResultTime", line, 16, false);
    if (timed)
        add_label(*stack, "LabResultRanking",
                  english ? "1 min 30 s + 30 s · Ranking: eliminations, damage, HP %"
                          : "1 min 30 s + 30 s · Départage : éliminations, dégâts, % de PV",
                  14, false, ui_style::MUTED);
    // These headings must stay in the order of the figures written for each row further down:
    // eliminations, damage, HP %.
    std::vector<std::string> columns = {english ? "ELIM." : "ÉLIM.", english ? "DAMAGE" : "DÉGÂTS", english ? "HP %" : "PV %"};
    coliseum_results_panel::add_table_row(*stack, "LabResultHeader", english ? "DRIVER" : "PILOTE", columns, true);
    // The shared result rows give the order (ties share a rank, as on every results screen);
    // the figures are the combat's own time-score terms, the ones the tie-break compares.
    const Record shared = participant_results::coliseum(combat, 1);
    // Counts the rows actually added, not the slots, so a skipped row leaves no gap in the row
    // names.
    int index = 0;
    for (const Record& r : records::get_list(shared, "rows")) {
        const int slot = static_cast<int>(records::get_int(r, "slot", -1));
        // A row without a slot reads as -1 and is skipped here, before the number is used to index
        // the combat or the rosters.
        if (slot < 0 || slot >= combat.count()) continue;
        const auto score = combat.time_score(slot);
        // Works on a copy, so the name filled in below does not reach the scene's roster. A
        // missing or non-object entry becomes an empty record.
        Record pilot = slot < static_cast<int>(scene.pilot_roster().size()) && scene.pilot_roster()[slot].is_object()
                           ? scene.pilot_roster()[slot]
                           : Record::object();
        // The plain roster only fills a gap: a name already in the pilot's record wins.
        if (!pilot.contains("name") && slot < static_cast<int>(scene.roster().size())) pilot["name"] = scene.roster()[slot];
        auto* row = stack->emplace_child<HBoxContainer>("LabResultRow" + std::to_string(index++));
        row->separation = 8;
        // Slot and rank are kept on the row itself, since its name carries only the drawing index,
        // which is neither of them.
        row->set_meta("slot", slot);
        row->set_meta("rank", r.value("rank", Record()));
        auto card = pilot_card::score_row(pilot, 32, {52, 34});
        // Set before the move, because `card` no longer holds the widget once the row has taken
        // it.
        card->size_flags_stretch_ratio = 2.0f;
        row->add(std::move(card));
        // Slot 0 is the player, whose figures stand out in another colour.
        const Color color = slot == 0 ? Color::hex("#C2491D") : ui_style::INK;
        int column = 0;
        // The two score terms are divided by 100 for display, so 4250 reads "42.50"; the
        // eliminations come from the shared row as a whole number.
        for (const std::string& figure : {std::to_string(records::get_int(r, "eliminations")), two_digits(static_cast<double>(score[1]) / 100.0),
                                          two_digits(static_cast<double>(score[2]) / 100.0)}) {
            Label* cell = add_label(*row, "Figure" + std::to_string(column++), figure, 17, true, color);
            cell->horizontal_alignment = HorizontalAlignment::Center;
            cell->size_flags_horizontal = size_flags::ExpandFill;
        }
    }
    auto* buttons = stack->emplace_child<HBoxContainer>("LabResultButtons");
    Button* again = add_button(*buttons, "LabRematch", english ? "REMATCH" : "REVANCHE", true);
    again->size_flags_horizontal = size_flags::ExpandFill;
    on_press(hud, again, [&hud] {
        // A rematch keeps the number of cars and the model the scene holds at the moment of the
        // press.
        if (hud.scene) hud.scene->start_match(hud.scene->count(), hud.scene->selected_model());
    });
    Button* setup = add_button(*buttons, "LabSetup", english ? "SETUP" : "PRÉPARATION");
    setup->size_flags_horizontal = size_flags::ExpandFill;
    on_press(hud, setup, [&hud] {
        // Goes back through the arena view instead of calling show_menu() on the HUD directly;
        // without a view the press does nothing.
        if (hud.view) hud.view->return_menu();
    });
}

}  // namespace velkstra::game::coliseum_lab_screens
