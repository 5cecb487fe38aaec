/*
 * Runs each cloud action as one round trip: a press handler passes start(), which locks the
 * buttons, sends a request to the account service, and its callback ends in finish(), which
 * unlocks what the current session allows and writes the status line. The callbacks hold a Handle
 * to the panel and look the service up again, since either may be gone when the reply arrives.
 * Pilot lists and online history come in pages, each reply asking for the next while the lock
 * stays held. Result buttons are tracked in two vectors that must be emptied together with the
 * nodes they point to. open() has to run before any of the handlers, because it creates the
 * widgets they use.
 */
#include "game/menu/account_panel.hpp"

#include <algorithm>
#include <ctime>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/account/account_service.hpp"
#include "game/account/pilot_cloud_edit.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/core/numbers.hpp"
#include "game/login/google_button.hpp"
#include "game/online/modes.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

constexpr int LIST_PAGES = 8;
constexpr int HISTORY_PAGES = 10;
// Caps the lines shown, not the rows fetched: the collected pages are sorted first and then cut.
constexpr std::size_t HISTORY_LINES = 40;
const char* const CONNECTING = "Connexion en cours…";

// Reads as empty for a non-object, a missing key or a value that is not text. The value is fetched
// as a Record and its type tested before conversion, so a number or null in a server reply does no
// harm here.
std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}

// The parent takes ownership; the returned pointer is only borrowed and is valid as long as the
// node lives.
Button* add_button(Control& parent, const std::string& name, const std::string& text, bool accent, int font = 20) {
    auto b = ui_style::button(text, accent, font);
    b->set_name(name);
    b->set_custom_minimum_size({200, 48});
    b->focus_mode = FocusMode::All;
    return parent.add(std::move(b));
}

}  // namespace

AccountPanel::AccountPanel() : Control("AccountPanel") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    set_process_mode(ProcessMode::Always);
    // The full-screen layer takes the pointer input itself, so presses beside the card do not
    // reach the garage underneath.
    mouse_filter = MouseFilter::Stop;
    z_index = 40;
    // Added first, so the card that open() adds later is drawn over it.
    auto* shade = emplace_child<ColorRect>("Shade", Color(ui_style::INK.r, ui_style::INK.g, ui_style::INK.b, 0.55f));
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
}

// The panel keeps an id instead of a pointer and resolves it on each use. Callers must test the
// result for null, also inside callbacks.
AccountService* AccountPanel::service() const { return dynamic_cast<AccountService*>(Object::from_id(service_)); }

