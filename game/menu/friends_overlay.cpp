/*
 * Draws the friends and group card over a menu page and turns its buttons into commands for the
 * friends service. `setup()` builds the fixed frame once and connects to the service's `changed`;
 * from then on `refresh()` updates the texts and rebuilds the body, as the friends list or as the
 * group, only when a signature of the shown state differs. The overlay holds just two choices of
 * its own, the selected friend and whether the leader is inviting; the rest is read from the
 * service. Buttons made by `action()` run their work deferred, because that work may rebuild the
 * body they stand in, and `enable_buttons()` settles after each refresh which of them can be
 * pressed. The service's `showing` flag is shared between overlays, and only the latest one may
 * clear it.
 */
#include "game/menu/friends_overlay.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/garage/identity.hpp"
#include "game/online/modes.hpp"
#include "game/platform/privacy_screen.hpp"
#include "game/social/online_friends.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// Picks the wording at the moment of the call. The result is a plain string that does not follow a
// later language change, which is why `process()` watches the translation revision.
std::string txt(const std::string& fr, const std::string& en) { return translation::english() ? en : fr; }

// Replaces each %d or %s, in order, with the next integer: "%d / 6" with {3} becomes "3 / 6". A
// placeholder left without a value disappears, surplus values are ignored, and a % followed by
// another character is copied as it is.
std::string format_int(const std::string& pattern, std::initializer_list<long long> values) {
    std::string out;
    auto it = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's')) {
            if (it != values.end()) out += std::to_string(*it++);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Automatic translation is off because callers pass text already chosen for the language, or
// names, which must not be looked up in the catalogue. Wrapping is on by default; the title
// switches it off again.
Label* words(Control& parent, const std::string& value, int size, bool heading = false, const Color& color = ui_style::MUTED) {
    auto l = ui_style::label(value, size, heading, color);
    l->auto_translate = false;
    l->set_autowrap(true);
    return parent.add(std::move(l));
}

// Tries the profile's name, then the fallback when it is a string, then a generic word in the
// display language, so a row never has an empty name.
std::string name_of(const Record& profile, const Record& fallback = Record()) {
    std::string name = records::get_text(profile, "name");
    if (name.empty() && fallback.is_string()) name = fallback.get<std::string>();
    return name.empty() ? txt("Pilote", "Driver") : name;
}

const Color GREEN = Color::hex("#2E8B57");

}  // namespace

// Processing is turned on because size and language changes are found by polling in `process()`.
FriendsOverlay::FriendsOverlay() : CanvasLayer(NODE_NAME, LAYER) { set_process(true); }

// Missing options take the defaults given here. Tracks are stored from 0 and shown from 1, so a
// fugitif party without options reads "2 camions · circuit 1 · 4 poursuivants · 1 manches". The
// coliseum's track is text and is shown as stored; modes without a branch of their own use the
// last format.
std::string FriendsOverlay::settings_caption(const std::string& mode, const Record& options) {
    auto n = [&](const char* key, long long fallback) { return records::get_int(options, key, fallback); };
    if (mode == "coliseum") {
        std::string out = format_int(txt("%d véhicules · ", "%d vehicles · "), {n("count", 10)});
        out += records::get_text(options, "track", "earth");
        return out + format_int(txt(" · %d manches", " · %d rounds"), {n("rounds", 1)});
    }
    if (mode == "fugitif")
        return format_int(txt("2 camions · circuit %d · %d poursuivants · %d manches", "2 trucks · track %d · %d pursuers · %d rounds"),
                          {n("track", 0) + 1, n("bots", 4), n("rounds", 1)});
    return format_int(txt("%d participants · circuit %d · %d manches · %d s", "%d participants · track %d · %d rounds · %d s"),
                      {n("participants", 6), n("track", 0) + 1, n("rounds", 1), n("duration", 60)});
}

