/*
 * Builds the results screen once, hidden, then refills it for each result. `display` turns the
 * match state and the scene's context into the header, table, details and badge, and ends by
 * redrawing the XP column from the last saved outcome. A later `show_progression` call replaces
 * that column when the outcome is known. `last_saved`, `result_key` and `online_test_result` carry
 * the state between these calls. While the screen is visible, `process` runs `layout` again each
 * frame, which touches the controls only when a size or the compact mode has changed.
 */
#include "game/screens/round_results.hpp"

#include <algorithm>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <functional>

#include "engine/core/files.hpp"
#include "engine/core/utf8.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/core/numbers.hpp"
#include "game/round/match_state.hpp"
#include "game/round/round_score.hpp"
#include "game/results/participant_results.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/pilot_card.hpp"
#include "game/results/result_xp_layout.hpp"
#include "game/screens/result_parts.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// The pattern must hold exactly one %lld; smaller integers widen at the call, so they match it.
// Text beyond 159 bytes is cut.
std::string format_int(const char* pattern, long long a) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string format_two(const char* pattern, long long a, long long b) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Only the first "%s" is replaced, by string work and not by printf, so the value may be of any
// length and may hold a percent sign.
std::string format_text(const char* pattern, const std::string& a) {
    std::string out = pattern;
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, a);
    return out;
}

// A whole number shown on screen: finite and inside ±1e9, else 0.
long long shown_int(const Record& v) {
    const std::int64_t n = numbers::int_or(v, 0);
    return n > 1'000'000'000 || n < -1'000'000'000 ? 0 : static_cast<long long>(n);
}

bool contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Ownership moves to the parent; the returned pointer is only for wiring and later changes.
Button* footer_button(Control& parent, const std::string& name, const std::string& text, bool accent) {
    std::unique_ptr<Button> b = ui_style::button(text, accent, 25);
    b->set_name(name);
    b->size_flags_horizontal = size_flags::ExpandFill;
    return parent.add(std::move(b));
}

// The local pilot's result is a success only with the success word itself; a missing or any
// other status is a failure.
bool saved_ok(const Record& saved) {
    const auto it = saved.find("error");
    return it != saved.end() && it->is_string() && it->get<std::string>() == "ok";
}

}  // namespace

