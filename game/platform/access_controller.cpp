/*
 * Keeps the age screen in step with the language, the login choice and the age gate. Entering the
 * tree registers an observer on the gate and a handler for language changes; both can queue
 * `advance`, which takes the next step that the current state allows. A request made before a
 * language is chosen waits in `edit_after_language_` until the language handler picks it up.
 */
#include "game/platform/access_controller.hpp"

#include "engine/core/scene_tree.hpp"
#include "game/core/pilot_id.hpp"
#include "game/language/language.hpp"
#include "game/platform/age_screen.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game {

AccessController::AccessController(LoginChoice login_choice)
    : Node(NODE_NAME), login_choice_(std::move(login_choice)) {
    // Calling an empty std::function throws, so a missing choice becomes one that answers "none",
    // at which `advance` stops.
    if (!login_choice_) login_choice_ = [] { return std::string("none"); };
}

AccessController::~AccessController() {
    // The observer captures `this`, so it must not outlast the node. After `exit_tree` the id is
    // -1 and nothing is left to remove.
    if (observer_ >= 0) age_access::remove_observer(observer_);
}

void AccessController::enter_tree() {
    set_process_mode(ProcessMode::Always);
    if (observer_ < 0) observer_ = age_access::add_observer([this] { age_access_changed(); });
    tree()->call_deferred(this, [this] {
        if (auto* language = tree()->global_as<Language>(Language::NODE_NAME))
            language->language_selected.connect(this, [this](const std::string&) { on_language_selected(); });
        advance();
    });
}

void AccessController::exit_tree() {
    if (observer_ >= 0) age_access::remove_observer(observer_);
    observer_ = -1;
    close_screen();
}

bool AccessController::language_chosen() const {
    if (!tree()) return false;
    const auto* language = tree()->global_as<Language>(Language::NODE_NAME);
    return language && language->chosen();
}

AgeScreen* AccessController::screen() const { return screen_.get(); }

void AccessController::advance() {
    if (!language_chosen() || age_access::recovering()) return;
    const std::string active = profiles::active();
    const std::string login = login_choice_();
    // When `begin_recovery` returns false, control falls through to the ordinary steps below.
    if (active == pilot_id::PENDING && age_access::recovery_requested() && login == "google") {
        age_access::select_profile(pilot_id::PENDING);
        if (age_access::begin_recovery()) return;
    }
    if (login == "none") return;
    if (active == pilot_id::PENDING && profiles::registry().get_bool("pilots", "empty_intentional", false)) return;
    // The band and skip tests below are meant for the active pilot, so the gate has to be on that
    // pilot first.
    if (age_access::profile() != active) {
        age_access::select_profile(active);  // its publication brings the next advance
        return;
    }
    if (age_access::band() != "unknown" || age_access::skipped()) return;
    if (!age_access::restore_declaration()) show_age_screen();
}

void AccessController::show_age_screen() {
    if (!language_chosen() || age_access::recovering() || age_access::band() != "unknown" || screen()) return;
    auto* made = tree()->root()->add(std::make_unique<AgeScreen>(open_policy));
    screen_ = made;
}

void AccessController::request_age_screen() {
    if (AgeScreen* open = screen()) {
        // A closed screen can still be held here while it waits for deletion. Dropping the handle
        // lets `show_age_screen` make a new one.
        if (!open->is_queued_for_deletion()) {
            open->visible = true;
            return;
        }
        screen_.reset();
    }
    if (!language_chosen()) {
        edit_after_language_ = true;
        if (tree())
            if (auto* language = tree()->global_as<Language>(Language::NODE_NAME)) language->open_picker();
        return;
    }
    // The edit has to start first, because the AgeScreen constructor reads `editing()` to choose
    // its second button.
    age_access::edit_declaration();
    show_age_screen();
}

void AccessController::on_language_selected() {
    if (edit_after_language_) {
        // Cleared before the deferred call, so a later language change goes back to `advance`.
        edit_after_language_ = false;
        tree()->call_deferred(this, [this] {
            age_access::edit_declaration();
            show_age_screen();
        });
        return;
    }
    tree()->call_deferred(this, [this] { advance(); });
}

void AccessController::age_access_changed() {
    // Closing comes first because `show_age_screen` does nothing while a screen is held.
    close_screen();
    if (age_access::band() == "unknown" && tree()) tree()->call_deferred(this, [this] { advance(); });
}

void AccessController::close_screen() {
    if (AgeScreen* open = screen()) open->close();
    screen_.reset();
}

void AccessController::set_foreground(bool value) { age_access::foreground(value); }

}  // namespace velkstra::game
