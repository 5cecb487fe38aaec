/*
 * Shows the player's sign-in state, pilots and recent account activity as one scrolling page that
 * is thrown away and rebuilt on each refresh. Refresh first fixes the account id and the layout
 * choice, then build reads the account service, the access gate and the profiles to fill the
 * sections. Button presses are deferred, so an action that leads to a refresh does not run inside
 * the press of a button being replaced. Switching account and signing out first go through a modal
 * question hung on the menu root, outside the content that a refresh frees.
 */
#include "game/menu/account_menu_page.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_activity.hpp"
#include "game/account/account_service.hpp"
#include "game/account/login_choice.hpp"
#include "game/diagnostic_screens/admin_entry.hpp"
#include "game/garage/identity.hpp"
#include "game/login/google_button.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/platform/access_controller.hpp"
#include "game/platform/privacy_screen.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// Page width under which the two sections are stacked. The test is strict, so a width of exactly
// 900 stays side by side.
constexpr float STACK_BELOW = 900.0f;
constexpr const char* BLOCKED = "Termine ou quitte la partie et le salon avant de changer de compte.";

// Wrapped text for the page. A size of 25 or more also turns on the label flag that the headings
// pass, so 17 and 18 stay plain.
std::unique_ptr<Label> copy(const std::string& text, int size = 18, const Color& colour = ui_style::INK) {
    auto l = ui_style::label(text, size, size >= 25, colour);
    l->set_autowrap(true);
    return l;
}

// A panel with the line border; answers the column inside.
VBoxContainer* card(Control& parent, const std::string& name, const Color& fill = Color(1, 1, 1)) {
    auto* panel = parent.emplace_child<PanelContainer>(name);
    panel->set_style(ui_style::panel(fill, ui_style::LINE, 16));
    panel->size_flags_horizontal = size_flags::ExpandFill;
    auto* column = panel->emplace_child<VBoxContainer>(name + "Column");
    column->separation = 8;
    return column;
}

// Gives the French source text, which activity_line then passes to the translation. An action that
// is not listed comes back unchanged, so a new kind still shows up in the journal under its raw
// name.
std::string label_of(const std::string& action) {
    if (action == "guest_connected") return "Connexion invité";
    if (action == "sign_out") return "Déconnexion";
    if (action == "google_linked") return "Compte Google associé";
    if (action == "google_sign_in") return "Connexion Google";
    return action;
}

// A modal question over the game: freed after either answer.
class AccountConfirm : public Control {
public:
    AccountConfirm() : Control("AccountConfirm") {
        set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        set_process_mode(ProcessMode::Always);
        // The control fills its parent and stops the mouse, so presses beside the card do not
        // reach the page below while the question is open.
        mouse_filter = MouseFilter::Stop;
        auto* shade = emplace_child<ColorRect>("Shade", Color(ui_style::INK.r, ui_style::INK.g, ui_style::INK.b, 0.4f));
        shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
    // Call it once, after the dialog has been added to its parent: the first layout may need the
    // parent's size.
    void build(const std::string& title, const std::string& text, const std::string& confirm, std::function<void()> action) {
        panel_ = emplace_child<PanelContainer>("AccountConfirmCard");
        panel_->set_style(ui_style::panel(ui_style::PAPER, ui_style::LINE, 16));
        auto* column = panel_->emplace_child<VBoxContainer>("AccountConfirmColumn");
        column->separation = 12;
        column->add(ui_style::label(title, 28, true))->set_name("AccountConfirmTitle");
        auto* body = column->add(copy(text, 19));
        body->set_name("AccountConfirmText");
        auto* row = column->emplace_child<HBoxContainer>("AccountConfirmButtons");
        row->separation = 12;
        auto cancel = ui_style::button("ANNULER", false, 22);
        cancel->set_name("AccountConfirmCancel");
        cancel->set_custom_minimum_size({180, 52});
        row->add(std::move(cancel))->pressed.connect(this, [this] { close(); });
        auto ok = ui_style::button(confirm, true, 22);
        ok->set_name("AccountConfirmOk");
        ok->set_custom_minimum_size({180, 52});
        // The connection owns the action. Closing comes first, so an action that opens another
        // dialog finds this one already on its way out, and the closing_ test keeps a second press
        // from running the action again. The dialog is only queued for freeing, so this lambda
        // outlives its own call to close.
        row->add(std::move(ok))->pressed.connect(this, [this, action = std::move(action)] {
            if (closing_) return;
            close();
            if (action) action();
        });
        set_process(true);
        // Places the card at once instead of waiting for the first process call, which then
        // repeats the layout to follow size changes.
        lay_out();
    }
    // Can be called repeatedly: by either button, or by open_confirmation when a new question
    // replaces this one. Hiding takes effect now, while the freeing waits until no handler of the
    // dialog is running.
    void close() {
        if (closing_) return;
        closing_ = true;
        hide();
        queue_free();
    }

protected:
    void process(double) override { lay_out(); }

private:
    void lay_out() {
        Vector2 area = size();
        // A freshly added dialog may not have its own size yet, so the parent's size stands in for
        // it.
        if ((area.x <= 0 || area.y <= 0) && parent_control()) area = parent_control()->size();
        if (!panel_ || area.x <= 0 || area.y <= 0) return;
        // The card is at most 640 by 320 and otherwise leaves 16 on each side. In 1280 by 720 it
        // is 640 by 320 at (320, 200); in 400 by 300 it shrinks to 368 by 268 at (16, 16).
        const Vector2 extent(std::min(640.0f, area.x - 32.0f), std::min(320.0f, area.y - 32.0f));
        panel_->set_position((area - extent) * 0.5f);
        panel_->set_size(extent);
    }
    PanelContainer* panel_ = nullptr;
    bool closing_ = false;
};

}  // namespace

