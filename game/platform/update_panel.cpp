/*
 * Drives the update service from the menu: it builds the updates page and a footer button in the
 * host, then each frame runs the service, schedules checks and animates the button. `attach` has
 * to come first, since `process` does nothing without a host. State changes from the service lead
 * to `refresh`, which derives every label and button from the service's current state. An active
 * game or room blocks downloads and checks throughout, and a required release also raises the
 * update notice.
 */
#include "game/platform/update_panel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/game_version.hpp"
#include "game/platform/update_notice.hpp"
#include "game/services/age_access.hpp"
#include "game/services/update_channel.hpp"
#include "game/style/icon_cells.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

constexpr const char* LEAVE_TEXT = "Quitte la partie ou le salon pour mettre à jour.";
constexpr const char* CONFIRM_TEXT = "Android te demandera de confirmer l’installation.";
constexpr const char* OPEN_FAILED_TEXT = "Impossible d’ouvrir le téléchargement. Réessaie plus tard.";

// The two ends of the pulse: `draw_pulse` blends from the rest colours to the peak colours.
const Color REST_FILL = Color::hex("#FF6B35");
const Color PEAK_FILL = Color::hex("#FFC857");
const Color REST_BORDER = Color::hex("#FFD883");
const Color PEAK_BORDER = Color::hex("#FFF5CE");

bool one_of(std::string_view value, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (value == n) return true;
    return false;
}

Color mix(const Color& a, const Color& b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// Each call makes a separate box. The fill and the shadow size of 3 match `draw_pulse` at amount
// zero, so the pulse starts without a jump.
StyleBoxFlatRef alert_style() {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = REST_FILL;
    s->border_color = Color::hex("#FFE7AD");
    s->set_corner_radius_all(14);
    s->set_content_margin(Side::Left, 10);
    s->set_content_margin(Side::Right, 10);
    s->set_border_width_all(3);
    s->shadow_color = Color(1.0f, 0.48f, 0.08f, 0.45f);
    s->shadow_size = 3;
    s->shadow_offset = {0, 0};
    return s;
}

std::unique_ptr<Button> page_button(const char* name, const char* text, bool accent = false) {
    auto b = ui_style::button(text, accent, 19);
    b->set_name(name);
    b->set_custom_minimum_size({0, 48});
    return b;
}

}  // namespace

UpdatePanel::UpdatePanel(UpdateService::Options service)
    : Node("UpdatePanel"), service_(std::make_unique<UpdateService>(std::move(service))) {
    // The interval counts from construction; the check at start-up is separate and goes through
    // `first_check_`.
    next_check_ms_ = clock::monotonic_msec() + CHECK_INTERVAL_MS;
    set_process(true);
}

UpdatePanel::~UpdatePanel() = default;

void UpdatePanel::enter_tree() {
    add_to_group(online_requirement::REQUIRED_UPDATE_GROUP);
    if (Input* input = tree()->find_service<Input>()) {
        // Both signals share one handler that ignores its argument and reads both states again.
        // Coming out of pause without the focus therefore still counts as inactive.
        const auto follow = [this, input](bool) { set_application_active(input->has_focus() && !input->is_app_paused()); };
        input->focus_changed.connect(this, follow);
        input->pause_changed.connect(this, follow);
    }
}