// Must run before the overlay can show anything: until then `refresh()` returns at once, for want
// of a service and a title. The service is kept by pointer and not owned, so it has to outlive the
// overlay.
void FriendsOverlay::setup(Page page, OnlineFriends& friends) {
    page_ = std::move(page);
    page_control_ = Handle<Control>(page_.control);
    service = &friends;
    // A press on the shade closes the overlay.
    auto* shade = emplace_child<Button>("FriendsShade");
    const auto tint = ui_style::panel(Color(0.08f, 0.1f, 0.13f, 0.55f), Color(0.08f, 0.1f, 0.13f, 0.55f), 0);
    // All four states share one tint, so the shade does not light up when it is hovered, pressed
    // or focused.
    for (StyleBoxRef* st : {&shade->style_normal, &shade->style_hover, &shade->style_pressed, &shade->style_focus}) *st = tint;
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The shade starts 102 px down, which leaves the strip above it uncovered.
    shade->set_offset(Side::Top, 102);
    shade->pressed.connect(this, [this] {
        // Closing is deferred so that it does not happen inside the press signal of a button the
        // overlay owns. Outside a tree there is nothing to defer to and the press does nothing.
        if (tree()) tree()->call_deferred(this, [this] { close(); });
    });
    auto* panel = emplace_child<PanelContainer>("FriendsCard");
    panel->set_style(ui_style::panel(ui_style::PAPER, ui_style::LINE, 18));
    card_ = panel;
    auto* column = panel->emplace_child<VBoxContainer>("FriendsCardColumn");
    column->separation = 10;
    auto* header = column->emplace_child<HBoxContainer>("FriendsHeader");
    title_ = words(*header, "", 34, true, ui_style::INK);
    title_->set_name("FriendsOverlayTitle");
    title_->set_autowrap(false);
    title_->size_flags_horizontal = size_flags::ExpandFill;
    auto shut = ui_style::button("", false, 20);
    shut->set_name("FriendsOverlayClose");
    shut->auto_translate = false;
    close_ = header->add(std::move(shut));
    close_->pressed.connect(this, [this] {
        if (tree()) tree()->call_deferred(this, [this] { close(); });
    });
    subtitle_ = words(*column, "", 19);
    subtitle_->set_name("FriendsOverlaySubtitle");
    body_ = column->emplace_child<HBoxContainer>("FriendsBody");
    body_->size_flags_vertical = size_flags::ExpandFill;
    status_ = words(*column, "", 18);
    status_->set_name("FriendsOverlayStatus");

    service->changed.connect(this, [this] { refresh(); });
    // Registers this overlay as the current one. `close()` and `exit_tree()` compare against it
    // before clearing `showing`, so an older overlay that goes away late does not mark a newer one
    // as hidden.
    service->latest_overlay = this;
    service->showing = true;
    // The card is placed from the page's rectangle, so the overlay asks to close when that page
    // leaves the tree.
    if (page_.control) page_.control->tree_exiting.connect(this, [this] {
            if (tree()) tree()->call_deferred(this, [this] { close(); });
        });
    // The card is laid out and drawn from what the service already holds before the view command
    // goes out; later changes arrive through `changed`.
    lay_out();
    refresh();
    service->command("view");
}

// Takes the back action for as long as the overlay is in the tree. An overlay already being freed
// leaves it unclaimed, so a second back press is not swallowed by a card that is on its way out.
void FriendsOverlay::enter_tree() {
    if (Input* input = tree()->find_service<Input>())
        input->back_claim.connect(this, [this](bool& claimed) {
            if (is_queued_for_deletion()) return;
            claimed = true;
            tree()->call_deferred(this, [this] { close(); });
        });
}

// Undoes `enter_tree()`, so entering a tree again does not leave two back handlers connected. It
// also clears `showing` when the overlay is removed without going through `close()`.
void FriendsOverlay::exit_tree() {
    if (Input* input = tree() ? tree()->find_service<Input>() : nullptr) input->back_claim.disconnect_all(this);
    if (service && service->latest_overlay == this) service->showing = false;
}

// May be reached several times in one frame, from the shade, the back action and the page leaving,
// so repeated calls return early. The node is freed later, hence it is hidden at once.
void FriendsOverlay::close() {
    if (is_queued_for_deletion()) return;
    if (service && service->latest_overlay == this) service->showing = false;
    visible = false;
    queue_free();
}

void FriendsOverlay::process(double) {
    const Vector2 size = viewport_size();
    if (size.x != last_width_ || size.y != last_height_) {
        lay_out();
        // The window size is not part of the signature, yet button heights and font sizes depend
        // on it. Emptying the signature forces the body to be rebuilt at the new size.
        render_signature.clear();
        refresh();
    }
    // Its texts are chosen in code, so a change of language redraws it.
    if (translation::revision() != locale_revision_) {
        locale_revision_ = translation::revision();
        refresh();
    }
}

