/*
 * Plays a timed announcement over two screens, fading the HUD out and the results in. play records
 * the colours of both screens' controls and starts the clock; process then feeds advance, which
 * works out every opacity from the elapsed time until complete ends the run. The button, touches
 * and keys all go through skip, which moves that clock forward and lets advance do the rest.
 * cancel ends a run early with the results hidden. Both endings restore the recorded colours
 * before dropping the handles, and nodes are looked up by id at each use.
 */
#include "game/results/round_end_transition.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/core/utf8.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/core/numbers.hpp"
#include "game/results/pilot_art.hpp"
#include "game/results/result_text.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// Eases from 0 at `a` to 1 at `b`. The two range checks also keep a == b away from the division.
// From 0 to 0.25, x = 0.0625 gives t = 0.25 and a result of 0.15625, while the midpoint gives 0.5.
double smoothstep(double a, double b, double x) {
    if (x <= a) return 0.0;
    if (x >= b) return 1.0;
    const double t = (x - a) / (b - a);
    return t * t * (3.0 - 2.0 * t);
}

const Color REASON = Color::hex("#CED1D4");

// Ink at falling opacity from left to right, stops at 0, 0.48 and 1 of the width.
class AnnouncementShade : public Control {
public:
    AnnouncementShade() : Control("AnnouncementShade") { mouse_filter = MouseFilter::Ignore; }

protected:
    void draw() override {
        const Vector2 s = size();
        const Color stops[] = {Color::hex("202936ED"), Color::hex("202936B3"), Color::hex("20293615")};
        const float at[] = {0.0f, 0.48f, 1.0f};
        for (int i = 0; i < 2; ++i) {
            const float x0 = s.x * at[i], x1 = s.x * at[i + 1];
            // Two quads share the middle stop, and colours follow the corner order left, right,
            // right, left. At a width of 1000 they cover 0 to 480 and 480 to 1000.
            draw_polygon({{x0, 0}, {x1, 0}, {x1, s.y}, {x0, s.y}}, {stops[i], stops[i + 1], stops[i + 1], stops[i]});
        }
    }
};

// The size of 20 is provisional: lay_out sets the real one for each line made here.
Label* text_line(VBoxContainer& parent, const char* name, const Color& colour, bool bold) {
    Label* l = parent.add(ui_style::label("", 20, bold, colour));
    l->set_name(name);
    l->auto_translate = false;
    l->set_autowrap(true);
    l->size_flags_horizontal = size_flags::ExpandFill;
    return l;
}

}  // namespace

RoundEndTransition::RoundEndTransition() : CanvasLayer("RoundEndTransition", LAYER) {
    set_process_mode(ProcessMode::Always);
    root = emplace_child<Control>("RoundEndAnnouncement");
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The root stops the pointer so that clicks do not reach the screens beneath, while the shade
    // and the text containers ignore it.
    root->mouse_filter = MouseFilter::Stop;
    auto* shade = root->emplace_child<AnnouncementShade>();
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);

    auto* column = root->emplace_child<VBoxContainer>("AnnouncementTexts");
    column->separation = 8;
    column->mouse_filter = MouseFilter::Ignore;
    eyebrow = text_line(*column, "AnnouncementEyebrow", ui_style::ORANGE, true);
    heading = text_line(*column, "AnnouncementTitle", ui_style::PAPER, true);
    heading->set_max_lines_visible(2);
    pilot_line = column->emplace_child<HBoxContainer>("AnnouncementPilot");
    pilot_line->separation = 18;
    pilot_line->mouse_filter = MouseFilter::Ignore;
    avatar = pilot_line->emplace_child<TextureRect>("AnnouncementAvatar");
    // The picture's own size must not drive the layout; lay_out gives the avatar a scaled square
    // instead.
    avatar->ignore_texture_size = true;
    avatar->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    avatar->mouse_filter = MouseFilter::Ignore;
    avatar->size_flags_vertical = size_flags::ShrinkCenter;
    names = pilot_line->add(ui_style::label("", 60, true, ui_style::PAPER));
    names->set_name("AnnouncementNames");
    names->auto_translate = false;
    names->set_autowrap(true);
    names->set_max_lines_visible(2);
    names->set_text_overrun(Label::Overrun::Ellipsis);
    names->size_flags_horizontal = size_flags::ExpandFill;
    names->size_flags_vertical = size_flags::ShrinkCenter;
    subtitle = text_line(*column, "AnnouncementSubtitle", ui_style::PAPER, false);
    reason = text_line(*column, "AnnouncementReason", REASON, false);

    std::unique_ptr<Button> skip_button = ui_style::button("", true, 26);
    skip_button->set_name("ViewResults");
    skip_button->auto_translate = false;
    // The button acts on press and takes no focus, so the keyboard reaches skip through on_input
    // and not through the button.
    skip_button->action_mode = BaseButton::ActionMode::Press;
    skip_button->focus_mode = FocusMode::None;
    view_results = root->add(std::move(skip_button));
    view_results->pressed.connect(this, [this] { skip(); });

    visible = false;
    root->hide();
}