// Keeps a plain pointer to the host, which therefore has to outlive this panel's use of it. The
// widgets are owned by the page, and the page by the host once `new_page` has taken it.
void UpdatePanel::attach(UpdatePanelHost& host) {
    host_ = &host;
    auto stack = std::make_unique<VBoxContainer>("VelkstraUpdatesPanel");
    stack->separation = 16;
    stack->add(ui_style::label("MISES À JOUR", 36, true));
    stack->add(ui_style::label(std::string("Version installée : ") + version(), 20, false, ui_style::MUTED));
    auto* scroll = stack->emplace_child<TouchScroll>("UpdatesScroll");
    scroll->size_flags_vertical = size_flags::ExpandFill;
    auto note = ui_style::label("", 21, false, ui_style::MUTED);
    note->set_name("UpdatesNote");
    note->set_autowrap(true);
    note->size_flags_horizontal = size_flags::ExpandFill;
    note_ = scroll->add(std::move(note));
    auto* buttons = stack->emplace_child<VBoxContainer>("UpdatesButtons");
    check_button_ = buttons->add(page_button("UpdatesCheck", "RECHERCHER UNE MISE À JOUR"));
    download_button_ = buttons->add(page_button("UpdatesDownload", "TÉLÉCHARGER", true));
    suspend_button_ = buttons->add(page_button("UpdatesSuspend", "SUSPENDRE"));
    full_button_ = buttons->add(page_button("UpdatesFullDownload", "TÉLÉCHARGER L’APK COMPLÈTE"));
    check_button_->pressed.connect(this, [this] { service_->check(); });
    download_button_->pressed.connect(this, [this] { download(); });
    suspend_button_->pressed.connect(this, [this] { service_->cancel_download(); });
    full_button_->pressed.connect(this, [this] {
        // Tested at the click as well, since a session may have started after `refresh` last set
        // the button's state.
        if (!session_active()) service_->open_full_download();
    });
    stack->hide();
    // The raw pointer is taken before the move, after which `stack` is null.
    page_ = stack.get();
    host.new_page("updates", std::move(stack));

    // The footer button: an icon-sized button without text, its tooltip saying where it leads.
    auto footer = ui_style::button("", false, 18);
    footer->set_name("UpdatesFooterButton");
    footer->tooltip_text = "MISES À JOUR";
    footer->set_custom_minimum_size({0, 0});
    footer->size_flags_horizontal = size_flags::Fill | size_flags::Expand;
    // At rest it is its icon alone, like the account and settings buttons beside it.
    footer->style_normal = std::make_shared<StyleBoxEmpty>();
    {
        auto picture = std::make_unique<TextureRect>("UpdatesIcon");
        picture->mouse_filter = MouseFilter::Ignore;
        picture->ignore_texture_size = true;
        picture->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
        if (TextureRef sheet = cosmetic_art::load(icon_cells::SHEET)) {
            const float w = sheet->width() / float(icon_cells::COLUMNS), h = sheet->height() / float(icon_cells::ROWS);
            // The cell's index is split into column and row by remainder and division: in a sheet
            // of 4 columns, index 6 is column 2 of row 1.
            picture->region = Rect2({float(icon_cells::UPDATES % icon_cells::COLUMNS) * w, float(icon_cells::UPDATES / icon_cells::COLUMNS) * h}, {w, h});
            picture->set_texture(sheet);
        }
        picture->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 6);
        footer->add(std::move(picture));
    }
    // The resting look is saved after the empty normal style was set, so ending an alert brings
    // back the bare icon and not the default button face.
    rest_normal_ = footer->style_normal;
    rest_hover_ = footer->style_hover;
    rest_pressed_ = footer->style_pressed;
    rest_focus_ = footer->style_focus;
    rest_font_ = footer->font_color;
    // The state colours are optional; an unset one falls back to the normal font colour, so there
    // is always a value to restore.
    rest_hover_font_ = footer->font_hover_color.value_or(footer->font_color);
    rest_pressed_font_ = footer->font_pressed_color.value_or(footer->font_color);
    rest_focus_font_ = footer->font_focus_color.value_or(footer->font_color);
    alert_normal_ = alert_style();
    alert_hover_ = alert_style();
    alert_pressed_ = alert_style();
    alert_focus_ = alert_style();
    footer->set_visible(update_channel::ENABLED);
    // Without a slot the button is destroyed at the end of this method and `footer_` is not set,
    // which is why the other methods test it.
    if (Control* slot = host.update_slot()) {
        footer_ = slot->add(std::move(footer));
        footer_->pressed.connect(this, [this] { host_->navigate("updates"); });
    }

    // Connected before `start`, so a state change during start-up is not missed; the `refresh`
    // after it fills the page even if none was signalled.
    service_->state_changed.connect(this, [this] { refresh(); });
    service_->start();
    refresh();
    // The first check waits for the first `process` call instead of running while the menu is
    // still being built.
    first_check_ = update_channel::ENABLED;
}