RoundResults::RoundResults() : Control("RoundResults") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The full-screen root is what stops the pointer. The veil and the layout boxes ignore it, so
    // they do not take presses meant for the buttons.
    mouse_filter = MouseFilter::Stop;
    auto* veil = emplace_child<Panel>("ResultsVeil");
    veil->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto veil_style = std::make_shared<StyleBoxFlat>();
    veil_style->bg_color = Color(0.08f, 0.10f, 0.13f, 0.72f);
    veil->style = veil_style;
    veil->mouse_filter = MouseFilter::Ignore;

    card = emplace_child<Panel>("ResultsCard");
    card->style = ui_style::panel(ui_style::PAPER, ui_style::LINE, 22);
    // The card covers 94 % of the width and 91 % of the height: on a 1920 x 1080 screen, about
    // 1805 x 983 pixels.
    card->set_anchors(0.03f, 0.045f, 0.97f, 0.955f);
    card->set_offsets(0, 0, 0, 0);
    auto* margin = card->emplace_child<MarginContainer>("ResultsMargin");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_margin_all(22);
    margin->mouse_filter = MouseFilter::Ignore;
    auto* column = margin->emplace_child<VBoxContainer>("ResultsColumn");
    column->separation = 12;
    column->mouse_filter = MouseFilter::Ignore;

    // Header: stage, heading with the cup, subtitle; the identity badge on the right.
    auto* header = column->emplace_child<HBoxContainer>("ResultsHeader");
    header->separation = 16;
    header->mouse_filter = MouseFilter::Ignore;
    auto* titles = header->emplace_child<VBoxContainer>("ResultsTitles");
    titles->size_flags_horizontal = size_flags::ExpandFill;
    titles->separation = 2;
    titles->mouse_filter = MouseFilter::Ignore;
    stage = titles->add(ui_style::label("", 20, true, ui_style::ORANGE));
    stage->set_name("ResultsStage");
    const victory_title::Title title = victory_title::attach(*titles, 62);
    heading = title.title;
    heading->auto_translate = true;
    victory_cup = title.cup;
    subtitle = titles->add(ui_style::label("", 18, false, ui_style::MUTED));
    subtitle->set_name("ResultsSubtitle");
    // `display` builds this line from driver names and pieces it has already translated, so
    // translating the whole again would be wrong. The heading, by contrast, is set as one fixed
    // French phrase and left to automatic translation.
    subtitle->auto_translate = false;
    subtitle->set_autowrap(true);

    // A container panel: it is as tall as the pilot and the score line inside it, so the line
    // never spills over the separator below the header.
    auto* identity = header->emplace_child<PanelContainer>("ResultsIdentity");
    identity->set_style(ui_style::panel(Color::hex("#FFF7EE"), ui_style::ORANGE, 14));
    identity->mouse_filter = MouseFilter::Ignore;
    identity->set_custom_minimum_size({300, 0});
    identity->size_flags_vertical = size_flags::ShrinkCenter;
    identity_panel_ = identity;
    auto* identity_margin = identity->emplace_child<MarginContainer>("ResultsIdentityMargin");
    identity_margin->set_margin_all(12);
    identity_margin->mouse_filter = MouseFilter::Ignore;
    king_identity_box = identity_margin->emplace_child<VBoxContainer>("KingIdentity");
    king_identity_box->mouse_filter = MouseFilter::Ignore;

    column->emplace_child<Separator>("ResultsSeparator")->color = ui_style::LINE;

    // Two columns: standings and details on the left, the XP panel on the right.
    auto* columns = column->emplace_child<HBoxContainer>("ResultsColumns");
    columns->size_flags_vertical = size_flags::ExpandFill;
    columns->separation = 18;
    columns->mouse_filter = MouseFilter::Ignore;
    auto* left = columns->emplace_child<VBoxContainer>("ResultsLeft");
    left->size_flags_horizontal = size_flags::ExpandFill;
    left->size_flags_stretch_ratio = 1.6f;
    left->mouse_filter = MouseFilter::Ignore;
    table_title = left->add(ui_style::label("CLASSEMENT", 22, true, ui_style::INK));
    table_title->set_name("ResultsTableTitle");
    scroll = left->emplace_child<TouchScroll>("ResultsScroll");
    scroll->size_flags_vertical = size_flags::ExpandFill;
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto* scroll_column = scroll->emplace_child<VBoxContainer>("ResultsScrollColumn");
    scroll_column->size_flags_horizontal = size_flags::ExpandFill;
    scroll_column->separation = 10;
    scroll_column->mouse_filter = MouseFilter::Pass;
    scores_box = scroll_column->emplace_child<VBoxContainer>("ScoresBox");
    scores_box->hide();
    participants_table = scroll_column->emplace_child<ParticipantsTable>();
    std::unique_ptr<Button> toggle = ui_style::button("DÉTAIL DES MANCHES ET DISTINCTIONS  ›", false, 18);
    toggle->set_name("ResultsDetailsButton");
    toggle->set_custom_minimum_size({0, 48});
    details_button = scroll_column->add(std::move(toggle));
    // The handler reads `details` when the button is pressed, so it does not matter that the box
    // is created only just below.
    details_button->pressed.connect(this, [this] { open_details(!details->is_visible()); });
    details = scroll_column->emplace_child<VBoxContainer>("ResultsDetails");
    details->separation = 8;
    details->mouse_filter = MouseFilter::Pass;
    details->hide();

    auto* divider = columns->emplace_child<ColorRect>("ResultsDivider", ui_style::LINE);
    divider->set_custom_minimum_size({1, 0});
    divider->mouse_filter = MouseFilter::Ignore;
    auto* right = columns->emplace_child<VBoxContainer>("ResultsRight");
    right->size_flags_horizontal = size_flags::ExpandFill;
    right->mouse_filter = MouseFilter::Ignore;
    // The layout helper works on all four of these controls, so it is attached once they exist.
    // `layout` later reads its `compact` flag to size the heading and the footer.
    xp_layout = ResultXpLayout::attach(*columns, *left, *right, *divider);
    auto* xp_scroll = right->emplace_child<TouchScroll>("ResultsXpScroll");
    xp_scroll->size_flags_vertical = size_flags::ExpandFill;
    xp_scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    xp_box = xp_scroll->emplace_child<VBoxContainer>("XpBox");
    xp_box->size_flags_horizontal = size_flags::ExpandFill;
    xp_box->separation = 6;
    xp_box->mouse_filter = MouseFilter::Pass;

    footer_ = column->emplace_child<HBoxContainer>("ResultsFooter");
    footer_->separation = 16;
    footer_->mouse_filter = MouseFilter::Ignore;
    menu_button = footer_button(*footer_, "ResultsMenu", "RETOUR AU MENU", false);
    menu_button->size_flags_stretch_ratio = 1.0f;
    menu_button->pressed.connect(this, [this] { menu_requested.emit(); });
    next_button = footer_button(*footer_, "ResultsNext", "", true);
    next_button->size_flags_stretch_ratio = 1.65f;
    next_button->pressed.connect(this, [this] { next_requested.emit(); });

    resized.connect(this, [this] { layout(); });
    hide();
}

