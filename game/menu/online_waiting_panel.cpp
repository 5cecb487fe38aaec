/*
 * Builds and drives the full-screen panel shown while an online search runs: settings, connection
 * steps, seats, tip and buttons. The widgets are made once and start hidden; from then on
 * refresh() redraws them from the session, the friends group and the garage whenever one of their
 * signals, a resize or a language change asks for it. present_from() lays the panel under the open
 * garage menu, and process() closes the menu two frames later. Leaving runs through back(), which
 * ends a group search by way of the group service, and any other by leaving the session and
 * reopening the garage. A generation counter ties a pending hand-over to the showing that began
 * it.
 */
#include "game/menu/online_waiting_panel.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/menu/waiting_room.hpp"
#include "game/online/client_presentation.hpp"
#include "game/online/waiting_session.hpp"
#include "game/room/progress_model.hpp"
#include "game/social/online_friends.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

const Color BACKDROP = Color::hex("#111820");
const Color ERROR_RED = Color::hex("#B6302A");
// Private online rooms are switched off in this build: the friends button stays disabled.
constexpr bool PRIVATE_ROOMS_ENABLED = false;

// Tests the prefix, so "en" and "en_GB" both count as English; every other locale gets the French
// texts.
bool english() { return translation::locale().rfind("en", 0) == 0; }

// Automatic translation is off because refresh() writes text already in the chosen language. The
// parent keeps the label; the pointer returned is for later updates.
Label* text(Control& parent, const std::string& name, int size, bool heading, const Color& colour) {
    Label* l = parent.add(ui_style::label("", size, heading, colour));
    l->set_name(name);
    l->auto_translate = false;
    return l;
}

// The caption stays empty until refresh() sets it. ExpandFill makes the visible buttons share the
// row, so hiding one widens the others.
Button* action_button(Control& parent, const std::string& name, bool accent) {
    auto b = ui_style::button("", accent, 20);
    b->set_name(name);
    b->auto_translate = false;
    b->size_flags_horizontal = size_flags::ExpandFill;
    return parent.add(std::move(b));
}

// The search starts at the node itself and climbs; null means that no canvas layer holds it.
CanvasLayer* layer_of(Node* node) {
    for (Node* n = node; n; n = n->parent())
        if (auto* l = dynamic_cast<CanvasLayer*>(n)) return l;
    return nullptr;
}

// Keeps the index inside NAMES: a value that is no integer or is negative gives the first name,
// and an id of COUNT or more gives the last.
std::string vehicle_name(const Record& value) {
    const auto id = records::as_integer(value);
    const int v = std::clamp(static_cast<int>(id.value_or(0)), 0, vehicle_catalog::COUNT - 1);
    return std::string(vehicle_catalog::NAMES[static_cast<std::size_t>(v)]);
}

// What the panel shows of a friends group whose launch its session runs.
struct GroupShown {
    // True when this pilot leads the group; it decides between cancelling the search and leaving
    // the group on the back button.
    bool leader = false;
    std::string leader_name = "Pilote";
    // Counts every member record, with or without a profile, so it can exceed the size of `seats`.
    std::size_t count = 0;
    Record seats = Record::array();
    Record launch = Record::object();
};

// Without a service the defaults stand. With three member records of which one has no profile,
// `count` is 3 and `seats` holds 2.
GroupShown group_shown(const OnlineFriends* friends) {
    GroupShown out;
    if (!friends) return out;
    out.leader = friends->is_leader();
    out.launch = friends->launch();
    const std::string leader = records::get_text(friends->party, "leader");
    for (const Record& member : records::get_list(friends->party, "members")) {
        if (!member.is_object()) continue;
        ++out.count;
        const Record profile = records::get_record(member, "profile");
        if (!profile.empty()) out.seats.push_back(profile);
        const std::string name = records::get_text(profile, "name");
        // The check on `leader` keeps a party without a leader id from matching a member whose uid
        // is empty too. A leader without a name keeps the default one.
        if (!leader.empty() && records::get_text(member, "uid") == leader && !name.empty()) out.leader_name = name;
    }
    return out;
}

// Fills the first %s, then the first %d; a pattern lacking one is left as it is there. "Groupe de
// %s · %d pilotes réunis" with "Ana" and 3 gives "Groupe de Ana · 3 pilotes réunis".
std::string format(const char* pattern, const std::string& text, std::size_t number) {
    std::string out = pattern;
    if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, text);
    if (const auto at = out.find("%d"); at != std::string::npos) out.replace(at, 2, std::to_string(number));
    return out;
}

}  // namespace