// Without a host the answer is true, so every action guarded by this test stays off.
bool UpdatePanel::session_active() const {
    if (!host_) return true;
    return host_->can_resume() || host_->friends_group() || host_->mode_session_active() || host_->room_open();
}

// Coming back makes the next check due at once, however much of the interval was left; `process`
// still applies its other conditions.
void UpdatePanel::set_application_active(bool active) {
    if (active == app_active_) return;
    app_active_ = active;
    if (!active) stop_pulse();
    else next_check_ms_ = clock::monotonic_msec();  // due at once
}

void UpdatePanel::process(double delta) {
    if (!host_) return;
    if (first_check_) {
        first_check_ = false;
        service_->check();
    }
    service_->process(delta);
    const bool blocked = session_active();
    if (blocked != last_blocked_) {
        // Acts only on the change: entering a session cancels a running download once, and both
        // directions call `refresh` so the buttons follow.
        last_blocked_ = blocked;
        if (blocked) service_->cancel_download();
        refresh();
    }
    apply_requirement();
    const std::uint64_t now = clock::monotonic_msec();
    // A check that falls due during a session is not lost: the time stays in the past, so it runs
    // on the first allowed frame afterwards. Once an update is available there is nothing more to
    // look for.
    if (app_active_ && !blocked && now >= next_check_ms_ && service_->status() != "available" &&
        age_access::allows("updates")) {
        // The next time is set before the check starts, so the following frames do not ask again.
        next_check_ms_ = now + CHECK_INTERVAL_MS;
        service_->check();
    }
    if (update_channel::ENABLED && app_active_ && !blocked && service_->status() == "available" && footer_ &&
        footer_->is_visible_in_tree()) {
        // The step is held between 0 and 0.1 s, so a long frame moves the pulse a little instead
        // of making it jump, and `fmod` keeps the time within one period.
        pulse_time_ = std::fmod(pulse_time_ + std::min(std::max(delta, 0.0), 0.1), PULSE_PERIOD_S);
        // The cosine gives 0 at the start of a period, 1 at its middle and 0 again at its end, so
        // the loop has no visible seam.
        draw_pulse(0.5 - 0.5 * std::cos(2.0 * M_PI * pulse_time_ / PULSE_PERIOD_S));
    } else if (pulse_time_ != 0.0) {
        stop_pulse();
    }
}

void UpdatePanel::apply_requirement() {
    // The cheap test first: this runs every frame, and the session's state walks the scene.
    if (!online_requirement::pending() || session_active() || !host_->live() || !age_access::allows("updates")) return;
    // Activating the requirement can change what the age rules allow, so they are told before the
    // notice is considered.
    if (online_requirement::activate()) age_access::internet_requirement_changed();
    const Record& held = online_requirement::release();
    const std::int64_t code = held.empty() ? -1 : records::get_int(held, "version_code");
    // The code last announced is remembered, so the same release does not raise its notice again
    // on every frame after the player dismissed it.
    if (code == announced_) return;
    announced_ = code;
    show_required_notice(true);
}

// Nothing is raised over a match or a game that can be resumed. A notice already standing on the
// target is left as it is, whichever text it has.
void UpdatePanel::show_required_notice(bool startup) {
    if (!host_ || host_->can_resume() || host_->room_in_match() || host_->mode_session_in_match()) return;
    if (Node* target = host_->notice_target()) UpdateNotice::attach(*target, startup);
}

// The failure text is written after `refresh`, which would otherwise overwrite it with the
// service's details. It lasts until the next `refresh` rewrites the note.
void UpdatePanel::download() {
    if (session_active()) return;
    note_override_.clear();
    if (!ok(service_->open_download())) note_override_ = OPEN_FAILED_TEXT;
    refresh();
    if (!note_override_.empty() && note_) note_->set_text(note_override_);
}