void AccountPanel::open(AccountService* account) {
    service_ = account ? account->instance_id() : ObjectId{};
    // Save and history act on this stored pilot, not on whichever is active at the moment of the
    // press.
    profile_id = profiles::active();
    card = emplace_child<PanelContainer>("SavesCard");
    card->set_style(ui_style::panel(ui_style::PAPER, ui_style::LINE, 16));
    auto* scroll = card->emplace_child<TouchScroll>("SavesScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto* column = scroll->emplace_child<VBoxContainer>("SavesColumn");
    column->separation = 12;
    column->size_flags_horizontal = size_flags::ExpandFill;
    column->add(ui_style::label("SAUVEGARDES DES PILOTES", 28, true))->set_name("SavesTitle");
    status = column->add(ui_style::label("", 18, false, ui_style::MUTED));
    status->set_name("SavesStatus");
    status->set_autowrap(true);
    auto g = google_button::make();
    g->set_name("SavesGoogle");
    google = column->add(std::move(g));
    google->pressed.connect(this, [this] { google_pressed(); });
    auto* row = column->emplace_child<FlowContainer>("SavesActions");
    row->h_separation = 10;
    row->v_separation = 10;
    save = add_button(*row, "SavePilot", "SAUVEGARDER CE PILOTE", true);
    find = add_button(*row, "FindPilots", "RETROUVER MES PILOTES", false);
    history = add_button(*row, "PilotHistory", "HISTORIQUE XP", false);
    save->pressed.connect(this, [this] { save_pressed(); });
    find->pressed.connect(this, [this] { find_pressed(); });
    history->pressed.connect(this, [this] { history_pressed(); });
    results = column->emplace_child<VBoxContainer>("SavesResults");
    results->separation = 8;
    back = add_button(*column, "SavesBack", "RETOUR", false);
    back->pressed.connect(this, [this] { back_pressed(); });

    if (AccountService* s = service()) {
        s->changed.connect(this, [this] { refresh_sign_in(); });
        s->session_changed.connect(this, [this] { session_changed(); });
        if (tree()) {
            Handle<AccountPanel> self(this);
            // Deferred, so the check runs after open() has returned. Panel and service are both
            // looked up again because either may have been freed in between.
            tree()->call_deferred(this, [self] {
                if (auto* me = self.get(); me && me->service()) me->service()->check_capabilities();
            });
        }
    }
    refresh_sign_in();
    set_process(true);
    lay_out();
}

// Offers the Google button while no Google account is linked or the linked one needs a new login.
// It is also the handler of the service's change signal, so it can run in the middle of an action:
// the service message is then held back, leaving the progress text from start() in place.
void AccountPanel::refresh_sign_in() {
    AccountService* s = service();
    if (!google) return;
    google->set_visible(s && (!s->has_google_account() || s->google_needs_login()));
    google->set_disabled(busy || !s || s->auth_busy() || !s->google_available());
    if (s && !busy) status->set_text(s->message);
}

// Takes the lock. On false nothing has changed and the caller must simply return; on true every
// path that follows has to reach finish(), or the panel stays locked and cannot be closed. Callers
// therefore test their other preconditions first.
bool AccountPanel::start() {
    if (busy || closing_) return false;
    if (tree()) tree()->service<Input>().hide_virtual_keyboard();
    busy = true;
    status->set_text(CONNECTING);
    for (Button* b : {google, save, find, history}) b->set_disabled(true);
    for (auto& r : restores) r.button->set_disabled(true);
    for (auto& r : resolutions) r.button->set_disabled(true);
    return true;
}

// Releases the lock and works out each button's state anew, since the session may have changed
// during the request. `busy` is cleared first because refresh_sign_in() reads it.
void AccountPanel::finish(const std::string& text) {
    busy = false;
    AccountService* s = service();
    const bool can_sign_in = s && s->auth_available();
    for (Button* b : {save, find, history}) b->set_disabled(!can_sign_in);
    const std::string uid = s && s->session ? s->session->user_id : std::string();
    for (auto& r : restores)
        r.button->set_disabled(uid.empty() || r.account != uid || !AccountService::can_restore_copy(*s, r.pilot));
    // A choice stays usable only while the pending restore of its pilot still names the same
    // profile. If the button was made for profile A and the pending one is now B, or none, it
    // remains disabled.
    for (auto& r : resolutions)
        r.button->set_disabled(uid.empty() || r.account != uid || AccountService::pending_restore(r.account, r.pilot) != r.profile);
    refresh_sign_in();
    // Written after refresh_sign_in(), which would otherwise replace it with the service's
    // message.
    status->set_text(text);
    lay_out();
}

// Both vectors hold raw pointers to buttons among these children. Emptying them in the same step
// keeps start() and finish() from touching buttons that have been freed.
void AccountPanel::clear_results() {
    for (const auto& child : results->children()) child->queue_free();
    restores.clear();
    resolutions.clear();
}

// Leaves `busy` alone: if an action is under way, its own callback still does the unlocking.
void AccountPanel::session_changed() {
    clear_results();
    profile_id = profiles::active();
    refresh_sign_in();
}

void AccountPanel::google_pressed() {
    AccountService* s = service();
    if (!s || !start()) return;
    Handle<AccountPanel> self(this);
    // The success flag is ignored, as the service's message tells the outcome either way.
    s->connect_google("login", [self](bool) {
        if (auto* me = self.get()) me->finish(me->service() ? me->service()->message : std::string());
    });
}

void AccountPanel::save_pressed() {
    AccountService* s = service();
    if (!s || !start()) return;
    Handle<AccountPanel> self(this);
    s->sync_pilot(profile_id, [self](Record result) {
        auto* me = self.get();
        if (!me) return;
        // A copy deleted elsewhere removed the pilot here: that is what the player is told.
        if (result.value("ok", false) == true && result.value("deleted", false) == true) {
            // This case also carries `ok`, so it is tested before the plain success below. The
            // stored id would name a removed pilot, hence the move to the active one before the
            // owner's list is refreshed.
            me->profile_id = profiles::active();
            if (me->refresh_owner) me->refresh_owner();
            return me->finish("Ce pilote a été supprimé de tes sauvegardes ; il a été retiré de cet appareil.");
        }
        if (result.value("ok", false) == true)
            return me->finish(text_of(result, "message").empty() ? "Progression du pilote sauvegardée." : text_of(result, "message"));
        const auto message = text_of(result, "message");
        me->finish(message.empty() ? "Sauvegarde indisponible. Les données locales sont conservées." : message);
    });
}

void AccountPanel::find_pressed() {
    AccountService* s = service();
    if (!s || !start()) return;
    // Cleared only once start() has accepted the press, so a refused press leaves the shown list
    // intact.
    clear_results();
    const std::string account = s->session ? s->session->user_id : std::string();
    list_page("", 0, account);
}

// Fetches one page and appends its buttons, then calls itself with the next cursor or ends in
// finish(). If a later page fails, the buttons from earlier pages stay.
void AccountPanel::list_page(std::string cursor, int page, std::string account) {
    AccountService* s = service();
    if (!s) return finish("Sauvegardes indisponibles.");
    Handle<AccountPanel> self(this);
    s->call_rpc("qz_online", Record{{"action", "list"}, {"cursor", cursor}}, [self, page, account](Record reply) {
        auto* me = self.get();
        if (!me) return;
        AccountService* s = me->service();
        const auto value = reply.value("value", Record());
        if (!s || reply.value("ok", false) != true || !value.is_object() || !value.value("pilots", Record()).is_array())
            return me->finish("Sauvegardes indisponibles.");
        // The buttons are bound to the account signed in when the reply arrives; the one passed
        // along serves only if there is no session.
        const std::string uid = s->session ? s->session->user_id : account;
        for (const auto& pilot : value["pilots"]) {
            const auto id = text_of(pilot, "id");
            const auto name = text_of(pilot, "name");
            // Skips entries without an id or with oversized text; an empty name is accepted.
            if (id.empty() || id.size() > 64 || name.size() > 256) continue;
            auto b = ui_style::button(me->translated("RESTAURER UNE COPIE · ") + name, false, 18);
            b->auto_translate = false;  // the pilot's name as the server holds it
            b->set_name("Restore" + std::to_string(me->restores.size()));
            b->set_custom_minimum_size({200, 44});
            Button* made = me->results->add(std::move(b));
            // The press carries a position, not a pointer. Entries are only appended until
            // clear_results() drops them all, and restore_pressed() checks the range, so a late
            // press on a cleared button does nothing.
            const std::size_t index = me->restores.size();
            made->pressed.connect(me, [me, index] { me->restore_pressed(index); });
            me->restores.push_back({made, uid, id});
        }
        const auto next = text_of(value, "cursor");
        // Pages count from 0: page 6 may still ask for page 7, but page 7 stops because 7 + 1 is
        // not below 8. This bounds the requests even if the server keeps sending cursors.
        if (!next.empty() && page + 1 < LIST_PAGES && next.size() <= 1024) return me->list_page(next, page + 1, account);
        if (profiles::can_create())
            return me->finish("Choisis un pilote. La restauration crée une copie locale et conserve les pilotes déjà présents.");
        // With no room for a new profile, a pilot whose restore was left incomplete can still be
        // resumed, as its local copy already exists. The limit message is for when no listed pilot
        // is in that state.
        for (const auto& r : me->restores)
            if (!AccountService::pending_restore(r.account, r.pilot).empty())
                return me->finish("Une copie est incomplète. Choisis le même pilote pour reprendre sa restauration sans "
                                  "créer de copie supplémentaire.");
        me->finish(std::string(profiles::LIMIT_MESSAGE));
    });
}

void AccountPanel::restore_pressed(std::size_t index) {
    AccountService* s = service();
    if (!s || index >= restores.size()) return;
    // Copied, because a session change during the request empties the vector while the callback
    // still needs the account and pilot.
    const auto entry = restores[index];
    if (!s->session || s->session->user_id != entry.account) return;
    if (!start()) return;
    Handle<AccountPanel> self(this);
    s->restore_copy(entry.pilot, [self, entry](Record result) {
        auto* me = self.get();
        if (!me) return;
        const auto reason = text_of(result.value("statistics_backup", Record::object()), "reason");
        AccountService* s = me->service();
        // The choice is offered whether or not the restore reports `ok`. It is built before
        // finish(), which then sets the state of the new buttons too.
        if ((reason == "local_changed" || reason == "local_conflict") && s && s->session)
            me->show_choice(entry.account, entry.pilot, text_of(result, "profile"));
        if (me->refresh_owner) me->refresh_owner();
        if (result.value("ok", false) == true) return me->finish("Copie restaurée dans Mes pilotes. Sélectionne-la depuis l’accueil.");
        const auto message = text_of(result, "message");
        me->finish(message.empty() ? "Restauration indisponible. Réessaie." : message);
    });
}

void AccountPanel::show_choice(const std::string& account, const std::string& pilot, const std::string& profile) {
    // Without a matching pending restore there is nothing to settle, and the choice is not shown.
    if (profile.empty() || AccountService::pending_restore(account, pilot) != profile) return;
    // A new choice replaces the previous one, so `resolutions` describes a single conflict; the
    // restore buttons in the same results box are kept.
    for (auto& r : resolutions) r.button->queue_free();
    if (Node* old = results->find_child("StatisticsChoice", false)) old->queue_free();
    resolutions.clear();
    auto* box = results->emplace_child<VBoxContainer>("StatisticsChoice");
    box->separation = 8;
    auto* explain = box->add(ui_style::label(
        "Choisis explicitement les statistiques à utiliser. Les deux copies seront archivées avant toute modification.", 18));
    explain->set_autowrap(true);
    // The first text is the key handed to the conflict resolution, the second the button's
    // caption.
    const std::pair<const char*, const char*> choices[] = {{"local", "CONSERVER LES STATISTIQUES LOCALES"},
                                                           {"remote", "RESTAURER LES STATISTIQUES DISTANTES"}};
    for (const auto& [choice, text] : choices) {
        Button* b = add_button(*box, std::string("Resolve_") + choice, text, false, 18);
        const std::size_t index = resolutions.size();
        b->pressed.connect(this, [this, index] { resolve_pressed(index); });
        resolutions.push_back({b, account, pilot, profile, choice});
    }
}

void AccountPanel::resolve_pressed(std::size_t index) {
    AccountService* s = service();
    if (!s || index >= resolutions.size()) return;
    const auto entry = resolutions[index];
    // Repeats the test made in finish(), since the session or the pending restore may have changed
    // after the button was last enabled.
    if (!s->session || s->session->user_id != entry.account ||
        AccountService::pending_restore(entry.account, entry.pilot) != entry.profile)
        return;
    if (!start()) return;
    Handle<AccountPanel> self(this);
    pilot_cloud_sync::resolve_statistics_conflict(*s, entry.profile, entry.pilot, entry.choice, [self](Record result) {
        auto* me = self.get();
        if (!me) return;
        // On success the box and its entries go before finish() walks the vector. On failure both
        // stay, so the player can choose again.
        if (result.value("ok", false) == true) {
            if (Node* box = me->results->find_child("StatisticsChoice", false)) box->queue_free();
            me->resolutions.clear();
            const auto message = text_of(result, "message");
            return me->finish(message);
        }
        me->finish("Résolution indisponible. Les copies locale et distante sont conservées. Réessaie.");
    });
}

// `at` is in milliseconds since 1970 and is shown in UTC to the second: 1767571200999 with a gain
// of 120 gives "2026-01-05 00:00:00", the mode's title and "+120 XP".
std::string AccountPanel::history_line(const Record& row) {
    const std::int64_t at = numbers::int_or(row.value("at", Record(0)), 0);
    const std::time_t t = static_cast<std::time_t>(at / 1000);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
    const std::string mode = text_of(row, "mode");
    const std::int64_t gain = numbers::int_or(row.value("gain", Record(0)), 0);
    return std::string(when) + " · " + modes::title(mode) + " · +" + std::to_string(gain) + " XP";
}

void AccountPanel::history_pressed() {
    AccountService* s = service();
    if (!s || !start()) return;
    clear_results();
    Handle<AccountPanel> self(this);
    s->authenticate([self](bool ready) {
        auto* me = self.get();
        if (!me) return;
        AccountService* s = me->service();
        if (!ready || !s || !s->session) return me->finish("Connexion indisponible.");
        const auto binding = cloud_binding::state(me->profile_id);
        const auto pilot = text_of(binding, "pilot");
        // The history is asked for by cloud pilot id, which comes from the profile's binding. A
        // pilot never saved, or bound to another account, stops here.
        if (text_of(binding, "account") != s->session->user_id || pilot.empty())
            return me->finish("Sauvegarde d’abord ce pilote sur ce compte.");
        // The rows are shared because each page's callback runs after the call that sent it has
        // returned.
        me->history_page("", 0, pilot, std::make_shared<Record>(Record::array()));
    });
}

// Unlike the pilot list, nothing is shown until the last page is in; a failure on any page drops
// the rows gathered so far.
void AccountPanel::history_page(std::string cursor, int page, std::string pilot, std::shared_ptr<Record> rows) {
    AccountService* s = service();
    if (!s) return finish("Historique indisponible.");
    Handle<AccountPanel> self(this);
    s->call_rpc("qz_online", Record{{"action", "history"}, {"pilot", pilot}, {"cursor", cursor}},
                [self, page, pilot, rows](Record reply) {
                    auto* me = self.get();
                    if (!me) return;
                    const auto value = reply.value("value", Record());
                    if (reply.value("ok", false) != true || !value.is_object() || !value.value("results", Record()).is_array())
                        return me->finish("Historique indisponible.");
                    // Rows lacking a finite `at` or `gain` are left out. The sort below indexes
                    // `at` directly and relies on this.
                    for (const auto& row : value["results"])
                        if (row.is_object() && numbers::finite(row.value("at", Record())) &&
                            numbers::finite(row.value("gain", Record())))
                            rows->push_back(row);
                    const auto next = text_of(value, "cursor");
                    if (!next.empty() && page + 1 < HISTORY_PAGES && next.size() <= 1024)
                        return me->history_page(next, page + 1, pilot, rows);
                    std::vector<Record> sorted(rows->begin(), rows->end());
                    // Newest first across all pages; stable, so rows with equal times keep the
                    // order in which they were received.
                    std::stable_sort(sorted.begin(), sorted.end(), [](const Record& a, const Record& b) {
                        return numbers::int_or(a["at"], 0) > numbers::int_or(b["at"], 0);
                    });
                    for (std::size_t i = 0; i < sorted.size() && i < HISTORY_LINES; ++i) {
                        auto* line = me->results->add(ui_style::label(history_line(sorted[i]), 18));
                        line->set_name("HistoryLine" + std::to_string(i));
                        line->auto_translate = false;
                    }
                    me->finish(sorted.empty() ? "Aucune partie en ligne enregistrée pour ce pilote."
                                              : "Derniers résultats en ligne confirmés.");
                });
}

void AccountPanel::back_pressed() {
    if (busy || closing_) return;
    if (tree()) tree()->service<Input>().hide_virtual_keyboard();
    // The node is freed later, so this flag blocks further actions and layout in the meantime.
    closing_ = true;
    if (refresh_owner) refresh_owner();
    hide();
    queue_free();
}

// Centres the card and fits its height to the content. In a 1280 x 720 area with 400 of content
// and 40 of margins, the width is 720, the height 400 + 40 + 32 = 472, and the position (280,
// 124). Taller content is held to the available room and scrolls.
void AccountPanel::lay_out() {
    if (!card) return;
    Vector2 area = size();
    // Before the panel has a size of its own, the parent's is used; with neither, the layout waits
    // for a later frame.
    if ((area.x <= 0 || area.y <= 0) && parent_control()) area = parent_control()->size();
    if (area.x <= 0 || area.y <= 0) return;
    const float width = std::min(720.0f, area.x - 32.0f);
    const float room = std::max(100.0f, area.y - keyboard_ - 32.0f);
    auto* column = card->find_child("SavesColumn");
    const float content = column ? static_cast<Control*>(column)->get_combined_minimum_size().y : 0.0f;
    const float margins = card->style ? card->style->content_margin(Side::Top) + card->style->content_margin(Side::Bottom) : 20.0f;
    const float height = std::min(room, content + margins + 32.0f);
    // With a keyboard height set, the card is pinned near the top instead of centred, and `room`
    // has already been reduced by that height.
    const float top = keyboard_ > 0 ? 16.0f : std::max(16.0f, (area.y - height) * 0.5f);
    card->set_custom_minimum_size({0, 0});
    card->set_position({(area.x - width) * 0.5f, top});
    card->set_size({width, height});
}

void AccountPanel::process(double) {
    if (closing_) return;
    // Repeated each frame, so the card follows window resizes and results being added or removed
    // without a signal for either.
    lay_out();
}

}  // namespace velkstra::game