OnlineWaitingPanel::OnlineWaitingPanel() : Control("OnlineWaitingPanel") { mouse_filter = MouseFilter::Ignore; }
OnlineWaitingPanel::~OnlineWaitingPanel() = default;

// Coming back into the tree keeps the widgets already built. Processing is needed for the delayed
// menu close and for noticing a language change.
void OnlineWaitingPanel::enter_tree() {
    if (!layer) build();
    set_process(true);
}

// Runs once, from whichever of enter_tree(), show_panel() and present_from() comes first, with
// `layer` as the guard. `session` has to be set and the panel in the tree by then, since the
// session, group and input signals are connected here.
void OnlineWaitingPanel::build() {
    layer = emplace_child<CanvasLayer>("OnlineWaitingLayer", LAYER);
    layer->visible = false;
    root_ = layer->emplace_child<Control>("OnlineWaitingRoot");
    root_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    root_->hide();
    auto* backdrop = root_->emplace_child<ColorRect>("OnlineWaitingBackdrop", BACKDROP);
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // Opaque over the whole screen: nothing behind the panel need be drawn.
    backdrop->covers_view = true;
    card = root_->emplace_child<PanelContainer>("OnlineWaitingCard");
    card->set_style(ui_style::panel());
    column_ = card->add(std::make_unique<VBoxContainer>("OnlineWaitingColumn"));
    column_->separation = 10;
    top_ = column_->emplace_child<HBoxContainer>("WaitingTop");
    top_->separation = 14;
    heading = text(*top_, "WaitingHeading", 28, true, ui_style::INK);
    caption = text(*column_, "WaitingSettings", 16, false, ui_style::MUTED);
    caption->set_autowrap(true);
    caption->size_flags_horizontal = size_flags::ExpandFill;
    // The two columns scroll when a small screen cannot hold them; the buttons always show.
    scroll_ = column_->add(std::make_unique<TouchScroll>("WaitingScroll"));
    scroll_->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll_->size_flags_vertical = size_flags::ExpandFill;
    columns_ = scroll_->add(std::make_unique<HBoxContainer>("WaitingColumns"));
    columns_->size_flags_horizontal = size_flags::ExpandFill;
    columns_->separation = 22;
    auto* left = columns_->emplace_child<VBoxContainer>("WaitingConnection");
    left->size_flags_horizontal = size_flags::ExpandFill;
    left->separation = 6;
    connection_title = text(*left, "ConnectionTitle", 18, true, ui_style::INK);
    checklist = left->add(std::make_unique<PrepStepList>());
    checklist->size_flags_horizontal = size_flags::ExpandFill;
    pilots = columns_->add(std::make_unique<PilotList>());
    pilots->size_flags_horizontal = size_flags::ExpandFill;
    // Narrower than the seats, yet wide enough on a phone that a step's detail keeps to one line.
    pilots->size_flags_stretch_ratio = 1.15f;
    error = text(*column_, "WaitingError", 16, true, ERROR_RED);
    error->set_autowrap(true);
    column_->emplace_child<Separator>("WaitingSeparator")->color = ui_style::LINE;
    tip = column_->add(std::make_unique<TipStrip>());
    footer = text(*column_, "WaitingFooter", 13, false, ui_style::MUTED);
    footer->set_autowrap(true);
    actions_ = column_->emplace_child<HBoxContainer>("WaitingActions");
    actions_->separation = 12;
    play = action_button(*actions_, "WaitingPlay", true);
    friends = action_button(*actions_, "WaitingFriends", false);
    back_button = action_button(*actions_, "WaitingBack", false);
    // The same button starts a first search and retries a failed one; only its caption differs.
    play->pressed.connect(this, [this] {
        if (session) session->search();
    });
    // The panel hides before the request goes out, which also drops a pending hand-over from the
    // garage.
    friends->pressed.connect(this, [this] {
        show_panel(false);
        if (request) request("private_online");
    });
    back_button->pressed.connect(this, [this] { back(); });
    if (session) {
        checklist->bind(&session->preparation());
        session->preparation().changed.connect(this, [this] { refresh(); });
        session->changed.connect(this, [this] { refresh(); });
    }
    // Called for its side effect: it connects the group's changes to refresh() if the service
    // already exists. Later calls from refresh() or back() pick up one that appears afterwards.
    group_service();
    root_->resized.connect(this, [this] {
        if (shown_) refresh();
    });
    if (SceneTree* t = tree())
        if (Input* input = t->find_service<Input>())
            input->input.connect(this, [this, input](InputEvent& event) {
                // Only the press counts, so the release of the same key does not go back a second
                // time. Marking the event handled tells listeners that check the flag to leave it
                // alone.
                if (!shown_ || event.handled || !event.pressed || !input->actions().matches(event, "ui_cancel")) return;
                event.handled = true;
                back();
            });
}

