/*
 * Builds the pilot lists that a toggle button opens over a race, and the pieces of a pilot
 * identity panel. Each `configure` adds a roster to its parent, creates the rows once, connects
 * the toggle and resize signals, then lays out and writes the texts a first time. From then on
 * `process` only rewrites texts, through the label pointers kept in `entries`, which point into
 * the roster's own rows. The figures are read from the round or the callback at each refresh, so
 * whatever these refer to has to live as long as the roster is processed.
 */
#include "game/results/king_roster.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/pilot_art.hpp"
#include "game/results/pilot_card.hpp"
#include "game/results/result_text.hpp"
#include "game/round/king_round.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

using result_text::txt;

const Color PANEL_BORDER = Color::hex("65707C");

// The two rosters pass different margins for their different button heights: 32 px with 4 above
// and below, 36 px with 6, which leaves 24 px for the content in both.
std::unique_ptr<Button> participants_toggle(int count, float vertical_margin) {
    auto b = std::make_unique<Button>("ParticipantsToggle",
                                      result_text::with_numbers(txt("PARTICIPANTS · %d", "DRIVERS · %d"), {count}));
    b->auto_translate = false;
    b->set_font(ui_style::title());
    b->set_font_size(16);
    b->toggle_mode = true;
    b->focus_mode = FocusMode::None;
    auto style = ui_style::panel(ui_style::PAPER, ui_style::LINE, 10);
    style->set_content_margin(Side::Top, vertical_margin);
    style->set_content_margin(Side::Bottom, vertical_margin);
    style->set_content_margin(Side::Right, 10);
    // Normal and hover share one style object, so a change made to it later shows in both states;
    // the two pressed states share the other.
    b->set_style_normal(style);
    b->style_hover = style;
    auto pressed = ui_style::panel(ui_style::INK, ui_style::ORANGE, 10);
    pressed->set_content_margin(Side::Top, vertical_margin);
    pressed->set_content_margin(Side::Bottom, vertical_margin);
    pressed->set_content_margin(Side::Right, 10);
    b->style_pressed = b->style_hover_pressed = pressed;
    b->font_color = ui_style::INK;
    b->font_pressed_color = b->font_hover_pressed_color = ui_style::PAPER;
    participants_icon::apply(*b, count);
    return b;
}

// Makes a new style at each call, so a caller can add its own margins, as KingRoster does, without
// changing another panel.
std::shared_ptr<StyleBoxFlat> dark_panel(const char* fill) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = Color::hex(fill);
    s->border_color = PANEL_BORDER;
    s->set_border_width_all(1);
    s->set_corner_radius_all(8);
    return s;
}

// The fallback word replaces an empty name before the local mark is added, so a nameless local
// pilot reads "VOUS · Pilote" or "YOU · Driver".
std::string seat_name(const Record& pilot, bool local) {
    std::string name = records::get_text(pilot, "name");
    if (name.empty()) name = txt("Pilote", "Driver");
    return (local ? txt("VOUS · ", "YOU · ") : std::string()) + name;
}

// A null pointer or a control that is not a Label fails the cast and is left as it is. The colour
// is set both ways, so a seat that is no longer the local one loses its orange.
void write_name(Control* name, const std::string& value, bool local) {
    if (auto* l = dynamic_cast<Label*>(name)) {
        l->set_text(value);
        l->font_color = local ? ui_style::ORANGE : ui_style::PAPER;
    }
}

}  // namespace

// --- King ---

KingRoster::KingRoster() : Control("KingRoster") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The roster spans its whole parent, so it takes no mouse input itself; the toggle and the
    // panel handle their own.
    mouse_filter = MouseFilter::Ignore;
}