// Stores the size it worked with, which is what stops `process()` from laying out again on the
// next frame. That happens even when there is no card yet.
void FriendsOverlay::lay_out() {
    const Vector2 size = viewport_size();
    last_width_ = size.x;
    last_height_ = size.y;
    if (!card_) return;
    const bool group = service && service->has_group() && !invite_view;
    float left = 20;
    // On a width of 1280 or more the group view lines up with the page: a page starting at x = 300
    // puts the card's left edge at 324. The friends and invite views, and narrower screens, start
    // at 20.
    if (group && size.x >= 1280 && page_.control) left = page_.control->global_rect().position.x + 24;
    float top = 100;
    // The card follows the page's top edge but never rises above 100 px.
    if (page_.control) top = std::max(100.0f, page_.control->global_rect().position.y);
    card_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    card_->set_offsets(left, top, -24, -18);
    body_->separation = size.x < 1100 ? 8 : 20;
}

// Makes a body button whose `available` flag records only the caller's own condition; whether it
// can be pressed is decided later by `enable_buttons()`. A button that should stay usable while
// the service is busy or out of date must not be made here, unless it is given an exception there.
Button* FriendsOverlay::action(Control& parent, const std::string& name, const std::string& caption, bool available, bool accent,
                               std::function<void()> run) {
    // Heights under 620 px use the smaller sizes. A height of 0 counts as not yet known and takes
    // the normal ones.
    const bool compact = viewport_size().y > 0 && viewport_size().y < 620;
    auto b = ui_style::button(caption, accent, compact ? 19 : 23);
    b->set_name(name);
    b->auto_translate = false;
    b->set_custom_minimum_size({0, compact ? 40.0f : 52.0f});
    b->set_meta("available", available);
    b->add_to_group("friends_overlay_action");
    Button* raw = parent.add(std::move(b));
    // The work runs after the signal has returned, since it may call `refresh()`, which removes
    // this very button from the body.
    if (run) raw->pressed.connect(this, [this, run] {
            if (tree()) tree()->call_deferred(this, run);
        });
    return raw;
}

// Walks the whole overlay with an explicit stack and touches only buttons carrying the `available`
// flag. The shade, the close button, the member menus and the report buttons have none, so they
// work in any service state.
void FriendsOverlay::enable_buttons() {
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children()) stack.push_back(c.get());
        auto* b = dynamic_cast<Button*>(n);
        if (!b || !b->has_meta("available")) continue;
        // Leaving a group is allowed even while the service is busy, disabled or out of date. The
        // exception goes by node name, so renaming that button in `build_group()` would silently
        // end it.
        const bool always = b->name() == "LeaveGroup";
        // The caller's condition is necessary but not sufficient: an invite button built as
        // available is still greyed out while a command is running or the data is not fresh.
        b->set_disabled(!always && (!b->get_meta("available").get<bool>() || service->busy || !service->enabled() || !service->fresh));
    }
}

void FriendsOverlay::send(const std::string& what, Record extra) { service->command(what, std::move(extra)); }

void FriendsOverlay::report(const std::string& uid, const std::string& name) {
    // The privacy screen is opened on the tree's root rather than under the overlay, so it is not
    // tied to the overlay's lifetime. Without a tree the call does nothing.
    if (Node* root = tree() ? tree()->root() : nullptr)
        PrivacyScreen::open(*root, page_.account, Record{{"uid", uid}, {"name", name}}, "report");
}

// Safe to call at any time and as often as needed: captions and button states are set on each
// call, while the body is left alone unless its signature changed.
void FriendsOverlay::refresh() {
    if (!service || !title_) return;
    // A leader who is inviting still has a group but sees the friends list, so both conditions
    // decide which body is built.
    const bool group = service->has_group() && !invite_view;
    const int members = static_cast<int>(records::get_list(service->party, "members").size());
    title_->set_text(group ? format_int(txt("MON GROUPE · %d / 6", "MY GROUP · %d / 6"), {members})
                     : invite_view ? txt("INVITER MES AMIS", "INVITE MY FRIENDS")
                                   : txt("JOUER AVEC MES AMIS", "PLAY WITH MY FRIENDS"));
    const bool compact = viewport_size().y > 0 && viewport_size().y < 620;
    title_->set_font_size(compact ? 26 : 34);
    subtitle_->set_font_size(compact ? 16 : 19);
    subtitle_->set_text(group ? txt("Réunissez-vous avant de choisir une partie.", "Get together before choosing a game.")
                              : txt("Rejoins le groupe d’un ami ou crée le tien.", "Join a friend's group or create your own."));
    close_->set_text(txt("FERMER  ×", "CLOSE  ×"));
    // One line serves three messages in order of weight: the service being unavailable, then its
    // error, then its notice.
    status_->set_text(!service->enabled() ? OnlineFriends::message("unavailable") : !service->error.empty() ? service->error : service->notice);
    // New state that the body shows should be added here, or the body may keep its old content.
    // `busy` and `enabled()` are left out because they only affect whether buttons can be pressed,
    // which `enable_buttons()` reapplies on each refresh without a rebuild.
    const std::string signature = OnlineFriends::stable_key(Record::array(
        {service->party, service->friends, service->invitations, service->fresh, selected_friend, invite_view, translation::locale()}));
    if (signature != render_signature) {
        render_signature = signature;
        while (!body_->children().empty()) body_->remove_child(body_->children().back().get());
        // The left edge and the card's width depend on whether the group is shown, so the layout
        // is redone before the new body is built.
        lay_out();
        if (group) build_group();
        else build_friends();
    }
    // Runs even without a rebuild, since a command starting or ending changes the buttons but not
    // the signature.
    enable_buttons();
}