// Looks the service up anew on each call, so the result may be null and must be checked.
// `followed_group_` remembers which instance is connected: repeated calls add no second
// connection, while a replaced service gets its own.
OnlineFriends* OnlineWaitingPanel::group_service() {
    SceneTree* t = tree();
    auto* friends = t ? t->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false) : nullptr;
    if (friends && followed_group_.get() != friends) {
        followed_group_ = friends;
        friends->changed.connect(this, [this] { refresh(); });
    }
    return friends;
}

// What the session asked for comes first; before it has any options, the garage's online page
// supplies its current ones. An empty object is the last resort.
Record OnlineWaitingPanel::requested_settings() const {
    Record asked = session ? session->requested_options() : Record::object();
    if (asked.is_object() && !asked.empty()) return asked;
    if (garage && garage->online_page) return garage->online_page->match_options();
    return Record::object();
}

void OnlineWaitingPanel::show_panel(bool value) {
    if (!layer) build();
    if (!value) {
        // A pending hand-over is dropped, and the panel goes back to its own layer.
        ++presentation_generation;
        handover_frames_ = -1;
        layer->layer = LAYER;
    }
    // Comes after the reset above, so hiding an already hidden panel still cancels a hand-over.
    // Showing a shown panel ends here without a redraw, which is why present_from() calls
    // refresh() itself.
    if (shown_ == value) return;
    // Has to be set before refresh(), which returns at once while the panel counts as hidden.
    shown_ = value;
    layer->visible = value;
    root_->set_visible(value);
    if (value) refresh();
}

// Brings the panel up beneath the menu, so the menu still covers it while it is first laid out and
// drawn. Showing and closing in the same step would give up that cover.
void OnlineWaitingPanel::present_from(GarageMenu& menu) {
    garage = &menu;
    handover_generation_ = ++presentation_generation;
    if (!layer) build();
    const CanvasLayer* menu_layer = layer_of(&menu);
    // One below the menu: a menu on layer 10 puts the panel on 9. Without a menu layer the sum is
    // LAYER + 1 - 1, the panel's usual layer.
    layer->layer = (menu_layer ? menu_layer->layer : LAYER + 1) - 1;
    show_panel(true);
    refresh();
    // Counted down by process(): 2 becomes 1 on its first call, and the second call reaches 0 and
    // closes the menu.
    handover_frames_ = 2;
}

void OnlineWaitingPanel::process(double) {
    // A value of -1 means that nothing is pending; the first test then stops the countdown from
    // running on.
    if (handover_frames_ > 0 && --handover_frames_ == 0) {
        handover_frames_ = -1;
        // Hiding the panel or presenting it again raises the counter, so an outdated hand-over
        // can't close the garage. The redraw comes before the close so that the panel is current
        // when it is uncovered.
        if (handover_generation_ == presentation_generation && shown_) {
            refresh();
            if (garage) garage->close();
            layer->layer = LAYER;
        }
    }
    // A change of language redraws the shown panel.
    if (shown_ && drawn_locale_ != translation::locale()) refresh();
}

