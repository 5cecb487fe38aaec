/*
 * Draws a name card and a delete card over the page, each on a shaded layer that stops the
 * pointer. The page sets the public members, adds the dialog to the tree, then calls build(),
 * which copies the texts into controls and starts the per-frame work. From then on each frame
 * checks context_valid and lays the card out again. A submit locks the dialog and emits confirmed;
 * the listener answers with close(), or with show_error(), which unlocks it.
 */
#include "game/menu/pilot_dialogs.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/core/text.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

void overlay_base(Control& self, float shade) {
    self.set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    self.set_process_mode(ProcessMode::Always);
    self.mouse_filter = MouseFilter::Stop;
    // The shade is the first child, so the card that build() adds later is drawn over it.
    auto* back = self.emplace_child<ColorRect>("Shade", Color(ui_style::INK.r, ui_style::INK.g, ui_style::INK.b, shade));
    back->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
}

Button* dialog_button(Control& parent, const std::string& name, const std::string& text, bool accent, Vector2 size,
                      int font) {
    auto b = ui_style::button(text, accent, font);
    b->set_name(name);
    b->set_custom_minimum_size(size);
    b->focus_mode = FocusMode::All;
    return parent.add(std::move(b));
}

// The overlay's area: its own size once laid out, else its parent's (right after it is added).
Vector2 overlay_area(const Control& self) {
    if (self.size().x > 0 && self.size().y > 0) return self.size();
    const Control* parent = self.parent_control();
    return parent ? parent->size() : Vector2();
}

// Sets a child's rectangle through its offsets, so the overlay's own layout keeps it there.
void place(Control& child, const Rect2& rect) {
    // The minimum is cleared first so that it cannot hold the card larger than the rectangle asked
    // for.
    child.set_custom_minimum_size({0, 0});
    child.set_position(rect.position);
    child.set_size(rect.size);
}

}  // namespace

// --- name dialog ---

PilotNameDialog::PilotNameDialog() : Control("PilotNameDialog") { overlay_base(*this, 0.35f); }