// The level is put before the detail only when it is above zero: level 12 gives "Niv. 12 · Dans le
// groupe", and a profile without a level shows the detail alone.
void FriendsOverlay::identity_row(VBoxContainer& parent, const Record& profile, const std::string& detail, const std::string& name) {
    auto* row = parent.emplace_child<HBoxContainer>(name);
    row->separation = 10;
    row->add(identity::picture(records::get_text(profile, "avatar", "helmet"), 52));
    auto* text = row->emplace_child<VBoxContainer>("IdentityWords");
    text->size_flags_horizontal = size_flags::ExpandFill;
    words(*text, name_of(profile), 21, true, ui_style::INK)->set_name("IdentityName");
    const auto level = records::get_int(profile, "level");
    words(*text, (level > 0 ? format_int(txt("Niv. %d · ", "Lv. %d · "), {level}) : std::string()) + detail, 17);
}

namespace {

// Builds half of the body: a list that scrolls and, through the reference parameter, a footer
// outside the scroll area whose buttons stay in view however long the list gets. `share` is a
// stretch ratio, so 1.15 beside 1.0 gives the left column slightly more width.
VBoxContainer* column(HBoxContainer& body, const std::string& name, float share, VBoxContainer*& footer) {
    auto* col = body.emplace_child<VBoxContainer>(name);
    col->size_flags_horizontal = size_flags::ExpandFill;
    col->size_flags_stretch_ratio = share;
    col->separation = 8;
    auto* scroll = col->emplace_child<TouchScroll>(name + "Scroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    auto* list = scroll->emplace_child<VBoxContainer>(name + "List");
    list->size_flags_horizontal = size_flags::ExpandFill;
    list->separation = 8;
    footer = col->emplace_child<VBoxContainer>(name + "Footer");
    footer->separation = 6;
    return list;
}

}  // namespace

// Serves both a player without a group and a leader inviting friends. The left column lists the
// friends; the right one shows invitations first, then the invite hint or the selected friend's
// group.
void FriendsOverlay::build_friends() {
    VBoxContainer *left_footer = nullptr, *right_footer = nullptr;
    VBoxContainer* list = column(*body_, "FriendsList", 1.15f, left_footer);
    VBoxContainer* preview = column(*body_, "FriendsPreview", 1.0f, right_footer);
    const bool fresh = service->fresh;
    words(*list, txt("MES AMIS", "MY FRIENDS"), 24, true, ui_style::INK);
    const Record& friends = service->friends;
    if (friends.empty())
        words(*list, txt("Aucun ami pour ce pilote. Ajoute un ami depuis la page Amis.",
                         "This driver has no friends. Add a friend from the Friends page."), 18);
    // With nothing selected yet, the first friend carrying a group entry is chosen, so the right
    // column opens on a group that could be joined.
    if (selected_friend.empty())
        for (const Record& f : friends)
            if (f.contains("group")) {
                selected_friend = records::get_text(f, "pilot");
                break;
            }
    const std::string own = service->own_id();
    int index = 0;
    // Points into the service's own list, so it is valid only during this build. The button
    // handlers copy the ids they need instead.
    const Record* chosen = nullptr;
    for (const Record& f : friends) {
        const std::string pilot = records::get_text(f, "pilot");
        if (pilot == selected_friend) chosen = &f;
        // A friend without a profile record gets a minimal one, made of the name and the helmet
        // avatar, so the row below needs no special case.
        const Record profile = f.value("profile", Record()).is_object() ? f["profile"] : Record{{"name", f.value("name", Record(""))}, {"avatar", "helmet"}};
        const std::string name = name_of(profile, f.value("name", Record()));
        const Record group = f.value("group", Record());
        // Each later test overrides the earlier ones. An online friend in a group of three reads
        // "Dans un groupe · 3 / 6", and any friend reads "Présence inconnue" once the data is no
        // longer fresh.
        std::string state = txt("Hors ligne", "Offline");
        if (records::get_bool(f, "online")) state = txt("En ligne", "Online");
        if (group.is_object()) state = format_int(txt("Dans un groupe · %d / 6", "In a group · %d / 6"), {static_cast<long long>(records::get_list(group, "members").size())});
        if (!fresh) state = txt("Présence inconnue", "Presence unknown");
        // The button has no caption because its picture and texts are added as children. It
        // captures the pilot id by value, as the record may be replaced before the press.
        Button* row = action(*list, "FriendRow_" + std::to_string(index), "", true, false, [this, pilot] {
            selected_friend = pilot;
            refresh();
        });
        row->tooltip_text = txt("Voir le groupe de ", "View the group of ") + name;
        row->set_custom_minimum_size({0, 70});
        if (pilot == selected_friend) {
            auto border = ui_style::panel(ui_style::PAPER, ui_style::ORANGE, 14);
            border->set_border_width_all(3);
            row->style_normal = row->style_hover = row->style_pressed = border;
        }
        auto* inside = row->emplace_child<HBoxContainer>("FriendRowContent");
        inside->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 8);
        // The content covers the button, so it and the text column ignore the pointer to let
        // presses reach the row underneath.
        inside->mouse_filter = MouseFilter::Ignore;
        inside->add(identity::picture(records::get_text(profile, "avatar", "helmet"), 52));
        auto* text = inside->emplace_child<VBoxContainer>("FriendWords");
        text->mouse_filter = MouseFilter::Ignore;
        words(*text, name, 21, true, ui_style::INK)->set_name("FriendName");
        // Green needs fresh data as well as the online flag, so a stale presence is never coloured
        // as a current one.
        words(*text, state, 17, false, fresh && records::get_bool(f, "online") ? GREEN : ui_style::MUTED)->set_name("FriendState");
        const std::string uid = records::get_text(f, "uid");
        // Reporting needs a known uid and is not offered on the player's own entry.
        if (!uid.empty() && uid != own) {
            Button* safety = ui_style::button(txt("SÉCURITÉ", "SAFETY"), false, 17).release();
            safety->set_name("FriendSafety_" + std::to_string(index));
            safety->auto_translate = false;
            safety->tooltip_text = txt("Signaler ou bloquer ce joueur", "Report or block this player");
            // The list takes ownership here; the uid and name are copied so that the report still
            // names the right player if the list changes before the deferred call runs.
            list->add(std::unique_ptr<Button>(safety))->pressed.connect(this, [this, uid, name] {
                if (tree()) tree()->call_deferred(this, [this, uid, name] { report(uid, name); });
            });
        }
        // Invite buttons appear only for the leader in the invite view, and a friend who is
        // already in a group gets one that cannot be pressed.
        if (service->is_leader() && invite_view)
            action(*list, "InviteFriend_" + std::to_string(index), txt("INVITER DANS MON GROUPE", "INVITE TO MY GROUP"), !group.is_object(), false,
                   [this, pilot] { send("invite", Record{{"target", pilot}}); });
        ++index;
    }
    // A cursor that is not empty means there are further friends to ask for. It is read when the
    // button is pressed, not when it is built, so the request carries the current one.
    if (!service->cursor.empty())
        action(*list, "MoreFriends", txt("AFFICHER D’AUTRES AMIS", "SHOW MORE FRIENDS"), true, false,
               [this] { send("view", Record{{"cursor", service->cursor}}); });
    if (!service->has_group())
        action(*left_footer, "CreateGroup", txt("CRÉER MON GROUPE", "CREATE MY GROUP"), true, true, [this] { send("create"); });