// Sets every text, visibility and size from the current state, so it can be called at any time and
// in any number. While hidden it does nothing; show_panel() catches up on the next showing.
void OnlineWaitingPanel::refresh() {
    if (!shown_ || !layer || !session) return;
    const bool en = english();
    // Stored on each redraw; otherwise process() would see a difference and redraw every frame.
    drawn_locale_ = translation::locale();
    float height = root_->size().y;
    if (const UiRoot* ui = ui_root()) height = ui->viewport_size().y;
    // A height of zero, before the first layout, counts as a full-size screen rather than a tiny
    // one.
    compact = height > 0.0f && height < COMPACT_HEIGHT;

    const Record weekly = session->weekly_request();
    const bool is_weekly = weekly.is_object() && !weekly.empty();
    const bool group = session->friend_group_active();
    const GroupShown shown_group = group ? group_shown(group_service()) : GroupShown{};
    // A group takes precedence over the weekly challenge here, though the caption below can carry
    // the lines of both.
    heading->set_text(group ? (en ? "ONLINE · WITH MY FRIENDS" : "EN LIGNE · AVEC MES AMIS")
                      : is_weekly ? (en ? "WEEKLY CHALLENGE" : "DÉFI DE LA SEMAINE")
                                  : (en ? "ONLINE" : "EN LIGNE"));
    connection_title->set_text(en ? "CONNECTION" : "CONNEXION");

    // The one view feeds three places: the caption, the number of seats in the pilot list and the
    // track given to the tip.
    const client_presentation::WaitingSettingsView view = client_presentation::waiting_settings(
        session->game_mode(), requested_settings(), session->confirmed_options(), en);
    std::string line = view.caption;
    if (is_weekly) {
        const Record challenge = records::get_record(weekly, "challenge");
        const std::string title = records::get_text(records::get_record(challenge, "title"), en ? "en" : "fr");
        line = title + " · " + (en ? "Loan vehicle: " : "Véhicule prêté : ") +
               vehicle_name(challenge.value("vehicle", Record(0))) + "\n" + view.caption;
    }
    if (group)
        line += "\n" + format(en ? "%s’s group · %d drivers together" : "Groupe de %s · %d pilotes réunis",
                              shown_group.leader_name, shown_group.count);
    caption->set_text(line);

    ProgressModel& preparation = session->preparation();
    checklist->compact = compact;
    checklist->language = en ? "en" : "fr";
    // `motion` answers whether animation is wanted; with no callback set, the checklist animates.
    checklist->reduced_motion = motion ? !motion() : false;
    checklist->refresh();

    // A non-empty preparation error is the sole sign of failure, and it drives the error line, the
    // retry caption, the friends button and the tip.
    const bool failed = !preparation.error.empty();
    const bool active = session->active();
    error->set_visible(failed);
    error->set_text(failed ? (en ? translation::translate(preparation.error) : preparation.error) : "");
    // In a group neither button shows, leaving only the back button. Outside one, an inactive
    // failed search offers RETRY and BACK; an active one offers just CANCEL.
    play->set_visible(!active && !group);
    play->set_text(failed ? (en ? "RETRY" : "RÉESSAYER") : (en ? "PLAY" : "JOUER"));
    friends->set_visible(!active && !failed && !is_weekly && !group);
    friends->set_disabled(!PRIVATE_ROOMS_ENABLED);
    friends->set_text(en ? "WITH FRIENDS" : "AVEC DES AMIS");
    if (group)
        back_button->set_text(shown_group.leader ? (en ? "CANCEL SEARCH" : "ANNULER LA RECHERCHE")
                                                 : (en ? "LEAVE GROUP" : "QUITTER LE GROUPE"));
    else
        back_button->set_text(active ? (en ? "CANCEL" : "ANNULER") : (en ? "BACK" : "RETOUR"));

    // A new generation marks a new attempt, so the seats and tips of the previous one are cleared
    // before they are configured below. Within an attempt they carry over from one redraw to the
    // next.
    if (preparation.generation != attempt) {
        attempt = preparation.generation;
        pilots->reset();
        tip->tips.reset();
    }
    // Falls back step by step: the session's members, then the group's profiles, then this pilot's
    // own profile, then the garage's. If all are empty the list gets no pilots but still the
    // mode's seat count.
    Record seats = session->members();
    if ((!seats.is_array() || seats.empty()) && group) seats = shown_group.seats;
    if (!seats.is_array() || seats.empty()) {
        seats = Record::array();
        Record mine = session->my_profile();
        if ((!mine.is_object() || mine.empty()) && garage) mine = garage->profile();
        if (mine.is_object() && !mine.empty()) seats.push_back(mine);
    }
    const std::string mode = session->game_mode();
    pilots->configure(seats, view.players, compact, mode == "fugitif");

    const Record mine = session->my_profile();
    // Stays empty when the profile has no integer vehicle; the tip then receives -1.
    const auto vehicle = records::as_integer(mine.is_object() ? mine.value("vehicle", Record()) : Record());
    tip->configure(mode, view.options.value("track", Record()), vehicle ? static_cast<int>(*vehicle) : -1, compact,
                   active && !failed);
    tip->set_visible(!failed);
    std::string foot = en ? "Starts as soon as the server and drivers are ready."
                          : "Départ dès que le serveur et les joueurs sont prêts.";
    // Only a stored boolean true adds the note; a missing field reads as an empty record and adds
    // nothing.
    if (group && shown_group.launch.value("vehicle_replaced", Record()) == Record(true))
        foot += std::string(" · ") + (en ? "Compatible vehicle selected: " : "Véhicule compatible choisi : ") +
                vehicle_name(records::get_record(shown_group.launch, "profile").value("vehicle", Record(0)));
    footer->set_text(foot);

    heading->set_font_size(compact ? 18 : 28);
    // On a short screen the caption stands beside the heading rather than under it.
    if (Node* holder = compact ? static_cast<Node*>(top_) : static_cast<Node*>(column_); caption->parent() != holder) {
        // Ownership passes through `moved`, so the label survives the change of parent and
        // `caption` stays valid. The parent check limits this to a switch between compact and full
        // size.
        std::unique_ptr<Node> moved = caption->parent()->remove_child(caption);
        holder->add_child(std::move(moved));
        // add_child() puts it last, below the buttons; index 1 is the place right under the
        // heading row.
        if (!compact) column_->move_child(caption, 1);
    }
    caption->set_font_size(compact ? 13 : 16);
    connection_title->set_font_size(compact ? 14 : 18);
    error->set_font_size(compact ? 13 : 16);
    footer->set_font_size(compact ? 11 : 13);
    // On a phone the five steps of the connection column fit without scrolling: the panel's own
    // spacing, margins and buttons give up the height the steps keep.
    column_->separation = compact ? 2 : 10;
    columns_->separation = compact ? 14 : 22;
    for (Button* b : {play, friends, back_button}) {
        b->set_custom_minimum_size({0, compact ? 36.0f : 58.0f});
        b->set_font_size(compact ? 16 : 20);
    }
    // Comes last because the margins depend on `compact`, updated above.
    layout();
}