// The parent owns the roster and the returned pointer is borrowed. The toggle, panel and entries
// must exist before the closing `lay_out` and `refresh`, since `lay_out` uses the first two
// without a null check.
KingRoster* KingRoster::configure(Control& parent, const Record& pilots, float at, const KingRound* owner_scene, int local_slot) {
    auto* roster = parent.emplace_child<KingRoster>();
    roster->top = at;
    roster->scene = owner_scene;
    roster->own = local_slot;
    // Anything but an array counts as no pilots: the toggle shows 0 and the grid stays empty.
    const Record list = pilots.is_array() ? pilots : Record::array();
    roster->toggle = roster->add(participants_toggle(static_cast<int>(list.size()), 4));
    roster->panel = roster->emplace_child<PanelContainer>("ParticipantsGrid");
    auto style = dark_panel("202936E8");
    style->set_content_margin(Side::Top, 7);
    style->set_content_margin(Side::Bottom, 7);
    style->set_content_margin(Side::Left, 9);
    style->set_content_margin(Side::Right, 9);
    roster->panel->set_style(style);
    roster->panel->mouse_filter = MouseFilter::Stop;
    roster->panel->hide();
    auto* grid = roster->panel->emplace_child<GridContainer>("ParticipantsLines");
    grid->columns = 2;
    grid->h_separation = 12;
    grid->v_separation = 2;
    grid->mouse_filter = MouseFilter::Ignore;
    for (std::size_t slot = 0; slot < list.size(); ++slot) {
        // A seat whose record is not an object still gets a row, from an empty record. Skipping it
        // would shift the later entries, and `facts` uses the slot as an index into `entries`, the
        // drivers and the scores alike.
        const Record pilot = list[slot].is_object() ? list[slot] : Record::object();
        std::unique_ptr<HBoxContainer> line = pilot_card::row(pilot, 24, true, false, false);
        line->set_custom_minimum_size({160, 38});
        HBoxContainer* placed = grid->add(std::move(line));
        roster->entries.push_back({static_cast<int>(slot), pilot, pilot_card::row_name(*placed), pilot_card::row_meta(*placed)});
    }
    roster->toggle->toggled.connect(roster, [roster](bool on) { roster->panel->set_visible(on); });
    roster->resized.connect(roster, [roster] { roster->lay_out(); });
    roster->lay_out();
    roster->refresh();
    return roster;
}

// The panel starts 5 px below the 32 px toggle and takes 40% of the width up to 398 px: 320 at 800
// wide, 398 from 995 on. Its top and bottom offsets are equal, so no height is asked for here,
// unlike in RaceRoster.
void KingRoster::lay_out() {
    toggle->set_anchors(0, 0, 0, 0);
    toggle->set_offsets(20, top, 98, top + 32);
    panel->set_anchors(0, 0, 0, 0);
    const float width = std::min(398.0f, size().x * 0.4f);
    panel->set_offsets(20, top + 37, 20 + width, top + 37);
}

// Releases the toggle as well as hiding the panel, so the roster comes back closed with its button
// up; making it available again does not reopen the list.
void KingRoster::set_available(bool value) {
    if (!value && toggle->button_pressed()) toggle->set_pressed(false);
    if (!value) panel->hide();
    set_visible(value);
}

// Each source has its own bounds check because the drivers, scores and entries may differ in
// length. A missing scene or a slot out of range reads as zero instead of failing.
std::string KingRoster::facts(int slot) const {
    double hold = 0.0, points = 0.0;
    if (scene) {
        if (slot >= 0 && slot < static_cast<int>(scene->round_score().drivers.size())) hold = scene->round_score().drivers[static_cast<std::size_t>(slot)].hold;
        if (slot >= 0 && slot < static_cast<int>(scene->match_info().scores.size())) points = scene->match_info().scores[static_cast<std::size_t>(slot)];
    }
    // NaN and infinity become zero before the hold is compared and both figures are written.
    if (!std::isfinite(hold)) hold = 0.0;
    if (!std::isfinite(points)) points = 0.0;
    const Record pilot = slot >= 0 && slot < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(slot)].pilot : Record::object();
    std::string state;
    // The first match wins: a bot holding for 2 s still reads "IA", and a seat with its link down
    // reads as reconnecting even with a hold. Holds up to 0.001 s count as racing.
    if (records::get_bool(pilot, "bot")) state = txt("IA", "AI");
    else if (reconnecting && reconnecting(slot)) state = txt("RECONNEXION", "RECONNECTING");
    else if (hold > 0.001) state = txt("À BORD", "ABOARD");
    else state = txt("EN COURSE", "RACING");
    return result_text::figure(hold, 1) + " / 5 s · " + result_text::figure(points) + " pt · " + state;
}

// The names are written again too, so a change of `own` shows at the next refresh; a value that
// matches no slot marks nobody as local.
void KingRoster::refresh() {
    for (const Entry& e : entries) {
        write_name(e.name, seat_name(e.pilot, e.slot == own), e.slot == own);
        if (e.meta) {
            const std::string line = facts(e.slot);
            e.meta->set_text(line);
            e.meta->tooltip_text = line;
        }
    }
}

