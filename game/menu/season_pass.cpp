/*
 * Builds the season pass view from a ledger and its progress record: a sidebar of text lines and a
 * meter beside a scrolling strip of reward cards with a progress rail. SeasonPassLayout::setup
 * creates the sidebar, then the strip, whose own setup computes the reward states and passes the
 * same cards, rewards and states to the rail, so index i means one reward throughout. Sizes come
 * later: lay_out runs at the end of setup and on each resize, and writes the card size and stride
 * that the strip uses for paging and for its deferred first scroll. The rail reads the cards' real
 * positions when it draws.
 */
#include "game/menu/season_pass.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/cosmetics/season_progress.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/garage/portrait_cache.hpp"
#include "game/menu/page_text.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

const Color GREEN = Color::hex("#239B56");

// Reads a count without throwing: a record that is not an object, a missing key and a number
// stored as a fraction all give 0, so 250.0 reads as 0 while 250 reads as 250.
long long int_of(const Record& r, const char* key) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_number_integer()) return 0;
    return r[key].get<long long>();
}

// Matches the French state text itself, so it must be given the state before any translation; a
// translated word would fall through to the muted colour.
Color state_colour(const std::string& state) {
    if (state == "Débloqué") return GREEN;
    if (state == "Déjà acquis") return ui_style::ORANGE;
    return ui_style::MUTED;
}

// A vehicle's shipped flat picture is not among the resources: it is drawn from its 3D model.
TextureRef reward_art(const Record& item, PortraitCache* portraits, int size) {
    // Paints and procedural liveries are drawn from their record, vehicles are rendered by the
    // portrait cache, and the other kinds load a picture by path. A livery without the
    // "procedural" flag takes the path as well.
    const std::string kind = item.value("kind", std::string());
    if (kind == "paint" || (kind == "livery" && item.value("procedural", false)))
        return std::make_shared<Texture2D>(store_catalog::drawn_picture(item));
    if (kind == "vehicle") {
        // An empty texture is a valid answer here: the card is still built, with its name and
        // state but no picture.
        if (!portraits || !item.contains("model")) return {};
        CarSelection look;
        look.vehicle = item.value("model", 0);
        return portraits->portrait(look, size, size);
    }
    return cosmetic_art::load(item.value("asset_path", std::string()));
}

}  // namespace

// --- rail ---

void SeasonRewardRail::setup(std::vector<Control*> card_list, const std::vector<Record>& rewards,
                             const std::vector<std::string>& states, const Record& progress) {
    // Keeps raw pointers to buttons that the strip's cells own, in the order of the rewards; draw
    // relies on that order to pair card i with threshold i.
    cards_ = std::move(card_list);
    started = progress.value("active", false);
    xp = int_of(progress, "xp");
    thresholds.clear();
    acquired.clear();
    for (std::size_t i = 0; i < rewards.size(); ++i) {
        const int threshold = static_cast<int>(int_of(rewards[i], "season_xp"));
        thresholds.push_back(threshold);
        // A tick needs three things at once: a started season, enough XP and the state "Débloqué".
        // A reward that is "Déjà acquis" therefore gets no tick even past its threshold; draw
        // gives it the orange reached dot. A missing state counts as not acquired.
        acquired.push_back(started && xp >= threshold && i < states.size() && states[i] == "Débloqué");
    }
    set_custom_minimum_size({0, 30});
}

// Interpolates between card centres, not along the whole width, so the fill meets a dot exactly
// when its threshold is reached. With thresholds 100 and 300, centres 50 and 150 and width 200, 50
// XP gives 25, 200 XP gives 50 + 100 × 0.5 = 100, and 300 XP fills all 200. Thresholds must be in
// ascending order.
float SeasonRewardRail::progress_position(long long xp, const std::vector<int>& thresholds,
                                          const std::vector<float>& centres, float width) {
    if (thresholds.empty() || thresholds.size() != centres.size() || xp <= 0) return 0.0f;
    // Past the last threshold the fill runs on to the rail's end, beyond the last card's centre.
    if (xp >= thresholds.back()) return width;
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        // Stops at the first threshold above the XP. Equal thresholds are passed together: with
        // 100, 100 and 300, exactly 100 XP puts the fill at the second card's centre.
        if (thresholds[i] <= xp) continue;
        // The first stretch has no card before it, so it starts from the rail's left edge at 0 XP.
        const float from = i == 0 ? 0.0f : centres[i - 1];
        const long long before = i == 0 ? 0 : thresholds[i - 1];
        const float span = static_cast<float>(std::max<long long>(1, thresholds[i] - before));
        const float t = std::clamp(static_cast<float>(xp - before) / span, 0.0f, 1.0f);
        return from + (centres[i] - from) * t;
    }
    return width;
}