AccountMenuPage::AccountMenuPage() : MenuPage("AccountPage") {}

// Must run before refresh, which does nothing until the scroll area exists. Processing is turned
// on for the width check in process.
void AccountMenuPage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    scroll = emplace_child<TouchScroll>("AccountScroll");
    scroll->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    set_process(true);
}

// Looked up again at each use rather than stored. It is null without a garage or an account
// service, so deferred actions test it when they run, not when their button was built.
AccountService* AccountMenuPage::service() const { return garage_ ? garage_->store_account : nullptr; }

// Searches the whole depth of the current content. The entry found belongs to that content and
// goes away with it at the next refresh, so callers should not keep the pointer.
AdminEntry* AccountMenuPage::admin_entry() const {
    return content ? content->find_child_as<AdminEntry>(AdminEntry::NODE_NAME, true) : nullptr;
}

void AccountMenuPage::refresh() {
    if (!scroll || !garage_) return;
    AccountService* account = service();
    const std::string current = account ? account->account_display_id() : std::string();
    // The scroll position survives a rebuild for the same account, but another account starts at
    // the top.
    const int kept = current == account_id && content ? scroll->scroll_vertical() : 0;
    if (content) {
        // Freed at the end of the frame: a press inside the old page may still be on the stack.
        content->hide();
        // The old content stays in the tree until it is freed, so it gives up its name before the
        // new content takes it.
        content->set_name("AccountContentOld");
        content->queue_free();
        content = nullptr;
    }
    // Set before build, because journal reads account_id to choose whose activity to show and
    // build reads stacked_ to choose the container.
    account_id = current;
    stacked_ = size().x > 0 && size().x < STACK_BELOW;
    // The right margin keeps the scroll bar off the texts.
    auto* margin = scroll->emplace_child<MarginContainer>("AccountContent");
    margin->size_flags_horizontal = size_flags::ExpandFill;
    margin->set_margin(Side::Right, 20);
    margin->set_margin(Side::Bottom, 16);
    margin->mouse_filter = MouseFilter::Pass;
    auto* page = margin->emplace_child<VBoxContainer>("AccountColumn");
    page->size_flags_horizontal = size_flags::ExpandFill;
    page->separation = 20;
    page->mouse_filter = MouseFilter::Pass;
    content = margin;
    build(*page);
    // The new content has not been through a layout pass yet, so the old position is put back
    // later, when there is a height to scroll over.
    if (tree()) tree()->call_deferred(this, [this, kept] {
        if (scroll) scroll->set_scroll_vertical(kept);
    });
}

