/*
 * Builds the pilot list and the achievements page, and runs creating, renaming, deleting and
 * switching pilots. setup() makes the fixed controls once; refresh_profiles() rebuilds the rows,
 * then refresh_account_capacity() asks whether the account has room and
 * refresh_creation_controls() sets the buttons and the status line. The dialogs are tied to the
 * pilot that was active when they opened and close if another takes its place. Callbacks for later
 * answers hold handles, since the page or the dialog may be gone by then. A message in notice
 * outlives a rebuild until a later action clears it.
 */
#include "game/menu/pilots_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/account/account_rosters.hpp"
#include "game/account/account_service.hpp"
#include "game/camera/driving_feedback.hpp"
#include "game/garage/identity.hpp"
#include "game/menu/badge_menu_page.hpp"
#include "game/menu/account_panel.hpp"
#include "game/menu/cloud_progression.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/page_text.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/pilot_dialogs.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// All three answer the same test, blocked(); which one is shown depends on whether the page is
// drawn, a pilot is created or one is chosen.
constexpr const char* BLOCKED_STATUS = "Termine ou quitte la partie pour changer de pilote.";
constexpr const char* BLOCKED_CREATE = "Quitte la partie avant de créer un pilote.";
constexpr const char* BLOCKED_SWITCH = "Termine ou quitte la partie et le salon avant de changer de pilote.";

// The match profile a pilot switch starts from; the new pilot's file then fills it.
Record reset_profile() {
    return Record{{"name", "Pilote"}, {"vehicle", 0}, {"paint", "orange"}, {"number", 1}, {"track", 0},
                  {"difficulty", 1}, {"feel", 1}, {"format", 1}, {"wins", 3}, {"participants", 6}, {"duration", 60}};
}

Button* text_button(Control& parent, const std::string& name, const std::string& text, bool accent, int size) {
    auto b = ui_style::button(text, accent, size);
    b->set_name(name);
    return parent.add(std::move(b));
}

}  // namespace