// Measures the cards at each draw, so that the dots follow a card size changed by lay_out. Later
// shapes cover earlier ones: grey line, green fill, then the dots.
void SeasonRewardRail::draw() {
    if (cards_.size() != thresholds.size() || cards_.empty()) return;
    const float mid = size().y * 0.5f;
    // Card centres are global; subtracting the rail's own left edge brings them into the local
    // coordinates that the draw calls use. Rail and cards share one scrolled column, so the
    // difference holds at any scroll offset.
    const float left = global_rect().position.x;
    std::vector<float> centres;
    for (Control* card : cards_) centres.push_back(card->global_rect().center().x - left);
    draw_rect(Rect2(0, mid - 3, size().x, 6), ui_style::LINE);
    if (started) {
        const float reach = progress_position(xp, thresholds, centres, size().x);
        if (reach > 0) draw_rect(Rect2(0, mid - 3, reach, 6), GREEN);
    }
    // Lets a single dot, the first one not yet reached, stand out as the next goal; the flag keeps
    // the later ones grey. Before the season starts no dot is marked as next.
    bool next_marked = false;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const Vector2 c(centres[i], mid);
        const bool reached = started && xp >= thresholds[i];
        const bool next = started && !reached && !next_marked;
        if (next) next_marked = true;
        draw_circle(c, 12, ui_style::PAPER);
        // Green with a tick means acquired, orange with a pale centre means reached or next, and
        // plain grey means still ahead. The larger pale circle beneath leaves a 3 pixel ring that
        // parts the dot from the line.
        draw_circle(c, 9, acquired[i] ? GREEN : (reached || next) ? ui_style::ORANGE : ui_style::LINE);
        if (acquired[i])
            draw_polyline({c + Vector2(-4.5f, 0), c + Vector2(-1, 3.5f), c + Vector2(5, -3.5f)}, ui_style::PAPER, 2.0f);
        else if (reached || next)
            draw_circle(c, 4.5f, ui_style::PAPER);
    }
}

// --- strip ---

RewardStrip::RewardStrip() : Control("RewardStrip") { mouse_filter = MouseFilter::Pass; }