void RoundEndTransition::ready() {
    Input& input = tree()->service<Input>();
    input.input.connect(this, [this](InputEvent& e) { on_input(e); });
    // `away` is true when the application loses focus or is paused, hence the negation for focus
    // only. Coming back does nothing.
    auto background = [this](bool away) {
        if (away && running_) complete();
    };
    input.focus_changed.connect(this, [background](bool focused) { background(!focused); });
    input.pause_changed.connect(this, [background](bool paused) { background(paused); });
}

void RoundEndTransition::exit_tree() { cancel(); }

float RoundEndTransition::opacity() const { return root->modulate.a; }

// A Control is recorded as a single item. For any other node, such as a canvas layer, its direct
// Control children are recorded instead; other children are passed over.
std::vector<RoundEndTransition::Item> RoundEndTransition::capture(Node* node) {
    std::vector<Item> items;
    if (auto* c = dynamic_cast<Control*>(node)) {
        items.push_back({c->instance_id(), c->modulate});
        return items;
    }
    for (const auto& child : node->children())
        if (auto* c = dynamic_cast<Control*>(child.get())) items.push_back({c->instance_id(), c->modulate});
    return items;
}

void RoundEndTransition::set_items(std::vector<Item>& items, float factor) {
    for (Item& item : items)
        if (auto* c = dynamic_cast<Control*>(Object::from_id(item.id))) {
            c->modulate = item.colour;
            c->modulate.a = item.colour.a * factor;
        }
}

namespace {
Node* node_of(ObjectId id) { return dynamic_cast<Node*>(Object::from_id(id)); }

// Null, or a node that is neither a Control nor a CanvasLayer, is ignored.
void show_node(Node* node, bool shown) {
    if (auto* c = dynamic_cast<Control*>(node)) c->set_visible(shown);
    else if (auto* l = dynamic_cast<CanvasLayer*>(node)) l->visible = shown;
}
}  // namespace

bool RoundEndTransition::play(const Record& summary, Node* hud, Node* results) {
    const Record id_value = summary.is_object() ? summary.value("id", Record()) : Record();
    // A missing or null id becomes the empty string, and a non-string one its JSON text, so 7 is
    // compared as "7".
    const std::string id = id_value.is_string() ? id_value.get<std::string>() : id_value.is_null() ? "" : id_value.dump();
    // A repeat of the running id does not restart the clock. It hides the results again in case
    // the host has shown them, except during the reveal, when they must be visible.
    if (running_ && id == last_id) {
        if (!revealing_) show_node(node_of(results_), false);
        return false;
    }
    if (id == last_id && !id.empty()) return false;
    // Must come before the captures: a run still in progress gets its colours back here, otherwise
    // half-faded ones would be recorded as the originals. `last_id` is set only after the null
    // check, so a summary refused for a missing screen can be played later.
    cancel();
    if (!hud || !results) return false;
    last_id = id;
    hud_ = hud->instance_id();
    results_ = results->instance_id();
    hud_items_ = capture(hud);
    result_items_ = capture(results);
    fill(summary);
    view_results->set_disabled(true);
    root->modulate.a = 0.0f;
    elapsed_ = 0.0;
    running_ = true;
    revealing_ = false;
    show_node(results, false);
    set_items(result_items_, 0.0f);
    // Whichever control holds the focus in that UI root loses it, unless it is the results node
    // itself.
    if (auto* c = dynamic_cast<Control*>(results))
        if (UiRoot* ui = c->ui_root())
            if (Control* focused = ui->focus_owner(); focused && focused != c) focused->release_focus();
    visible = true;
    root->show();
    set_process(true);
    // Clearing the size makes process try again if lay_out finds an empty viewport now and returns
    // early.
    laid_out_for_ = {};
    lay_out();
    return true;
}

