/*
 * Shows the first screen of a player who has no stored way of playing or no finished pilot, and
 * leads them through Google or guest sign-in to a pilot. Button handlers change a few members
 * (`operation`, `choosing`, `creating_local`, `local_error`) and call refresh(). refresh() asks
 * view() for the whole picture, computed afresh from those members, the service, the age gate and
 * the profiles, and copies it to the controls. The service's `changed` signal takes the same path.
 * refresh() also closes the screen once a choice and an active pilot exist.
 */
#include "game/login/login_screen.hpp"

#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/account/account_rosters.hpp"
#include "game/account/login_choice.hpp"
#include "game/login/google_button.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/vehicles/model_factory.hpp"

namespace velkstra::game {

namespace {

const char* const CANT_PREPARE = "Impossible de préparer la connexion sur cet appareil.";
const char* const CANT_CREATE = "Impossible de créer le pilote sur cet appareil. Réessaie.";
// view() compares a reason with this whole text and shows a shorter hint in its place. A notice
// that differs by one character is shown as it is.
const char* const ROSTER_UNAVAILABLE = "Sauvegarde des pilotes indisponible. Tes données locales sont conservées.";

// The small 3D view of the illustration: a lit car of its own world on a transparent background,
// seen from a fixed camera, drawn once (nothing in it moves).
std::unique_ptr<TextureRect> car_view() {
    auto view = std::make_unique<TextureRect>("LoginArtSpace");
    view->size_flags_vertical = size_flags::ExpandFill;
    view->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    view->ignore_texture_size = true;
    view->mouse_filter = MouseFilter::Ignore;
    // The viewport is a child of the rectangle that displays its texture, so the two are freed
    // together.
    auto* viewport = view->emplace_child<SubViewport>("LoginCarViewport");
    viewport->width = 480;
    viewport->height = 300;
    viewport->own_world = true;
    viewport->transparent_bg = true;
    viewport->msaa = 2;
    viewport->update_mode = SubViewport::UpdateMode::Once;
    auto* env = viewport->emplace_child<WorldEnvironment>("LoginCarEnvironment");
    env->environment->background_mode = BackgroundMode::ClearColor;
    env->environment->ambient_light_color = Color::hex("#FFE8D0");
    env->environment->ambient_light_energy = 0.7f;
    auto* sun = viewport->emplace_child<DirectionalLight3D>("LoginCarLight");
    sun->set_rotation(Vector3(-0.85f, -0.6f, 0.0f));
    sun->light_energy = 1.2f;
    auto* camera = viewport->emplace_child<Camera3D>("LoginCarCamera");
    camera->fov = 30.0f;
    camera->set_position(Vector3(5.2f, 2.6f, 6.4f));
    camera->look_at(Vector3(0.0f, 0.55f, 0.0f));
    camera->make_current();
    auto* car = viewport->emplace_child<Node3D>("LoginCar");
    ModelFactory models;
    models.cartoon_step = cartoon_models::attach;
    models.car_model(*car, Color::hex("#FF6B35"), 10, 1, 1);
    view->set_texture(viewport->texture());
    return view;
}
// Radians per second: a full turn of the ring takes about 2.1 seconds.
constexpr double ICON_TURN_RATE = 3.0;

// The age bands for which view() disables the Google button and refresh() may create the first
// pilot unasked.
bool child_band(const std::string& band) { return band == "under12" || band == "twelve_pending"; }

}  // namespace

LoginStatusIcon::LoginStatusIcon() : Control("LoginStatusIcon"), tint(ui_style::ORANGE) {
    set_custom_minimum_size({SIZE, SIZE});
    mouse_filter = MouseFilter::Ignore;
}

void LoginStatusIcon::draw() {
    const Vector2 c = size() * 0.5f;
    const float r = SIZE * 0.5f;
    // The error form is a disc with an exclamation mark, a stroke above a dot. It does not use
    // `angle`, so it stands still.
    if (error) {
        draw_circle(c, r * 0.86f, tint);
        const Color mark(1, 1, 1);
        draw_line(c + Vector2(0, -r * 0.46f), c + Vector2(0, r * 0.12f), mark, 4.0f);
        draw_circle(c + Vector2(0, r * 0.42f), 2.4f, mark);
        return;
    }
    // Three quarters of a ring: its gap shows the turn.
    draw_arc(c, r * 0.74f, angle, angle + 4.7f, 28, tint, 4.5f);
}

LoginScreen::LoginScreen() : CanvasLayer(NODE_NAME, DEPTH) {
    // process() has to run from the start: it turns the icon and also continues a choice that
    // waits for the age screen.
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

// Height decides the compact form and width the rest. 1280x720 gives title 54, margin 32, status
// 29 and two columns; 960x540 gives 40, 20 and 23, still with two columns; below a width of 880
// the illustration goes.
LoginScreen::Layout LoginScreen::layout_for(float width, float height) {
    Layout l;
    l.compact = height <= 540;
    l.title_size = l.compact ? 40 : 54;
    l.margin = l.compact ? 20 : 32;
    l.status_size = width < 1100 ? 23 : 29;
    l.two_columns = width >= 880;
    return l;
}

// refresh() closes the screen on the exact opposite of this test. The two must change together, or
// a screen could open and close at once.
bool LoginScreen::needed() { return login_choice::mode() == "none" || profiles::active() == profiles::PENDING; }

LoginScreen* LoginScreen::open_if_needed(Node* parent, AccountService* service) {
    if (!parent || !service) return nullptr;
    // A screen already open is returned without asking needed() again. One that is closing is
    // passed over, so a new screen can take its place before the old one is freed.
    if (auto* open = dynamic_cast<LoginScreen*>(parent->find_child(NODE_NAME, false)); open && !open->closing_) return open;
    if (!needed()) return nullptr;
    auto screen = std::make_unique<LoginScreen>();
    // The service is set before the node joins the tree, because ready() connects to its signal.
    screen->service = service;
    return static_cast<LoginScreen*>(parent->add_child(std::move(screen)));
}

// ---------------------------------------------------------------- building

void LoginScreen::ready() {
    // The controls must exist first: apply_layout() and refresh() write to them through the
    // pointers that build() stores.
    build();
    if (auto* s = service.get()) s->changed.connect(this, [this] { refresh(); });
    root_->resized.connect(this, [this] { apply_layout(); });
    apply_layout();
    refresh();
}

void LoginScreen::build() {
    // Everything is created once, including controls that are rarely seen. Visibility is left to
    // refresh() and the sizes that depend on the window to apply_layout().
    root_ = emplace_child<Control>("LoginRoot");
    root_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* paper = root_->emplace_child<Panel>("LoginPaper");
    paper->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto fill = ui_style::panel(ui_style::PAPER, ui_style::PAPER, 0);
    fill->shadow_size = 0;
    paper->style = fill;

    auto* columns = root_->emplace_child<HBoxContainer>("LoginColumns");
    columns->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    columns->separation = 0;

    // The illustration column: the paddock picture covering it, the brand art and the caption.
    auto* holder = columns->emplace_child<Control>("LoginIllustration");
    illustration_ = holder;
    holder->size_flags_vertical = size_flags::Fill;
    holder->clip_contents = true;
    auto* paddock = holder->emplace_child<TextureRect>("LoginPaddock");
    paddock->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    paddock->stretch_mode = TextureRect::Stretch::KeepAspectCovered;
    paddock->ignore_texture_size = true;
    paddock->mouse_filter = MouseFilter::Ignore;
    paddock->set_texture(Texture2D::load(files::asset_path("progression/paddock.png")));
    auto* art = holder->emplace_child<VBoxContainer>("LoginArtColumn");
    art->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The logo sits on the sky, in the upper part; the caption on the tarmac below.
    auto* above_logo = art->emplace_child<Control>("LoginArtTop");
    above_logo->set_custom_minimum_size({0, 56});
    auto* logo = art->add(ui_style::logo());
    logo->set_name("LoginLogo");
    logo->size_flags_vertical = size_flags::Fill;
    logo->set_custom_minimum_size({0, 200});
    art->add(car_view());
    auto* caption = art->add(ui_style::label("PETITES VOITURES. GRANDS DUELS.", 22, true, ui_style::PAPER));
    caption->set_name("LoginCaption");
    caption->horizontal_alignment = HorizontalAlignment::Center;
    auto* below_caption = art->emplace_child<Control>("LoginArtBottom");
    below_caption->set_custom_minimum_size({0, 40});

    // The panel: a vertical touch scroll holding one column.
    auto* scroll = columns->emplace_child<TouchScroll>("LoginScroll");
    scroll->size_flags_horizontal = size_flags::ExpandFill;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->follow_focus = true;
    // apply_layout() finds this container by its name, so a rename has to be made in both places.
    auto* margin = scroll->emplace_child<MarginContainer>("LoginMargin");
    margin->size_flags_horizontal = size_flags::ExpandFill;
    auto* column = margin->emplace_child<VBoxContainer>("LoginColumn");
    column->separation = 12;
    column->size_flags_horizontal = size_flags::ExpandFill;

    auto* accent = column->emplace_child<Panel>("LoginAccent");
    auto bar = ui_style::panel(ui_style::ORANGE, ui_style::ORANGE, 3);
    bar->shadow_size = 0;
    accent->style = bar;
    accent->set_custom_minimum_size({72, 6});
    accent->size_flags_horizontal = size_flags::ShrinkBegin;
    title_ = column->add(ui_style::label("À TOI DE JOUER !", 54, true));
    title_->set_name("LoginTitle");

    auto* choice = column->emplace_child<VBoxContainer>("LoginChoiceGroup");
    choice_group_ = choice;
    choice->separation = 10;
    choice->add(ui_style::label("Choisis comment jouer.", 22))->set_name("LoginPrompt");
    damaged_line_ = choice->add(ui_style::label(DAMAGED, 17, false, ui_style::MUTED));
    damaged_line_->set_name("LoginDamaged");
    damaged_line_->set_autowrap(true);
    google_ = choice->add(google_button::make());
    google_->set_name("ContinueGoogle");
    google_->set_custom_minimum_size({0, 58});
    google_->pressed.connect(this, [this] { continue_with("google"); });
    choice->add(ui_style::label("Retrouve tes pilotes ou commence à jouer.", 17, false, ui_style::MUTED))->set_autowrap(true);
    choice->emplace_child<Control>("LoginGap")->set_custom_minimum_size({0, 8});
    guest_ = choice->add(ui_style::button("JOUER EN INVITÉ", false, 20));
    {
        auto outline = ui_style::panel(ui_style::PAPER, ui_style::INK, 12);
        outline->set_border_width_all(2);
        // Only the normal style is replaced; the hover and pressed styles stay those of the shared
        // button.
        guest_->style_normal = outline;
        guest_->font_color = ui_style::INK;
    }
    guest_->set_name("ContinueGuest");
    guest_->pressed.connect(this, [this] { continue_with("guest"); });
    choice->add(ui_style::label("Progression sur cet appareil.", 17, false, ui_style::MUTED));
    choice->add(ui_style::label("Tu pourras associer Google plus tard.", 17, false, ui_style::MUTED));

    auto* progress = column->emplace_child<VBoxContainer>("LoginProgress");
    progress_group_ = progress;
    progress->separation = 12;
    progress->alignment = BoxContainer::Alignment::Center;
    auto* status_row = progress->emplace_child<HBoxContainer>("LoginStatusRow");
    status_row->separation = 12;
    status_row->alignment = BoxContainer::Alignment::Center;
    status_icon_ = status_row->emplace_child<LoginStatusIcon>();
    status_title_ = status_row->add(ui_style::label("Connexion…", 29, true));
    status_title_->set_name("LoginStatusTitle");
    // refresh() sets text that has already gone through translate(), so an automatic pass would
    // work on the translated result. The message line below follows the same rule.
    status_title_->auto_translate = false;  // translated explicitly below
    message_line_ = progress->add(ui_style::label("", 18, false, ui_style::MUTED));
    message_line_->set_name("LoginMessage");
    message_line_->auto_translate = false;
    message_line_->set_autowrap(true);
    message_line_->horizontal_alignment = HorizontalAlignment::Center;
    retry_ = progress->add(ui_style::button("RÉESSAYER", true, 20));
    retry_->set_name("RetryLogin");
    retry_->pressed.connect(this, [this] { retry(); });
    back_ = progress->add(ui_style::button("REVENIR AU CHOIX", false, 20));
    back_->set_name("BackToLoginChoice");
    back_->pressed.connect(this, [this] { back_to_choice(); });
    assurance_ = progress->add(ui_style::label("Tes pilotes et ta progression sont conservés.", 16, false, ui_style::MUTED));
    assurance_->set_name("LoginAssurance");
    assurance_->horizontal_alignment = HorizontalAlignment::Center;

    // The button stands outside both groups because it has its own condition: a linked Google
    // account without pilots hides the choice group but may still need this button.
    create_ = column->add(ui_style::button("CRÉER UN PILOTE", true, 22));
    create_->set_name("CreateFirstPilot");
    create_->pressed.connect(this, [this] { create(); });

    // The filler takes the free height and pushes the privacy button to the bottom. refresh()
    // shows it only in the choice phase.
    auto* filler = column->emplace_child<Control>("LoginFiller");
    filler_ = filler;
    filler->size_flags_vertical = size_flags::ExpandFill;

    auto* privacy = column->add(ui_style::button("Confidentialité et sécurité", false, 16));
    privacy->set_name("LoginPrivacy");
    auto clear = ui_style::panel(Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, 0);
    clear->shadow_size = 0;
    privacy->style_normal = privacy->style_hover = privacy->style_pressed = clear;
    privacy->font_color = ui_style::MUTED;
    // The callback is read at the press, so the owner may set it after the screen is built.
    // Without one the button does nothing.
    privacy->pressed.connect(this, [this] {
        if (open_privacy) open_privacy();
    });
}

void LoginScreen::apply_layout() {
    if (!root_) return;
    const auto size = root_->size();
    const auto l = layout_for(size.x, size.y);
    title_->set_font_size(l.title_size);
    status_title_->set_font_size(l.status_size);
    if (auto* margin = dynamic_cast<MarginContainer*>(root_->find_control("LoginMargin")))
        margin->set_margin_all(static_cast<float>(l.margin));
    illustration_->set_visible(l.two_columns);
    // With two columns the illustration takes 46 % of the width, about 589 of 1280. With one
    // column its minimum is zero.
    illustration_->set_custom_minimum_size({l.two_columns ? size.x * 0.46f : 0.0f, 0});
}

// ---------------------------------------------------------------- the view

LoginScreen::View LoginScreen::view() const {
    // `phase` selects what is on screen, and `stage` names the step that an error title reports.
    // Nothing is stored here, so the method may be called at any time.
    View v;
    const auto* s = service.get();
    auto& gate = access_gate();
    const bool linked = s && s->has_google_account();
    const bool needs_login = linked && s->google_needs_login();
    // A local error counts for everyone, but the service's notices count only with a linked
    // account. Without one, an old notice alone does not replace the choice with an error.
    const bool failed = !local_error.empty() || needs_login || (linked && (!s->auth_notice.empty() || !s->pilot_sync_notice.empty()));
    // Local creation comes first: its failure also fills `local_error`, and the next test would
    // then report it as a connection error.
    if (operation == "local") v.stage = "creating";
    else if (needs_login || !local_error.empty() || (s && !s->auth_notice.empty())) v.stage = "connecting";
    else if (linked) v.stage = s->pilot_sync_stage.empty() ? "loading" : s->pilot_sync_stage;
    else v.stage = "connecting";

    const bool busy = s && s->auth_busy();
    // Running work is tested before failure, so a notice left by an earlier attempt does not show
    // as an error while a new attempt is under way.
    if (s && s->syncing_pilots) v.phase = s->pilot_sync_stage.empty() ? "loading" : s->pilot_sync_stage;
    else if (creating_local) v.phase = "creating";
    else if (choosing || busy) v.phase = operation == "roster" ? "loading" : "connecting";
    else if (failed) v.phase = "error";
    else if (linked && gate.recovering()) {
        // A linked account still in recovery does not get the choice back: with a session it shows
        // as loading, without one as an error that offers a retry.
        v.phase = s->session ? "loading" : "error";
        v.stage = "connecting";
    } else v.phase = "choice";

    const auto band = gate.band();
    v.choice_visible = v.phase == "choice" && !linked;
    // The choice is asked again because the one kept on this device could not be read.
    v.damaged_notice = v.choice_visible && login_choice::damaged();
    v.progress_visible = v.phase != "choice";
    v.google_disabled = choosing || child_band(band);
    v.guest_disabled = choosing;
    const bool no_pilot = profiles::ids().empty();
    // An empty pilot list is not enough to offer creation. Either the service must have a roster
    // marked ready, or the registry must record that the list is empty on purpose.
    const bool roster_known = (s && !s->pilot_roster_ready.empty()) || profiles::registry().get_bool("pilots", "empty_intentional");
    v.create_visible = v.phase == "choice" && no_pilot && roster_known;
    v.create_disabled = choosing || busy;
    v.retry_visible = v.phase == "error";
    // Going back is offered only after a Google attempt that linked no account, the same condition
    // that back_to_choice() checks.
    v.back_visible = v.phase == "error" && !linked && operation == "google";
    v.error_icon = v.phase == "error";

    if (v.phase == "error") {
        if (v.stage == "loading") v.title = "Impossible de charger tes pilotes.";
        else if (v.stage == "creating") v.title = "Impossible de créer ton pilote.";
        else if (operation != "guest") v.title = "Connexion Google impossible.";
        else v.title = "Impossible de continuer en invité.";
        std::string reason;
        // The first text that is not empty wins, from the screen's own error down to the service's
        // general message. The service's candidates are null when there is no service.
        for (const std::string* candidate : {&local_error, s ? &s->auth_notice : nullptr, s ? &s->pilot_sync_notice : nullptr,
                                             s ? &s->message : nullptr})
            if (candidate && !candidate->empty() && reason.empty()) reason = *candidate;
        // An account that must sign in again gets this request in place of a sync notice or
        // general message, but not in place of a local error or sign-in notice.
        if (needs_login && local_error.empty() && (!s || s->auth_notice.empty())) reason = "Reconnecte-toi avec Google.";
        v.message = reason == ROSTER_UNAVAILABLE ? "Vérifie ta connexion, puis réessaie." : reason;
    } else if (v.phase == "loading") {
        v.title = "Chargement de tes pilotes…";
    } else if (v.phase == "creating") {
        v.title = "Création de ton pilote…";
    } else {
        v.title = "Connexion…";
    }
    return v;
}

void LoginScreen::refresh() {
    if (closing_) return;
    const auto* s = service.get();
    // A successful sign-in ends here: its callbacks only call finish_choice(), and this test sees
    // that a choice and an active pilot are present.
    if (login_choice::mode() != "none" && profiles::active() != profiles::PENDING) {
        close();
        return;
    }
    auto& gate = access_gate();
    // A recovery of this account found no pilot on the server: a child, or a player who skipped
    // the age question, gets the first local pilot without being asked.
    if (profiles::active() == profiles::PENDING && !gate.recovering() &&
        (child_band(gate.band()) || gate.skipped()) && local_error.empty() && !auto_create_queued_) {
        // The mark holds the account whose recovery came back empty. It must equal the present
        // owner, so a mark left by another account creates no pilot.
        const auto recovered = profiles::registry().get_text("pilots", "recovered_empty_account");
        if (!recovered.empty() && recovered == profiles::owner()) {
            auto_create_queued_ = true;
            if (tree()) tree()->call_deferred(this, [this] {
                auto_create_queued_ = false;
                create();
            });
        }
    }
    const auto v = view();
    // process() reads this copy on each frame to decide whether the icon turns, without computing
    // the view again.
    phase = v.phase;
    if (!root_) return;
    choice_group_->set_visible(v.choice_visible);
    damaged_line_->set_visible(v.damaged_notice);
    progress_group_->set_visible(v.progress_visible);
    filler_->set_visible(v.phase == "choice");
    google_->set_disabled(v.google_disabled);
    guest_->set_disabled(v.guest_disabled);
    create_->set_visible(v.create_visible);
    create_->set_disabled(v.create_disabled);
    retry_->set_visible(v.retry_visible);
    back_->set_visible(v.back_visible);
    message_line_->set_visible(v.phase == "error");
    assurance_->set_visible(v.phase == "error");
    status_title_->set_text(translation::translate(v.title));
    message_line_->set_text(translation::translate(v.message));
    // A redraw is asked for here only when the icon changes form; the turning ring gets its
    // redraws from process().
    if (status_icon_ && status_icon_->error != v.error_icon) {
        status_icon_->error = v.error_icon;
        status_icon_->queue_redraw();
    }
    (void)s;
}

void LoginScreen::process(double delta) {
    if (waiting_age_ && !(age_screen_open && age_screen_open())) {
        // The step is moved out and the member cleared before the call, so it runs once even if it
        // changes the screen's state. A moved-from function has no defined content, hence the
        // explicit null.
        auto next = std::move(waiting_age_);
        waiting_age_ = nullptr;
        next();
    }
    if (status_icon_ && (phase == "connecting" || phase == "loading" || phase == "creating")) {
        // The angle is wrapped at a full turn so that it stays small and keeps its precision. At
        // 60 frames a second it grows by 0.05 a frame.
        icon_angle_ = std::fmod(icon_angle_ + static_cast<float>(ICON_TURN_RATE * delta), 6.2831853f);
        status_icon_->angle = icon_angle_;
        status_icon_->queue_redraw();
    }
}

// ---------------------------------------------------------------- actions

void LoginScreen::after_age(std::function<void()> next) {
    // The step runs at once when no age screen came up; otherwise process() runs it after that
    // screen has gone, answered or not. The step must therefore look at the gate again by itself.
    const bool opened = show_age_screen && show_age_screen();
    if (opened && age_screen_open && age_screen_open()) waiting_age_ = std::move(next);
    else next();
}

void LoginScreen::finish_choice() {
    // The flag is cleared before refresh(), since view() shows "connecting" and disables the
    // buttons for as long as it is set.
    choosing = false;
    refresh();
}

void LoginScreen::continue_with(const std::string& method) {
    auto* s = service.get();
    // One attempt at a time: a second press, or one during the service's own sign-in or sync, is
    // ignored.
    if (!s || choosing || s->auth_busy() || s->syncing_pilots) return;
    if (method != "google" && method != "guest") return;
    operation = method;
    local_error.clear();
    choosing = true;
    refresh();
    auto& gate = access_gate();
    // The gate is pointed at the active profile before its band is read below.
    gate.select_profile(profiles::active());

    auto google_failed = [this] {
        auto* svc = service.get();
        if (!svc) return;
        // A cancelled sign-in leaves the error empty, so a player without a linked account returns
        // to the choice and sees no failure.
        local_error = svc->google_cancelled ? "" : !svc->google_available() ? svc->google_status_text() : svc->message;
    };

    // With an unknown age and a pending pilot, Google is tried before the age question, since the
    // account may already have pilots. The recovery state covers this attempt: a failure ends it,
    // a success leaves it on. A recovery already begun is continued.
    if (method == "google" && gate.band() == "unknown" && profiles::active() == profiles::PENDING) {
        if (!gate.recovering() && !gate.begin_recovery()) {
            local_error = CANT_PREPARE;
            finish_choice();
            return;
        }
        s->retry_capabilities([this, google_failed] {
            // The service is fetched again in each callback because it may have gone while the
            // request was running.
            auto* svc = service.get();
            if (!svc) return;
            svc->connect_google("login", [this, google_failed](bool ok) {
                if (!ok) {
                    google_failed();
                    access_gate().end_recovery();
                }
                finish_choice();
            });
        });
        return;
    }

    // This part may run much later, after the age screen, so it takes nothing from the checks
    // above for granted and reads the service and the gate anew.
    auto go_on = [this, method, google_failed] {
        auto* svc = service.get();
        if (!svc) return;
        if (method == "guest") {
            if (svc->choose_guest()) {
                // Cleared before create(), which does not touch it. If it stayed set, a failed
                // creation would show as "connecting" with its error and retry button hidden.
                choosing = false;
                create();
                return;
            }
            local_error = svc->message;
            finish_choice();
            return;
        }
        // Tested only now because the age just given may rule Google out; the gate's own notice
        // then becomes the error.
        if (!access_gate().allows("google")) {
            local_error = access_gate().notice();
            finish_choice();
            return;
        }
        svc->retry_capabilities([this, google_failed] {
            auto* svc2 = service.get();
            if (!svc2) return;
            svc2->connect_google("login", [this, google_failed](bool ok) {
                if (!ok) google_failed();
                finish_choice();
            });
        });
    };

    if (gate.band() == "unknown") {
        // A declaration kept earlier may settle the band without asking. If it does not, a guest
        // who skipped the question before is not asked again, whereas Google asks in spite of the
        // skip.
        gate.restore_declaration();
        if (gate.band() == "unknown" && !(method == "guest" && gate.skipped())) {
            after_age(go_on);
            return;
        }
    }
    go_on();
}

void LoginScreen::retry() {
    auto* s = service.get();
    if (!s || choosing || s->auth_busy() || s->syncing_pilots) return;
    // `operation` still names the step that failed, so a failed creation is repeated without going
    // through sign-in again.
    if (operation == "local") {
        create();
        return;
    }
    if (s->has_google_account() && s->google_needs_login()) {
        continue_with("google");
        return;
    }
    if (s->has_google_account()) {
        // While `choosing` is set, this value makes view() say that pilots are loading and not
        // that a connection is being made.
        operation = "roster";
        local_error.clear();
        choosing = true;
        refresh();
        auto sync = [this] {
            auto* svc = service.get();
            if (!svc) return;
            svc->sync_pilots();
            // Called without waiting for the sync to finish: if it is still running, the service's
            // `syncing_pilots` keeps the loading phase on screen.
            finish_choice();
        };
        // A session with 20 seconds left is renewed before the sync, one with 60 seconds left is
        // used as it is. This keeps the session from running out in the middle of the request.
        if (!s->session || s->session->expires_within(clock::unix_seconds(), 30)) {
            s->authenticate([this, sync](bool ok) {
                auto* svc = service.get();
                if (!svc) return;
                if (!ok) {
                    local_error = svc->message;
                    finish_choice();
                    return;
                }
                sync();
            });
            return;
        }
        sync();
        return;
    }
    continue_with(operation);
}

void LoginScreen::back_to_choice() {
    auto* s = service.get();
    if (!s || choosing || s->auth_busy() || s->syncing_pilots || s->has_google_account() || operation != "google") return;
    // An open recovery is ended so that the next choice starts afresh. With the error cleared as
    // well and no account linked, view() returns to the choice phase.
    if (access_gate().recovering()) access_gate().end_recovery();
    local_error.clear();
    refresh();
}

void LoginScreen::create() {
    // Creation can be started by the button, the guest path, a retry or the deferred call in
    // refresh(), so a run in progress or a closing screen ends the call here.
    if (creating_local || closing_) return;
    creating_local = true;
    operation = "local";
    local_error.clear();
    refresh();
    const auto id = profiles::create_default();
    // Both steps must succeed. An empty id stops before the onboarding step, and either failure
    // leaves the screen open with the retry button.
    if (id.empty() || !ok(profiles::finish_onboarding(id))) {
        local_error = CANT_CREATE;
        creating_local = false;
        refresh();
        return;
    }
    creating_local = false;
    // Listeners learn of the new pilot before the screen goes. This screen listens too, and its
    // refresh() may already close it; the close() below then returns at once.
    if (auto* s = service.get()) s->changed.emit();
    close();
}

void LoginScreen::close() {
    if (closing_) return;
    // Set before the signal, so a listener that leads back to refresh() or close() finds the
    // screen closing, and `settled` is emitted only once.
    closing_ = true;
    settled.emit();
    queue_free();
}

}  // namespace velkstra::game