void KingRoster::process(double delta) {
    // A negative delta adds nothing. The counter restarts from zero instead of keeping the excess,
    // so a 0.35 s frame causes one refresh, not three, and steps of 0.04 s refresh at every third
    // one (0.12 s).
    since_refresh_ += std::max(0.0, delta);
    if (since_refresh_ < REFRESH_SECONDS) return;
    since_refresh_ = 0.0;
    refresh();
}

// --- Fugitif and Coliseum ---

RaceRoster::RaceRoster() : Control("RaceRoster") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
}

// With `content`, `entries` and `list` stay empty, the refresh has no rows to write, and the
// toggle merely shows and hides the caller's panel through a borrowed pointer. Without it, the
// roster builds its own scrolling list.
RaceRoster* RaceRoster::configure(Control& parent, const Record& pilots, float at, Control* content, std::function<Facts()> facts,
                                  int local_slot, const std::string& game_mode) {
    auto* roster = parent.emplace_child<RaceRoster>();
    roster->top = at;
    roster->own = local_slot;
    roster->mode = game_mode;
    roster->live = std::move(facts);
    const Record list = pilots.is_array() ? pilots : Record::array();
    roster->toggle = roster->add(participants_toggle(static_cast<int>(list.size()), 6));
    if (content) {
        roster->outside = true;
        roster->panel = content;
    } else {
        auto* box = roster->emplace_child<PanelContainer>("RacePilotsPanel");
        box->set_style(dark_panel("202936F2"));
        box->mouse_filter = MouseFilter::Stop;
        auto* scroll = box->emplace_child<TouchScroll>("RacePilotsScroll");
        scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
        roster->list = scroll->emplace_child<VBoxContainer>("RacePilots");
        roster->list->separation = 5;
        roster->list->size_flags_horizontal = size_flags::ExpandFill;
        roster->list->mouse_filter = MouseFilter::Pass;
        for (std::size_t slot = 0; slot < list.size(); ++slot) {
            // As in KingRoster, a malformed record keeps its row so that slots still match the
            // per-seat vectors in `Facts`.
            const Record pilot = list[slot].is_object() ? list[slot] : Record::object();
            std::unique_ptr<HBoxContainer> line = pilot_card::row(pilot, 24, true, false, true, 20);
            line->set_custom_minimum_size({0, 44});
            HBoxContainer* placed = roster->list->add(std::move(line));
            roster->entries.push_back({static_cast<int>(slot), pilot, pilot_card::row_name(*placed), pilot_card::row_meta(*placed)});
        }
        roster->panel = box;
    }
    // Both branches have set `panel` by now. Outside content is hidden too, to agree with a toggle
    // that starts released.
    roster->panel->hide();
    roster->toggle->toggled.connect(roster, [roster](bool on) {
        if (roster->panel) roster->panel->set_visible(on);
    });
    roster->resized.connect(roster, [roster] { roster->lay_out(); });
    roster->lay_out();
    roster->refresh_live();
    return roster;
}

void RaceRoster::lay_out() {
    toggle->set_anchors(0, 0, 0, 0);
    toggle->set_offsets(20, top, 98, top + 36);
    // An outside panel is placed by its owner; only the toggle is positioned here.
    if (outside || !panel) return;
    // The height follows the rows plus 20 px, within a limit that keeps the panel's bottom 8 px
    // above 48% of the roster's height. With `top` 136 and a height of 1080 the limit is 518.4 - 8
    // - 178 = 332.4: ten rows of 44 px with 5 px gaps want 505 and have to scroll, two want 113
    // and fit. At a height of 360 the limit is negative and the 48 px floor applies.
    const float wanted = (list ? list->get_combined_minimum_size().y : 0.0f) + 20.0f;
    const float most = size().y * 0.48f - 8.0f - (top + 42.0f);
    const float height = std::max(48.0f, std::min(wanted, most));
    panel->set_anchors(0, 0, 0, 0);
    panel->set_offsets(20, top + 42, 320, top + 42 + height);
}

// Closes the list along with the toggle, and this includes an outside panel handed over as
// `content`.
void RaceRoster::set_available(bool value) {
    if (!value && toggle->button_pressed()) toggle->set_pressed(false);
    if (!value && panel) panel->hide();
    set_visible(value);
}