void AccountMenuPage::process(double) {
    // Side by side or stacked is decided by the width: crossing it rebuilds the page.
    if (content && size().x > 0 && (size().x < STACK_BELOW) != stacked_) refresh();
}

// The two sign-in captions select ready-made buttons and must match these strings exactly. With
// any other spelling the button gets the ordinary style.
Button* AccountMenuPage::button(Control& parent, const std::string& name, const std::string& caption,
                                std::function<void()> action, bool disabled) {
    std::unique_ptr<Button> b;
    if (caption == "Continuer avec Google") b = google_button::make();
    else if (caption == "Jouer en invité") b = google_button::guest();
    else b = ui_style::button(caption, false, 20);
    b->set_name(name);
    // Raises the minimum to 180 by 46 but keeps a larger one that the button already has.
    const Vector2 least = b->custom_minimum_size();
    b->set_custom_minimum_size({std::max(180.0f, least.x), std::max(46.0f, least.y)});
    b->size_flags_horizontal = size_flags::ShrinkBegin;
    b->set_disabled(disabled);
    Button* added = parent.add(std::move(b));
    // The action runs after the press has been handled, because it may rebuild the page and free
    // the very button that was pressed. Outside a tree the press does nothing.
    added->pressed.connect(this, [this, action = std::move(action)] {
        if (tree()) tree()->call_deferred(this, action);
    });
    return added;
}

void AccountMenuPage::build(VBoxContainer& page) {
    // Read once per build and handed down, so the buttons of one build agree. It can be out of
    // date by the time a button is pressed.
    const bool locked = garage_->identity_change_blocked();
    std::unique_ptr<BoxContainer> box;
    if (stacked_) box = std::make_unique<VBoxContainer>("AccountSections");
    else box = std::make_unique<HBoxContainer>("AccountSections");
    box->separation = 36;
    box->size_flags_horizontal = size_flags::ExpandFill;
    auto* sections = page.add(std::move(box));
    auto* sign_in = sections->emplace_child<VBoxContainer>("AccountSignIn");
    sign_in->separation = 12;
    sign_in->size_flags_horizontal = size_flags::ExpandFill;
    // Side by side, the free width is shared 1.55 to 1: with 1056 wide and 36 between, the
    // remaining 1020 gives 620 to the sign-in section and 400 to the pilots.
    sign_in->size_flags_stretch_ratio = 1.55f;
    auto* pilots = sections->emplace_child<VBoxContainer>("AccountPilots");
    pilots->separation = 10;
    pilots->size_flags_horizontal = size_flags::ExpandFill;
    sign_in_section(*sign_in, locked);
    pilots_section(*pilots);

    auto* footer = page.emplace_child<FlowContainer>("AccountFooter");
    footer->h_separation = 12;
    footer->v_separation = 12;
    // When the gate refuses accounts, sign_in_section adds this button beside its notice instead,
    // so the page never shows it twice.
    if (access_gate().allows("account")) age_action(*footer, locked);
    // Stays enabled even while identity changes are blocked.
    button(*footer, "AccountPrivacy", translation::english() ? "PRIVACY AND SAFETY" : "CONFIDENTIALITÉ ET SÉCURITÉ",
           [this] { PrivacyScreen::open(*this, service()); }, false);

    if (AccountService* account = service()) AdminEntry::attach(page, *account);
    auto* rule = page.emplace_child<ColorRect>("AccountRule", ui_style::LINE);
    rule->set_custom_minimum_size({0, 2});
    journal(page);
}