// Builds the whole row and is called once, on a newly made strip, since it adds children and
// connections. The portrait cache has to be set by then because the card pictures are made in the
// loop below.
void RewardStrip::setup(const Record& ledger, int, const std::string& selected) {
    const Record progress = season_progress::view(ledger);
    const bool started = progress.value("active", false);
    const long long level = int_of(progress, "level");
    const std::vector<Record> rewards = store_catalog::track();

    row_ = emplace_child<HBoxContainer>("RewardRow");
    row_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    row_->separation = 8;
    row_->mouse_filter = MouseFilter::Pass;
    auto arrow = [this](const char* name, const char* text) {
        auto b = ui_style::button(text, false, 24);
        b->set_name(name);
        b->set_custom_minimum_size({44, 44});
        b->size_flags_vertical = size_flags::ShrinkCenter;
        return row_->add(std::move(b));
    };
    // The order of these additions is the order on screen: left arrow, scrolling cards, right
    // arrow.
    previous = arrow("RewardPrevious", "‹");
    scroll = row_->emplace_child<TouchScroll>("RewardScroll");
    scroll->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->follow_focus = true;
    scroll->size_flags_horizontal = size_flags::ExpandFill;
    // The bar takes no room; the arrows, dragging and focus move the cards instead.
    scroll->bar_thickness = 0;
    next = arrow("RewardNext", "›");
    previous->pressed.connect(this, [this] { page(-1); });
    next->pressed.connect(this, [this] { page(1); });

    auto* column = scroll->emplace_child<VBoxContainer>("RewardColumn");
    column->separation = 6;
    column->mouse_filter = MouseFilter::Pass;
    auto* line = column->emplace_child<HBoxContainer>("RewardCards");
    // The gap is derived from the stride, 236 - 228 = 8, because paging and the first scroll count
    // in strides. lay_out changes the card width later and keeps the same gap of 8.
    line->separation = card_stride - card_size.x;
    line->mouse_filter = MouseFilter::Pass;
    // Turns the level, counted from 1, into a card index: level 3 frames index 2. Level 0 also
    // gives index 0, so a season just started frames the first card.
    const long long framed = std::max<long long>(0, level - 1);
    std::vector<std::string> states;
    std::vector<Control*> centres;
    int selected_index = -1;
    cards.clear();
    for (std::size_t i = 0; i < rewards.size(); ++i) {
        const Record& item = rewards[i];
        const std::string id = item.value("id", std::string());
        const std::string state = season_progress::state(ledger, item, progress);
        states.push_back(state);
        if (id == selected) selected_index = static_cast<int>(i);
        auto* cell = line->emplace_child<VBoxContainer>("RewardCell" + std::to_string(i + 1));
        cell->separation = 4;
        cell->mouse_filter = MouseFilter::Pass;
        const bool premium = item.value("paid", false);
        auto* band = cell->emplace_child<PanelContainer>("RewardBand");
        band->set_style(ui_style::panel(premium ? ui_style::INK : Color::hex("#DAE6DD"),
                                        premium ? ui_style::INK : Color::hex("#DAE6DD"), 8));
        auto* band_text = band->add(ui_style::label(premium ? "PREMIUM" : "GRATUIT", 14, true,
                                                    premium ? ui_style::PAPER : Color::hex("#315A40")));
        band_text->horizontal_alignment = HorizontalAlignment::Center;
        band_text->set_name("BandText");
        auto card = std::make_unique<Button>(id);
        card->set_custom_minimum_size(card_size);
        // Two cards can be framed at the same time, the one for the level and the selected one.
        // Without the test for an empty selection, a reward lacking an id would match it and be
        // framed.
        const bool frame = (started && static_cast<long long>(i) == framed) || (!selected.empty() && id == selected);
        const auto face = ui_style::panel(ui_style::PAPER, frame ? ui_style::ORANGE : ui_style::LINE, 12);
        face->set_border_width_all(frame ? 3 : 1);
        // One style serves all these button states, so neither hovering, pressing nor disabling a
        // card can hide its frame.
        card->set_style_normal(face);
        card->style_hover = face;
        card->style_pressed = face;
        card->style_hover_pressed = face;
        card->style_disabled = face;
        // A reward without a true "ready" flag cannot be pressed, yet its card stays in place so
        // that the indexes still line up with the rail.
        card->set_disabled(!item.value("ready", false));
        card->focus_mode = FocusMode::All;
        Button* added = cell->add(std::move(card));
        // The id is captured by value, since the reward records are local to this method and are
        // gone by the time a card is pressed.
        added->pressed.connect(this, [this, id] { reward_selected.emit(id); });
        cards.push_back(added);
        centres.push_back(added);
        auto* inside = added->emplace_child<VBoxContainer>("RewardCardColumn");
        inside->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 8);
        // This column covers the button's face; it and its contents ignore the mouse so that a
        // press reaches the button beneath.
        inside->mouse_filter = MouseFilter::Ignore;
        auto* art = inside->emplace_child<TextureRect>("RewardArt");
        art->mouse_filter = MouseFilter::Ignore;
        art->ignore_texture_size = true;
        art->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
        art->size_flags_vertical = size_flags::ExpandFill;
        art->set_texture(reward_art(item, portraits, 174));
        auto* name = inside->add(ui_style::label(item.value("name", std::string()), 16, true));
        name->set_name("RewardName");
        name->set_clip_text(true);
        name->set_text_overrun(Label::Overrun::Ellipsis);
        name->horizontal_alignment = HorizontalAlignment::Center;
        name->mouse_filter = MouseFilter::Ignore;
        auto* state_label = inside->add(ui_style::label(state, 14, false, state_colour(state)));
        state_label->set_name("RewardState");
        state_label->horizontal_alignment = HorizontalAlignment::Center;
        state_label->mouse_filter = MouseFilter::Ignore;
        auto* threshold = cell->add(ui_style::label(page_text::ints("%d XP", {int_of(item, "season_xp")}), 14, false,
                                                    ui_style::MUTED));
        threshold->set_name("RewardThreshold");
        threshold->horizontal_alignment = HorizontalAlignment::Center;
    }
    rail = column->add(std::make_unique<SeasonRewardRail>());
    // Comes after the loop because the rail needs the finished lists, with one card and one state
    // for each reward.
    rail->setup(centres, rewards, states, progress);

    // Leaves one earlier card in view: selected index 4 starts at 3. With no selection the index
    // is -1 and the strip starts at the framed card. Index 0 would also land in that branch, so
    // the next line sets it right.
    first_index = selected_index > 0 ? selected_index - 1 : static_cast<int>(framed);
    if (selected_index == 0) first_index = 0;
    // Deferred because the cards have no laid-out width yet, so there is nothing to scroll over.
    // The stride is read when the call runs, after lay_out may have changed it.
    if (tree()) tree()->call_deferred(this, [this] {
        if (scroll) scroll->set_scroll_horizontal(static_cast<int>(std::lround(first_index * card_stride)));
        update_arrows();
    });
    // Per-frame processing keeps the arrows right when the cards are moved by dragging or by
    // focus, which do not go through page.
    set_process(true);
}