// Asks `live` for a new set of facts at each call, thus once per row in a refresh. With no
// callback the line shows zeros and the racing state.
std::string RaceRoster::facts_line(int slot) const {
    const Facts f = live ? live() : Facts{};
    // A short vector or a value that is not finite reads as 0, so the callback may fill fewer
    // seats than the roster has.
    auto at = [slot](const std::vector<double>& v) {
        return slot >= 0 && slot < static_cast<int>(v.size()) && std::isfinite(v[static_cast<std::size_t>(slot)]) ? v[static_cast<std::size_t>(slot)] : 0.0;
    };
    const bool reconnecting = slot >= 0 && slot < static_cast<int>(f.reconnecting.size()) && f.reconnecting[static_cast<std::size_t>(slot)];
    return result_text::figure(at(f.distances), 0, " m") + " · " + result_text::figure(at(f.max_holds), 1) + " / 5 s · " +
           (reconnecting ? txt("RECONNEXION", "RECONNECTING") : txt("EN COURSE", "RACING"));
}

void RaceRoster::refresh_live() {
    for (const Entry& e : entries) {
        write_name(e.name, seat_name(e.pilot, e.slot == own), e.slot == own);
        // Outside the "fugitive" mode, or without a callback, the second label keeps the text its
        // row was built with; the name above is still updated.
        if (mode != "fugitive" || !live || !e.meta) continue;
        const std::string line = facts_line(e.slot);
        e.meta->set_text(line);
        e.meta->tooltip_text = line;
    }
}

void RaceRoster::process(double delta) {
    // With no mode set, the names written by `configure` stay as they are and no periodic work is
    // done.
    if (mode.empty()) return;
    since_refresh_ += std::max(0.0, delta);
    if (since_refresh_ < REFRESH_SECONDS) return;
    since_refresh_ = 0.0;
    refresh_live();
}

// --- race panel ---

namespace race_panel {

std::shared_ptr<StyleBoxFlat> style() {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = ui_style::PAPER;
    s->border_color = Color::hex("#BDA580");
    s->set_border_width_all(1);
    s->set_corner_radius_all(20);
    return s;
}

// `at` is the top left corner, relative to the parent; the width is fixed, so callers choose only
// the height.
Panel* panel(Control& parent, Vector2 at, float height) {
    auto* p = parent.emplace_child<Panel>("RacePilotPanel");
    p->style = style();
    p->mouse_filter = MouseFilter::Ignore;
    p->set_offsets(at.x, at.y, at.x + WIDTH, at.y + height);
    return p;
}

// Places the parts by fixed offsets in an area 314 px wide (338 less 12 on each side): avatar 0 to
// 64, texts 76 to 228, badge 236 to 312. Changing one size means moving its neighbours. The
// returned pointers are borrowed from `parent`'s tree.
Header header(Control& parent, const Record& pilot, bool) {
    Header h;
    auto* area = parent.emplace_child<Control>("RacePilotIdentity");
    area->mouse_filter = MouseFilter::Ignore;
    area->set_offsets(12, 10, WIDTH - 12, 10 + HEADER_HEIGHT);
    h.root = area;
    auto* avatar = area->emplace_child<TextureRect>("PilotAvatar");
    const std::string id = records::get_text(pilot, "avatar");
    // A record without an avatar gets the robot directly; `clean_avatar` is asked only when there
    // is an id.
    avatar->set_texture(pilot_art::avatar_picture(id.empty() ? std::string("robot") : pilot_art::clean_avatar(pilot)));
    avatar->ignore_texture_size = true;
    avatar->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    avatar->mouse_filter = MouseFilter::Ignore;
    // The 6 px offset centres the 64 px picture in the 76 px header: 6 + 64 + 6.
    avatar->set_offsets(0, 6, AVATAR_SIZE, 6 + AVATAR_SIZE);
    h.avatar = avatar;
    h.name = area->add(ui_style::label(pilot_card::name_of(pilot), 21, true, ui_style::INK));
    h.name->set_name("RacePilotName");
    h.name->auto_translate = false;
    // Names are not limited in length here, so a long one is cut at its 152 px box instead of
    // running under the badge.
    h.name->set_clip_text(true);
    h.name->set_offsets(76, 9, 228, 37);
    h.meta = area->add(ui_style::label(pilot_card::metadata(pilot), 13, false, ui_style::MUTED));
    h.meta->set_name("RacePilotMeta");
    h.meta->auto_translate = false;
    h.meta->set_clip_text(true);
    h.meta->set_offsets(76, 39, 228, 61);
    std::unique_ptr<TextureRect> badge = pilot_card::badge_icon(pilot, BADGE_SIZE);
    badge->set_offsets(236, 0, 236 + BADGE_SIZE, BADGE_SIZE);
    h.badge = area->add(std::move(badge));
    return h;
}

}  // namespace race_panel

}  // namespace velkstra::game
