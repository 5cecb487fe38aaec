/*
 * Shows a ProgressModel's steps as rows of icon and text, and puts that list on a full-screen card
 * that can be cancelled. `PrepStepList::refresh` pulls the rows from the model, rebuilds the
 * widgets if their number or compactness changed, then writes state and text into them; each icon
 * afterwards animates itself between refreshes. `PrepLoadingPanel` builds its widgets once, on
 * entering the tree or on first being shown, and binds the list to its session's model at that
 * moment, so `session` has to be set by then. Its `refresh` passes language and motion to the list
 * before asking the list to redraw.
 */
#include "game/menu/preparation_views.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/network/room_session.hpp"
#include "game/room/progress_model.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {
constexpr double TAU = 6.283185307179586;
const Color GREEN = Color::hex("#228447");
const Color RING = Color::hex("#DFD9CC");
const Color SPIN = Color::hex("#D64C19");
const Color RED = Color::hex("#B6302A");
const Color GREY_RING = Color::hex("#929087");
const Color PENDING_TITLE = Color::hex("#77766F");
const Color TITLE = Color::hex("#202936");
const Color DETAIL = Color::hex("#686C72");
const Color WHITE = Color(1, 1, 1);
}  // namespace

// ---- step icon ----

PrepStepIcon::PrepStepIcon() : Control("PrepStepIcon") {
    set_custom_minimum_size(Vector2(30, 30));
    mouse_filter = MouseFilter::Ignore;
}

// Adds a turn's fraction per frame and wraps it, so the angle stays below TAU however long the
// step runs: from 5.0, a delta of 0.25 s adds 1.571 and wraps to about 0.288. A negative delta
// counts as zero.
void PrepStepIcon::process(double delta) {
    if (state != "active" || reduced_motion || !is_visible_in_tree()) return;
    angle = std::fmod(angle + TAU * std::max(0.0, delta), TAU);
    queue_redraw();
}

void PrepStepIcon::draw() {
    const Vector2 c = size() * 0.5f;
    if (state == "done") {
        draw_circle(c, 12, GREEN);
        draw_polyline({c + Vector2(-6, 0), c + Vector2(-1, 5), c + Vector2(7, -5)}, WHITE, 2.5f);
    } else if (state == "active") {
        draw_arc(c, 11, 0.0f, static_cast<float>(TAU), 32, RING, 3.0f);
        // The sweep covers 4.6 of 6.283 radians, about 264 degrees, so a gap of the paler ring
        // stays visible and makes the turning readable.
        draw_arc(c, 11, static_cast<float>(angle), static_cast<float>(angle + 4.6), 24, SPIN, 3.0f);
    } else if (state == "error") {
        draw_circle(c, 12, RED);
        draw_line(c + Vector2(0, -7), c + Vector2(0, 2), WHITE, 2.5f);
        draw_circle(c + Vector2(0, 7), 1.5f, WHITE);
    } else {
        // Pending, cancelled and unknown states all end here.
        draw_arc(c, 10, 0.0f, static_cast<float>(TAU), 32, GREY_RING, 2.0f);
    }
}

// ---- step list ----

PrepStepList::PrepStepList() : Control("PrepStepList") {
    column_ = emplace_child<VBoxContainer>("PrepRows");
    column_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // Whether an icon may spin depends on visibility, and only `refresh` evaluates that, so a
    // visibility change has to run it again.
    visibility_changed.connect(this, [this] { refresh(); });
}

// The model's connection is bound to this list and drops with it; the model may die first.
PrepStepList::~PrepStepList() = default;

// Drops the old model's connection before replacing the pointer, so that only the bound model
// triggers refreshes; -1 stands for no connection. Binding null leaves the last rows on screen,
// because `refresh` returns at once without a model.
void PrepStepList::bind(ProgressModel* bound, const std::string& locale) {
    if (model && connection_ >= 0) model->changed.disconnect(connection_);
    connection_ = -1;
    model = bound;
    language = locale;
    if (model) connection_ = static_cast<int>(model->changed.connect(this, [this] { refresh(); }));
    refresh();
}

// A pending or unknown state yields the bare label. For example, "Route" with "done" in English
// gives "Route · Done".
std::string PrepStepList::title_of(const std::string& label, const std::string& state, bool english) {
    if (state == "done") return label + (english ? " · Done" : " · Terminé");
    if (state == "active") return label + (english ? " · In progress" : " · En cours");
    if (state == "error") return label + (english ? " · Failed" : " · Échec");
    if (state == "cancelled") return label + (english ? " · Cancelled" : " · Annulé");
    return label;
}

void PrepStepList::build(std::size_t count) {
    // A row keeps no pointer to its line, so the line is reached as the icon's parent and taken
    // out of the column with its texts. The rows point into those widgets and must be cleared
    // along with them.
    for (const Row& row : rows)
        if (Node* line = row.icon ? row.icon->parent() : nullptr)
            if (Node* holder = line->parent()) holder->remove_child(line);
    rows.clear();
    // Remembered so that `refresh` notices a later change of `compact`, which affects font sizes
    // and heights that are set only here.
    built_compact_ = compact;
    column_->separation = compact ? 3 : 7;
    for (std::size_t i = 0; i < count; ++i) {
        auto* line = column_->add(std::make_unique<HBoxContainer>("PrepRow"));
        line->separation = 10;
        line->set_custom_minimum_size(Vector2(0, compact ? 28.0f : 42.0f));
        Row row;
        row.icon = line->add(std::make_unique<PrepStepIcon>());
        auto* texts = line->add(std::make_unique<VBoxContainer>("PrepTexts"));
        texts->size_flags_horizontal = size_flags::ExpandFill;
        texts->separation = 1;
        row.title = texts->add(ui_style::label("", compact ? 14 : 19, true));
        row.title->set_autowrap(true);
        // The title arrives with its suffix already in the chosen language, so the label must not
        // translate it again.
        row.title->auto_translate = false;
        row.detail = texts->add(ui_style::label("", compact ? 12 : 15));
        row.detail->set_autowrap(true);
        row.detail->auto_translate = false;
        rows.push_back(row);
    }
}