// Moves by one view less one card, so a card from the previous view remains as a landmark: a view
// of 1000 with a stride of 236 moves 764. In a view of 300 the step is a full stride. The
// direction is -1 or 1.
void RewardStrip::page(int direction) {
    if (!scroll) return;
    const float step = std::max(card_stride, scroll->size().x - card_stride);
    scroll->set_scroll_horizontal(scroll->scroll_horizontal() + static_cast<int>(direction * step));
    update_arrows();
}

void RewardStrip::update_arrows() {
    if (!scroll || !previous || !next) return;
    const float at = static_cast<float>(scroll->scroll_horizontal());
    previous->set_disabled(at <= 0.0f);
    // The one pixel of slack covers a fractional maximum that an offset set in whole pixels may
    // not quite reach. When all the cards fit, the maximum is 0 and both arrows are disabled.
    next->set_disabled(at >= scroll->max_scroll(0) - 1.0f);
}

void RewardStrip::process(double) { update_arrows(); }

// --- pass view ---

SeasonPassLayout::SeasonPassLayout() : Control("SeasonPass") {
    mouse_filter = MouseFilter::Pass;
    // A resize may come before setup has made the children; lay_out returns early then, and setup
    // calls it again at its end.
    resized.connect(this, [this] { lay_out(); });
}

// The order of the tests matters: an inactive or ended season is reported as such even if XP
// remains to the next reward. A missing "remaining" reads as 0 and gives the last sentence.
std::string SeasonPassLayout::status_text(const Record& progress) {
    if (!progress.value("active", false)) return "Saison inactive";
    if (!progress.value("running", false)) return "Saison terminée";
    const long long remaining = int_of(progress, "remaining");
    if (remaining > 0) return page_text::tr_ints("Prochaine récompense dans %d XP", {remaining});
    return "Tous les seuils sont atteints.";
}

void SeasonPassLayout::setup(const Record& ledger, const Record& progress, int vehicle, const std::string& selected,
                             Control* control) {
    // The title is chosen here for the language in use, so automatic translation is switched off
    // for it, as it is for the filled tier and XP lines.
    const bool english = translation::locale().starts_with("en");
    sidebar_ = emplace_child<VBoxContainer>("PassSidebar");
    sidebar_->separation = 10;
    title = sidebar_->add(ui_style::label(english ? "SEASON 1\nPASS" : "PASS\nSAISON 1", 30, true));
    title->set_name("PassTitle");
    title->auto_translate = false;
    if (control) {
        if (control->parent()) {
            // Removing the control hands over its ownership, which then passes to the sidebar. The
            // object itself is unchanged, so pointers to it and its connections stay good. Adding
            // it now, before the rule, places it under the title.
            auto owned = control->parent()->remove_child(control);
            sidebar_->add_child(std::move(owned));
        }
        control_ = control;
    }
    auto* rule = sidebar_->emplace_child<ColorRect>("PassRule", ui_style::LINE);
    rule->set_custom_minimum_size({0, 2});
    const long long level = int_of(progress, "level"), levels = int_of(progress, "levels");
    tier = sidebar_->add(ui_style::label(page_text::tr_ints("Palier %d / %d", {level, levels}), 22, true));
    tier->set_name("PassTier");
    tier->auto_translate = false;
    // At least 1, so that the meter never gets an empty range; a missing total shows as "0 / 1".
    const long long xp = int_of(progress, "xp"), total = std::max<long long>(1, int_of(progress, "total"));
    xp_line = sidebar_->add(ui_style::label(page_text::tr_ints("%d / %d XP de saison", {xp, total}), 20));
    xp_line->set_name("PassXp");
    xp_line->auto_translate = false;
    auto meter = ui_style::meter(ui_style::ORANGE, ui_style::LINE, 12);
    meter->set_name("PassMeter");
    meter->show_percentage = false;
    meter->set_max(static_cast<double>(total));
    meter->set_value(static_cast<double>(xp));
    sidebar_->add(std::move(meter));
    const std::string status_line = status_text(progress);
    status = sidebar_->add(ui_style::label(status_line, 17, false, ui_style::MUTED));
    status->set_name("PassStatus");
    status->set_autowrap(true);
    divider_ = emplace_child<ColorRect>("PassDivider", ui_style::LINE);
    strip = emplace_child<RewardStrip>();
    strip->portraits = portraits;
    strip->setup(ledger, vehicle, selected);
    // The view may already have its final size, in which case no resize would follow to place the
    // new children.
    lay_out();
}

