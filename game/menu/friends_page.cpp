/*
 * Builds the friends page of the garage menu and turns its buttons into requests to the shared
 * PilotSocialService. setup() lays out the parts that stay: header, share line, tabs, status line
 * and scrolled body. After that render() refreshes their captions and rebuilds the body when a
 * signature of what it shows has changed. Rows send accept, block, compare and similar commands,
 * mostly through deferred calls, because a redraw frees the very buttons that were pressed.
 * process() checks each frame that the driver, the account and the open search dialog still belong
 * together.
 */
#include "game/menu/friends_page.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/core/text.hpp"
#include "game/garage/identity.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/pilot_dialogs.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/statistics_page.hpp"
#include "game/menu/statistics_view.hpp"
#include "game/progression/profiles.hpp"
#include "game/social/pilot_social_service.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

using statistics_view::txt;

// A wrapping label for whole sentences. auto_translate is off because the text arrives already
// picked by txt() or contains a driver's name, which must be shown as it is.
std::unique_ptr<Label> words(const std::string& value, int size = 19, bool heading = false, const Color& color = ui_style::MUTED) {
    auto l = ui_style::label(value, size, heading, color);
    l->auto_translate = false;
    l->set_autowrap(true);
    return l;
}

// Words that keep their one line beside a row's name: a wrapping label asks for no width, so the
// name, which fills the row, would leave it none.
std::unique_ptr<Label> row_words(const std::string& value, int size, const char* name) {
    auto l = ui_style::label(value, size, false, ui_style::MUTED);
    l->auto_translate = false;
    l->set_name(name);
    l->size_flags_vertical = size_flags::ShrinkCenter;
    return l;
}