    int inv = 0;
    // Invitations are drawn above whatever follows, in the invite view too, and each shows the
    // members the player would be joining.
    for (const Record& invitation : service->invitations) {
        words(*preview, txt("INVITATION À REJOINDRE UN GROUPE", "GROUP INVITATION"), 22, true, ui_style::INK);
        int m = 0;
        for (const Record& member : records::get_list(records::get_record(invitation, "group"), "members"))
            identity_row(*preview, records::get_record(member, "profile"), txt("Dans le groupe", "In the group"), "InvitationMember" + std::to_string(m++));
        const std::string party = records::get_text(invitation, "party");
        action(*preview, "AcceptInvitation_" + std::to_string(inv), txt("ACCEPTER ET REJOINDRE", "ACCEPT AND JOIN"), true, true, [this, party] {
            // Leaving the invite view first lets the next refresh show the joined group instead of
            // the friends list.
            invite_view = false;
            send("accept", Record{{"party", party}});
        });
        action(*preview, "DeclineInvitation_" + std::to_string(inv), txt("REFUSER", "DECLINE"), true, false,
               [this, party] { send("decline", Record{{"party", party}}); });
        // The counter advances on its last use, so the accept button, the decline button and the
        // line of one invitation share the same number.
        preview->emplace_child<Separator>("InvitationLine" + std::to_string(inv++));
    }
    if (invite_view) {
        words(*preview, txt("Tes amis reçoivent une invitation dans l’application.", "Your friends receive an invitation in the app."), 18);
        action(*right_footer, "BackToGroup", txt("RETOUR À MON GROUPE", "BACK TO MY GROUP"), true, true, [this] {
            invite_view = false;
            refresh();
        });
        // While inviting, the right column stops here: joining another group is not offered to a
        // leader who already has one.
        return;
    }
    // No selection, a selected friend missing from the list and a friend without a group all give
    // a record that is not an object, and so end at the general hint below.
    const Record group = chosen ? chosen->value("group", Record()) : Record();
    if (group.is_object()) {
        const Record members = records::get_list(group, "members");
        const long long n = static_cast<long long>(members.size());
        std::string heading = records::get_text(*chosen, "name");
        std::transform(heading.begin(), heading.end(), heading.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        words(*preview, txt("LE GROUPE DE ", "GROUP OF ") + heading, 22, true, ui_style::INK);
        auto* grid = preview->emplace_child<GridContainer>("GroupPortraits");
        // One column per member, between one and three: two members make 2 columns, five make 3
        // columns over two rows, and an empty list still gives a valid count of 1.
        grid->columns = static_cast<int>(std::min<long long>(3, std::max<long long>(1, n)));
        for (const Record& member : members) {
            auto* cell = grid->emplace_child<VBoxContainer>("Portrait");
            const Record profile = records::get_record(member, "profile");
            // Up to three portraits fit one row and are drawn large; from four on they shrink to
            // make room for a second row.
            cell->add(identity::picture(records::get_text(profile, "avatar", "helmet"), n <= 3 ? 110 : 78));
            words(*cell, name_of(profile), 18, true, ui_style::INK);
            words(*cell, format_int(txt("Niv. %d", "Lv. %d"), {std::max<long long>(1, records::get_int(profile, "level", 1))}), 16);
        }
        words(*preview, format_int(txt("%d pilotes · %d places libres", "%d pilots · %d free places"), {n, 6 - n}), 18);
        const std::string phase = records::get_text(group, "phase");
        // The order of the tests matters: stale data hides everything else, and a full group says
        // so even while it is racing. A phase not named here reads as being in the menu.
        words(*preview, !fresh ? txt("Présence inconnue", "Presence unknown")
                        : n >= 6 ? txt("Groupe complet · 6 pilotes maximum.", "Group full · 6 pilots maximum.")
                        : phase == "queued" ? txt("Recherche en cours : attends la prochaine partie.", "Search in progress: wait for the next game.")
                        : phase == "racing" ? txt("Course en cours : tu attendras la prochaine partie.", "Race in progress: you will wait for the next game.")
                                            : txt("Au menu", "In the menu"),
              18);
        const std::string pilot = records::get_text(*chosen, "pilot");
        // A request needs a free place and an idle group; freshness is not tested here because
        // `enable_buttons()` adds it.
        action(*right_footer, "RequestJoin", txt("DEMANDER À REJOINDRE", "REQUEST TO JOIN"), n < 6 && phase == "idle", true,
               [this, pilot] { send("join", Record{{"target", pilot}}); });
        words(*right_footer, txt("Vous chercherez ensuite une partie ensemble.", "Then look for a game together."), 16);
        return;
    }
    words(*preview, txt("UNE MÊME PARTIE AVEC TES AMIS", "THE SAME GAME WITH YOUR FRIENDS"), 22, true, ui_style::INK);
    words(*preview, txt("Choisis le groupe d’un ami ou crée le tien.", "Choose a friend's group or create your own."), 18);
}

// Members are on the left with the group's own buttons under them; on the right, the leader sees
// join requests or a prompt to invite, and the others see the chosen mode. The right footer
// depends on the party's phase.
void FriendsOverlay::build_group() {
    VBoxContainer *left_footer = nullptr, *right_footer = nullptr;
    VBoxContainer* roster = column(*body_, "GroupRoster", 1.15f, left_footer);
    VBoxContainer* details = column(*body_, "GroupDetails", 1.0f, right_footer);
    const Record& party = service->party;
    const std::string own = service->own_id();
    const std::string leader = records::get_text(party, "leader");
    const std::string phase = records::get_text(party, "phase");
    const bool leads = service->is_leader();
    const Record members = records::get_list(party, "members");
    int index = 0;
    std::string leader_name;
    for (const Record& member : members) {
        const std::string uid = records::get_text(member, "uid");
        const Record profile = records::get_record(member, "profile");
        // The name is picked up during the loop because the right column needs it later, in the
        // text shown to members who do not lead.
        if (uid == leader) leader_name = name_of(profile);
        std::string role = uid == leader ? txt("Chef du groupe", "Group leader") : txt("Dans le groupe", "In the group");
        // The marks add up, so the leader's own row reads "Chef du groupe · Vous".
        if (uid == own) role += " · " + txt("Vous", "You");
        const bool online = service->fresh && records::get_bool(member, "online");
        auto* row = roster->emplace_child<HBoxContainer>("MemberRow" + std::to_string(index));
        row->separation = 10;
        row->add(identity::picture(records::get_text(profile, "avatar", "helmet"), 52));
        auto* text = row->emplace_child<VBoxContainer>("MemberWords");
        text->size_flags_horizontal = size_flags::ExpandFill;
        words(*text, name_of(profile), 21, true, ui_style::INK)->set_name("MemberName");
        words(*text, role, 17);
        words(*text, !service->fresh ? txt("Présence inconnue", "Presence unknown") : online ? txt("En ligne", "Online") : txt("Hors ligne", "Offline"),
              17, false, online ? GREEN : ui_style::MUTED);
        // The player's own row has no menu: one cannot report or remove oneself.
        if (uid != own) {
            const std::string name = name_of(profile);
            const std::string pilot = records::get_text(member, "pilot");
            auto* menu = row->emplace_child<VBoxContainer>("MemberMenu" + std::to_string(index));
            auto more = ui_style::button("···", false, 20);
            more->set_name("MemberMore_" + std::to_string(index));
            more->auto_translate = false;
            Button* toggle = menu->add(std::move(more));
            auto* choices = menu->emplace_child<VBoxContainer>("MemberChoices");
            choices->hide();
            // Runs directly, not deferred, since it only shows or hides the choices and removes
            // nothing. The captured pointer belongs to the same menu as the toggle, so both go
            // together on a rebuild.
            toggle->pressed.connect(this, [choices] { choices->set_visible(!choices->is_visible()); });
            auto report_button = ui_style::button(txt("Signaler ou bloquer", "Report or block"), false, 17);
            report_button->set_name("ReportMember");
            report_button->auto_translate = false;
            choices->add(std::move(report_button))->pressed.connect(this, [this, uid, name] {
                if (tree()) tree()->call_deferred(this, [this, uid, name] { report(uid, name); });
            });
            // Removal is for the leader and goes through `action()`, so unlike the report button
            // above it is disabled while the service is busy or its data is out of date.
            if (leads)
                action(*choices, "KickMember", txt("Retirer du groupe", "Remove from group"), true, false,
                       [this, pilot] { send("kick", Record{{"target", pilot}}); });
        }
        ++index;
    }
    auto* first = left_footer->emplace_child<HBoxContainer>("GroupFooterFirst");
    first->separation = 8;
    if (leads)
        action(*first, "InviteFriends", txt("INVITER UN AMI", "INVITE A FRIEND"), phase == "idle" && members.size() < 6, false, [this] {
            // The view is switched and drawn at once from the friends already held, then the view
            // command is sent.
            invite_view = true;
            refresh();
            send("view");
        });
    action(*first, "MyGarage", txt("MON GARAGE", "MY GARAGE"), phase == "idle", false, [this] {
        // The callback is copied before `close()`, so calling it afterwards does not depend on the
        // overlay's own members. The card is already hidden when the garage opens.
        auto open = page_.open_group_garage;
        close();
        if (open) open();
    });
    auto* second = left_footer->emplace_child<HBoxContainer>("GroupFooterSecond");
    second->separation = 8;
    action(*second, "LeaveGroup", txt("Quitter le groupe", "Leave group"), true, false, [this] { service->leave_group(); });
    if (leads) {
        Button* dissolve = action(*second, "DissolveGroup", txt("Dissoudre le groupe", "Disband group"), true, false, [this] { send("dissolve"); });
        dissolve->font_color = Color::hex("#C0392B");
    }

    const Record requests = records::get_list(party, "requests");
    if (leads && !requests.empty()) {
        words(*details, txt("DEMANDE À REJOINDRE", "JOIN REQUEST"), 22, true, ui_style::INK);
        int r = 0;
        for (const Record& request : requests) {
            identity_row(*details, records::get_record(request, "profile"), txt("Souhaite rejoindre ton groupe.", "Wants to join your group."),
                         "RequestRow" + std::to_string(r));
            // Both ids are copied into the handlers, so a press answers the request that was
            // drawn, even if the list has changed since.
            const Record extra{{"target", request.value("pilot", Record(""))}, {"request", request.value("request", Record(""))}};
            // Accepting needs an idle group, whereas refusing is possible in any phase.
            action(*details, "ApproveRequest_" + std::to_string(r), txt("ACCEPTER", "ACCEPT"), phase == "idle", true,
                   [this, extra] { send("approve", extra); });
            action(*details, "RefuseRequest_" + std::to_string(r++), txt("REFUSER", "DECLINE"), true, false, [this, extra] { send("refuse", extra); });
        }
    } else if (leads) {
        words(*details, txt("TON GROUPE EST RÉUNI", "YOUR GROUP IS TOGETHER"), 22, true, ui_style::INK);
        words(*details, txt("Invite tes amis, puis choisis une partie pour tout le groupe.", "Invite your friends, then choose a game for the whole group."), 18);
    } else {
        words(*details, txt("LE CHEF PRÉPARE LA PARTIE", "THE LEADER PREPARES THE GAME"), 22, true, ui_style::INK);
        const std::string who = leader_name.empty() ? txt("Pilote", "Driver") : leader_name;
        words(*details, who + txt(" choisit le mode et les réglages. Tu rejoindras automatiquement son salon.",
                                  " chooses the mode and settings. You will join the lobby automatically."), 18);
        // Members see the leader's current choice; a party without a mode is shown as a king game,
        // with the default settings of `settings_caption()`.
        const std::string mode = records::get_text(party, "mode", "king");
        words(*details, modes::title(mode), 20, true, ui_style::INK);
        words(*details, settings_caption(mode, records::get_record(party, "options")), 18);
    }
    // Preparing and searching are both ended by the same cancel command, offered to the leader
    // alone. A race has no button here, and in the remaining phases only the leader gets one, to
    // prepare a game.
    if (phase == "preparing") {
        words(*right_footer, txt("Lancement du groupe…", "Starting the group…"), 18)->set_name("GroupPhase");
        if (leads) action(*right_footer, "CancelLaunch", txt("ANNULER LE LANCEMENT", "CANCEL LAUNCH"), true, false, [this] { send("cancel"); });
    } else if (phase == "queued") {
        words(*right_footer, txt("Recherche en cours pour le groupe…", "Searching for the group…"), 18)->set_name("GroupPhase");
        if (leads) action(*right_footer, "CancelSearch", txt("ANNULER LA RECHERCHE", "CANCEL SEARCH"), true, false, [this] { send("cancel"); });
    } else if (phase == "racing") {
        words(*right_footer, txt("Le groupe reste réuni pendant la partie.", "The group stays together during the game."), 18)->set_name("GroupPhase");
    } else if (leads) {
        action(*right_footer, "PrepareGame", txt("PRÉPARER LA PARTIE  ›", "PREPARE GAME  ›"), true, true, [this] {
            // The settings callback is called while the overlay is still up, and the overlay
            // closes after it, the reverse of the garage button's order.
            auto edit = page_.edit_group_settings;
            if (edit) edit();
            close();
        });
        words(*right_footer, txt("Ouvre le choix du mode pour le groupe.", "Open the mode selector for the group."), 16);
    }
}

}  // namespace velkstra::game
