/*
 * Builds the rules page: a row of tabs above a scrolling two-column grid of cards, each a title
 * and a paragraph with gameplay numbers written in. The wording sits in per-tab templates with
 * "%s" holes, and nearly all the numbers come from the constants the game code declares, so a
 * balance change shows up here without a text edit. A tab press goes through select, which stores
 * the key and has the grid rebuilt: the template is translated, its holes are filled, then the
 * labels are made. A per-frame check of the translation revision repeats that rebuild after a
 * language change.
 */
#include "game/menu/rules_page.hpp"

#include <cmath>
#include <cstdio>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/round/round_score.hpp"
#include "game/style/ui_style.hpp"
#include "game/trailer/deck_hold.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/round_boost.hpp"
#include "game/vehicles/slipstream.hpp"

namespace velkstra::game {

// Each string is at once the button text, part of the button's node name and the key compared in
// templates, select and fill_cards. Renaming one here alone would leave its tab with no cards. The
// array order is the left-to-right order of the tabs.
const std::array<const char*, 4> RulesPage::ORDER = {"King", "Coliseum", "Fugitif", "XP & Badges"};

namespace {

// One card before translation and filling. The body is also the key handed to the translation
// lookup, so rewording it here without changing the catalogue entry loses its translation. Only
// the body is filled: a "%s" in a title would be shown as is.
struct Template {
    const char* title;
    const char* body;  // "%s" for each number, in order
    // One entry per "%s" of the body, in reading order. Nothing checks the count when compiling: a
    // hole without a number becomes blank, and a number without a hole is ignored.
    std::vector<double> numbers;
};

// Looks up a defense by kind and gives its cost when `cost` is true, otherwise its duration. An
// unknown kind yields 0, so a misspelled key shows up as "0" in the card rather than as an error.
double defense_value(std::string_view kind, bool cost) {
    const auto d = fugitif_config::defense(kind);
    return d ? (cost ? d->cost : d->duration) : 0.0;
}

// Returns the cards of one tab in display order, or an empty list for a key that matches no
// branch. The list is built anew on each call.
std::vector<Template> templates(const std::string& tab) {
    using namespace coliseum_config;
    // 60 and 90 are typed in here, unlike the other numbers of this tab, so they do not follow a
    // change made elsewhere. The overtime is qualified with RoundScore because the bare name would
    // mean the Coliseum one.
    if (tab == "King")
        return {
            {"GAGNER",
             "Monte sur la remorque et garde tes quatre roues alignées sur le plateau pendant %s secondes. Si tu perds "
             "ta place, le compteur repart de zéro ; un bref décollage de moins de %s seconde le suspend seulement.",
             {RoundScore::HOLD_SECONDS, DeckHold::AIR_GRACE}},
            {"TEMPS ET CHAMPIONNAT",
             "Une manche dure %s ou %s secondes. À zéro, les voitures sur le plateau ont jusqu’à %s secondes pour "
             "conclure, et les nouveaux venus ne prolongent pas ce temps. En championnat, les points de victoire et "
             "de distinction s’additionnent.",
             {60.0, 90.0, RoundScore::OVERTIME_SECONDS}},
            {"BOOST · UNE FOIS PAR MANCHE",
             "Un double appui rapide sur l’accélérateur donne une relance de %s seconde. Une charge par manche, "
             "affichée dans la jauge. Le frein reste prioritaire, et la vitesse sur le plateau reste limitée.",
             {RoundBoost::DURATION}},
            {"ASPIRATION ET CONTACTS",
             "Sur la route, accélère à bonne vitesse dans le sillage d’une voiture pendant %s seconde, puis déboîte : "
             "tu gagnes une relance de %s seconde, de nouveau possible après %s secondes. Les contacts poussent ou "
             "déstabilisent ; King n’a pas de points de vie et les deux bonus ne se multiplient pas.",
             {Slipstream::CHARGE_SECONDS, Slipstream::BOOST_SECONDS, Slipstream::COOLDOWN_SECONDS}},
        };
    // The unqualified constants in this branch come from coliseum_config through the using
    // directive above.
    if (tab == "Coliseum")
        return {
            {"DERNIER SURVIVANT",
             "Élimine les autres voitures et protège tes points de vie : à zéro, tu deviens spectateur. Le dernier "
             "survivant gagne. Une élimination te rend %s points de vie, sans dépasser ton maximum.",
             {KILL_RECOVERY}},
            {"BIEN PERCUTER",
             "Les dégâts dépendent de la vitesse du choc, de la puissance de la voiture et de la zone touchée. L’avant "
             "protège le mieux, les flancs et le toit sont plus fragiles, et la voiture qui charge inflige davantage. "
             "TITAN passe sur les toits mais expose ses flancs.",
             {}},
            {"BOOST · UNE FOIS PAR MANCHE",
             "Le double appui donne %s seconde pour accélérer avant un choc ou pour t’échapper. Une charge par manche ; "
             "le frein reste prioritaire. Il n’y a pas d’aspiration au Coliseum.",
             {RoundBoost::DURATION}},
            {"ARÈNE ET FIN DE COMBAT",
             "Les bords et les chutes de l’arène Promontoire font des dégâts : descends par les rampes. Après %s "
             "secondes vient une prolongation de %s secondes où les dégâts sont multipliés par %s. Les égalités se "
             "départagent aux éliminations, puis aux dégâts infligés, puis à la part de points de vie restante ; une "
             "égalité complète reste possible.",
             {MATCH_SECONDS, OVERTIME_SECONDS, OVERTIME_DAMAGE_MULTIPLIER}},
        };
    // The boost card reads the same defense twice, duration first and cost second, because its
    // sentence names the seconds before the energy.
    if (tab == "Fugitif")
        return {
            {"ÉCHAPPER AUX POURSUIVANTS",
             "Conduis le camion le plus loin possible en %s secondes, avec %s secondes d’avance. Un poursuivant qui "
             "tient %s secondes sur ta remorque te capture. En duel, le dernier camion libre gagne, et deux "
             "survivants font égalité.",
             {fugitif_config::LIMIT_SECONDS, fugitif_config::HEAD_START, fugitif_config::CAPTURE_SECONDS}},
            {"FREINAGE BRUTAL",
             "Un double appui sur le frein déclenche un freinage brutal qui déstabilise un poursuivant, pour %s "
             "d’énergie. Surveille les rétroviseurs et garde une réserve pour te défendre.",
             {defense_value("brake", true)}},
            {"BOOST · UNE FOIS PAR MANCHE",
             "Le double appui sur l’accélérateur donne une relance de %s seconde pour %s d’énergie. Une charge par "
             "manche ; une action refusée garde la charge, et le frein reste prioritaire.",
             {defense_value("boost", false), defense_value("boost", true)}},
            {"GÉRER L’ÉNERGIE",
             "La réserve est de %s. Après %s seconde sans dépense, elle se recharge de %s par seconde. Braquer ou "
             "changer de vitesse pendant qu’un poursuivant est engagé coûte aussi de l’énergie. À zéro, la conduite "
             "normale reste possible ; le camion n’a pas de barre de vie.",
             {fugitif_config::MAX_ENERGY, fugitif_config::REGEN_DELAY, fugitif_config::REGEN}},
        };
    if (tab == "XP & Badges")
        return {
            {"TA PROGRESSION",
             "Participer aux manches et les terminer rapporte de l’XP et des badges ; l’écran de résultat détaille les "
             "gains confirmés. Chaque pilote a sa propre XP. Les points de championnat et la distance sont des scores "
             "à part.",
             {}},
            {"COMMANDES UTILES",
             "Maintiens la pédale « FREIN / RECUL » pour reculer. Une voiture retournée qui reste immobile se redresse "
             "après %s secondes quand l’endroit est sûr. Le boost revient à la manche suivante ; une pause ou une "
             "reconnexion ne rend pas la charge.",
             {Recovery::IDLE_SECONDS}},
            {"PACKS ET PERSONNALISATION",
             "Un cadenas marque un contenu que tu ne possèdes pas encore ; tu peux quand même l’essayer en aperçu. Les "
             "cosmétiques sont seulement visuels, et chaque véhicule garde ses propres caractéristiques.",
             {}},
            {"PASS SAISON",
             "L’XP de saison est séparée de l’XP carrière. Atteindre les paliers ouvre les récompenses ; le pass "
             "montre l’état de la saison et ses conditions.",
             {}},
        };
    return {};
}

// Fills each "%s" of an already translated template with the next number.
std::string fill(const std::string& pattern, const std::vector<double>& numbers) {
    // Works in a single pass, so inserted text is never scanned again. With "A %s B" and 1.5 in
    // English, the hole is at 2: "A " is copied, "1.5" appended, the search resumes at 4 and the
    // tail " B" closes the result. Since numbers are taken by position, a translation has to keep
    // the holes in the same order as the French text.
    std::string out;
    std::size_t next = 0, at = 0;
    while (true) {
        const std::size_t hole = pattern.find("%s", at);
        if (hole == std::string::npos) break;
        out += pattern.substr(at, hole - at);
        out += next < numbers.size() ? RulesPage::number(numbers[next++]) : "";
        at = hole + 2;
    }
    // Copies what follows the last hole, or the whole pattern when it has none.
    return out + pattern.substr(at);
}

}  // namespace

// Formats a value with as few decimals as it needs, two at most: 60 gives "60", 1.5 gives "1.5"
// and 0.25 gives "0.25". Finer values are rounded to two places.
std::string RulesPage::number(double value) {
    char buffer[32];
    const double whole = std::round(value);
    // The comparisons allow a tiny tolerance because a decimal fraction is seldom exact in binary.
    // For 0.25, ten times the value is 2.5, which is not whole, so two decimals are kept; for 1.5
    // it is 15, so one is enough.
    if (std::abs(value - whole) < 1e-9) std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    else std::snprintf(buffer, sizeof buffer, "%.*f", std::abs(value * 10 - std::round(value * 10)) < 1e-9 ? 1 : 2, value);
    std::string out = buffer;
    // Every language but English gets a decimal comma, so 1.5 reads "1,5". The format has no
    // thousands separator, so the only dot is the decimal one.
    if (!translation::english())
        for (char& c : out)
            if (c == '.') c = ',';
    return out;
}

// Translation comes before filling, since the lookup needs the template with its holes intact.
// Titles are returned in their source wording even when `translated` is true. The decimal mark
// follows the current language in both cases.
std::vector<RulesPage::Card> RulesPage::cards(const std::string& tab, bool translated) {
    std::vector<Card> out;
    for (const Template& t : templates(tab))
        out.push_back({t.title, fill(translated ? translation::translate(t.body) : std::string(t.body), t.numbers)});
    return out;
}

RulesPage::RulesPage() : MenuPage("RulesPage") { set_anchors_and_offsets_preset(LayoutPreset::FullRect); }

// Meant to run once per page: it appends to `tabs`, and select relies on tabs[i] matching
// ORDER[i].
void RulesPage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* column = emplace_child<VBoxContainer>("RulesColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 12;
    auto* header = column->emplace_child<HBoxContainer>("RulesHeader");
    auto* title = header->add(ui_style::label("RÈGLES & XP", 40, true));
    title->set_name("RulesTitle");
    title->size_flags_horizontal = size_flags::ExpandFill;
    status = header->add(ui_style::label("", 20, true, ui_style::ORANGE));
    status->set_name("RulesStatus");
    status->size_flags_vertical = size_flags::ShrinkCenter;
    auto* row = column->emplace_child<HBoxContainer>("RulesTabs");
    row->separation = 10;
    for (const char* name : ORDER) {
        auto b = ui_style::button(name, false, 22);
        b->set_name(std::string("RulesTab_") + name);
        b->size_flags_horizontal = size_flags::ExpandFill;
        Button* raw = row->add(std::move(b));
        // The lambda keeps its own copy of the key, so each button selects its own tab after the
        // loop has ended.
        const std::string key = name;
        raw->pressed.connect(this, [this, key] { select(key); });
        tabs.push_back(raw);
    }
    scroll = column->emplace_child<TouchScroll>("RulesScroll");
    // Without sideways scrolling the cards stay within the page width and their text wraps
    // instead.
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    grid = scroll->emplace_child<GridContainer>("RulesCards");
    // Every tab currently has four cards, which makes two rows of two.
    grid->columns = 2;
    grid->h_separation = grid->v_separation = 12;
    grid->size_flags_horizontal = size_flags::ExpandFill;
    grid->mouse_filter = MouseFilter::Pass;
    auto done = ui_style::button("COMPRIS  ›", true);
    done->set_name("RulesDone");
    done->size_flags_horizontal = size_flags::ShrinkBegin;
    column->add(std::move(done))->pressed.connect(this, [this] { garage_->go_back(); });
    // Comes after the status label, tabs, scroll and grid exist, because select writes to all of
    // them.
    select("King");
    // Needed for process to run and notice a language change while the page is open.
    set_process(true);
}

// Switches to the tab with this key. An unknown key highlights no button and leaves the grid
// empty.
void RulesPage::select(const std::string& mode) {
    tab = mode;
    for (std::size_t i = 0; i < tabs.size(); ++i) ui_style::selected_button(*tabs[i], ORDER[i] == mode);
    fill_cards();
    // Starts the new tab from its top rather than at the offset left by the previous one.
    scroll->set_scroll_vertical(0);
}

// Rebuilds only when the revision differs from the one last drawn. It bypasses select, so the
// current tab and the scroll offset are not reset by a language change.
void RulesPage::process(double) {
    if (translation::revision() != locale_) fill_cards();
}

// Empties the grid and builds the current tab's cards again; it is shared by select and process.
void RulesPage::fill_cards() {
    // Recorded on every rebuild, including those started by a tab press, so process does not redo
    // the work on the next frame.
    locale_ = translation::revision();
    const std::string mode = tab;
    while (!grid->children().empty()) grid->remove_child(grid->children().back().get());
    status->set_text(mode == "XP & Badges" ? "PROGRESSION COMMUNE" : "SOLO · LOCAL · EN LIGNE");
    int index = 0;
    for (const Card& card : cards(mode, true)) {
        auto* panel = grid->emplace_child<PanelContainer>("RulesCard" + std::to_string(index++));
        panel->set_style(ui_style::panel(Color(1, 1, 1), ui_style::LINE, 14));
        panel->size_flags_horizontal = size_flags::ExpandFill;
        // The card ignores touch so that a drag anywhere scrolls the page.
        panel->mouse_filter = MouseFilter::Ignore;
        auto* text = panel->emplace_child<VBoxContainer>("CardText");
        text->mouse_filter = MouseFilter::Ignore;
        auto* heading = text->add(ui_style::label(card.title, 24, true));
        heading->set_name("CardTitle");
        heading->set_autowrap(true);
        // The body is filled after translation: the catalogue holds the template.
        auto* body = text->add(ui_style::label("", 18));
        body->set_name("CardBody");
        // The text set below is already translated and has its numbers in place, so it is no
        // longer a catalogue key. The heading keeps the default because cards returns it
        // untranslated.
        body->auto_translate = false;
        body->set_autowrap(true);
        body->set_text(card.body);
    }
}

}  // namespace velkstra::game