void PilotsPages::setup(GarageMenu& garage) {
    garage_ = &garage;
    badges = static_cast<BadgeMenuPage*>(garage.new_page("achievements", std::make_unique<BadgeMenuPage>()));
    badges->setup(garage);
    badges->owner.filter = filter;

    page = garage.new_page("profiles", std::make_unique<MenuPage>("PilotsPage"));
    page->setup(garage);
    auto* column = page->emplace_child<VBoxContainer>("PilotsColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 12;
    auto* heading = column->emplace_child<HBoxContainer>("PilotsHeading");
    auto* title = heading->add(ui_style::label("MES PILOTES", 32, true));
    title->size_flags_horizontal = size_flags::ExpandFill;
    count = heading->add(ui_style::label("", 18, false, ui_style::MUTED));
    count->set_name("PilotCount");
    count->auto_translate = false;  // filled after translation
    count->size_flags_vertical = size_flags::ShrinkCenter;
    column->add(ui_style::label("Chaque pilote garde son XP, ses réussites et son garage.", 19, false, ui_style::MUTED))
        ->set_name("PilotsLine");
    backups = text_button(*column, "PilotBackups", "SAUVEGARDER / RETROUVER MES PILOTES  ›", false, 22);
    backups->pressed.connect(this, [this] { backups_pressed(); });
    auto* scroll = column->emplace_child<TouchScroll>("PilotsScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    list = scroll->emplace_child<VBoxContainer>("PilotRows");
    list->separation = 10;
    list->size_flags_horizontal = size_flags::ExpandFill;
    list->mouse_filter = MouseFilter::Pass;
    create = text_button(*column, "CreatePilot", "CRÉER UN PILOTE", true, 24);
    create->pressed.connect(this, [this] { create_pressed(); });
    status = column->add(ui_style::label("", 18, false, ui_style::MUTED));
    status->set_name("PilotStatus");
    status->set_autowrap(true);

    if (AccountService* account = garage.store_account) {
        account->session_changed.connect(this, [this] { account_changed(); });
    }
}

bool PilotsPages::blocked() const { return garage_ && garage_->identity_change_blocked(); }

// A closing dialog still exists until it is freed, so it counts as absent here; that lets a new
// one open right after close().
PilotNameDialog* PilotsPages::name_dialog() const {
    PilotNameDialog* d = name_dialog_.get();
    return d && !d->closing() ? d : nullptr;
}

PilotDeleteDialog* PilotsPages::delete_dialog() const {
    PilotDeleteDialog* d = delete_dialog_.get();
    return d && !d->closing() ? d : nullptr;
}

// Deals with one dialog per call, the delete dialog first. True means that a dialog took the
// request, even when a running deletion made back() leave it open, so a caller that loops until
// false needs another way out.
bool PilotsPages::close_name_dialog() {
    if (PilotDeleteDialog* d = delete_dialog()) {
        d->back();
        return true;
    }
    if (PilotNameDialog* d = name_dialog()) {
        d->close();
        return true;
    }
    return false;
}

void PilotsPages::refresh_badges() {
    if (badges) badges->refresh();
}

bool PilotsPages::roster_full() const { return static_cast<int>(profiles::ids().size()) >= profiles::MAX_PILOTS; }

std::string PilotsPages::account_id() const {
    AccountService* account = garage_ ? garage_->store_account : nullptr;
    return account && account->session ? account->session->user_id : std::string();
}

void PilotsPages::refresh_profiles() {
    if (!garage_ || !list) return;
    // The list is rebuilt many times, and the flag keeps this to a single connection. The update
    // is deferred, so it runs after the emitter has finished rather than inside its signal.
    if (!changed_connected_ && garage_->store_account) {
        changed_connected_ = true;
        garage_->store_account->changed.connect(this, [this] {
            if (tree()) tree()->call_deferred(this, [this] { refresh_creation_controls(); });
        });
    }
    const bool locked = blocked();
    backups->set_disabled(locked);
    while (!list->children().empty()) list->remove_child(list->children().back().get());
    // The two buttons went with the old active row, and refresh_creation_controls() tests remove
    // before using it. Both stay null when the active pilot is not in the list, as no row is then
    // built as active.
    rename = remove = nullptr;

    std::vector<std::string> order = profiles::ids();
    const std::string active = profiles::active();
    // Moves the active pilot to the front and keeps the others in order: A, B, C with C active
    // becomes C, A, B. An active id missing from the list leaves it as it was.
    if (const auto at = std::find(order.begin(), order.end(), active); at != order.end()) std::rotate(order.begin(), at, at + 1);
    int index = 0;
    for (const std::string& id : order) {
        const bool is_active = id == active;
        const Record ledger = achievements::data(id);
        const experience::LevelProgress level = experience::progress_of(ledger);
        auto* row = list->emplace_child<Button>("PilotRow" + std::to_string(index++));
        // The active row holds its mark and two buttons one above the other.
        row->set_custom_minimum_size({0, is_active ? 176.0f : 119.0f});
        row->size_flags_horizontal = size_flags::ExpandFill;
        row->set_disabled(locked);
        row->tooltip_text = profiles::title(id);
        row->auto_translate = false;
        // One style object serves all five states, so hovering, pressing or disabling a row does
        // not change its frame.
        const auto plate = ui_style::panel(ui_style::PAPER, is_active ? ui_style::ORANGE : ui_style::LINE, 16);
        if (is_active) plate->set_border_width_all(3);
        for (StyleBoxRef* s : {&row->style_normal, &row->style_hover, &row->style_pressed, &row->style_disabled, &row->style_focus})
            *s = plate;
        row->set_meta("pilot", id);
        const std::string target = id;
        // The switch is deferred so that a rebuild of the rows that it may bring does not destroy
        // the button still emitting. The id is captured by value because the loop's list is gone
        // by then.
        row->pressed.connect(this, [this, target] {
            if (tree()) tree()->call_deferred(this, [this, target] { switch_to(target); });
        });
        auto* across = row->emplace_child<HBoxContainer>("RowContent");
        across->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 6);
        across->separation = 12;
        // The content covers the button, so it ignores the pointer and leaves the press to the
        // row.
        across->mouse_filter = MouseFilter::Ignore;
        auto* portrait = across->emplace_child<CenterContainer>("PortraitColumn");
        portrait->set_custom_minimum_size({185, 0});
        portrait->mouse_filter = MouseFilter::Ignore;
        portrait->add(identity::picture(identity::avatar(id, ledger), 106))->set_name("PilotPicture");
        auto* words = across->emplace_child<VBoxContainer>("PilotWords");
        words->size_flags_horizontal = size_flags::ExpandFill;
        words->size_flags_vertical = size_flags::ShrinkCenter;
        words->mouse_filter = MouseFilter::Ignore;
        auto* name = words->add(ui_style::label(profiles::title(id), 38, true));
        name->set_name("PilotRowName");
        name->auto_translate = false;
        name->set_clip_text(true);
        name->set_text_overrun(Label::Overrun::Ellipsis);
        auto* level_line = words->add(ui_style::label("", 23, false, ui_style::MUTED));
        level_line->set_name("PilotRowLevel");
        level_line->auto_translate = false;
        level_line->set_text(page_text::tr_ints("NIVEAU %d", {static_cast<long long>(level.level)}));
        auto* xp = across->emplace_child<VBoxContainer>("PilotXPColumn");
        xp->set_custom_minimum_size({220, 0});
        xp->size_flags_vertical = size_flags::ShrinkCenter;
        xp->mouse_filter = MouseFilter::Ignore;
        auto* meter = xp->add(identity::meter(level.to_record(), 29));
        meter->set_name("PilotRowMeter");
        auto* percent = meter->add(ui_style::label("", 22, true, ui_style::INK));
        percent->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        percent->horizontal_alignment = HorizontalAlignment::Center;
        percent->auto_translate = false;
        // Whole percent, rounded down: 150 of 400 XP gives 15000 / 400 = 37. A level that needs
        // nothing shows 0 rather than dividing by zero.
        percent->set_text(std::to_string(level.needed > 0 ? level.current * 100 / level.needed : 0) + " %");
        auto* counter = xp->add(ui_style::label(page_text::ints("%d / %d XP", {static_cast<long long>(level.current), static_cast<long long>(level.needed)}), 23));
        counter->set_name("PilotRowXP");
        counter->auto_translate = false;
        // Only the active row offers rename and delete, and both handlers work on
        // profiles::active() rather than on an id kept by the row.
        if (is_active) {
            auto* tail = across->emplace_child<VBoxContainer>("ActiveTail");
            tail->size_flags_vertical = size_flags::ShrinkCenter;
            tail->separation = 6;
            tail->mouse_filter = MouseFilter::Pass;
            auto* mark = tail->emplace_child<PanelContainer>("ActiveMark");
            mark->set_style(ui_style::panel(ui_style::ORANGE, ui_style::ORANGE, 10));
            mark->mouse_filter = MouseFilter::Ignore;
            mark->add(ui_style::label("✓ ACTIF", 23, true, ui_style::PAPER))->horizontal_alignment = HorizontalAlignment::Center;
            rename = text_button(*tail, "RenameActivePilot", "RENOMMER", false, 22);
            rename->set_custom_minimum_size({160, 44});
            rename->set_disabled(locked);
            rename->pressed.connect(this, [this] { rename_pressed(); });
            remove = text_button(*tail, "DeleteActivePilot", "SUPPRIMER", false, 22);
            remove->set_custom_minimum_size({160, 44});
            remove->set_disabled(locked);
            remove->pressed.connect(this, [this] { delete_pressed(); });
        } else {
            auto* chevron = across->add(ui_style::label("›", 40, true));
            chevron->size_flags_vertical = size_flags::ShrinkCenter;
        }
    }
    // Comes last because it goes on to refresh_creation_controls(), which uses the remove button
    // made above.
    refresh_account_capacity();
}

void PilotsPages::refresh_creation_controls() {
    if (!create) return;
    const int pilots = static_cast<int>(profiles::ids().size());
    count->set_text(page_text::tr_ints("%d / %d pilotes sur cet appareil", {pilots, profiles::MAX_PILOTS}));
    const bool locked = blocked();
    // Creation stays off while the account is being checked, so that a pilot is not made before it
    // is known whether the account has room.
    create->set_disabled(locked || pilots >= profiles::MAX_PILOTS || account_full || checking_capacity);
    if (remove) remove->set_disabled(locked || !profiles::listed(profiles::active()));
    std::string line;
    // The first reason that applies is the one shown. With a full device during a match, the line
    // gives the pilot limit, not the match; a notice left by a deletion comes before both.
    if (!notice.empty()) line = notice;
    else if (pilots >= profiles::MAX_PILOTS) line = std::string(profiles::LIMIT_MESSAGE);
    else if (locked) line = BLOCKED_STATUS;
    else if (checking_capacity) line = "Vérification des pilotes du compte…";
    else if (account_full) line = "Ce compte possède déjà 3 pilotes. Retrouve un pilote existant.";
    else if (garage_->store_account && !garage_->store_account->pilot_sync_notice.empty())
        line = garage_->store_account->pilot_sync_notice;
    else line = "Sauvegardes sur ce téléphone.";
    status->set_text(line);
}

// Finds out whether the account can take one more pilot. With no session, no service or a full
// device there is nothing to ask, and the work ends once the controls are updated.
void PilotsPages::refresh_account_capacity() {
    const std::string account = account_id();
    // Another account starts as not full. For the same account, the last answer is kept while the
    // new one is awaited.
    if (account != capacity_account) {
        capacity_account = account;
        account_full = false;
    }
    // Each check takes a new number, and a reply with an older one is dropped: if check 4 starts
    // while 3 is pending, only the reply to 4 counts.
    const std::int64_t stamp = ++capacity_request;
    AccountService* service = garage_ ? garage_->store_account : nullptr;
    checking_capacity = !account.empty() && service && !roster_full();
    // Runs before the request so that the create button is already off while the answer is
    // awaited.
    refresh_creation_controls();
    if (!checking_capacity) return;
    Handle<PilotsPages> self(this);
    service->call_rpc("qz_online", Record{{"action", "list"}}, [self, stamp, account](Record reply) {
        PilotsPages* me = self.get();
        if (!me || stamp != me->capacity_request || me->account_id() != account) return;
        me->checking_capacity = false;
        // A failed reply, or one without a pilots array, leaves account_full as it was. Otherwise
        // three pilots or more count as full, and so does a non-empty cursor, however short the
        // list.
        if (records::get_bool(reply, "ok")) {
            const Record value = records::get_record(reply, "value");
            if (value.contains("pilots") && value["pilots"].is_array())
                me->account_full = value["pilots"].size() >= 3 || !records::get_text(value, "cursor").empty();
        }
        me->refresh_creation_controls();
    });
}

void PilotsPages::account_changed() {
    while (close_name_dialog()) {
        // While a deletion runs, back() leaves its dialog open and close_name_dialog() still
        // returns true, so without this exit the loop would never end.
        if (delete_dialog() && delete_dialog()->submitting) break;
    }
    // Makes a reply still on its way out of date, even when no new check starts because another
    // page is showing.
    ++capacity_request;
    capacity_account.clear();
    account_full = false;
    checking_capacity = false;
    if (garage_ && garage_->page == "profiles") refresh_profiles();
}

void PilotsPages::create_pressed() {
    notice.clear();
    if (blocked()) {
        status->set_text(BLOCKED_CREATE);
        return;
    }
    if (roster_full() || account_full || checking_capacity) {
        refresh_creation_controls();
        return;
    }
    if (name_dialog()) return;
    const std::string expected = profiles::active();
    PilotNameDialog* d = open_name_dialog(expected, [](PilotNameDialog&) {});
    // Everything is tested again on confirm, as the active pilot, the match state and the room
    // left can change while the name is being typed. A refusal keeps the dialog open with its
    // text; a changed pilot or a blocked state closes it.
    d->confirmed.connect(this, [this, d, expected](std::string value) {
        if (profiles::active() != expected || blocked()) {
            d->close();
            return;
        }
        if (const std::string refused = profiles::name_error(value); !refused.empty()) {
            d->show_error(refused);
            return;
        }
        if (roster_full() || account_full || checking_capacity) {
            // The refresh writes the reason to the status line, and the dialog then shows that
            // same text, so the order matters.
            refresh_creation_controls();
            d->show_error(status->text());
            return;
        }
        const std::string id = profiles::create(value);
        if (id.empty()) {
            d->show_error("Saisis un nom. Si l’enregistrement échoue, vérifie l’espace disponible.");
            return;
        }
        // The dialog goes before the switch, since its context no longer holds once another pilot
        // is active.
        d->close();
        switch_to(id);
    });
}

// The prepare callback runs before build(), which copies the caption, action and first name into
// the controls; setting those members later would not show. The dialog is added to the menu root
// before build() so that it has a parent to take its size from.
PilotNameDialog* PilotsPages::open_name_dialog(const std::string& expected,
                                               const std::function<void(PilotNameDialog&)>& prepare) {
    auto dialog = std::make_unique<PilotNameDialog>();
    PilotNameDialog* d = dialog.get();
    prepare(*d);
    // Ties the dialog to the pilot that was active when it opened, so a name meant for one pilot
    // is not given to another after a switch.
    d->context_valid = [this, expected] {
        return garage_->page == "profiles" && garage_->is_visible_in_tree() && profiles::active() == expected;
    };
    garage_->menu_root->add(std::move(dialog));
    d->build();
    name_dialog_ = d;
    return d;
}

void PilotsPages::rename_pressed() {
    notice.clear();
    if (blocked() || name_dialog()) return;
    const std::string expected = profiles::active();
    if (!profiles::listed(expected)) return;
    PilotNameDialog* d = open_name_dialog(expected, [&expected](PilotNameDialog& made) {
        made.caption = "RENOMMER LE PILOTE";
        made.action = "RENOMMER";
        made.initial_value = profiles::title(expected);
    });
    d->confirmed.connect(this, [this, d, expected](std::string value) {
        if (profiles::active() != expected || blocked()) {
            d->close();
            return;
        }
        if (const std::string refused = profiles::name_error(value, expected); !refused.empty()) {
            d->show_error(refused);
            return;
        }
        Handle<PilotsPages> self(this);
        Handle<PilotNameDialog> dialog_handle(d);
        cloud_progression::rename(garage_->store_account, expected, value, [self, dialog_handle, expected](Record result) {
            PilotsPages* me = self.get();
            PilotNameDialog* open = dialog_handle.get();
            if (!me || !open || open->closing()) return;
            if (profiles::active() != expected || me->blocked()) {
                open->close();
                return;
            }
            if (!records::get_bool(result, "ok")) {
                const std::string message = records::get_text(result, "message");
                open->show_error(message.empty() ? "Impossible de renommer : saisis un nom." : message);
                return;
            }
            open->close();
            GarageMenu& g = *me->garage_;
            // The name is read back from the profiles rather than taken from the field, so the
            // input, the host's record and the rows show what was stored.
            const std::string stored = profiles::title(expected);
            g.name_input->set_text(stored);
            if (MenuHost* host = g.host(); host && host->profile_record().is_object()) host->profile_record()["name"] = stored;
            g.refresh_identity();
            me->refresh_profiles();
            // Pilots are synced only for a linked account that age access allows to use "cloud",
            // and the sync starts after this handler has finished.
            AccountService* account = g.store_account;
            if (account && account->google_linked && age_access::allows("cloud") && me->tree())
                me->tree()->call_deferred(me, [account] { account->sync_pilots(); });
        });
    });
}

void PilotsPages::delete_pressed() {
    notice.clear();
    const std::string expected = profiles::active();
    if (blocked() || !profiles::listed(expected) || delete_dialog()) return;
    const std::string owner = profiles::owner();
    auto dialog = std::make_unique<PilotDeleteDialog>();
    PilotDeleteDialog* d = dialog.get();
    d->pilot_name = profiles::title(expected);
    // Stricter than the name dialog's context: it also ends when the owner changes or when
    // identity changes become blocked.
    d->context_valid = [this, expected, owner] {
        return garage_->page == "profiles" && garage_->is_visible_in_tree() && profiles::active() == expected &&
               profiles::owner() == owner && !blocked();
    };
    garage_->menu_root->add(std::move(dialog));
    d->build();
    delete_dialog_ = d;
    d->confirmed.connect(this, [this, d, expected] {
        Handle<PilotsPages> self(this);
        Handle<PilotDeleteDialog> dialog_handle(d);
        cloud_progression::delete_pilot(garage_->store_account, expected, [self, dialog_handle](Record result) {
            PilotsPages* me = self.get();
            PilotDeleteDialog* open = dialog_handle.get();
            if (!me || !open || open->closing()) return;
            // Only a reply with neither flag keeps the dialog open, with its buttons unlocked for
            // another try.
            const bool removed = records::get_bool(result, "ok") || records::get_bool(result, "removed");
            if (!removed) {
                const std::string message = records::get_text(result, "message");
                open->show_error(message.empty() ? "Suppression non confirmée." : message);
                return;
            }
            // The pilot left the roster: whatever else happened, the dialog's pilot is gone.
            open->close();
            // Set before refresh_profiles(), which goes on to write the status line from it. When
            // the pilot is removed but the reply is not "ok", the message thus stays on the page
            // after the dialog has closed.
            me->notice = records::get_bool(result, "ok") ? std::string() : records::get_text(result, "message");
            if (AccountService* account = me->garage_->store_account) account->changed.emit();
            me->refresh_profiles();
        });
    });
}

void PilotsPages::backups_pressed() {
    if (blocked() || !garage_ || !garage_->menu_root) return;
    if (garage_->menu_root->find_child("AccountPanel", false)) return;
    auto panel = std::make_unique<AccountPanel>();
    AccountPanel* made = panel.get();
    Handle<PilotsPages> self(this);
    // The panel is a child of the menu root, not of this page, so it reaches the page through a
    // handle.
    made->refresh_owner = [self] {
        if (PilotsPages* me = self.get()) me->refresh_profiles();
    };
    garage_->menu_root->add(std::move(panel));
    // This service is separate from the garage's store_account. It is made at the first opening,
    // kept as a child of this node and used again by later panels.
    if (!saves_account_.get()) {
        auto own = std::make_unique<AccountService>();
        own->set_name("SavesAccount");
        saves_account_ = Handle<AccountService>(static_cast<AccountService*>(add_child(std::move(own))));
    }
    made->open(saves_account_.get());
}

void PilotsPages::switch_to(const std::string& id) {
    if (!garage_) return;
    if (blocked()) {
        status->set_text(BLOCKED_SWITCH);
        return;
    }
    notice.clear();
    // The selection must succeed before anything is reset; on failure the menu and the host's
    // record are left untouched.
    if (!ok(profiles::select(id))) {
        status->set_text("Impossible d’enregistrer le changement de pilote.");
        return;
    }
    GarageMenu& g = *garage_;
    // The menu's own reload after an account change would do this again for the same pilot.
    g.account_roster = profiles::active();
    Record profile = reset_profile();
    if (MenuHost* host = g.host()) {
        // The record is reset before the reload so that a field the new pilot's file lacks does
        // not keep the last pilot's value. When the reload returns false, these defaults stay and
        // only the name is filled in.
        host->profile_record() = reset_profile();
        if (host->reload_active_profile()) {
            if (DrivingFeedback* feedback = host->driving_feedback()) feedback->reload_preferences();
        } else {
            profiles::ensure_default_name(id);
            host->profile_record()["name"] = profiles::title(id);
        }
        // Copied after both branches, so that open() receives the new pilot's values and not the
        // bare defaults.
        profile = host->profile_record();
    } else {
        profiles::ensure_default_name(id);
        profile["name"] = profiles::title(id);
    }
    g.open(profile, false);
    // Comes after open() so that the pilots page is the one left showing.
    g.navigate("profiles");
}

}  // namespace velkstra::game