// Has three outcomes: an age notice when the gate refuses accounts, nothing when there is no
// service, and otherwise the identity card followed by the actions for a Google or a guest player.
void AccountMenuPage::sign_in_section(VBoxContainer& section, bool locked) {
    AccountService* account = service();
    if (!access_gate().allows("account")) {
        section.add(ui_style::label("SUR CET APPAREIL", 28, true))->set_name("AccountDeviceTitle");
        section.add(copy(access_gate().notice()))->set_name("AccountAgeNotice");
        age_action(section, locked);
        return;
    }
    if (!account) return;
    // These four values are read together and drive the texts and the disabled states below. They
    // describe the moment of the build, so a later change shows only after another refresh.
    const bool connected = account->session.has_value();
    const bool google = account->has_google_account();
    const bool busy = account->auth_busy();
    const bool available = account->google_available();

    VBoxContainer* id_card = card(section, "AccountIdentity", ui_style::INK);
    auto* across = id_card->emplace_child<HBoxContainer>("AccountIdentityRow");
    across->separation = 16;
    // The sign-in mark where its picture is installed; without it the card shows the pilot's
    // picture, not an empty white tile.
    TextureRef google_mark;
    if (google)
        if (auto g = google_button::make(); g->icon) google_mark = g->icon;
    if (google_mark) {
        auto* backing = across->emplace_child<PanelContainer>("AccountGoogleMark");
        backing->set_style(ui_style::panel(Color(1, 1, 1), Color(1, 1, 1), 10));
        auto mark = std::make_unique<TextureRect>("AccountGoogleMarkPicture");
        mark->set_texture(google_mark);
        mark->set_custom_minimum_size({48, 48});
        mark->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
        mark->ignore_texture_size = true;
        backing->add(std::move(mark));
    } else {
        auto picture = identity::picture(identity::avatar(), 72);
        picture->set_name("AccountAvatar");
        across->add(std::move(picture));
    }
    auto* words = across->emplace_child<VBoxContainer>("AccountIdentityWords");
    words->size_flags_horizontal = size_flags::ExpandFill;
    std::string title = "CHOISIR MA CONNEXION";
    // Google wins over the rest. Without it, either an open session or a remembered guest choice
    // counts as guest, and the title asks for a choice only when there is neither.
    if (google) title = "COMPTE GOOGLE";
    else if (connected || login_choice::mode() == "guest") title = "COMPTE INVITÉ";
    words->add(ui_style::label(title, 28, true, ui_style::PAPER))->set_name("AccountCardTitle");
    // An account can be known on this device without being linked at the moment; that case gets
    // the "mémorisé" text.
    const std::string subtitle = !google ? "Tu joues sans compte Google associé."
                                 : account->google_linked ? "Connecté avec Google"
                                                          : "Compte Google mémorisé";
    words->add(copy(subtitle, 18, ui_style::PAPER))->set_name("AccountCardSubtitle");
    if (google) {
        const std::string address = account->account_display_address();
        if (!address.empty()) {
            auto* line = words->add(ui_style::label(address, 17, false, ui_style::PAPER));
            line->set_name("AccountCardAddress");
            // The address is data, not a text to look up in the translations.
            line->auto_translate = false;
        }
    }

    if (google) {
        section.add(ui_style::label("TON COMPTE TE SUIT", 25, true))->set_name("AccountFollowsTitle");
        section.add(copy("Ce compte Google retrouve tes pilotes et leur progression sur chaque appareil où tu te connectes."))
            ->set_name("AccountFollowsText");
        section.add(copy(account->session_notice(), 17, ui_style::MUTED))->set_name("AccountSessionNotice");
        // The three ways into Google differ by the word passed to connect_google: "login" here for
        // a known account, "continue" for a guest, and "switch" after the confirmation.
        if (account->google_needs_login())
            button(section, "AccountGoogle", "Continuer avec Google",
                   [this] { if (service()) service()->connect_google("login", {}); }, locked || busy || !available);
        button(section, "AccountSwitch", "CHANGER DE COMPTE GOOGLE", [this] { confirm_switch(); },
               locked || busy || !available);
        // Unlike the two buttons above, signing out does not depend on Google being available.
        button(section, "AccountSignOut", "SE DÉCONNECTER", [this] { confirm_logout(); }, locked || busy);
    } else {
        section.add(ui_style::label("GARDE TES PILOTES AVEC TOI", 25, true))->set_name("AccountKeepTitle");
        section.add(copy("Associe Google pour retrouver tes pilotes sur un autre appareil. Tes pilotes actuels sont "
                         "conservés."))
            ->set_name("AccountKeepText");
        button(section, "AccountGoogle", "Continuer avec Google",
               [this] { if (service()) service()->connect_google("continue", {}); }, locked || !available || busy);
        if (const std::string status = account->google_status_text(); !status.empty())
            section.add(copy(status, 17, ui_style::MUTED))->set_name("AccountGoogleStatus");
        section.add(copy("Tu peux continuer en invité et changer de choix ici à tout moment.", 17, ui_style::MUTED))
            ->set_name("AccountGuestHint");
        // Offered only while no choice has been made: an open session or an earlier guest choice
        // removes it.
        if (!connected && login_choice::mode() != "guest")
            button(section, "AccountGuest", "Jouer en invité", [this] { if (service()) service()->choose_guest(); },
                   locked || busy);
        // Leads to the same question as changing account, since both end in the "switch"
        // connection.
        if (account->google_conflict)
            button(section, "AccountRecover", "RETROUVER MON AUTRE COMPTE GOOGLE", [this] { confirm_switch(); },
                   locked || busy);
    }
    // Appears only when Google is unavailable and neither a sign-in nor a check is running. It
    // stays enabled during a match because it only repeats the check.
    if (!available && !busy && !account->google_checking())
        button(section, "AccountCheckGoogle", "VÉRIFIER LA CONNEXION GOOGLE",
               [this] { if (service()) service()->retry_capabilities(); }, false);
    if (locked) section.add(copy(BLOCKED, 17, ui_style::MUTED))->set_name("AccountBlocked");
    if (!account->message.empty()) section.add(copy(account->message, 17, ui_style::MUTED))->set_name("AccountMessage");
    // Each build asks for a capability check, but after the page is complete, so an answer that
    // leads to a refresh cannot replace the content while sections are still being added.
    if (tree()) tree()->call_deferred(this, [this] {
        if (service()) service()->check_capabilities();
    });
}