void RoundEndTransition::fill(const Record& summary) {
    const long long number = numbers::int_or(summary.value("number", Record(1)), 1);
    const long long total = numbers::int_or(summary.value("total", Record(1)), 1);
    eyebrow->set_text(records::get_text(summary, "mode") + " · " +
                      result_text::with_numbers(result_text::txt("MANCHE %d / %d", "ROUND %d / %d"), {number, total}));
    // Kept for lay_out, which picks the heading size from its length; fill therefore has to run
    // first.
    heading_text_ = records::get_text(summary, "title");
    heading->set_text(heading_text_);
    const std::string who = records::get_text(summary, "names");
    names->set_text(who);
    // The avatar sits inside this line, so empty names hide the portrait too.
    pilot_line->set_visible(!who.empty());
    const Record pilot = records::get_record(summary, "pilot");
    avatar->set_visible(!pilot.empty());
    if (!pilot.empty()) avatar->set_texture(pilot_art::avatar_picture(pilot_art::clean_avatar(pilot)));
    subtitle->set_text(records::get_text(summary, "subtitle"));
    const std::string how = records::get_text(summary, "reason");
    reason->set_text(how);
    reason->set_visible(!how.empty());
    view_results->set_text(result_text::txt("VOIR LE BILAN  ›", "VIEW RESULTS  ›"));
}

void RoundEndTransition::lay_out() {
    const UiRoot* ui = root->ui_root();
    const Vector2 area = ui ? ui->viewport_size() : root->size();
    if (area.x <= 0 || area.y <= 0) return;
    laid_out_for_ = area;
    // The scale is 1 at 1536 by 698 and follows the tighter side. 1920 by 1080 gives min(1.25,
    // 1.547) = 1.25, so a 112 heading becomes 140; 800 by 400 gives 0.521, raised to 0.55.
    const float s = std::clamp(std::min(area.x / 1536.0f, area.y / 698.0f), 0.55f, 1.25f);
    auto px = [s](float v) { return static_cast<int>(std::lround(v * s)); };
    eyebrow->set_font_size(px(24));
    // "PARTIE INTERROMPUE" has exactly 18 characters and still gets the larger size.
    heading->set_font_size(utf8::length(heading_text_) > 18 ? px(74) : px(112));
    names->set_font_size(px(60));
    subtitle->set_font_size(px(32));
    reason->set_font_size(px(23));
    avatar->set_custom_minimum_size({82 * s, 82 * s});
    view_results->set_font_size(px(26));
    auto* column = root->find_control("AnnouncementTexts");
    column->set_anchors(0, 0, 0, 0);
    column->set_offsets(area.x * 0.04f, area.y * 0.09f, area.x * 0.70f, area.y * 0.09f);
    column->set_size({area.x * 0.66f, 0});
    const Vector2 button{256 * s, 64 * s};
    view_results->set_custom_minimum_size(button);
    view_results->set_anchors(0, 0, 0, 0);
    // The button is placed by its bottom right corner, at 96% and 93% of the area. At scale 1 on
    // 1536 by 698 it spans x 1218.56 to 1474.56.
    view_results->set_offsets(area.x * 0.96f - button.x, area.y * 0.93f - button.y, area.x * 0.96f, area.y * 0.93f);
}