std::string RoundResults::points(double value) { return result_parts::points(value); }

// A colour whose four parts are all zero means that none was given, and ink is used. Opaque black
// has alpha 1 and is kept. Wrapping and horizontal expansion go together, so a long line breaks
// within the width its parent gives it.
Label* RoundResults::text(Control& parent, const std::string& value, int size, bool strong, const Color& colour) {
    const Color c = colour.a == 0.0f && colour.r == 0.0f && colour.g == 0.0f && colour.b == 0.0f ? ui_style::INK : colour;
    Label* l = parent.add(ui_style::label(value, size, strong, c));
    l->set_autowrap(true);
    l->size_flags_horizontal = size_flags::ExpandFill;
    return l;
}

// Returns the column inside the frame, not the frame, so callers add their lines straight to the
// result.
VBoxContainer* RoundResults::panel(Control& parent, bool accent) {
    auto* p = parent.emplace_child<PanelContainer>("ResultsPanel");
    p->set_style(ui_style::panel(Color(1, 1, 1), accent ? ui_style::ORANGE : ui_style::LINE, 10));
    p->size_flags_horizontal = size_flags::ExpandFill;
    p->mouse_filter = MouseFilter::Pass;
    auto* inner = p->emplace_child<VBoxContainer>("ResultsPanelColumn");
    inner->separation = 4;
    inner->mouse_filter = MouseFilter::Pass;
    return inner;
}

// Returns slot numbers, best first, by points and then by wins. Each slot below `count` gets a row
// even when the match holds fewer entries: with a count of 4 and two scores, slots 2 and 3 enter
// with 0 points. A non-finite score also counts as 0, so it cannot upset the comparison.
std::vector<int> RoundResults::ranking(const MatchState& m, int count) {
    Record rows = Record::array();
    for (int s = 0; s < std::max(0, count); ++s) {
        const double score = s < static_cast<int>(m.scores.size()) ? m.scores[s] : 0.0;
        const int wins = s < static_cast<int>(m.victories.size()) ? m.victories[s] : 0;
        rows.push_back(Record{{"slot", s}, {"points", std::isfinite(score) ? score : 0.0}, {"wins", wins}});
    }
    std::vector<int> order;
    for (const Record& row : participant_results::rank_by(rows, {"points", "wins"})) order.push_back(row["slot"].get<int>());
    return order;
}

// More than one winner is a tie for everybody, whether or not the local pilot is among them. The
// list must already be free of duplicates, which `display` sees to.
std::string RoundResults::heading_for(const std::vector<int>& winners, int local_slot) {
    if (winners.empty()) return "SANS VAINQUEUR";
    if (winners.size() > 1) return "ÉGALITÉ";
    return winners.front() == local_slot ? "VICTOIRE !" : "DÉFAITE";
}

// The defaults come first, so the five basic keys exist on each return path and `display` can read
// them directly. "pilots" is different: it is added only when the source gave an object, which is
// why `display` tests for it.
Record RoundResults::scene_context() const {
    Record c{{"local_slot", 0}, {"models", Record::array()}, {"track", ""}, {"match_id", ""}, {"global_test", false}};
    if (!context_source) return c;
    const Record given = context_source();
    if (!given.is_object()) return c;
    c["local_slot"] = numbers::int_or(given.value("local_slot", Record(0)), 0);
    if (given.contains("models") && given["models"].is_array()) c["models"] = given["models"];
    c["track"] = records::get_text(given, "track");
    c["match_id"] = records::get_text(given, "match_id");
    c["global_test"] = records::get_bool(given, "global_test");
    c["pilots"] = given.contains("pilots") && given["pilots"].is_array() ? given["pilots"] : Record::array();
    return c;
}