void AccountMenuPage::pilots_section(VBoxContainer& section) {
    section.add(ui_style::label("MES PILOTES", 28, true))->set_name("AccountPilotsTitle");
    const std::string active = profiles::active();
    int index = 0;
    for (const std::string& id : profiles::ids()) {
        // The counter is raised before use, so the rows are named AccountPilot1, AccountPilot2 and
        // so on, in the order of the profile ids.
        auto* row = section.emplace_child<HBoxContainer>("AccountPilot" + std::to_string(++index));
        row->separation = 12;
        row->add(identity::picture(identity::avatar(id), 48));
        auto* name = row->add(ui_style::label(profiles::title(id), 22, true));
        name->auto_translate = false;
        // A long pilot name is cut with an ellipsis instead of pushing the active mark out of the
        // row.
        name->set_clip_text(true);
        name->set_text_overrun(Label::Overrun::Ellipsis);
        name->size_flags_horizontal = size_flags::ExpandFill;
        name->size_flags_vertical = size_flags::ShrinkCenter;
        if (id == active) {
            auto* mark = row->add(ui_style::label("ACTIF", 18, true, ui_style::MUTED));
            mark->set_name("AccountPilotActive");
            mark->size_flags_vertical = size_flags::ShrinkCenter;
        }
    }
    section.add(copy("Chaque pilote garde sa progression, ses statistiques et ses amis.", 17, ui_style::MUTED))
        ->set_name("AccountPilotsText");
    button(section, "AccountManagePilots", "GÉRER MES PILOTES", [this] { garage_->navigate("profiles"); }, false);
    if (AccountService* account = service(); account && !account->pilot_sync_notice.empty())
        section.add(copy(account->pilot_sync_notice, 17, ui_style::MUTED))->set_name("AccountPilotSync");
}

void AccountMenuPage::age_action(Control& parent, bool locked) {
    // Without an access controller in the tree there is no age screen to open, so no button is
    // added.
    if (!tree() || !tree()->global_as<AccessController>(AccessController::NODE_NAME)) return;
    const bool unknown = access_gate().band() == "unknown";
    button(parent, unknown ? "AccountEnterAge" : "AccountEditAge", unknown ? "RENSEIGNER L’ÂGE" : "MODIFIER L’ÂGE",
           [this] {
               // The block is tested again here, since a match may have begun after the button was
               // built as enabled. The controller is also looked up anew at the press.
               if (garage_->identity_change_blocked() || !tree()) return;
               if (auto* node = tree()->global_as<AccessController>(AccessController::NODE_NAME))
                   node->request_age_screen();
           },
           locked);
}