void UpdatePanel::refresh() {
    if (!note_) return;
    const UpdateService& s = *service_;
    const std::string& status = s.status();
    const std::string& native = s.native_state();
    const bool blocked = session_active();
    const bool busy = s.native_busy();
    const bool gate = age_access::allows("updates");
    // A required release counts only when the service also has an available one to offer; the page
    // then shows the download even if the status is not "available".
    const bool required = !online_requirement::release().empty() && !s.available().empty();
    const bool offer = status == "available" || required;

    std::string note = required ? online_requirement::notice() + "\n\n" + s.detail() : s.detail();
    if (offer) note += "\n\n" + s.progress_message() + "\n" + (blocked ? LEAVE_TEXT : CONFIRM_TEXT);
    note_->set_text(note);

    check_button_->set_visible(status != "external_store");
    // For example, with native state "downloading" and `busy` true, the check and download buttons
    // are disabled and "SUSPENDRE" is shown; if an update is on offer and native updating exists,
    // the full download is visible but disabled.
    check_button_->set_disabled(status == "checking" || busy || one_of(native, {"staging", "installing", "confirm"}));
    download_button_->set_visible(offer);
    download_button_->set_text(s.action_label());
    download_button_->set_disabled(blocked || !gate || busy || one_of(native, {"installing", "installed", "current"}));
    suspend_button_->set_visible(busy && one_of(native, {"planning", "downloading", "reconstructing"}));
    full_button_->set_visible(offer && s.has_native() && !one_of(native, {"full", "idle", ""}));
    full_button_->set_disabled(blocked || !gate || busy || one_of(native, {"installing", "confirm", "staging"}));
    // Set before the tooltip, which reads `alert_`.
    set_alert(offer);
    if (footer_) footer_->tooltip_text = alert_ ? "MISE À JOUR DISPONIBLE" : "MISES À JOUR";
}

void UpdatePanel::set_alert(bool on) {
    // Repeated calls with the same value stop here, so a `refresh` during the pulse does not
    // restart it. Without a button the flag is still stored.
    if (on == alert_ || !footer_) {
        alert_ = on;
        return;
    }
    alert_ = on;
    if (on) {
        footer_->style_normal = alert_normal_;
        footer_->style_hover = alert_hover_;
        footer_->style_pressed = alert_pressed_;
        footer_->style_focus = alert_focus_;
        // `emplace` returns the colour it has just stored, so this one line sets the hover colour
        // and the normal one.
        footer_->font_color = footer_->font_hover_color.emplace(ui_style::INK);
        footer_->font_pressed_color = ui_style::INK;
        footer_->font_focus_color = ui_style::INK;
    } else {
        footer_->style_normal = rest_normal_;
        footer_->style_hover = rest_hover_;
        footer_->style_pressed = rest_pressed_;
        footer_->style_focus = rest_focus_;
        footer_->font_color = rest_font_;
        footer_->font_hover_color = rest_hover_font_;
        footer_->font_pressed_color = rest_pressed_font_;
        footer_->font_focus_color = rest_focus_font_;
    }
    footer_->set_font_size(18);
    draw_pulse(0.0);
    if (!on) stop_pulse();
}

void UpdatePanel::draw_pulse(double amount) {
    const float t = static_cast<float>(std::clamp(amount, 0.0, 1.0));
    for (const auto& s : {alert_normal_, alert_hover_, alert_pressed_, alert_focus_}) {
        // The boxes exist only after `attach`, while `stop_pulse` can come earlier through
        // `set_application_active`.
        if (!s) continue;
        s->bg_color = mix(REST_FILL, PEAK_FILL, t);
        s->border_color = mix(REST_BORDER, PEAK_BORDER, t);
        s->shadow_size = std::floor(3.0f + 5.0f * t);
    }
}

void UpdatePanel::stop_pulse() {
    if (footer_) footer_->self_modulate = Color(1, 1, 1);
    draw_pulse(0.0);
    pulse_time_ = 0.0;
}

}  // namespace velkstra::game