void RoundEndTransition::process(double delta) {
    if (running_ && root->ui_root() && root->ui_root()->viewport_size() != laid_out_for_) lay_out();
    advance(delta);
}

void RoundEndTransition::advance(double delta) {
    if (!running_) return;
    Node* results_node = node_of(results_);
    if (!results_node || !results_node->is_inside_tree()) {
        cancel();
        return;
    }
    // A negative, infinite or NaN delta counts as 0, so the clock never runs backwards. One long
    // frame may pass through every stage and finish in this same call.
    elapsed_ += std::max(0.0, std::isfinite(delta) ? delta : 0.0);
    const double entrance = smoothstep(0.0, FADE, elapsed_);
    set_items(hud_items_, static_cast<float>(1.0 - entrance));
    // Repeated each frame, so a HUD shown again by its host is hidden again.
    if (elapsed_ >= FADE) show_node(node_of(hud_), false);
    // Set before the button is updated, so the button is disabled on the very frame the reveal
    // starts.
    if (elapsed_ >= DURATION - FADE) revealing_ = true;
    view_results->set_disabled(elapsed_ < SKIP_AFTER || revealing_);
    if (revealing_) {
        show_node(results_node, true);
        // At 3.375 s the blend is 0.5, with results and announcement both at half strength.
        const double blend = smoothstep(DURATION - FADE, DURATION, elapsed_);
        set_items(result_items_, static_cast<float>(blend));
        root->modulate.a = static_cast<float>(1.0 - blend);
    } else {
        root->modulate.a = static_cast<float>(entrance);
    }
    if (elapsed_ >= DURATION) complete();
}

void RoundEndTransition::skip() {
    // The time check is needed here as well as on the button, because keys and touches do not
    // depend on its disabled state.
    if (!running_ || elapsed_ < SKIP_AFTER || revealing_) return;
    // A skip at 1.2 s moves the clock to 3.25 s; advance(0.0) then starts the reveal at blend 0,
    // and the fade still takes its quarter second.
    elapsed_ = std::max(elapsed_, DURATION - FADE);
    advance(0.0);
}

void RoundEndTransition::on_input(InputEvent& e) {
    if (!running_) return;
    if (e.type == InputEventType::ScreenTouch && e.pressed && !e.canceled) {
        if (view_results->is_visible_in_tree() && view_results->global_rect().has_point(e.position)) {
            // Marked handled even when skip refuses, as it does before 1 s. A touch elsewhere is
            // left unhandled.
            e.handled = true;
            skip();
        }
        return;
    }
    // Echoes are excluded, so a key held down since before the announcement does not skip it.
    if (e.type == InputEventType::Key && e.pressed && !e.echo &&
        (e.key == Key::Enter || e.key == Key::KpEnter || e.key == Key::Space)) {
        e.handled = true;
        skip();
    }
}

void RoundEndTransition::restore_items() {
    set_items(hud_items_, 1.0f);
    set_items(result_items_, 1.0f);
}

// Has to run last in both endings, since restoring colours and toggling visibility still need
// these ids.
void RoundEndTransition::forget() {
    hud_items_.clear();
    result_items_.clear();
    hud_ = {};
    results_ = {};
}

void RoundEndTransition::complete() {
    running_ = false;
    revealing_ = false;
    set_process(false);
    root->hide();
    visible = false;
    // Needed when the application goes to the background before the HUD has finished fading.
    // Colours are restored before the results are shown, so they appear at full strength.
    show_node(node_of(hud_), false);
    restore_items();
    show_node(node_of(results_), true);
    forget();
}

void RoundEndTransition::cancel() {
    // Tested before the flag is cleared: cancelling while idle, as play does at each new start,
    // must not hide a results screen already on display.
    if (running_)
        show_node(node_of(results_), false);
    running_ = false;
    revealing_ = false;
    set_process(false);
    root->hide();
    visible = false;
    restore_items();
    forget();
}


}  // namespace velkstra::game