// Places the three parts by hand from the current size. It can be run again at any time, since
// each value is computed from the area and not from the previous result.
void SeasonPassLayout::lay_out() {
    if (!sidebar_ || !strip) return;
    const Vector2 area = size();
    if (area.x <= 0 || area.y <= 0) return;
    // Height alone drives the card scale: 508 gives 1 and 254 gives 0.5. Fonts also follow the
    // width, so a tall, narrow view does not get text too wide for its sidebar.
    const float scale = std::clamp(area.y / 508.0f, 0.35f, 1.4f);
    const float font_scale = std::max(0.55f, std::min(scale, area.x / 1488.0f));
    const float side = std::clamp(area.x * 0.1398f, 144.0f, 240.0f);
    title->set_font_size(static_cast<int>(std::lround(30 * font_scale)));
    tier->set_font_size(static_cast<int>(std::lround(22 * font_scale)));
    status->set_font_size(static_cast<int>(std::lround(17 * font_scale)));
    // The XP line shrinks a point at a time until it fits; it takes two lines only past 12.
    int font = std::max(12, static_cast<int>(std::lround(20 * font_scale)));
    // Wrapping may be left on from an earlier pass; it must be off for the minimum width to
    // measure the text on a single line.
    xp_line->set_autowrap(false);
    xp_line->set_font_size(font);
    while (font > 12 && xp_line->get_minimum_size().x > side) xp_line->set_font_size(--font);
    if (xp_line->get_minimum_size().x > side) xp_line->set_autowrap(true);
    sidebar_->separation = std::max(4.0f, 10 * scale);
    if (control_) {
        control_->set_custom_minimum_size({0, std::max(32.0f, 46 * font_scale)});
        if (auto* b = dynamic_cast<Button*>(control_)) b->set_font_size(static_cast<int>(std::lround(std::max(13.0f, 20 * font_scale))));
    }
    sidebar_->set_position({0, 0});
    sidebar_->set_size({side, area.y});
    divider_->set_position({side + 12, 0});
    divider_->set_size({2, area.y});
    // The band, the threshold and the rail keep their room under a short view.
    const Vector2 card(std::max(128.0f, 206 * scale), std::max(112.0f, std::min(294 * scale, area.y - 104)));
    // At a height of 230 the scaled card height would be 133, but 230 - 104 = 126 wins. Size and
    // stride change together, or paging would drift away from the card edges.
    if (card != strip->card_size) {
        strip->card_size = card;
        strip->card_stride = card.x + 8;
        for (Button* b : strip->cards) b->set_custom_minimum_size(card);
    }
    // On a short view the band and the threshold shrink with the fonts.
    const int small = std::max(10, static_cast<int>(std::lround(14 * font_scale)));
    // Reaches the band and the threshold through the card's parent cell, by the names given in
    // RewardStrip::setup; a name changed there must be changed here too.
    for (Button* b : strip->cards) {
        Node* cell = b->parent();
        if (auto* band = cell ? cell->find_child("RewardBand", false) : nullptr)
            if (auto* text = dynamic_cast<Control*>(band)->find_child_as<Label>("BandText", false)) text->set_font_size(small);
        if (auto* threshold = cell ? cell->find_child_as<Label>("RewardThreshold", false) : nullptr) threshold->set_font_size(small);
    }
    if (strip->rail) strip->rail->set_custom_minimum_size({0, area.y < 300 ? 24.0f : 30.0f});
    // The divider is 2 wide and starts 12 after the sidebar, so an offset of 26 leaves 12 on its
    // other side. The width is held at 0 when the sidebar takes up a very narrow view.
    strip->set_position({side + 26, 0});
    strip->set_size({std::max(0.0f, area.x - side - 26), area.y});
}

}  // namespace velkstra::game