void PrepStepList::refresh() {
    if (!model) return;
    const bool english = language == "en";
    const Record listed = model->rows(english ? "en" : "fr");
    // A result that is not an array leaves the previous rows untouched.
    if (!listed.is_array()) return;
    // After this line there is one widget row per listed step, which is what makes indexing
    // `listed` by the row number valid below.
    if (listed.size() != rows.size() || compact != built_compact_) build(listed.size());
    const bool moving = !reduced_motion && is_visible_in_tree();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Record& r = listed[i];
        const std::string state = r.value("state", "pending");
        Row& row = rows[i];
        row.icon->state = state;
        row.icon->reduced_motion = reduced_motion;
        // Only an active step's icon needs frames; the others are drawn once after each refresh.
        row.icon->set_process(state == "active" && moving);
        // `state` is a plain field, so assigning it repaints nothing by itself.
        row.icon->queue_redraw();
        row.title->set_text(title_of(r.value("label", ""), state, english));
        row.title->font_color = state == "pending" ? PENDING_TITLE : TITLE;
        // The session and its peers write details in French; the catalogue carries their English.
        const std::string source = r.value("detail", "");
        const std::string detail = english && !source.empty() ? translation::translate(source) : source;
        // A finished, pending or cancelled step hides its detail even when the model still carries
        // one.
        const bool shown = !detail.empty() && (state == "active" || state == "error");
        row.detail->set_text(shown ? detail : "");
        row.detail->set_visible(shown);
        row.detail->font_color = state == "error" ? RED : DETAIL;
    }
}

// ---- preparation panel ----

PrepLoadingPanel::PrepLoadingPanel() : Control("PrepLoadingPanel") { mouse_filter = MouseFilter::Ignore; }

// The check keeps a panel that leaves the tree and enters again from building a second layer.
void PrepLoadingPanel::enter_tree() {
    if (!layer_) build();
}

void PrepLoadingPanel::build() {
    layer_ = emplace_child<CanvasLayer>("PrepLoadingLayer", LAYER);
    // Starts hidden to match `shown_`, since `show_panel(false)` on a new panel changes nothing.
    layer_->visible = false;
    root_ = layer_->emplace_child<Control>("PrepLoadingRoot");
    root_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    root_->hide();
    auto* veil = root_->emplace_child<ColorRect>("PrepVeil", Color(0.06f, 0.12f, 0.17f, 0.9f));
    veil->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    card = root_->emplace_child<PanelContainer>("PrepCard");
    card->set_style(ui_style::panel());
    auto* column = card->add(std::make_unique<VBoxContainer>("PrepColumn"));
    column->separation = 12;
    column->add(ui_style::label("PRÉPARATION DU DÉPART", 30, true));
    auto* scroll = column->add(std::make_unique<TouchScroll>("PrepScroll"));
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    list = scroll->add(std::make_unique<PrepStepList>());
    list->size_flags_horizontal = size_flags::ExpandFill;
    cancel = column->add(ui_style::button("ANNULER", false, 23));
    cancel->set_name("PrepCancel");
    // The session is read at the press, so a null session makes the button do nothing.
    cancel->pressed.connect(this, [this] {
        if (session) session->leave();
    });
    // This is the only place where the list is bound. The cancel key below is likewise connected
    // only if the panel is in a tree when it builds.
    if (session) list->bind(&session->preparation);
    root_->resized.connect(this, [this] { lay_out(); });
    // The cancel key on the shown panel does what its button does.
    if (SceneTree* t = tree())
        if (Input* input = t->find_service<Input>())
            input->input.connect(this, [this, input](InputEvent& event) {
                // Only the press counts, not the release, and an event another listener has
                // handled is left alone.
                if (!shown_ || event.handled || !input->actions().matches(event, "ui_cancel") || !event.pressed) return;
                // Marked before the signal goes out, so the event already counts as used while the
                // session is being left.
                event.handled = true;
                if (cancel) cancel->pressed.emit();
            });
}

void PrepLoadingPanel::lay_out() {
    if (!root_ || !card) return;
    const Vector2 screen = root_->size();
    // Keeps at least 20 units free at each side and 16 above and below: a 700 by 400 screen gives
    // a 660 by 368 card, with offsets of 330 and 184 around the centre.
    const float w = std::min(760.0f, screen.x - 40.0f), h = std::min(480.0f, screen.y - 32.0f);
    card->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
    card->set_offsets(-w / 2, -h / 2, w / 2, h / 2);
}

void PrepLoadingPanel::refresh() {
    if (!list) return;
    // The prefix test accepts regional locales such as "en_US"; every other locale falls back to
    // French.
    list->language = translation::locale().rfind("en", 0) == 0 ? "en" : "fr";
    list->reduced_motion = motion ? !motion() : false;
    list->refresh();
    lay_out();
}

void PrepLoadingPanel::show_panel(bool value) {
    if (!layer_) build();
    // Repeating the current value returns before `refresh`, so a caller that only wants new texts
    // calls `refresh` itself.
    if (shown_ == value) return;
    shown_ = value;
    layer_->visible = value;
    root_->set_visible(value);
    // Comes after the visibility changes because the list decides from them whether its spinner
    // runs.
    refresh();
}

}  // namespace velkstra::game