std::string AccountMenuPage::activity_line(const Record& entry) {
    const std::string action = entry.value("action", std::string());
    const Record& at_value = entry.value("at", Record(0));
    // A missing or non-integer time counts as 0 and prints as 1970-01-01 00:00:00 UTC.
    const std::time_t at = at_value.is_number_integer() ? static_cast<std::time_t>(at_value.get<long long>()) : 0;
    std::tm utc{};
    gmtime_r(&at, &utc);
    char stamp[48];
    // Years count from 1900 and months from 0 in std::tm, hence the two additions. A time of 90061
    // seconds gives 1970-01-02 01:01:01 UTC.
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d UTC", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return translation::translate(label_of(action)) + " · " + stamp;
}

Record AccountMenuPage::last_entries(const Record& entries) {
    Record out = Record::array();
    if (!entries.is_array()) return out;
    // Eight entries give a start of 3, so 3 to 7 are copied in their stored order. With five or
    // fewer the start is 0, and the unsigned subtraction is never made.
    const std::size_t n = entries.size(), from = n > 5 ? n - 5 : 0;
    for (std::size_t i = from; i < n; ++i) out.push_back(entries[i]);
    return out;
}

void AccountMenuPage::journal(VBoxContainer& page) {
    page.add(ui_style::label("ACTIVITÉ DU COMPTE SUR CET APPAREIL", 25, true))->set_name("AccountActivityTitle");
    // Without an account id the activity store is not asked, and the empty list leads to the hint
    // to sign in. The same hint appears for an account that has no entries.
    const Record entries = account_id.empty() ? Record::array() : last_entries(account_activity::entries(account_id));
    if (entries.empty()) {
        page.add(copy("Aucune activité locale affichée. Connecte ton compte pour consulter son activité.", 17,
                      ui_style::MUTED))
            ->set_name("AccountActivityEmpty");
    } else {
        auto* lines = page.emplace_child<VBoxContainer>("AccountActivity");
        lines->separation = 6;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto* line = lines->add(ui_style::label(activity_line(entries[i]), 18));
            line->set_name("AccountActivity" + std::to_string(i + 1));
            line->auto_translate = false;  // translated when built
        }
    }
    page.add(copy("Ce journal local garde les 32 dernières actions. Il ne contient ni adresse e-mail ni identifiants.",
                  16, ui_style::MUTED))
        ->set_name("AccountActivityNote");
}

// Keeps one question open at a time. The dialog hangs on the menu root rather than in the page
// content, so a refresh behind it does not remove it.
void AccountMenuPage::open_confirmation(const std::string& title, const std::string& text, const std::string& confirm,
                                        std::function<void()> action) {
    if (!garage_ || !garage_->menu_root) return;
    if (auto* old = garage_->menu_root->find_child_as<AccountConfirm>("AccountConfirm", false)) old->close();
    // Added before build so that the dialog has a parent to take its size from.
    auto* dialog = garage_->menu_root->add(std::make_unique<AccountConfirm>());
    dialog->build(title, text, confirm, std::move(action));
}

void AccountMenuPage::confirm_switch() {
    open_confirmation("CHANGER DE COMPTE GOOGLE",
                      "Les pilotes du compte choisi seront affichés. Les données du compte actuel sont conservées, "
                      "sans fusion.",
                      "CONTINUER", [this] {
                          // The service is looked up when the player confirms, because the dialog
                          // may have been open for a while.
                          if (service()) service()->connect_google("switch", {});
                      });
}

// Nothing is signed out until the confirming button is pressed; cancelling just closes the
// question.
void AccountMenuPage::confirm_logout() {
    open_confirmation("SE DÉCONNECTER",
                      "Tes pilotes restent liés à ce compte Google. Tu pourras ensuite choisir un autre compte ou "
                      "jouer en invité.",
                      "SE DÉCONNECTER", [this] {
                          if (service()) service()->sign_out();
                      });
}

}  // namespace velkstra::game