// Centres the card and caps it at 1120 by 700. At full size a 1280 by 720 screen gives 1120 by
// 664, hence offsets of ±560 and ±332; in compact form an 800 by 360 screen gives 792 by 352.
void OnlineWaitingPanel::layout() {
    if (!root_ || !card) return;
    Vector2 screen = root_->size();
    // The root can have no size yet on a first showing; the viewport then stands in, or the card
    // would get a negative size.
    if (const UiRoot* ui = ui_root(); ui && (screen.x <= 0 || screen.y <= 0)) screen = ui->viewport_size();
    const float margin = compact ? 4.0f : 28.0f;
    const float w = std::min(1120.0f, screen.x - 2 * margin), h = std::min(700.0f, screen.y - 2 * margin);
    if (card->style) {
        for (Side side : {Side::Left, Side::Right, Side::Top, Side::Bottom})
            card->style->set_content_margin(side, compact ? 6.0f : 22.0f);
    }
    card->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
    card->set_offsets(-w / 2, -h / 2, w / 2, h / 2);
}

// Serves both the back button and the cancel key. In a group the leader cancels the search for
// everyone and a member leaves the group; the panel is not hidden here, as that follows from the
// group service.
void OnlineWaitingPanel::back() {
    if (!session) return;
    // A friends-group search is ended by the group service, which then lets the session go.
    if (session->friend_group_active()) {
        if (OnlineFriends* friends = group_service()) {
            if (friends->is_leader()) {
                // A refused cancel would leave the leader waiting with no way out: the group
                // takes the search back instead and shows why. A cancel refused as busy waits
                // for the request under way, whose answer decides.
                friends->cancel_group_launch([panel = Handle<OnlineWaitingPanel>(this),
                                              service = Handle<OnlineFriends>(friends)](Record reply) {
                    // The reply may arrive after either object is gone, hence the handles. Only an
                    // explicit `ok` of false with a reason other than "busy" goes further; a reply
                    // without `ok` changes nothing.
                    OnlineWaitingPanel* self = panel.get();
                    OnlineFriends* group = service.get();
                    if (!self || !group || !self->session || reply.value("ok", Record()) != Record(false) ||
                        records::get_text(reply, "reason") == "busy")
                        return;
                    // The group's own error text is preferred; the message for the refusal's
                    // reason is used only when that is empty.
                    const std::string said = group->error;
                    self->session->hand_to_group(said.empty() ? OnlineFriends::message(records::get_text(reply, "reason"))
                                                              : said);
                });
            } else {
                friends->leave_group();
            }
        }
        return;
    }
    // Read before leave(), so the choice of page does not depend on what leaving does to the
    // request.
    const Record weekly = session->weekly_request();
    const bool is_weekly = weekly.is_object() && !weekly.empty();
    session->leave();
    return_to_garage(is_weekly ? "weekly" : "online");
}

void OnlineWaitingPanel::return_to_garage(const std::string& page) {
    show_panel(false);
    if (garage) {
        // The search saved the online choices; reopening with the scene's profile must not save
        // its solo settings over them, and the page reads them back when it shows.
        if (garage->online_page) garage->online_page->profile_id.clear();
        // The scene's profile is used when the callback is set, otherwise the one the garage
        // holds. The menu is opened first and then sent to the page.
        garage->open(active_profile ? active_profile() : garage->profile(), false);
        garage->navigate(page);
    }
}

}  // namespace velkstra::game