// Upper-cases byte by byte, so "a3f9c2" gives "A3F9C2". The unsigned char parameter matters:
// std::toupper is undefined for a negative char.
std::string upper_code(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

FriendsPage::FriendsPage() : MenuPage("FriendsPage") {}

// Creates the fixed widgets once, mostly with empty captions; the render() at the end fills them
// in and fills them again when the language changes. Widgets without a member of their own are
// found later by node name, so renaming one here means changing the lookup in render().
void FriendsPage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* column = emplace_child<VBoxContainer>("FriendsColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 10;

    auto* header = column->emplace_child<HBoxContainer>("FriendsHeader");
    header->separation = 12;
    title = header->add(ui_style::label("", 30, true));
    title->set_name("FriendsTitle");
    title->auto_translate = false;
    title->clip_text = true;
    title->text_overrun = Label::Overrun::Ellipsis;
    title->size_flags_horizontal = size_flags::ExpandFill;
    auto refresh_button = ui_style::button("", false, 20);
    refresh_button->set_name("RefreshFriends");
    refresh_button->auto_translate = false;
    header->add(std::move(refresh_button))->pressed.connect(this, [this] { refresh(); });
    auto stats = ui_style::button("", false, 20);
    stats->set_name("MyStatistics");
    stats->auto_translate = false;
    header->add(std::move(stats))->pressed.connect(this, [this] {
        if (garage_) garage_->navigate("statistics");
    });

    share_row = column->emplace_child<HBoxContainer>("FriendsShare");
    share_row->separation = 12;
    share_line = share_row->add(words("", 19));
    share_line->set_name("FriendsShareLine");
    share_line->size_flags_horizontal = size_flags::ExpandFill;
    auto copy = ui_style::button("", false, 19);
    copy->set_name("CopyPilotName");
    copy->auto_translate = false;
    copy_button = share_row->add(std::move(copy));
    copy_button->pressed.connect(this, [this] { copy_name(); });

    auto* tabs = column->emplace_child<HBoxContainer>("FriendsTabs");
    tabs->separation = 8;
    // These keys serve three times: as node names such as "Tab_requests", as values of
    // selected_tab, and as the keys of the TABS captions in render(). A new tab needs an entry
    // there and a branch in build_body().
    for (const char* key : {"friends", "requests", "add", "recent", "blocked"}) {
        auto b = ui_style::button("", false, 19);
        b->set_name(std::string("Tab_") + key);
        b->auto_translate = false;
        const std::string tab = key;
        tabs->add(std::move(b))->pressed.connect(this, [this, tab] { select_tab(tab); });
    }
    status = column->add(words("", 18));
    status->set_name("FriendsStatus");

    auto* scroll = column->emplace_child<TouchScroll>("FriendsScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    body = scroll->emplace_child<VBoxContainer>("FriendsBody");
    body->separation = 10;
    body->size_flags_horizontal = size_flags::ExpandFill;
    body->mouse_filter = MouseFilter::Pass;

    auto play = ui_style::button("", true, 22);
    play->set_name("PlayWithFriends");
    play->auto_translate = false;
    play_with_friends = column->add(std::move(play));
    // Navigation comes first, so the online page is the one on screen when its friends view is
    // opened.
    play_with_friends->pressed.connect(this, [this] {
        if (!garage_) return;
        garage_->navigate("online");
        if (garage_->online_page) garage_->online_page->open_friends();
    });

    // Without a tree or a service, social stays null. The page still works in that state, showing
    // the refresh invitation, which is why the methods below test social before using it.
    if (garage.tree()) {
        social = PilotSocialService::shared(*garage.tree());
        if (social) {
            social->start_background(garage.store_account);
            // The service may announce changes often; render() is cheap to call for each, since
            // the signature test spares the list when nothing it shows has moved.
            social->changed.connect(this, [this] { render(); });
            // Gone with the tree (or taken out of it): the page then shows the refresh invitation.
            social->tree_exiting.connect(this, [this] { social = nullptr; });
        }
    }
    visibility_changed.connect(this, [this] { visibility(); });
    set_process(true);
    render();
}

// Acts on the moment of change only. Both the signal and process() lead here, and was_visible_
// makes the second call for the same change return at once. Hiding the page closes the search
// dialog, which hangs on the menu root and would otherwise stay up; showing it picks the tab that
// has notifications waiting.
void FriendsPage::visibility() {
    const bool shown = is_visible_in_tree();
    if (shown == was_visible_) return;
    was_visible_ = shown;
    if (!shown) {
        close_search_dialog();
        return;
    }
    if (social && social->notification_count() > 0) selected_tab = social->notification_tab();
}

// Draws what is already known, then asks the service for a new list unless it is busy. When the
// driver has changed, the typed name and the open question are dropped first, so one driver's
// search or pending removal never shows under another.
void FriendsPage::refresh() {
    const std::string active = profiles::active();
    if (active != profile_id) {
        profile_id = active;
        entered_name.clear();
        confirmation.clear();
    }
    // The was_visible_ test keeps a press on the refresh button from moving the player to another
    // tab: the jump to the notifications happens only while the page does not yet count as shown.
    if (social && social->notification_count() > 0 && !was_visible_) selected_tab = social->notification_tab();
    render();
    if (social && !social->busy) social->load_friends();
}

void FriendsPage::process(double) {
    const bool shown = is_visible_in_tree();
    if (shown != was_visible_) visibility();
    if (!shown) return;
    // refresh() stores the new driver in profile_id, so this branch runs once per change of driver
    // and not on every frame.
    if (profiles::active() != profile_id) {
        close_search_dialog();
        refresh();
        return;
    }
    if (PilotNameDialog* d = search_dialog()) {
        // The dialog stays valid only for the driver, account and generation noted when it opened.
        // If one of them changes, the tab is left or the gate closes, the dialog goes, so a name
        // typed for one driver is not searched on behalf of another.
        const bool valid = selected_tab == "add" && social && profiles::active() == dialog_pilot_ &&
                           social->uid() == dialog_account_ && social->generation == dialog_generation_ &&
                           access_gate().allows("social");
        if (!valid) close_search_dialog();
        (void)d;
    }
    // render() only raises the flag and the marking waits for a frame in which the page is
    // visible. render() also runs from the service's own changed signal, and this keeps it from
    // calling back into the service in the middle of that signal.
    if (mark_pending_ && social) {
        mark_pending_ = false;
        social->mark_notifications_read(selected_tab);
    }
}

// Gives null for a dialog that is already closing as well as for none, so callers treat one on its
// way out as gone and a new one may be opened.
PilotNameDialog* FriendsPage::search_dialog() const {
    PilotNameDialog* d = dialog_.get();
    return d && !d->closing() ? d : nullptr;
}

// Returns true only if a dialog was open and has now been told to close. Resetting the handle
// makes search_dialog() answer null from here on.
bool FriendsPage::close_search_dialog() {
    PilotNameDialog* d = search_dialog();
    if (!d) return false;
    d->close();
    dialog_.reset();
    return true;
}

// Clears the confirmation so that a "remove this friend?" question left open is not waiting when
// the player comes back to the friends tab.
void FriendsPage::select_tab(const std::string& tab) {
    close_search_dialog();
    confirmation.clear();
    selected_tab = tab;
    render();
}

// Searching needs only a service that is not busy and an open gate; other actions also need a
// freshly loaded list and an enabled service. With fresh false, for example, the search button can
// be pressed while COMPARE or REMOVE cannot.
bool FriendsPage::actions_allowed(bool search) const {
    if (!social || social->busy || !access_gate().allows("social")) return false;
    return search || (social->fresh && social->enabled());
}

// Whether the button can be pressed is decided once, when it is built. That is why busy, fresh and
// enabled() are part of the signature in render(): a change in one of them rebuilds the rows with
// the right state. The parent owns the button, and the returned pointer is good only until the
// next rebuild.
Button* FriendsPage::action_button(Control& parent, const std::string& name, const std::string& text, bool accent, bool search) {
    auto b = ui_style::button(text, accent, 19);
    b->set_name(name);
    b->auto_translate = false;
    b->set_disabled(!actions_allowed(search));
    return parent.add(std::move(b));
}

// Works in two halves: captions, tabs and the status line are set on every call, while the body is
// rebuilt only if its signature differs. Before setup() there is no title and the call does
// nothing.
void FriendsPage::render() {
    if (!title) return;
    const std::string active = profiles::active();
    const std::string name = profiles::title(active);
    title->set_text(txt("AMIS DE ", "FRIENDS OF ") + name);
    if (auto* b = find_child_as<Button>("RefreshFriends")) b->set_text(txt("ACTUALISER", "REFRESH"));
    if (auto* b = find_child_as<Button>("MyStatistics")) b->set_text(txt("MES STATISTIQUES", "MY STATISTICS"));
    const bool fresh = social && social->fresh;
    share_row->set_visible(selected_tab != "add" && selected_tab != "recent");
    // The driver's own name is offered for sharing only once the list is fresh; until then the
    // line explains that each driver has a separate list.
    share_line->set_text(fresh && !name.empty() ? txt("MON NOM DE PILOTE : ", "MY DRIVER NAME: ") + name
                                                : txt("Chaque pilote possède sa propre liste d’amis.", "Each driver has their own friend list."));
    copy_button->set_text(txt("COPIER MON NOM", "COPY MY NAME"));
    copy_button->set_disabled(!social || social->busy || !fresh || name.empty());
    static const std::vector<std::pair<std::string, std::pair<const char*, const char*>>> TABS{
        {"friends", {"MES AMIS", "MY FRIENDS"}},
        {"requests", {"DEMANDES", "REQUESTS"}},
        {"add", {"AJOUTER UN PILOTE", "ADD A DRIVER"}},
        {"recent", {"RENCONTRÉS", "RECENT PLAYERS"}},
        {"blocked", {"BLOQUÉS", "BLOCKED"}}};
    for (const auto& [key, caption] : TABS)
        if (auto* b = find_child_as<Button>("Tab_" + key)) {
            b->set_text(txt(caption.first, caption.second));
            ui_style::selected_button(*b, key == selected_tab);
        }
    // The first case that applies wins: busy, then the service's message, then the hint on the
    // list tabs. A message such as "Driver name copied." is therefore hidden while a request runs
    // and returns afterwards if it is still set.
    std::string line;
    if (social && social->busy) line = txt("Connexion aux amis…", "Connecting to friends…");
    else if (social && !social->message.empty()) line = social->message;
    else if (fresh && selected_tab != "add" && selected_tab != "recent")
        line = txt("Les demandes et les amitiés concernent uniquement le pilote sélectionné.",
                   "Requests and friendships belong only to the selected driver.");
    status->set_text(line);
    status->set_visible(!line.empty());
    play_with_friends->set_text(txt("JOUER EN LIGNE AVEC MES AMIS  ›", "PLAY ONLINE WITH MY FRIENDS  ›"));
    if (is_visible_in_tree()) mark_pending_ = true;

    // Gathers what the body is drawn from. Anything new that build_body() or pilot_row() reads
    // must be added here, or a change in it leaves old rows on screen. social->message is left out
    // on purpose of the status line: a new message alters that line alone, and the list below
    // keeps its rows and its scroll position.
    Record state = Record::array();
    state.push_back(selected_tab);
    if (social) {
        for (const Record* list : {&social->friend_rows, &social->incoming, &social->outgoing, &social->blocked, &social->recent})
            state.push_back(*list);
        state.push_back(social->search_result);
        state.push_back(social->fresh);
        state.push_back(social->busy);
        state.push_back(social->enabled());
    }
    state.push_back(confirmation);
    state.push_back(active);
    // The language counts too, because the rows' captions are chosen when they are built.
    state.push_back(translation::locale());
    state.push_back(entered_name);
    const std::string next = records::canonical_json(state);
    if (next == signature) return;
    signature = next;
    build_body();
}

// Empties the body and fills it for the selected tab. This destroys the row buttons, so it must
// not run from inside the press of one of them; their handlers defer it.
void FriendsPage::build_body() {
    while (!body->children().empty()) body->remove_child(body->children().back().get());
    // Comes before the freshness test because a search may be started without a loaded list;
    // build_search() makes that test itself before it shows results.
    if (selected_tab == "add") return build_search();
    if (!social || !social->enabled() || !social->fresh) {
        body->add(words(txt("Actualise pour retrouver les amis de ce pilote. Tes statistiques restent accessibles sur cet appareil.",
                            "Refresh to load this driver's friends. Your statistics remain available on this device.")))
            ->set_name("FriendsRefreshInvite");
        return;
    }
    // The count runs on across both lists of the requests tab: two received and one sent give
    // "PilotRow_incoming_0", "PilotRow_incoming_1" and "PilotRow_outgoing_2".
    int index = 0;
    if (selected_tab == "friends") {
        if (social->friend_rows.empty())
            body->add(words(txt("Aucun ami pour ce pilote. Retrouve tes amis par leur nom de pilote.",
                                "This driver has no friends yet. Find your friends by their driver name.")));
        for (const Record& row : social->friend_rows) pilot_row(row, index++, "friend");
    } else if (selected_tab == "requests") {
        body->add(words(txt("DEMANDES REÇUES", "RECEIVED REQUESTS"), 22, true, ui_style::INK));
        if (social->incoming.empty()) body->add(words(txt("Aucune demande reçue.", "No received requests.")));
        for (const Record& row : social->incoming) pilot_row(row, index++, "incoming");
        body->add(words(txt("DEMANDES ENVOYÉES", "SENT REQUESTS"), 22, true, ui_style::INK));
        if (social->outgoing.empty()) body->add(words(txt("Aucune demande en attente.", "No pending requests.")));
        for (const Record& row : social->outgoing) pilot_row(row, index++, "outgoing");
    } else if (selected_tab == "recent") {
        body->add(words(txt("JOUEURS RENCONTRÉS EN LIGNE", "RECENT ONLINE PLAYERS"), 22, true, ui_style::INK));
        // A history the server cannot supply is told apart from an empty one, so the player does
        // not read an outage as having met nobody.
        if (!social->recent_available())
            body->add(words(txt("L’historique des rencontres est indisponible sur le serveur.", "Recent players are unavailable on the server.")));
        else if (social->recent.empty())
            body->add(words(txt("Les pilotes croisés dans tes prochaines parties Internet apparaîtront ici. Les bots sont exclus.",
                                "Drivers you meet in your next online games will appear here. Bots are excluded.")));
        else {
            body->add(words(txt("Tes 20 dernières rencontres, de la plus récente à la plus ancienne.", "Your last 20 encounters, newest first.")));
            for (const Record& row : social->recent) pilot_row(row, index++, "recent");
        }
    } else if (selected_tab == "blocked") {
        if (social->blocked.empty()) body->add(words(txt("Aucun pilote bloqué pour ce profil.", "No blocked drivers for this profile.")));
        for (const Record& row : social->blocked) pilot_row(row, index++, "blocked");
    }
}

// Shows the help and the button that opens the dialog, then the last results if there are any. The
// name is typed in the dialog, not here, so a rebuild of this body cannot wipe what is being
// typed.
void FriendsPage::build_search() {
    body->add(words(txt("Saisis le début du nom de ton ami (2 caractères minimum).",
                        "Enter the start of your friend's name (at least 2 characters).")));
    body->add(words(txt("Ton ami apparaît après connexion avec son pilote. S’il reste introuvable, demande-lui d’ouvrir Amis puis Actualiser.",
                        "Your friend appears after connecting with their driver. If they are still missing, ask them to open Friends and tap Refresh.")));
    auto open = ui_style::button(txt("RECHERCHER UN PILOTE", "FIND A DRIVER"), true, 20);
    open->set_name("OpenFriendSearch");
    open->auto_translate = false;
    open->size_flags_horizontal = size_flags::ShrinkBegin;
    open->set_disabled(!actions_allowed(true));
    body->add(std::move(open))->pressed.connect(this, [this] {
        if (tree()) tree()->call_deferred(this, [this] { open_search_dialog(); });
    });
    if (!entered_name.empty()) body->add(words(txt("NOM RECHERCHÉ : ", "SEARCHED NAME: ") + entered_name))->set_name("SearchedName");
    // No "results" entry means there is nothing to report yet and the page ends here; an empty
    // list means the search ran and found nobody, which is said below.
    if (!social || !social->fresh || !social->enabled() || !social->search_result.contains("results")) return;
    // The heading uses the query stored with the results and not entered_name, which may already
    // hold a newer search whose answer has not come.
    const std::string query = records::get_text(social->search_result, "query");
    body->add(words(translation::english() ? "RESULTS FOR “" + query + "”" : "RÉSULTATS POUR « " + query + " »", 22, true, ui_style::INK));
    const Record results = records::get_list(social->search_result, "results");
    if (results.empty())
        body->add(words(txt("Aucun pilote trouvé. Vérifie son nom et demande-lui d’ouvrir Amis.",
                            "No driver found. Check their name and ask them to open Friends.")));
    int index = 0;
    for (const Record& row : results) pilot_row(row, index++, "search");
    if (records::get_bool(social->search_result, "more"))
        body->add(words(txt("Précise le nom pour afficher les autres pilotes.", "Enter more of the name to find other drivers.")));
}

// Draws one driver as a plate with picture, name and the buttons that suit the kind of list.
// Friend rows may add a question underneath; search and recent rows go by the relation in the
// record.
void FriendsPage::pilot_row(const Record& row, int index, const std::string& kind) {
    const std::string pilot = records::get_text(row, "pilot");
    std::string name = records::get_text(row, "name");
    if (name.empty()) name = "Pilote";  // never translated
    auto* plate = body->emplace_child<PanelContainer>("PilotRow_" + kind + "_" + std::to_string(index));
    plate->set_style(ui_style::panel(ui_style::PAPER, ui_style::LINE, 14));
    plate->size_flags_horizontal = size_flags::ExpandFill;
    auto* across = plate->emplace_child<HBoxContainer>("RowContent");
    across->separation = 12;
    across->add(identity::picture(records::get_text(row, "avatar", "helmet"), 52));
    auto who = ui_style::label(name, 22, true);
    who->set_name("PilotName");
    who->auto_translate = false;
    who->clip_text = true;
    who->text_overrun = Label::Overrun::Ellipsis;
    who->size_flags_horizontal = size_flags::ExpandFill;
    who->size_flags_vertical = size_flags::ShrinkCenter;
    across->add(std::move(who));
    if (kind == "search") {
        // The end of the pilot id tells apart drivers with the same name: "ab12cd34ef" shows as
        // "#CD34EF". An id shorter than six characters is shown whole, as substr would throw on a
        // start that wrapped below zero.
        std::string tag = pilot.size() >= 6 ? pilot.substr(pilot.size() - 6) : pilot;
        across->add(row_words("#" + upper_code(tag), 17, "PilotTag"));
    }
    // Makes a press handler for one command. It holds copies of the id and the action, since the
    // row is gone once the body is rebuilt, and it defers run_action() so that a redraw it causes
    // cannot free the button still handling its press.
    auto act = [this, pilot](const std::string& action) {
        return [this, pilot, action] {
            if (tree()) tree()->call_deferred(this, [this, pilot, action] { run_action(action, pilot); });
        };
    };
    // Captures by reference, which is fine only because it is called before pilot_row() returns;
    // it must not be stored in a handler.
    auto note = [&](const std::string& text) { across->add(row_words(text, 18, "PilotRelation")); };
    if (kind == "friend") {
        action_button(*across, "Compare", txt("COMPARER", "COMPARE"), true)->pressed.connect(this, [this, pilot, name] {
            if (tree()) tree()->call_deferred(this, [this, pilot, name] { compare(pilot, name); });
        });
        // Neither button sends anything. Each stores a question such as "block:ab12" and redraws,
        // and the command goes out from the CONFIRM button. As confirmation holds a single string,
        // a question for one friend replaces the one before.
        for (const char* what : {"remove", "block"}) {
            const std::string question = std::string(what) + ":" + pilot;
            action_button(*across, what == std::string("remove") ? "Remove" : "Block",
                          what == std::string("remove") ? txt("RETIRER", "REMOVE") : txt("BLOQUER", "BLOCK"), false)
                ->pressed.connect(this, [this, question] {
                    // The redraw frees this button: after the press.
                    if (tree()) tree()->call_deferred(this, [this, question] {
                            confirmation = question;
                            render();
                        });
                });
        }
    } else if (kind == "incoming") {
        action_button(*across, "Accept", txt("ACCEPTER", "ACCEPT"), true)->pressed.connect(this, act("accept"));
        action_button(*across, "Decline", txt("REFUSER", "DECLINE"), false)->pressed.connect(this, act("decline"));
    } else if (kind == "outgoing") {
        action_button(*across, "Cancel", txt("ANNULER", "CANCEL"), false)->pressed.connect(this, act("cancel"));
    } else if (kind == "blocked") {
        action_button(*across, "Unblock", txt("DÉBLOQUER", "UNBLOCK"), false)->pressed.connect(this, act("unblock"));
    } else {
        // Search and recent rows arrive here. A missing relation reads as "none", and that or any
        // value not named below offers the request button; someone who has already asked this
        // driver gets ACCEPT instead of a second request.
        const std::string relation = records::get_text(row, "relation", "none");
        if (relation == "accepted") note(txt("Déjà ami.", "Already friends."));
        else if (relation == "outgoing") note(txt("Demande envoyée.", "Request sent."));
        else if (relation == "incoming") action_button(*across, "Accept", txt("ACCEPTER", "ACCEPT"), true)->pressed.connect(this, act("accept"));
        else
            action_button(*across, "Request", kind == "recent" ? txt("DEMANDER EN AMI", "ADD FRIEND") : txt("AJOUTER", "ADD"), true)
                ->pressed.connect(this, act("request"));
    }
    if (kind == "friend" && (confirmation == "remove:" + pilot || confirmation == "block:" + pilot)) {
        // rfind with position 0 is a starts-with test: "remove:ab12" gives true, "block:ab12"
        // gives false and so selects the blocking text and command.
        const bool removing = confirmation.rfind("remove:", 0) == 0;
        auto* ask = body->emplace_child<HBoxContainer>("FriendConfirmation");
        ask->separation = 12;
        auto* q = ask->add(words(removing ? txt("Retirer cet ami de ce pilote ?", "Remove this friend from this driver?")
                                          : txt("Confirmer le blocage de ce pilote ?", "Confirm blocking this driver?"),
                                 19, false, ui_style::INK));
        q->size_flags_horizontal = size_flags::ExpandFill;
        action_button(*ask, "ConfirmFriendAction", txt("CONFIRMER", "CONFIRM"), true)
            ->pressed.connect(this, act(removing ? "remove" : "block"));
        // Built directly and not through action_button(), so the player can still back out of the
        // question while the service is busy or the list is stale.
        auto cancel = ui_style::button(txt("ANNULER", "CANCEL"), false, 19);
        cancel->set_name("CancelFriendAction");
        cancel->auto_translate = false;
        ask->add(std::move(cancel))->pressed.connect(this, [this] {
            if (tree()) tree()->call_deferred(this, [this] {
                    confirmation.clear();
                    render();
                });
        });
    }
}

// Tests busy again because the call was deferred and another command may have started since the
// press. The question is cleared before sending, so the next redraw shows the row without it.
void FriendsPage::run_action(const std::string& action, const std::string& pilot) {
    if (!social || social->busy) return;
    confirmation.clear();
    // The reply may come after the page is gone; the handle is tested before a member is touched.
    social->command(action, Record{{"target", pilot}}, [this, alive = Handle<FriendsPage>(this), action, pilot](Record reply) {
        if (!alive.get() || !garage_) return;
        // Once a friend is removed or blocked, a comparison with them on the statistics page must
        // no longer stand. A refused command leaves it alone.
        if (records::get_bool(reply, "ok") && (action == "remove" || action == "block") && garage_->statistics_page)
            if (auto* stats = dynamic_cast<StatisticsPage*>(garage_->statistics_page)) stats->invalidate_comparison(pilot);
    });
}

// Asks for a friend's statistics and opens the comparison when they arrive. The driver, account
// and generation at the time of asking are kept, because the player can switch driver while the
// request is under way.
void FriendsPage::compare(const std::string& pilot, const std::string& name) {
    if (!social || social->busy) return;
    const std::string noted = profiles::active();
    const Record binding{{"account", social->uid()}, {"generation", social->generation}};
    social->command("compare", Record{{"target", pilot}}, [this, alive = Handle<FriendsPage>(this), pilot, name, noted, binding](Record reply) {
        if (!alive.get() || !garage_ || !social) return;
        auto* stats = dynamic_cast<StatisticsPage*>(garage_->statistics_page);
        const std::string reason = records::get_text(reply, "reason");
        // Done before the checks below, which would return on this failed reply: a refusal because
        // the friendship ended or a block exists also voids a comparison already on show.
        if ((reason == "friend_required" || reason == "blocked") && stats) stats->invalidate_comparison(pilot);
        // A reply that failed, belongs to an earlier driver or session, or lacks either set of
        // statistics is dropped without navigating, so the player is not pulled to another page by
        // a late answer.
        if (!records::get_bool(reply, "ok") || profiles::active() != noted || social->uid() != records::get_text(binding, "account") ||
            social->generation != records::get_int(binding, "generation") || !reply.value("statistics", Record()).is_object() ||
            !reply.value("own_statistics", Record()).is_object())
            return;
        garage_->navigate("statistics");
        // show_comparison() gets the noted driver and binding along with the figures. If it
        // declines them, or there is no statistics page, the reason goes to the status line of
        // this page.
        if (!stats || !stats->show_comparison(pilot, name, reply["statistics"], noted, binding, reply["own_statistics"])) {
            social->message = txt("Statistiques de cet ami indisponibles. Actualise sa liste.",
                                  "This friend's statistics are unavailable. Refresh the friend list.");
            render();
        }
    });
}

void FriendsPage::copy_name() {
    const std::string name = profiles::title(profiles::active());
    if (!social || !social->fresh || !social->enabled() || name.empty()) return;
    clipboard::set_text(name);
    // The text goes into the service's message because the status line reads it from there.
    // Setting that field announces nothing by itself, hence the render().
    social->message = txt("Nom de pilote copié.", "Driver name copied.");
    render();
}

// Repeats the conditions of the button because it runs deferred: by then the tab, the page's
// visibility or the service may have changed. The search_dialog() test stops two quick presses
// from opening two dialogs.
void FriendsPage::open_search_dialog() {
    if (!garage_ || !garage_->menu_root || !is_visible_in_tree() || selected_tab != "add" || !social || social->busy ||
        !access_gate().allows("social") || search_dialog())
        return;
    auto made = std::make_unique<PilotNameDialog>();
    // The plain pointer is taken before ownership moves to the menu root, which holds the dialog
    // from then on; the page keeps only a handle.
    PilotNameDialog* d = made.get();
    d->set_name("FriendSearchDialog");
    d->caption = txt("RECHERCHER UN PILOTE", "FIND A DRIVER");
    d->action = txt("RECHERCHER", "FIND");
    d->placeholder = txt("Nom du pilote (2 caractères min.)", "Driver name (at least 2 characters)");
    d->minimum_length = 2;
    d->initial_value = entered_name;
    garage_->menu_root->add_child(std::move(made));
    d->build();
    if (d->field) d->field->set_name("FriendName");
    dialog_ = Handle<PilotNameDialog>(d);
    // Notes for whom the dialog was opened; process() compares these three with the current state
    // on each visible frame.
    dialog_pilot_ = profiles::active();
    dialog_account_ = social->uid();
    dialog_generation_ = social->generation;
    d->confirmed.connect(this, [this](const std::string&) {
        PilotNameDialog* dialog = search_dialog();
        if (!dialog || !social) return;
        // While another request runs the dialog stays open with a notice, so the typed name is
        // kept and can be confirmed again.
        if (social->busy) {
            dialog->show_error(txt("Connexion aux amis…", "Connecting to friends…"));
            return;
        }
        // The value must be read before closing, which gives up the dialog. The search has no
        // reply handler: results are drawn from search_result, while the render() below shows the
        // searched name straight away, as entered_name is part of the signature.
        entered_name = dialog->value();
        close_search_dialog();
        social->command("search", Record{{"query", entered_name}});
        render();
    });
}

}  // namespace velkstra::game