void RoundResults::display(const MatchState& m, const std::vector<std::string>& names, int count) {
    count = std::clamp(count, 0, 64);
    context = scene_context();
    // Each display sets this flag afresh from the context, before the XP column is drawn at the
    // end. A flag raised by `show_online_test_progression` therefore lasts only until the next
    // display.
    online_test_result = records::get_bool(context, "global_test");
    char identity[32];
    std::snprintf(identity, sizeof identity, "%p", static_cast<const void*>(&m));
    // The key joins the match object's address, the match id and the round number. Displaying the
    // same round again keeps the saved outcome, so its XP stays on screen; going from round 2 to
    // round 3 changes the key and drops it, so the old gain is not shown under the new round.
    const std::string key = std::string(identity) + ":" + records::get_text(context, "match_id") + ":" +
                            std::to_string(m.round_number);
    if (key != result_key) last_saved = Record::object();
    result_key = key;
    // The two blocks below are only ever appended to while they are built, so the previous round's
    // rows must go first.
    result_parts::clear(*details);
    result_parts::clear(*king_identity_box);

    const bool complete = m.is_complete();
    std::vector<int> winners;
    // A finished match takes its champions, an unfinished one the winners of the round. Slots out
    // of range and repeats are dropped: with a count of 4, {2, 2, 7} becomes {2}, which reads as a
    // single winner and not as a tie.
    for (const int w : complete ? m.champions : m.round_winners)
        if (w >= 0 && w < count && !contains(winners, w)) winners.push_back(w);
    // With no participants the upper bound would be -1, below the lower one, and `std::clamp` is
    // undefined then; the test on `count` avoids that.
    const int local = count > 0 ? static_cast<int>(std::clamp<std::int64_t>(records::get_int(context, "local_slot"), 0, count - 1)) : 0;
    // The pilots of the context are the table's; the subtitle and the details name the same
    // drivers (a weekly round's `names` may be another list's).
    const Record pilots = context.contains("pilots") ? context["pilots"] : Record::array();
    std::vector<std::string> shown(static_cast<std::size_t>(count));
    for (int slot = 0; slot < count; ++slot) {
        const bool known = slot < static_cast<int>(pilots.size()) && pilots[slot].is_object();
        const std::string listed = known ? records::get_text(pilots[slot], "name") : std::string();
        // The context's name wins, then the caller's list, then an empty string, so `shown` has
        // one entry per slot and can be indexed without further checks.
        shown[slot] = !listed.empty() ? listed : slot < static_cast<int>(names.size()) ? names[slot] : std::string();
    }
    auto name_of = [&](int slot) { return slot >= 0 && slot < count ? shown[slot] : std::string(); };
    auto score_of = [&](int slot) { return slot < static_cast<int>(m.scores.size()) ? m.scores[slot] : 0.0; };
    auto wins_of = [&](int slot) { return slot < static_cast<int>(m.victories.size()) ? m.victories[slot] : 0; };

    stage->set_text(complete ? std::string("VIVO ZA DOV ORIR · PARTIE TERMINÉE")
                             : format_two("VIVO ZA DOV ORIR · MANCHE %lld / %lld", m.round_number, m.target_wins));
    heading->set_text(heading_for(winners, local));
    // The cup appears under the same condition as "VICTOIRE !", a sole win by the local pilot, and
    // also needs a loaded texture.
    victory_cup->set_visible(winners.size() == 1 && winners.front() == local && victory_cup->texture);

    std::string sub;
    // Two winners A and B of a finished match give "A / B · Classement final · " and then the
    // track. Names are joined as they are; only the fixed words and the track go through
    // translation. Without a winner the line starts at the ranking words.
    for (std::size_t i = 0; i < winners.size(); ++i) sub += (i ? " / " : "") + name_of(winners[i]);
    if (!winners.empty()) sub += " · ";
    sub += translation::translate(complete ? "Classement final" : "Classement provisoire");
    sub += " · " + translation::translate(records::get_text(context, "track"));
    subtitle->set_text(sub);
    table_title->set_text(complete ? "CLASSEMENT FINAL" : "CLASSEMENT PROVISOIRE");

    const Record models = context["models"];
    Record roster = Record::array();
    for (int slot = 0; slot < count; ++slot) {
        const bool known = slot < static_cast<int>(pilots.size()) && pilots[slot].is_object();
        // A pilot from the context is taken whole. Otherwise a record is made up from the name and
        // the vehicle model, and slots above 0 are marked as bots. One record is added per slot,
        // so the roster's index is the slot number, which the table and the badge below rely on.
        Record pilot = known ? pilots[slot] : Record{{"name", name_of(slot)}};
        if (!known && slot < static_cast<int>(models.size())) pilot["vehicle"] = numbers::int_or(models[slot], 0);
        if (!known && slot > 0) pilot["bot"] = true;
        roster.push_back(pilot);
    }
    participants_table->configure(std::string(participant_results::KING), participant_results::king(m, count), roster, local,
                                  complete);

    if (count > 0) {
        // The badge shows the sole winner; on a tie, or without a winner, it shows the local
        // pilot. Both are below `count`, so the roster lookup stays in range, and with no
        // participants the badge is left empty.
        const int featured = winners.size() == 1 ? winners.front() : local;
        king_identity_box->add(pilot_card::score_row(roster[featured]))->set_name("IdentityPilot");
        Label* line = text(*king_identity_box,
                           format_text("%s POINTS · ", points(score_of(featured))) +
                               format_int("%lld VICTOIRE(S)", wins_of(featured)),
                           18, false, ui_style::ORANGE);
        line->set_name("IdentityLine");
    }

    build_details(m, shown, count);
    open_details(false);
    scroll->set_scroll_vertical(0);
    next_button->set_text(complete ? std::string("REJOUER  ›")
                                   : format_two("CONTINUER · MANCHE %lld / %lld  ›", m.round_number + 1, m.target_wins));
    // `show_progression` takes a reference and writes `last_saved` as it runs, so it is handed a
    // copy that cannot change beneath it.
    const Record again = last_saved;
    show_progression(again);
    show();
    layout();
}