void PilotNameDialog::build() {
    card = emplace_child<PanelContainer>("NameCard");
    card->set_style(ui_style::panel(ui_style::PAPER, ui_style::LINE, 16));
    auto* scroll = card->emplace_child<TouchScroll>("NameScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto* column = scroll->emplace_child<VBoxContainer>("NameColumn");
    column_ = column;
    column->separation = 10;
    column->size_flags_horizontal = size_flags::ExpandFill;
    title = column->add(ui_style::label(caption, 26, true));
    title->set_name("NameCaption");
    row_ = column->emplace_child<HBoxContainer>("NameEntry");
    row_->separation = 10;
    field = row_->emplace_child<LineEdit>("PilotName");
    field->set_max_length(static_cast<int>(profiles::NAME_LIMIT));
    field->auto_translate = false;  // the pilot's name as typed
    field->placeholder_text = translated(placeholder);
    field->font = ui_style::body();
    field->font_size = 20;
    field->font_color = ui_style::INK;
    field->caret_color = ui_style::INK;
    field->style_normal = ui_style::panel(Color(1, 1, 1), ui_style::LINE, 8);
    field->style_focus = ui_style::panel(Color(1, 1, 1), ui_style::ORANGE, 8);
    field->set_custom_minimum_size({220, 48});
    field->size_flags_horizontal = size_flags::ExpandFill;
    field->focus_mode = FocusMode::All;
    field->set_text(initial_value);
    // Typing only refreshes the button. Enter reaches submit() without going through that button,
    // which is why submit() repeats the length test.
    field->text_changed.connect(this, [this](const std::string&) { update_confirm(); });
    field->text_submitted.connect(this, [this](const std::string&) { submit(); });
    confirm = dialog_button(*row_, "ConfirmName", action, true, {112, 48}, 22);
    confirm->pressed.connect(this, [this] { submit(); });
    cancel = dialog_button(*row_, "CancelName", "ANNULER", false, {112, 48}, 22);
    cancel->pressed.connect(this, [this] { close(); });
    error = column->add(ui_style::label("", 16, false, ui_style::MUTED));
    error->set_name("NameError");
    error->set_autowrap(true);
    error->hide();
    // An empty first name starts with the confirm button off, since minimum_length is 1 unless the
    // page changes it.
    update_confirm();
    field->grab_focus();
    field->set_caret_column(static_cast<int>(text::length(field->text())));
    set_process(true);
    // The first layout is done here, from the parent's size if need be, rather than on the next
    // frame.
    lay_out();
}

// Trimming comes before the cut, so spaces typed in front don't use up part of the limit. Before
// build() there is no field and the value is empty.
std::string PilotNameDialog::value() const {
    return field ? text::left(text::trim_control(field->text()), profiles::NAME_LIMIT) : std::string();
}

void PilotNameDialog::update_confirm() {
    if (confirm) confirm->set_disabled(submitting || static_cast<int>(text::length(value())) < minimum_length);
}

void PilotNameDialog::submit() {
    if (closing_ || submitting || static_cast<int>(text::length(value())) < minimum_length) return;
    // The context is tested here too because it may have changed since the last frame.
    if (context_valid && !context_valid()) {
        close();
        return;
    }
    // Set before the signal goes out: a listener may refuse the name at once through show_error(),
    // which clears the flag, and setting it afterwards would leave the dialog locked.
    submitting = true;
    update_confirm();
    confirmed.emit(value());
}

void PilotNameDialog::show_error(const std::string& text) {
    if (closing_) return;
    submitting = false;
    error->set_text(translated(text));
    error->show();
    update_confirm();
}

// Can be called more than once, as closing_ makes later calls return. The node is only queued for
// deletion and can still be reached for a while, so submit(), show_error() and process() test the
// flag too.
void PilotNameDialog::close() {
    if (closing_) return;
    closing_ = true;
    if (field) field->release_focus();  // hides the on-screen keyboard with the focus
    hide();
    queue_free();
}

void PilotNameDialog::lay_out() {
    const Vector2 area = overlay_area(*this);
    if (!card || area.x <= 0 || area.y <= 0) return;
    // Keeps at least 16 px free on each side: an area 1280 wide gives a card of 820 at x = 230,
    // and one 500 wide gives 468, which is under 600 and so stacks the field over the buttons.
    const float width = std::min(820.0f, area.x - 32.0f);
    const float available = std::max(64.0f, area.y - 24.0f);
    const bool stacked = width < 600.0f;
    if (stacked != row_->vertical()) {
        // Rebuilding the row's axis keeps its children: swap in a box of the other direction.
        std::unique_ptr<BoxContainer> next;
        if (stacked) next = std::make_unique<VBoxContainer>("NameEntry");
        else next = std::make_unique<HBoxContainer>("NameEntry");
        next->separation = 10;
        BoxContainer* fresh = next.get();
        const bool focused = field->has_focus();
        Node* column = row_->parent();
        // The index is read before the old row leaves, because add_child() puts the new one last,
        // after the error line; move_child() then brings it back under the title.
        const int at = row_->index_in_parent();
        while (!row_->children().empty()) fresh->add_child(row_->remove_child(row_->children().front().get()));
        // This variable owns the emptied row until the block ends, and row_ must point to the new
        // box before that.
        auto old = column->remove_child(row_);
        column->add_child(std::move(next));
        column->move_child(fresh, at);
        row_ = fresh;
        if (focused) field->grab_focus();
    }
    // Compact sizes apply when less than 130 px are available, that is in an area under 154 px
    // high, and only with the one-line row.
    const bool compact = available < 130.0f && !stacked;
    title->set_font_size(compact ? 22 : 26);
    for (Button* b : {confirm, cancel}) {
        b->set_custom_minimum_size({112, compact ? 44.0f : 48.0f});
        b->set_font_size(compact ? 20 : 22);
    }
    field->set_custom_minimum_size({220, compact ? 44.0f : 48.0f});
    if (auto* style = dynamic_cast<StyleBoxFlat*>(card->style.get())) {
        style->set_content_margin(Side::Top, compact ? 8 : 10);
        style->set_content_margin(Side::Bottom, compact ? 8 : 10);
    }
    // The scroll asks no height of its own: the card is as tall as the column plus its margins.
    const float margins = card->style ? card->style->content_margin(Side::Top) + card->style->content_margin(Side::Bottom) : 20.0f;
    // A column taller than the room left is cut to it and scrolls inside the card. With 696 px
    // available, a column of 110 and margins of 20 give 130.
    const float height = std::min(available, column_->get_combined_minimum_size().y + margins);
    place(*card, Rect2({(area.x - width) * 0.5f, 12.0f}, {width, std::max(height, 64.0f)}));
}

void PilotNameDialog::process(double) {
    if (closing_) return;
    if (context_valid && !context_valid()) {
        close();
        return;
    }
    lay_out();
}

// --- delete dialog ---

PilotDeleteDialog::PilotDeleteDialog() : Control("PilotDeleteDialog") { overlay_base(*this, 0.40f); }

void PilotDeleteDialog::build() {
    card = emplace_child<PanelContainer>("DeleteCard");
    card->set_style(ui_style::panel(ui_style::PAPER, ui_style::LINE, 16));
    auto* scroll = card->emplace_child<TouchScroll>("DeleteScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto* column = scroll->emplace_child<VBoxContainer>("DeleteColumn");
    column->separation = 10;
    column->size_flags_horizontal = size_flags::ExpandFill;
    column->add(ui_style::label("SUPPRIMER CE PILOTE ?", 30, true))->set_name("DeleteTitle");
    auto* name = column->add(ui_style::label("", 28, true));
    name->set_name("DeletePilotName");
    name->auto_translate = false;
    name->set_clip_text(true);
    name->set_text_overrun(Label::Overrun::Ellipsis);
    name->set_text(pilot_name);
    auto* explain = column->add(ui_style::label(
        "Son XP, ses réussites, ses statistiques, ses amis et sa sauvegarde seront supprimés. Cette action est "
        "définitive. Tes autres pilotes restent sur cet appareil.",
        19));
    explain->set_name("DeleteExplanation");
    explain->set_autowrap(true);
    message = column->add(ui_style::label("", 17, false, ui_style::MUTED));
    message->set_name("DeleteMessage");
    message->set_autowrap(true);
    auto* buttons = column->emplace_child<HBoxContainer>("DeleteButtons");
    buttons->separation = 12;
    cancel = dialog_button(*buttons, "CancelDelete", "ANNULER", false, {150, 52}, 22);
    cancel->pressed.connect(this, [this] { close(); });
    confirm = dialog_button(*buttons, "ConfirmDelete", "SUPPRIMER", true, {150, 52}, 22);
    confirm->pressed.connect(this, [this] { submit(); });
    // Focus starts on cancel, so an Enter pressed by habit does not delete.
    cancel->grab_focus();
    set_process(true);
    lay_out();
}

void PilotDeleteDialog::submit() {
    if (closing_ || submitting) return;
    if (context_valid && !context_valid()) {
        close();
        return;
    }
    // As in the name dialog, the lock comes before the signal, since a listener may call
    // show_error() from inside it.
    submitting = true;
    confirm->set_disabled(true);
    cancel->set_disabled(true);
    confirmed.emit();
}

void PilotDeleteDialog::show_error(const std::string& text) {
    if (closing_) return;
    submitting = false;
    confirm->set_disabled(false);
    cancel->set_disabled(false);
    message->set_text(translated(text));
}

void PilotDeleteDialog::back() {
    if (!submitting) close();
}

// Does not look at submitting, unlike back(): a context that stops being valid closes the dialog
// even while a deletion is awaited.
void PilotDeleteDialog::close() {
    if (closing_) return;
    closing_ = true;
    hide();
    queue_free();
}

void PilotDeleteDialog::process(double) {
    if (closing_) return;
    if (context_valid && !context_valid()) {
        close();
        return;
    }
    lay_out();
}

void PilotDeleteDialog::lay_out() {
    const Vector2 area = overlay_area(*this);
    if (!card || area.x <= 0 || area.y <= 0) return;
    // At most 680 by 350, centred: an area of 1280 by 720 puts it at (300, 185), and one of 500 by
    // 300 shrinks it to 468 by 268.
    const Vector2 extent(std::min(680.0f, area.x - 32.0f), std::min(350.0f, area.y - 32.0f));
    place(*card, Rect2((area - extent) * 0.5f, extent));
}

}  // namespace velkstra::game