// The details take the standings' place rather than growing the column under them: the table
// scrolls its own rows, and a second scrolling area nested in the column's made two bars and a
// list that scrolled away with the page.
void RoundResults::open_details(bool open) {
    details->set_visible(open);
    participants_table->set_visible(!open);
    details_button->set_text(open ? "‹  CLASSEMENT" : "DÉTAIL DES MANCHES ET DISTINCTIONS  ›");
    // Table and details share one scrolling area, so the offset reached in one must not carry over
    // to the other.
    scroll->set_scroll_vertical(0);
}

// Only appends; the caller must have cleared the box. The overall ranking orders the pilots in
// every round and award, so a driver keeps the same place from box to box instead of moving with
// each round's score.
void RoundResults::build_details(const MatchState& m, const std::vector<std::string>& names, int count) {
    auto name_of = [&](int slot) { return slot < static_cast<int>(names.size()) ? names[slot] : std::string(); };
    const std::vector<int> order = ranking(m, count);
    text(*details, "TOTAL DES POINTS · VICTOIRES POUR DÉPARTAGER", 16, true, ui_style::MUTED);
    if (m.history.is_array()) {
        for (std::size_t r = 0; r < m.history.size(); ++r) {
            VBoxContainer* box = panel(*details);
            text(*box, format_int("MANCHE %lld", static_cast<long long>(r + 1)), 18, true);
            const Record rows = records::get_list(m.history[r], "scores");
            for (const int slot : order) {
                // Rounds store their rows by slot. A slot with no row gets an empty record, which
                // reads as 0 points, so the pilot is still listed.
                const Record row = slot < static_cast<int>(rows.size()) ? rows[slot] : Record::object();
                const double total = numbers::finite(row.value("total", Record(0))).value_or(0.0);
                Label* l = text(*box, name_of(slot) + " · " + translation::translate(format_text("%s points", points(total))), 16);
                l->auto_translate = false;
            }
        }
    }
    text(*details, "DISTINCTIONS DE LA DERNIÈRE MANCHE", 16, true, ui_style::MUTED);
    // Each award gets a box even when nobody earned it; its line then reads "Non attribué".
    for (const RoundScore::Award& award : RoundScore::AWARDS) {
        VBoxContainer* box = panel(*details, true);
        text(*box, std::string(award.kind) + " · " + points(award.points) + " point(s)", 18, true);
        std::string line;
        for (const int slot : order) {
            if (!m.last_round.is_array() || slot >= static_cast<int>(m.last_round.size())) continue;
            for (const Record& b : records::get_list(m.last_round[slot], "bonuses")) {
                if (records::get_text(b, "kind") != award.kind) continue;
                // One pilot's entry has the form "A +1,5 · metric", with " · partagé" added when
                // the bonus was shared. Several holders are joined by " / ".
                std::string entry = name_of(slot) + " +" + points(numbers::finite(b.value("points", Record(0))).value_or(0.0)) +
                                    " · " + translation::translate(records::get_text(b, "metric"));
                if (records::get_bool(b, "shared")) entry += " · " + translation::translate("partagé");
                line += (line.empty() ? "" : " / ") + entry;
            }
        }
        Label* l = text(*box, line.empty() ? translation::translate("Non attribué") : line, 16);
        l->auto_translate = false;
    }
}

void RoundResults::show_online_test_progression() {
    // With the flag up, `show_progression` comes back here, so a saved outcome arriving later
    // cannot replace the notice. Clearing `last_saved` keeps an earlier gain from returning with
    // the next display of the same round.
    online_test_result = true;
    last_saved = Record::object();
    const std::string notice = "EN LIGNE · AUCUN GAIN XP";
    xp_layout->set_report(Record::object(), false, translation::translate(notice));
    result_parts::clear(*xp_box);
    text(*xp_box, notice, 22, true, ui_style::ORANGE);
}

// The cases are tested in a fixed order: online test, vehicle trial, nothing saved yet, failed
// save, and last a confirmed gain. Anything that is not an object counts as nothing saved yet. The
// first two come before the success test because they show no gain whatever the record says.
void RoundResults::show_progression(const Record& saved_in) {
    if (online_test_result) {
        show_online_test_progression();
        return;
    }
    const Record saved = saved_in.is_object() ? saved_in : Record::object();
    last_saved = saved;
    const bool empty = saved.empty();
    const bool trial = records::get_bool(saved, "trial");
    const bool ok = saved_ok(saved);
    const Record xp = records::get_record(saved, "xp");
    std::string status;
    if (trial) status = translation::translate("ESSAI VÉHICULE · AUCUN GAIN XP");
    else if (!empty && !ok) status = translation::translate("PROGRESSION NON SAUVEGARDÉE");
    // Told before the early returns below, so the layout helper hears of every outcome. Figures
    // count as valid only for a successful, non-trial save with XP data; a result still awaited
    // sends false with an empty status.
    xp_layout->set_report(xp, !trial && ok && !xp.empty(), status);

    result_parts::clear(*xp_box);
    if (trial) {
        text(*xp_box, "ESSAI VÉHICULE · AUCUN GAIN XP", 22, true, ui_style::ORANGE);
        return;
    }
    text(*xp_box, "XP COMMUNS", 22, true);
    // Must come before the test of `ok`: an empty record has no success word either, and would be
    // shown as a failed save while the result is only pending.
    if (empty) {
        text(*xp_box, "EN ATTENTE DU RÉSULTAT", 18, false, ui_style::MUTED);
        return;
    }
    if (!ok) {
        text(*xp_box, "PROGRESSION NON SAUVEGARDÉE", 20, true, ui_style::ORANGE);
        text(*xp_box, "Vérifie l’espace disponible. Aucun gain confirmé.", 16, false, ui_style::MUTED);
        return;
    }
    if (xp.empty()) return;
    Label* gain = text(*xp_box, format_int("+%lld XP", shown_int(xp.value("gain", Record(0)))), 44, true, ui_style::ORANGE);
    gain->set_name("XpGain");
    if (records::get_bool(saved, "duplicate")) text(*xp_box, "RÉSULTAT DÉJÀ ENREGISTRÉ", 16, true, ui_style::MUTED);
    // The table's order is the order of the rows on screen, and each key also ends the name of its
    // row, as in "XpSource_win".
    static const std::pair<const char*, const char*> SOURCES[] = {
        {"round", "Participation active"}, {"party", "Partie terminée"},       {"win", "Victoire"},
        {"actions", "Actions efficaces"},  {"distinction", "Meilleur temps cumulé"}, {"badges", "Badges obtenus"}};
    const Record detail = records::get_record(xp, "detail");
    for (const auto& [key, label] : SOURCES) {
        // Sources that brought nothing, or whose amount is missing or out of range, get no row.
        // The large total above is the stored gain, not a sum of these rows, so leaving one out
        // does not alter it.
        const long long amount = shown_int(detail.value(key, Record(0)));
        if (amount <= 0) continue;
        auto* row = xp_box->emplace_child<HBoxContainer>(std::string("XpSource_") + key);
        row->mouse_filter = MouseFilter::Ignore;
        text(*row, label, 18);
        Label* value = text(*row, format_int("+%lld", amount), 18, true);
        value->horizontal_alignment = HorizontalAlignment::Right;
        value->auto_translate = false;
    }
    xp_breakdown::season_line(*xp_box, xp);
    xp_box->emplace_child<Separator>("XpSeparator")->color = ui_style::LINE;
    const Record after = records::get_record(xp, "after");
    text(*xp_box, format_int("NIVEAU %lld", std::max(1LL, shown_int(after.value("level", Record(1))))), 24, true)->set_name("XpLevel");
    auto* meter_row = xp_box->emplace_child<HBoxContainer>("XpMeterRow");
    meter_row->mouse_filter = MouseFilter::Ignore;
    meter_row->separation = 10;
    const long long current = std::max(0LL, shown_int(after.value("current", Record(0))));
    // The floor of 1 keeps the meter's range above zero. A missing value reads as 100, while 0, a
    // negative number or one beyond a thousand million ends as 1; with a current of -5 and a
    // needed of 0 the line shows "0 / 1 XP".
    const long long needed = std::max(1LL, shown_int(after.value("needed", Record(100))));
    auto* meter = meter_row->add(xp_breakdown::level_meter(
        Record{{"current", static_cast<std::int64_t>(current)}, {"needed", static_cast<std::int64_t>(needed)}}, 14));
    meter->set_name("XpMeter");
    meter->size_flags_horizontal = size_flags::ExpandFill;
    meter->size_flags_vertical = size_flags::ShrinkCenter;
    Label* figures = meter_row->add(ui_style::label(format_two("%lld / %lld XP", current, needed), 16, false, ui_style::MUTED));
    figures->auto_translate = false;
    // The badge list sits beside the XP record in the saved result, not inside it, and only its
    // length is shown.
    const Record earned = saved.value("new", Record::array());
    if (earned.is_array() && !earned.empty())
        text(*xp_box, format_int("BADGES OBTENUS : %lld", static_cast<long long>(earned.size())), 18, true, ui_style::ORANGE);
}

std::vector<std::string> RoundResults::xp_lines() const {
    std::vector<std::string> out;
    // Visits parents before children, in order, because source rows hold their labels one level
    // down: a row gives its name and then its amount, such as "Victoire", "+50". A `std::function`
    // is used so that the walk can call itself.
    std::function<void(const Node&)> walk = [&](const Node& n) {
        for (const auto& child : n.children()) {
            if (const auto* l = dynamic_cast<const Label*>(child.get())) out.push_back(l->text());
            walk(*child);
        }
    };
    walk(*xp_box);
    return out;
}

void RoundResults::process(double) {
    // Runs each visible frame as well as on resize, since the heading's text, and so its length,
    // can change while the screen keeps its size.
    if (is_visible_in_tree()) layout();
}

void RoundResults::layout() {
    // The refresh comes first, so that the `compact` flag read next is the current one.
    xp_layout->refresh();
    const bool compact = xp_layout->compact;
    const std::string shown = heading->auto_translate ? translated(heading->text()) : heading->text();
    // The length is counted on the translated heading and in characters, not bytes: "ÉGALITÉ"
    // counts 7 though it takes 9 bytes. On a wide layout up to 20 characters give size 62 and
    // longer text 46; compact is 38 for any length. The cup is a square of the same size, so it
    // follows the heading.
    const int size_now = compact ? 38 : (utf8::length(shown) > 20 ? 46 : 62);
    if (size_now != heading_size_) {
        heading_size_ = size_now;
        heading->set_font_size(size_now);
        victory_cup->set_custom_minimum_size({static_cast<float>(size_now), static_cast<float>(size_now)});
    }
    // `laid_out_` forces the first pass, when the remembered mode may already equal the current
    // one and the buttons would otherwise never get their sizes. After that, only a change of mode
    // gets in here.
    if (!laid_out_ || compact != compact_shown_) {
        laid_out_ = true;
        compact_shown_ = compact;
        identity_panel_->set_visible(!compact);
        for (Button* b : {menu_button, next_button}) {
            b->set_custom_minimum_size({0, compact ? 48.0f : 60.0f});
            b->set_font_size(compact ? 20 : 25);
        }
    }
}

}  // namespace velkstra::game
