/*
 * Runs the online page of the garage menu: it asks the service what it supports, turns the reply,
 * the stored choices and the friends group into button states and a single note, and asks for a
 * match by emitting `multiplayer_requested`. `probe` clears `capabilities` and `failure`, `probed`
 * fills one of them, and `refresh` redraws the page from those fields. `play` then picks between
 * the group's search, a new probe, the truck garage and `start_search`. The page must go through
 * `setup` before it is refreshed, since that is where most of the widgets written to by `refresh`
 * are made or rearranged. Callbacks that can outlive the page hold a weak reference to `alive_` or
 * a `Handle`, and a request number guards against late replies.
 */
#include "game/menu/online_page.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/garage/identity.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/friends_overlay.hpp"
#include "game/menu/fugitive_panel.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/touch_choices.hpp"
#include "game/menu/update_gate.hpp"
#include "game/online/match_options.hpp"
#include "game/online/modes.hpp"
#include "game/online/online_choices.hpp"
#include "game/platform/privacy_screen.hpp"
#include "game/core/storage_state.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/online_requirement.hpp"
#include "game/services/remote_config.hpp"
#include "game/social/online_friends.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// The round counts `set_rounds` accepts: 5 is taken, while 4 is ignored and leaves `rounds` as it
// was.
constexpr int SERIES[4] = {1, 2, 3, 5};
// Given both to the page's own canvas layer and to the truck garage's `page_layer`, so the two
// stay at the same depth.
constexpr int TRUCK_LAYER = 35;

// A search from position 0 can match only at the start, so "en" and "en_US" both count as English.
// Other locales get the French text.
bool english() { return translation::locale().rfind("en", 0) == 0; }
// The result is already in the final language, which is why the note and the action button that
// receive it have `auto_translate` switched off.
std::string tr(const char* fr, const char* en) { return english() ? en : fr; }

// A pattern with one "%d" filled with `n`.
std::string with_count(const char* pattern, long long n) {
    // `snprintf` cuts a longer text at 159 characters plus the terminator. The count is narrowed
    // to `int` to match "%d", so a pattern must hold exactly that one conversion.
    char out[160];
    std::snprintf(out, sizeof out, pattern, static_cast<int>(n));
    return out;
}

// An unknown mode gives 0, so a group with even one member is over its capacity and cannot choose
// it.
int max_humans(const std::string& mode) {
    const modes::ModeDefinition* d = modes::definition(mode);
    return d ? d->max_humans : 0;
}

// Every button under `node` (the settings area), but the ones kept for members.
void collect_buttons(Node& node, const std::vector<const Node*>& kept, std::vector<Button*>& out) {
    // A kept node is skipped together with all that stands below it. A button that is collected is
    // still searched for further buttons inside it.
    for (const auto& child : node.children()) {
        if (std::find(kept.begin(), kept.end(), child.get()) != kept.end()) continue;
        if (auto* b = dynamic_cast<Button*>(child.get())) out.push_back(b);
        collect_buttons(*child, kept, out);
    }
}

// Entries that are not strings are passed over before their text is read, so a list of mixed
// values can still be searched.
bool listed(const Record& capabilities, std::string_view key, std::string_view value) {
    for (const Record& entry : records::get_list(capabilities, key))
        if (entry.is_string() && entry.get<std::string>() == value) return true;
    return false;
}

// The parent takes ownership of the button; the returned pointer is borrowed and lasts as long as
// the parent keeps it.
Button* page_button(Control& parent, const std::string& name, const std::string& text, bool accent, int size) {
    auto b = ui_style::button(text, accent, size);
    b->set_name(name);
    return parent.add(std::move(b));
}

// The difficulty word of the online texts.
std::string level_word(int level, bool en) {
    // The clamp keeps the index inside the tables: level 7 reads "Expert" and level -1 reads
    // "Facile" or "Easy".
    static constexpr const char* FR[3] = {"Facile", "Normal", "Expert"};
    static constexpr const char* EN[3] = {"Easy", "Normal", "Expert"};
    const int i = std::clamp(level, 0, 2);
    return en ? EN[i] : FR[i];
}

}  // namespace

// `alive_` is a token whose lifetime matters: callbacks keep a weak pointer to it and test
// `expired()` before they touch `this`.
OnlinePage::OnlinePage() : alive_(std::make_shared<bool>(true)) { set_name("OnlinePage"); }

// C++ destroys members before base classes, so a callback that runs while the base is being torn
// down already finds the token expired.
OnlinePage::~OnlinePage() { *alive_ = false; }

std::vector<int> OnlinePage::available_counts() const {
    return {coliseum_config::COUNTS.begin(), coliseum_config::COUNTS.end()};
}

std::vector<std::string> OnlinePage::available_surfaces() const {
    std::vector<std::string> out;
    // The tracks named in the mode's rules win. The built-in list steps in when the rules yield no
    // text entry, so that `set_surface` still has values to accept.
    for (const Record& track : records::get_list(modes::rules(modes::COLISEUM), "tracks"))
        if (track.is_string()) out.push_back(track.get<std::string>());
    if (out.empty()) out = {coliseum_config::SURFACES.begin(), coliseum_config::SURFACES.end()};
    return out;
}

void OnlinePage::setup(GarageMenu& g) {
    ModesPage::setup(g);
    if (hint_) hint_->set_text("En ligne · choisis ton mode");
    // The garage button opens the Fugitif truck garage or the garage page.
    garage_button->pressed.disconnect_all(this);
    // Connected after the disconnect above, so one press does not also run a handler registered
    // earlier under this page.
    garage_button->pressed.connect(this, [this] { open_garage(); });

    auto friends = ui_style::button("JOUER AVEC MES AMIS  ›", true, 20);
    friends->set_name("OnlineFriendsButton");
    friends->set_custom_minimum_size({0, 56});
    friends_button = left->add(std::move(friends));
    left->move_child(friends_button, 0);
    friends_button->pressed.connect(this, [this] { open_friends(); });

    group_bar = right->emplace_child<FlowContainer>("OnlineGroupBar");
    group_bar->h_separation = 18;
    group_bar->v_separation = 6;
    group_bar->hide();
    right->move_child(group_bar, 0);
    // The group service made elsewhere is followed at once; otherwise the page makes it the first
    // time it is shown, so a menu that never goes online carries no group service.
    bind_friends(false);

    // The retry button stands beside the note.
    auto* connection = right->emplace_child<HBoxContainer>("OnlineConnection");
    connection->separation = 12;
    // The row takes the note's place before the note leaves it. With the note at index 4, the row
    // moves to 4 and pushes the note to 5; taking the note out then leaves the row at 4.
    int at = 0;
    for (std::size_t i = 0; i < right->children().size(); ++i)
        if (right->children()[i].get() == note) at = static_cast<int>(i);
    right->move_child(connection, at);
    // `remove_child` hands ownership back and `add_child` takes it again, so `note` points to the
    // same living label throughout the move.
    std::unique_ptr<Node> moved = right->remove_child(note);
    connection->add_child(std::move(moved));
    note->size_flags_horizontal = size_flags::ExpandFill;
    retry_button = page_button(*connection, "RetryOnlineConnection", "RÉESSAYER", false, 18);
    retry_button->set_custom_minimum_size({150, 48});
    retry_button->size_flags_vertical = size_flags::ShrinkCenter;
    retry_button->pressed.connect(this, [this] { probe(); });

    safety_button = page_button(*right, "OnlineSafetyButton", "CONFIDENTIALITÉ ET RÈGLES", false, 17);
    safety_button->set_custom_minimum_size({0, 44});
    safety_button->pressed.connect(this, [this] { open_safety(); });
    // Has to come last: it gathers what stands above the action in the right column, including the
    // group bar and the connection row made above.
    keep_action_in_view();
}

void OnlinePage::keep_action_in_view() {
    // On a phone's short screen the page cannot hold both columns: what stands above the action
    // scrolls in each column, while the action and the safety button stay at the column's foot,
    // so the search starts without scrolling first.
    auto* columns = dynamic_cast<Control*>(left->parent());
    // Without a `Control` around the columns there is nothing to put a scroll in, and the layout
    // stays as it was.
    if (!columns) return;
    // Puts a scroll into `holder` at index `at` and moves `content` inside it. For a holder with
    // [left, right] and index 0, the steps give [scroll, left, right], then [scroll, right] with
    // left in the scroll. The parent is read at the moment of the move, since `content` may stand
    // in the holder itself or nowhere yet but at its end.
    const auto wrap = [](Control& holder, Control& content, const char* name, int at) {
        auto* scroll = holder.emplace_child<TouchScroll>(name);
        holder.move_child(scroll, at);
        scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
        scroll->size_flags_vertical = size_flags::ExpandFill;
        scroll->mouse_filter = MouseFilter::Pass;
        std::unique_ptr<Node> moved = content.parent()->remove_child(&content);
        scroll->add_child(std::move(moved));
        content.size_flags_horizontal = size_flags::ExpandFill;
        return scroll;
    };
    // The mode column keeps its width in its scroll.
    TouchScroll* left_scroll = wrap(*columns, *left, "OnlineModesList", 0);
    left_scroll->set_custom_minimum_size({left->custom_minimum_size().x, 0});
    auto* upper = right->emplace_child<VBoxContainer>("OnlineUpper");
    upper->separation = right->separation;
    upper->mouse_filter = MouseFilter::Pass;
    // Takes the first child again and again until the action comes first. From [a, b, action,
    // safety, upper], `upper` receives a and b in their order and [action, safety, upper] remains.
    // The test against `upper` stops the loop before it would move the box into itself, should the
    // action not be a direct child of `right`.
    while (right->child_count() > 0 && right->child(0) != upper && right->child(0) != action) {
        std::unique_ptr<Node> moved = right->remove_child(right->child(0));
        upper->add_child(std::move(moved));
    }
    // The scroll goes to index 0 and expands, which presses the action and the safety button to
    // the foot of the column.
    wrap(*right, *upper, "OnlineUpperScroll", 0);
}

// `current` holds the menu's id of a mode, which also keys `buttons`. Comparisons with the `modes`
// constants, storage and requests go through this canonical form instead.
std::string OnlinePage::mode_id() const { return modes::canonical(current); }

bool OnlinePage::public_format() const {
    // Joining a group switches the page from the public format to chosen settings, because a group
    // plays the game its leader set. It is worked out anew at each call, so it follows
    // `capabilities`, the mode and the group without being stored.
    return records::get_bool(capabilities, "public_match_enabled") && mode_id() != modes::FUGITIF && !has_group();
}

// ---- choices ----

void OnlinePage::select_saved_vehicle(const std::string& mode) {
    const Record choices = online_choices::read(profile_id);
    const int v = static_cast<int>(records::get_int(records::get_record(choices, "vehicles"), mode));
    // The flag is up just for the duration of `select_vehicle`, so code that runs inside that call
    // can tell a mode change from a pick by the player. It has to come down again right after.
    garage_->mode_switching = true;
    garage_->select_vehicle(v);
    garage_->mode_switching = false;
}

void OnlinePage::refresh_selection() {
    const std::string active = profiles::active();
    // `refresh` calls this at each redraw. Returning while the profile is unchanged keeps choices
    // that are not saved yet from being overwritten by the stored ones.
    if (active == profile_id) return;
    // Stored before the calls below, so a refresh nested in one of them finds the profile up to
    // date and does not load everything a second time.
    profile_id = active;
    const Record choices = online_choices::read(profile_id);
    const std::string mode = records::get_text(choices, "mode", modes::KING);
    // Must be set before `load_options`, which reads the options stored for `mode_id()`.
    current = modes::menu_id(mode);
    select_saved_vehicle(mode);
    load_options();
}

void OnlinePage::load_options() { apply_options(online_choices::read_options(mode_id(), profile_id)); }

// Spreads one options record over the place where the mode keeps its settings: this page's fields
// for the Coliseum, `solo_choices` for Fugitif, the garage's selectors otherwise. It does not
// redraw the page; its callers are part of a refresh or end with one.
void OnlinePage::apply_options(const Record& o) {
    const std::string mode = mode_id();
    if (mode == modes::COLISEUM) {
        count = static_cast<int>(records::get_int(o, "count", 10));
        surface = records::get_text(o, "track", "earth");
        rounds = static_cast<int>(records::get_int(o, "rounds", 1));
        coliseum_difficulty = static_cast<int>(records::get_int(o, "difficulty", 1));
    } else if (mode == modes::FUGITIF) {
        solo_choices = solo_options::clean(o);
    } else {
        GarageMenu& g = *garage_;
        // One stored number feeds two selectors. 1 gives format 0; 3 gives format 1 with wins
        // index 1; 5 gives format 1 with wins index 2; another value such as 2 gives format 1 with
        // wins index 0. `match_options` makes the way back.
        const int r = static_cast<int>(records::get_int(o, "rounds", 1));
        g.track_select->select(static_cast<int>(records::get_int(o, "track", 0)));
        // Selector entries count from 0 while the record counts pilots from 1, so 6 participants
        // select index 5.
        g.participants_select->select(static_cast<int>(records::get_int(o, "participants", 6)) - 1);
        g.duration_select->select(records::get_int(o, "duration", 60) == 90 ? 1 : 0);
        g.difficulty_select->select(static_cast<int>(records::get_int(o, "difficulty", 1)));
        g.format_select->select(r == 1 ? 0 : 1);
        g.wins_select->select(r == 3 ? 1 : r == 5 ? 2 : 0);
        g.refresh_rules();
    }
}

Record OnlinePage::match_options() const {
    const std::string mode = mode_id();
    Record r = garage_ ? garage_->profile() : Record::object();
    r["mode"] = mode;
    // Format 0 means a single round whatever the wins selector holds; otherwise the number of wins
    // is the number of rounds, so format 1 with 5 wins gives 5. The Coliseum and Fugitif branches
    // replace this value with their own.
    r["rounds"] = records::get_int(r, "format", 1) == 0 ? 1 : records::get_int(r, "wins", 3);
    if (mode == modes::COLISEUM) {
        r["count"] = count;
        r["track"] = surface;
        r["rounds"] = rounds;
        r["difficulty"] = coliseum_difficulty;
    } else if (mode == modes::FUGITIF) {
        r["rounds"] = solo_choices.rounds;
        r["bots"] = solo_choices.bots;
        r["difficulty"] = solo_choices.difficulty;
        r["track"] = solo_choices.track;
    }
    // The cleaning for the mode comes last, after the page's values have been written over the
    // garage's profile, so both sources go through it.
    return match_options::clean(mode, r);
}

Status OnlinePage::remember() {
    // With no profile there is nowhere to save, and that counts as success so that the caller can
    // go on.
    if (profile_id.empty()) return Status::Ok;
    const std::string mode = mode_id();
    int vehicle = garage_->selected_vehicle;
    // A vehicle that cannot play online is not a choice: the stored one stays.
    if (!modes::online_model(vehicle))
        vehicle = static_cast<int>(records::get_int(records::get_record(online_choices::read(profile_id), "vehicles"), mode));
    // The public format hides the match settings, so only the mode and the vehicle are handed over
    // for saving there. The other formats save the options as well.
    const Status saved = public_format() ? online_choices::save(mode, vehicle, profile_id)
                                         : online_choices::save_options(mode, vehicle, match_options(), profile_id);
    if (saved != Status::Ok) {
        // This text blocks the action and shows the retry button until the next `probe` clears it,
        // so a failed save is not passed over in silence.
        failure = tr(SAVE_FAILED, "The settings could not be saved. Try again.");
        refresh();
    }
    return saved;
}

void OnlinePage::choose(const std::string& mode) {
    // Refuses a mode that has no button on this page, before anything is saved or changed.
    if (!buttons.count(mode)) return;
    const OnlineFriends* friends = grouped();
    if (friends) {
        // In a group the change is for its leader, while the group is idle, and the mode must hold
        // everyone: 3 members cannot move to a mode for 2. The same conditions close the mode
        // buttons in `refresh`.
        const int members = static_cast<int>(records::get_list(friends->party, "members").size());
        if (!friends->is_leader() || records::get_text(friends->party, "phase") != "idle" ||
            members > max_humans(modes::canonical(mode)))
            return;
    }
    // Saves the mode being left, so it must run while `current` still names it; afterwards the old
    // settings would be stored under the new mode. A failed save keeps the player where he is.
    if (!profile_id.empty() && remember() != Status::Ok) return;
    current = mode;
    // In a group every member keeps the vehicle he drives.
    if (!friends) select_saved_vehicle(mode_id());
    // Loaded after `current` has changed, and before the redraw that shows the values.
    load_options();
    refresh();
}

void OnlinePage::set_count(int value) {
    // A value outside the list is ignored without a redraw, so the count on the page stays one
    // that the tiles can show.
    const auto allowed = available_counts();
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) return;
    count = value;
    refresh();
}

void OnlinePage::set_surface(const std::string& value) {
    const auto allowed = available_surfaces();
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) return;
    surface = value;
    refresh();
}

void OnlinePage::set_rounds(int value) {
    if (std::find(std::begin(SERIES), std::end(SERIES), value) == std::end(SERIES)) return;
    rounds = value;
    refresh();
}

void OnlinePage::set_difficulty(int value) {
    // The range is the one `level_word` has words for: 0, 1 and 2.
    if (value < 0 || value > 2) return;
    coliseum_difficulty = value;
    refresh();
}

void OnlinePage::set_solo_choices(const Record& value) {
    solo_choices = solo_options::clean(value);
    refresh();
}

// ---- probe ----

void OnlinePage::probe() {
    // Stands before the `checking` test, so the friends service is bound even when a request is
    // already on its way.
    bind_friends();
    // One request at a time: a second press on retry during the wait changes nothing.
    if (checking) return;
    checking = true;
    failure.clear();
    // The reply brings this number back, and `probed` drops it if a newer one has been given out
    // since.
    const std::int64_t probe_generation = ++generation;
    // Emptied before the redraw, so that no mode is offered on the strength of the previous reply
    // while the new one is awaited.
    capabilities = Record::object();
    refresh();
    // Made at first need and kept as a child of the page; `open_safety` uses the same one.
    if (!service) service = emplace_child<AccountService>();
    Record features = Record::array({"party_shared_session_v1", "pilot_social_v1"});
    const Record payload{{"action", "capabilities"},
                         {"build", std::string(modes::BUILD)},
                         {"client_features", features},
                         {"social_version", 1}};
    // `this` is captured as a plain pointer, so the token has to be tested before `probed` is
    // called on it.
    service->call_rpc("qz_online", payload, [this, probe_generation, alive = std::weak_ptr<bool>(alive_)](Record reply) {
        if (!alive.expired()) probed(probe_generation, reply);
    });
}

void OnlinePage::probed(std::int64_t probe_generation, const Record& reply) {
    // Tested before `checking` is lowered, otherwise an outdated reply would end the wait of the
    // request that followed it.
    if (probe_generation != generation) return;
    // Lowered even when the page has left the tree: a flag left up would make each later `probe`
    // return at its first test.
    checking = false;
    if (!tree()) return;
    const Record value = records::get_record(reply, "value");
    const bool ok = records::get_bool(reply, "ok");
    // A refusal arrives as a successful call, so it is looked for before the reply is taken as
    // capabilities. These stay empty, and the notice takes the place of the general service error.
    if (ok && online_requirement::is_refusal(value)) {
        failure = online_requirement::notice();
        refresh();
        return;
    }
    // A failed call leaves the capabilities empty, as `probe` set them. Full storage is named
    // ahead of the service error because trying again would not cure it.
    if (ok) capabilities = value;
    else if (profiles::storage_full()) failure = tr(profiles::STORAGE_FULL, profiles::STORAGE_FULL_EN);
    else failure = tr(SERVICE_DOWN, "Online service unavailable. Try again in a moment.");
    // The friends groups service follows every probe.
    if (ok)
        if (OnlineFriends* friends = OnlineFriends::shared(*tree())) configure_friends(*friends);
    refresh();
    if (!ok) return;
    // Read after `refresh`, which may have moved `profile_id` to another active profile. The copy
    // lets the reply below notice a profile change during the synchronisation and leave the new
    // pilot alone.
    const std::string bound = profile_id;
    if (bound.empty() || !service) return;
    pilot_cloud_sync::sync(*service, bound, [this, bound, alive = std::weak_ptr<bool>(alive_)](Record) {
        if (alive.expired() || !tree() || profile_id != bound) return;
        garage_->refresh_identity();
        // The synchronised pilot is the group's identity: its group view follows.
        if (OnlineFriends* friends = bind_friends(); friends && friends->enabled()) friends->command("view");
    });
}

// ---- drawing ----

void OnlinePage::refresh() {
    // The order of the steps below matters: the selection first, since it can change the mode;
    // then the page's own verdict on the action; then the group's, which can overrule it; then the
    // arena's; and the public format's hiding after these.
    if (!garage_) return;
    bind_friends(false);
    refresh_selection();
    refresh_frame();
    GarageMenu& g = *garage_;
    const bool en = english();
    const std::string mode = mode_id();
    const bool fugitif = mode == modes::FUGITIF, coliseum = mode == modes::COLISEUM;
    const std::string remote = remote_config::notice(capabilities, mode, en);
    const bool available = modes::supported(capabilities, mode) && modes::supports_bot_difficulty(capabilities, mode) &&
                           remote.empty();
    const bool is_public = public_format();
    // Outside the public format this counts as available, so the list of public modes cannot block
    // a search made by settings.
    const bool public_available = !is_public || listed(capabilities, "public_modes", mode);
    // Fugitif is driven in a truck, so the car selected in the garage is not held against it.
    const bool vehicle_supported = fugitif || modes::supports_vehicle(capabilities, g.selected_vehicle);
    const Record options = match_options();
    // The public format leaves the track to chance, so the arena still selected on the page has no
    // say there.
    const bool arena_available =
        is_public || modes::supports_arena(capabilities, mode, options.value("track", Record()));

    if (fugitif)
        description->set_text(tr("Conduis ton camion face à un autre pilote. Choisis ton circuit, tes poursuivants, leur niveau et le nombre de manches.",
                                 "Drive your truck against another driver. Choose your track, your pursuers, their level and the number of rounds."));

    // The first cause that applies gives the text, so the order ranks them. A failed probe, for
    // instance, also leaves the build different from this one; with `failure` tested earlier, the
    // player reads the actual error rather than a demand for a server update.
    std::string text;
    if (checking) text = tr("Connexion au service de jeu…", "Connecting to the game service…");
    else if (!failure.empty()) text = failure;
    else if (records::get_text(capabilities, "build") != modes::BUILD)
        text = tr("Le serveur de jeu doit être mis à jour. Les modes solo et Wi-Fi restent disponibles.",
                  "The game server needs an update. Solo and Wi-Fi modes are still available.");
    else if (!remote.empty()) text = remote;
    else if (!available)
        text = tr("Ce mode attend un serveur compatible. Les modes solo et Wi-Fi restent disponibles.",
                  "This mode is waiting for a compatible server. Solo and Wi-Fi modes are still available.");
    else if (!public_available)
        text = tr("Le service de parties publiques doit être mis à jour.", "The public matchmaking service needs an update.");
    else if (!vehicle_supported) text = tr("Ce véhicule est indisponible en ligne.", "This vehicle is unavailable online.");
    else {
        text = is_public ? tr("Recherche de pilotes · Départ automatique au plus tard après 30 s de recherche",
                              "Finding drivers · Automatic start within 30 seconds of searching")
                         : tr("Recherche selon les réglages et les places disponibles.",
                              "Searching by your settings and the seats available.");
        if (!fugitif) {
            // One XP remark at most is added, and the one about the vehicle comes before the one
            // about the service.
            if (vehicle_trials::reward_trial(g.selected_vehicle, g.pilot_ledger()))
                text += tr(" · Aucun gain XP avec ce véhicule", " · No XP with this vehicle");
            else if (!records::get_bool(capabilities, "xp"))
                text += tr(" · Aucun gain XP en ligne", " · No XP online");
        }
    }
    note->auto_translate = false;
    note->set_text(text);

    action->auto_translate = false;
    action->set_text(mode == modes::KING ? tr("LANCER LA COURSE  ›", "START THE RACE  ›")
                     : coliseum           ? tr("ENTRER DANS L’ARÈNE  ›", "ENTER THE ARENA  ›")
                                          : tr("GARAGE CAMION  ›", "TRUCK GARAGE  ›"));
    // An unsupported arena is left out here on purpose of the group: it is added further down,
    // under `group_settings`, since it must not block the way back to a group.
    bool disabled = g.can_resume || checking || !failure.empty() || !available || !public_available || !vehicle_supported;
    // The button stays visible but disabled during a check. An unsupported vehicle alone does not
    // bring it up, as the player can choose another one.
    retry_button->set_visible(checking || !failure.empty() || !available || !public_available || !arena_available);
    retry_button->set_disabled(checking);

    // Community rules and a pending account deletion.
    const Record safety = records::get_record(capabilities, "safety");
    const Record request = records::get_record(safety, "request");
    // A cancelled request no longer counts. When both causes apply, the pending deletion is the
    // one named in the note.
    const bool deletion = !request.empty() && records::get_text(request, "status") != "cancelled";
    const bool rules = records::get_bool(safety, "enabled") && !records::get_bool(safety, "accepted");
    if (!checking && failure.empty() && (deletion || rules)) {
        disabled = true;
        note->set_text(deletion ? tr("Une demande de suppression est en cours.", "An account deletion request is pending.")
                                : tr("Accepte les règles de la communauté avant de jouer en ligne.",
                                     "Accept the community rules before playing online."));
    }
    // There is no service until the first probe has made one, so the button stays closed until the
    // redraw that follows.
    safety_button->set_disabled(checking || !service);
    safety_button->auto_translate = false;
    safety_button->set_text(tr("CONFIDENTIALITÉ ET RÈGLES", "PRIVACY AND RULES"));
    // Written to the button first because `refresh_group` may replace it. With a group that is not
    // being edited, for example, a disabled action is enabled again as the way back to the group.
    action->set_disabled(disabled);
    refresh_group(remote);
    // Read back so that the group's verdict, not the one computed above, is what the arena test
    // below adds to.
    disabled = action->disabled();

    // False for a group shown without editing. The action then leads back to the group and starts
    // nothing, so a track that waits for the server must not disable it.
    const bool group_settings = !has_group() || group_editing;
    if (!is_public && remote.empty() && !checking && failure.empty() && !arena_available && group_settings) {
        note->set_text(coliseum ? tr("Promontoire attend la mise à jour du serveur. Choisis une autre arène.",
                                     "Promontory needs a server update. Choose another arena.")
                                : tr("Ce circuit attend la mise à jour du serveur. Choisis un autre circuit.",
                                     "This track needs a server update. Choose another track."));
        disabled = true;
    }
    action->set_disabled(disabled);

    // The public format hides every match setting: the search fixes the format itself.
    if (is_public) {
        king_setup->hide();
        king_settings_button->hide();
        option_rows_->hide();
        coliseum_tiles_->hide();
        solo_setup->hide();
        description->set_text(tr("2 manches de 1 min 30 · Circuit aléatoire · Difficulté différente selon les bots",
                                 "2 rounds of 90 seconds · Random track · Individual bot difficulty"));
    }
    // The vehicle line names the car wherever the King tiles do not show it.
    vehicle_heading->set_visible(!fugitif && (coliseum || is_public));
    vehicle->set_visible(!fugitif && (coliseum || is_public));

    const OnlineFriends* friends = grouped();
    // Stays 0 without a group, where the capacity tests below are not reached.
    const long long members = friends ? static_cast<long long>(records::get_list(friends->party, "members").size()) : 0;
    const bool group_chooses = friends && friends->is_leader() && records::get_text(friends->party, "phase") == "idle";
    for (const auto& [key, button] : buttons) {
        const std::string id = modes::canonical(key);
        const Record availability = remote_config::availability(capabilities, id, en);
        std::string label = modes::title(id);
        if (en && id == modes::FUGITIF && !availability.empty()) label = "FUGITIVE";
        button->auto_translate = false;
        button->tooltip_text.clear();
        bool closed = false;
        std::string second;
        // With 4 members and a mode for 2, the button closes and its second line reads "2 DRIVERS
        // MAXIMUM" or "2 PILOTES MAXIMUM". A member who is not the leader sees the buttons closed
        // without that line.
        if (friends) {
            const int capacity = max_humans(id);
            closed = !group_chooses || members > capacity;
            if (members > capacity) {
                second = with_count(en ? "%d DRIVERS MAXIMUM" : "%d PILOTES MAXIMUM", capacity);
                button->tooltip_text = with_count(en ? "This mode accepts at most %d drivers." : "Ce mode accepte %d pilotes maximum.", capacity);
            }
        }
        // Comes after the capacity test so that its text replaces the other: a mode under
        // maintenance says so even when the group is also too large.
        if (!availability.empty()) {
            closed = true;
            second = records::get_text(availability, "state") == "coming_soon" ? tr("BIENTÔT DISPONIBLE", "COMING SOON")
                                                                              : std::string("MAINTENANCE");
            button->tooltip_text = records::get_text(availability, "notice");
        }
        if (!second.empty()) label += "\n" + second;
        button->set_text(label);
        button->set_disabled(closed);
    }
    layout_settings();
    // Needs the final note and the final visibility of the retry button, hence its place at the
    // end.
    reveal_retry();
}

void OnlinePage::reveal_retry() {
    // The note stands at the foot of the scrolled settings, where a failure's retry would show
    // half hidden: a note that comes with its retry is scrolled into view once, when it appears,
    // and the player's own scrolling is left alone after that.
    if (!is_visible_in_tree()) return;
    // Empty while the retry is hidden, which resets the memory. A failure scrolls once, the same
    // text at the next redraw returns below, and the same failure after a recovery scrolls again.
    const std::string shown = retry_button->is_visible() ? note->text() : std::string();
    if (shown == revealed_note_) return;
    revealed_note_ = shown;
    if (shown.empty() || !tree()) return;
    // After the frame's layout, which places the row with its retry.
    tree()->call_deferred(this, [this] {
        // The page may have changed between the request and this call, so the row and its
        // visibility are looked up again.
        auto* row = dynamic_cast<Control*>(retry_button->parent());
        if (!row || !retry_button->is_visible_in_tree()) return;
        // Climbs through all ancestors because scrolls can be nested: the column's own scroll, and
        // the one the whole page may stand in.
        for (Node* n = row->parent(); n; n = n->parent())
            if (auto* scroll = dynamic_cast<ScrollContainer*>(n)) scroll->ensure_control_visible(row);
    });
}

void OnlinePage::layout_settings() {
    ModesPage::layout_settings();
    // Layout can be asked for before `setup` has made these widgets.
    if (!solo_setup || !right) return;
    // The four Fugitif tiles take two lines where the column is narrow (a phone).
    const float width = right->size().x;
    // A width of 0 means that no layout has taken place yet, and keeps four columns. A column 700
    // wide gets two, one of 760 gets four.
    solo_setup->columns = width > 0.0f && width < 760.0f ? 2 : 4;
    follow_scroll();
}

void OnlinePage::follow_scroll() {
    // The page adjusts a scroll just when it is that scroll's direct child; under another parent
    // there is nothing to do.
    auto* scroll = dynamic_cast<ScrollContainer*>(parent());
    if (!scroll) return;
    // A group's page scrolls; alone the page holds still, unless the screen is too short for it
    // (a phone), where a still page would cut its action off.
    const bool taller = scroll->size().y <= 0.0f || get_combined_minimum_size().y > scroll->size().y + 1.0f;
    // A height of 0, before the first layout, counts as too short, so scrolling is allowed until
    // the real size is known. The extra pixel absorbs rounding: a page of 600.5 in a scroll of 600
    // holds still, one of 602 scrolls.
    const auto mode = has_group() || taller ? ScrollContainer::ScrollMode::Auto : ScrollContainer::ScrollMode::Disabled;
    // This runs at each layout and each group redraw. Without the early return, every pass would
    // ask for a new minimum size and so for further layout.
    if (scroll->vertical_scroll_mode == mode) return;
    scroll->vertical_scroll_mode = mode;
    // Once scrolling is disabled the player could not scroll back, so a page left halfway down
    // would stay there.
    if (mode == ScrollContainer::ScrollMode::Disabled) scroll->set_scroll_vertical(0);
    scroll->update_minimum_size();
}

// ---- the friends group ----

OnlineFriends* OnlinePage::bind_friends(bool make) {
    // An existing binding ends the call here, which keeps the signals below from being connected
    // twice to the same service. If the service has gone, the handle gives null and a new one is
    // looked for.
    if (OnlineFriends* bound = friends_service.get()) return bound;
    if (!tree()) return nullptr;
    // With `make` false this just looks for a service under the root, so a simple redraw does not
    // bring one into being.
    OnlineFriends* friends = make ? OnlineFriends::shared(*tree())
                                  : tree()->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false);
    if (!friends) return nullptr;
    friends_service = friends;
    friends->changed.connect(this, [this] { refresh(); });
    friends->launch_ready.connect(this, [this](Record value) { launch_group(value); });
    // The service is found under the root, not under the page, and can outlast it. The callback
    // therefore keeps a `Handle` and does nothing once the page is gone or out of the tree.
    friends->group_return = [page = Handle<OnlinePage>(this)] {
        if (OnlinePage* p = page.get(); p && p->tree()) p->return_to_group();
    };
    return friends;
}

OnlineFriends* OnlinePage::grouped() const {
    // Looks the service up without binding it, which a const method cannot do. Null stands both
    // for no service and for no group, so callers test one pointer and then use it.
    OnlineFriends* friends = friends_service.get();
    if (!friends && tree()) friends = tree()->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false);
    return friends && friends->has_group() ? friends : nullptr;
}

std::string OnlinePage::group_access_notice() const {
    const Record safety = records::get_record(capabilities, "safety");
    const Record request = records::get_record(safety, "request");
    // Applies the same two conditions, in the same order, as the note in `refresh`; an empty text
    // means that nothing stands in the way.
    if (!request.empty() && records::get_text(request, "status") != "cancelled") return OnlineFriends::message("deletion_pending");
    if (records::get_bool(safety, "enabled") && !records::get_bool(safety, "accepted")) return OnlineFriends::message("rules_required");
    return "";
}

bool OnlinePage::group_can_launch() const {
    const OnlineFriends* friends = grouped();
    // The causes that belong to the page are tested first, then the state of the group, then the
    // service's support for the mode and the track.
    if (!garage_ || garage_->can_resume || checking || !failure.empty() || !group_access_notice().empty()) return false;
    if (!friends || !friends->enabled() || friends->busy || !friends->fresh || !friends->is_leader()) return false;
    if (records::get_text(friends->party, "phase") != "idle") return false;
    const std::string mode = mode_id();
    const Record options = match_options();
    const Record members = records::get_list(friends->party, "members");
    // Both the mode's capacity and the chosen number of participants bind. If a mode takes 8 and
    // the leader chose 4, a group of 5 cannot start.
    const long long limit = std::min<long long>(max_humans(mode), records::get_int(options, "participants", 6));
    if (members.empty() || static_cast<long long>(members.size()) > limit) return false;
    // A single member who is offline holds the launch back, since the group goes into one lobby
    // together.
    for (const Record& member : members)
        if (!records::get_bool(member, "online")) return false;
    return modes::supported(capabilities, mode) && modes::supports_bot_difficulty(capabilities, mode) &&
           remote_config::notice(capabilities, mode, english()).empty() &&
           modes::supports_arena(capabilities, mode, options.value("track", Record()));
}

// Called in the middle of `refresh`, between the writing and the reading back of the action's
// state. It may replace the text and state of both the action and the note.
void OnlinePage::refresh_group(const std::string& remote) {
    const bool en = english();
    const OnlineFriends* friends = grouped();
    const OnlineFriends* service_node = friends_service.get();
    friends_button->auto_translate = false;
    if (friends) {
        friends_button->set_text(with_count(en ? "MY GROUP · %d DRIVERS  ›" : "MON GROUPE · %d PILOTES  ›",
                                            static_cast<long long>(records::get_list(friends->party, "members").size())));
    } else if (service_node && !service_node->invitations.empty()) {
        friends_button->set_text(tr("INVITATION D’UN AMI  ›", "FRIEND INVITATION  ›"));
    } else {
        friends_button->set_text(tr("JOUER AVEC MES AMIS  ›", "PLAY WITH MY FRIENDS  ›"));
    }
    // Only a leader edits the group's game: a member, or a leader who handed the group over, no
    // longer does.
    if (!friends || !friends->is_leader()) group_editing = false;
    draw_group_bar(friends);

    // Members, and a leader once the group has left the menu, see the settings without changing them.
    const bool read_only = friends && (!friends->is_leader() || records::get_text(friends->party, "phase") != "idle");
    std::vector<Button*> setting_buttons;
    // The vehicle selector and the garage button are left out, so a member who cannot touch the
    // settings can still change what he drives.
    collect_buttons(*settings, {garage_->vehicle_select, garage_button}, setting_buttons);
    for (Button* b : setting_buttons) {
        // Written in both directions, so the settings open again when the group ends or the player
        // becomes its leader.
        b->set_disabled(read_only);
        // The tiles draw no disabled look of their own: faded, they read as shown, not offered.
        if (dynamic_cast<CompactChoice*>(b)) b->modulate.a = read_only ? 0.55f : 1.0f;
    }
    follow_scroll();

    // With a failure, the note and the disabled action set by `refresh` stay as they are, so the
    // error is not covered by the group's text.
    if (!friends || !failure.empty()) return;
    const std::string phase = records::get_text(friends->party, "phase");
    if (group_editing) {
        action->set_text(tr("LANCER AVEC LE GROUPE  ›", "START WITH GROUP  ›"));
        action->set_disabled(!group_can_launch());
    } else {
        action->set_text(tr("RETOUR À MON GROUPE  ›", "BACK TO MY GROUP  ›"));
        // Enabled whatever the service supports, because this press just opens the friends
        // overlay, as `play` shows.
        action->set_disabled(false);
    }
    std::string text = with_count(en ? "All %d drivers will join the same lobby." : "Les %d pilotes rejoindront le même salon.",
                                  static_cast<long long>(records::get_list(friends->party, "members").size()));
    if (phase == "preparing") text = tr("Lancement du groupe…", "Starting the group…");
    else if (!friends->error.empty()) text = friends->error;
    // The later assignments win: a pending deletion or unaccepted rules replace the launch message
    // and the group's error. The remote notice appears just for a leader who is editing an idle
    // group without an error.
    if (const std::string access = group_access_notice(); !access.empty()) text = access;
    else if (group_editing && !checking && phase == "idle" && friends->error.empty() && !remote.empty()) text = remote;
    note->set_text(text);
}

void OnlinePage::draw_group_bar(const OnlineFriends* friends) {
    group_bar->set_visible(friends != nullptr);
    if (!friends) {
        // Cleared so that the next group is drawn even if its members and leader are the same as
        // before.
        group_bar_key.clear();
        return;
    }
    const std::string leader = records::get_text(friends->party, "leader");
    const Record members = records::get_list(friends->party, "members");
    // The service's `changed` signal redraws the whole page, so the chips are rebuilt only when
    // this key differs. The locale is part of it because "Chef" and "Pilote" are written into the
    // labels.
    const std::string key = OnlineFriends::stable_key(Record::array({members, leader, translation::locale()}));
    if (key == group_bar_key) return;
    group_bar_key = key;
    while (!group_bar->children().empty()) group_bar->remove_child(group_bar->children().back().get());
    int index = 0;
    for (const Record& member : members) {
        const Record profile = records::get_record(member, "profile");
        auto* chip = group_bar->emplace_child<HBoxContainer>("GroupMember" + std::to_string(index++));
        chip->separation = 8;
        chip->add(identity::picture(records::get_text(profile, "avatar", "helmet"), 36));
        std::string name = records::get_text(profile, "name");
        if (name.empty()) name = tr("Pilote", "Driver");
        // The test for an empty leader keeps a member without a "uid" from being marked as leader
        // when the group names none.
        if (!leader.empty() && records::get_text(member, "uid") == leader) name += " · " + tr("Chef", "Leader");
        auto label = ui_style::label(name, 17, true, ui_style::INK);
        label->auto_translate = false;
        label->set_name("GroupMemberName");
        label->size_flags_vertical = size_flags::ShrinkCenter;
        chip->add(std::move(label));
    }
}

void OnlinePage::edit_group_settings() {
    const OnlineFriends* friends = grouped();
    if (!garage_ || !friends || !friends->is_leader() || records::get_list(friends->party, "members").empty()) return;
    const std::string mode = records::get_text(friends->party, "mode", modes::KING);
    // `choose` first loads the player's own stored options for the mode; the group's options then
    // go over them below.
    choose(modes::menu_id(mode));
    // `choose` reports nothing when it refuses or when its save fails, so the mode itself shows
    // whether it took effect. Otherwise the group's options would be applied to the wrong mode.
    if (mode_id() != modes::canonical(mode)) return;
    Record options = records::get_record(friends->party, "options");
    if (mode == modes::COLISEUM && !options.contains("difficulty")) options["difficulty"] = 1;
    apply_options(options);
    // Raised after the tests above, so a refused change does not leave the page in editing. The
    // redraw then turns the action into the group's start.
    group_editing = true;
    refresh();
}

void OnlinePage::open_group_garage() {
    // Set before the garage opens: the truck layer reads it on leaving the tree to decide whether
    // to go back to the group.
    group_garage = true;
    const OnlineFriends* friends = grouped();
    if (friends && modes::canonical(records::get_text(friends->party, "mode")) == modes::FUGITIF) open_truck_garage();
    else if (garage_) garage_->navigate("garage");
}

void OnlinePage::launch_group(const Record& value) { hand_over_launch(value, false); }

// `waited` limits the second look to one. The first call passes false and, if a match is running,
// defers itself with true; if the match still runs then, the launch is dropped.
void OnlinePage::hand_over_launch(const Record& value, bool waited) {
    const OnlineFriends* friends = friends_service.get();
    // The launch must name the pilot the service now holds, so one meant for a previous pilot is
    // ignored. The test for an empty `pilot_id` keeps a value without a pilot from matching a
    // service without one.
    if (!garage_ || !friends || !friends->fresh || friends->pilot_id.empty() || records::get_text(value, "pilot") != friends->pilot_id)
        return;
    const std::string mode = modes::canonical(records::get_text(value, "mode", modes::KING));
    if (!modes::can_search(mode)) return;
    // The callback may not have been set, so it is tested before it is called.
    if (session_running && session_running()) {
        // The group's last match, released for this launch, ends at the end of the frame: look
        // once more then. A match that still runs keeps the screen.
        if (!waited && tree())
            tree()->call_deferred(this, [this, value, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.expired()) hand_over_launch(value, true);
            });
        return;
    }
    if (SceneTree* scene = tree())
        if (auto* shown = scene->root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false)) shown->close();
    group_garage = false;
    close_truck_garage();
    group_editing = false;
    // Set directly because `choose` returns for members who are not the leader, while a launch has
    // to reach them too.
    current = modes::menu_id(mode);
    garage_->close_choice_popups();
    garage_->close();
    // The same "online:" form as in `start_search`, so a group's match and a lone search leave the
    // page by one signal.
    garage_->multiplayer_requested.emit("online:" + mode);
}

// ---- actions ----

void OnlinePage::play() {
    if (update_gate::gate(*garage_)) return;
    // The method can be reached without a press on the button, so the state computed by `refresh`
    // is applied here as well.
    if (action->disabled()) return;
    const std::string mode = mode_id();
    if (OnlineFriends* friends = grouped(); friends && failure.empty()) {
        // Outside editing the action reads as the way back to the group, so it opens the overlay
        // and starts nothing.
        if (!group_editing || !friends->is_leader()) {
            open_friends();
            return;
        }
        // The group may have changed since the last redraw, so the test is made again. Settings
        // are saved before the command, and a failed save stops the launch.
        if (!group_can_launch() || remember() != Status::Ok) return;
        garage_->close_choice_popups();
        // This only sends the request; the page moves on when the service emits `launch_ready`,
        // which arrives in `launch_group`.
        friends->command("search", Record{{"mode", mode}, {"options", match_options()}});
        return;
    }
    // When the stored capabilities do not cover the mode or its track, the page asks the service
    // again instead of searching on them.
    if (!failure.empty() || !modes::supported(capabilities, mode) || !modes::supports_bot_difficulty(capabilities, mode) ||
        (!public_format() && !modes::supports_arena(capabilities, mode, match_options().value("track", Record())))) {
        probe();
        return;
    }
    // The search goes on from the truck garage, whose confirmation calls `start_search`. The
    // branch stands before the car test, which does not concern trucks.
    if (mode == modes::FUGITIF) {
        open_truck_garage();
        return;
    }
    if (!modes::supports_vehicle(capabilities, garage_->selected_vehicle)) return;
    start_search();
}

void OnlinePage::start_search() {
    const std::string mode = mode_id();
    // `play` is not the only way here: the truck garage may confirm long after it was opened, when
    // the capabilities can have changed. The conditions are therefore tested again.
    if (checking || !modes::supports_bot_difficulty(capabilities, mode)) return;
    if (!public_format() && !modes::supports_arena(capabilities, mode, match_options().value("track", Record()))) return;
    if (!remote_config::notice(capabilities, mode, english()).empty()) return;
    if (public_format() && !listed(capabilities, "public_modes", mode)) return;
    // A group searches together, started by its leader: the player goes back to the group.
    if (has_group()) {
        open_friends();
        return;
    }
    // Comes after the refusals, so a search that cannot start saves nothing; `remember` shows a
    // failed save on the page itself.
    if (remember() != Status::Ok) return;
    garage_->close_choice_popups();
    garage_->multiplayer_requested.emit("online:" + mode);
}

void OnlinePage::open_garage() {
    if (mode_id() == modes::FUGITIF) open_truck_garage();
    else garage_->navigate("garage");
}

void OnlinePage::open_truck_garage() {
    // A second press while the overlay stands would lay another garage over it.
    if (truck_overlay || !garage_) return;
    garage_->close_choice_popups();
    const bool en = english();
    const OnlineFriends* friends = grouped();
    // Opened for a Fugitif group, the lines show the group's game rather than the page's.
    const bool group_duel = friends && modes::canonical(records::get_text(friends->party, "mode")) == modes::FUGITIF;
    const Record options = group_duel ? match_options::clean(modes::FUGITIF, records::get_record(friends->party, "options")) : match_options();
    const int track = static_cast<int>(records::get_int(options, "track"));
    const int bots = static_cast<int>(records::get_int(options, "bots", 4));
    const int level = static_cast<int>(records::get_int(options, "difficulty", 1));
    const int series = static_cast<int>(records::get_int(options, "rounds", 1));
    auto* layer = emplace_child<CanvasLayer>("OnlineTruckLayer", TRUCK_LAYER);
    truck_overlay = layer;
    // Left by saving or by Back, a garage opened for the group returns to it; a launch clears
    // `group_garage` first.
    layer->tree_exiting.connect(this, [this, alive = std::weak_ptr<bool>(alive_)] {
        // The layer also leaves the tree when the page itself goes, hence the token and tree tests
        // before the page's fields are read.
        if (alive.expired() || !tree() || !group_garage || !has_group()) return;
        group_garage = false;
        // Deferred because the tree is being changed at this moment, and the return adds a new
        // overlay. The group is looked up again, as it may end in between.
        tree()->call_deferred(this, [this] {
            if (tree() && has_group()) return_to_group();
        });
    });
    auto made = std::make_unique<TruckGarage>();
    made->network_selection = true;
    made->render_matches = false;
    made->available_pilots = {profile_reader::capture()};
    // The lines show the options this search sends, not a fixed duel on the docks.
    const auto& names = en ? solo_options::TRACK_NAMES_EN : solo_options::TRACK_NAMES;
    // The clamp keeps the index within 0 to 5, so a track number of 9 shows the last of these
    // names.
    made->course_text = std::string(names[static_cast<std::size_t>(std::clamp(track, 0, 5))]) + " · DUEL";
    char line[160];
    // Both patterns take their values in the order pursuers, level, rounds, and a change to one
    // language must keep it. With the defaults 4, 1 and 1, the French line reads "2 camions
    // humains · 4 poursuivants IA · Normal · 1 × 2 min". The temporary string from `level_word`
    // lives until the call is over.
    std::snprintf(line, sizeof line,
                  en ? "2 human trucks · %d AI pursuers · %s · %d × 2 min" : "2 camions humains · %d poursuivants IA · %s · %d × 2 min",
                  bots, level_word(level, en).c_str(), series);
    made->settings_text = line;
    made->launch_text = friends ? (en ? "SAVE AND RETURN TO GROUP  ›" : "ENREGISTRER ET REVENIR AU GROUPE  ›")
                                : (en ? "SEARCH FOR A MATCH  ›" : "CHERCHER UNE PARTIE  ›");
    truck_garage = layer->add(std::move(made));
    if (truck_garage->page_layer) truck_garage->page_layer->layer = TRUCK_LAYER;
    if (truck_garage->profile_picker) truck_garage->profile_picker->hide();
    if (truck_garage->variant_row) truck_garage->variant_row->hide();
    // A phone's width holds the looks column beside the lines when these wrap and the margins
    // are narrower.
    if (const UiRoot* ui = ui_root(); ui && ui->viewport_size().x < 900.0f && truck_garage->page)
        if (auto* margin = truck_garage->page->find_child_as<MarginContainer>("TruckGarageMargin", false)) margin->set_margin_all(12);
    for (Label* line : {truck_garage->course_label, truck_garage->settings_label, truck_garage->status})
        if (line) line->set_autowrap(true);
    if (truck_garage->status)
        truck_garage->status->set_text(en ? "Same truck for both drivers · customisation does not change performance."
                                          : "Même camion pour les deux pilotes · les personnalisations ne changent pas les performances.");
    truck_garage->network_selected.connect(this, [this](const Record&) {
        // Closed first, so the search or the friends overlay does not open under the garage. In a
        // group `start_search` starts no match and leads back to the friends overlay, as the
        // button's text announces.
        close_truck_garage();
        start_search();
    });
    truck_garage->network_cancelled.connect(this, [this] { close_truck_garage(); });
}

void OnlinePage::close_truck_garage() {
    if (!truck_overlay) return;
    CanvasLayer* layer = truck_overlay;
    // Both pointers are cleared before the layer goes, so a nested call returns at the first test
    // and no one reaches a garage that is about to be freed.
    truck_overlay = nullptr;
    truck_garage = nullptr;
    // The garage's own button may be what closes it: it is freed at the frame's end.
    layer->visible = false;
    // Outside a tree there is no frame's end to wait for: the layer is detached, and the ownership
    // `remove_child` returns is dropped at once.
    if (tree()) layer->queue_free();
    else remove_child(layer);
}

void OnlinePage::open_safety() {
    if (!garage_) return;
    // The rules first while the server says they are not accepted.
    const Record safety = records::get_record(capabilities, "safety");
    // An answer without "accepted" counts as accepted here, so the screen opens on its home page;
    // an explicit false opens the rules.
    const bool unaccepted = !safety.empty() && !records::get_bool(safety, "accepted", true);
    if (!service) service = emplace_child<AccountService>();
    PrivacyScreen* screen = PrivacyScreen::open(*garage_, service, Record::object(), unaccepted ? "rules" : "home");
    if (!screen) return;
    screen->tree_exiting.connect(this, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired() || !tree()) return;
        // The player may have accepted the rules or asked for a deletion in that screen, so the
        // service is asked again. Deferred until the screen has finished leaving the tree.
        tree()->call_deferred(this, [this] { probe(); });
    });
}

void OnlinePage::open_friends() {
    if (!garage_ || !tree()) return;
    SceneTree& scene = *tree();
    // An overlay already queued for deletion does not count as shown, so a new one can open in the
    // same frame.
    if (auto* shown = scene.root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false); shown && !shown->is_queued_for_deletion())
        return;
    OnlineFriends* friends = bind_friends();
    if (!friends) return;
    // Before the first reply there is nothing to configure with; `probed` does it when the
    // capabilities arrive.
    if (!capabilities.empty()) configure_friends(*friends);
    auto overlay = std::make_unique<FriendsOverlay>();
    // Taken before the move, which empties `overlay`; the root owns the object from then on. It
    // joins the tree before its `setup` is called.
    FriendsOverlay* raw = overlay.get();
    scene.root()->add_child(std::move(overlay));
    // The overlay hangs under the root and can outlast this page, so its callbacks hold a handle
    // and do nothing once the page is gone.
    const Handle<OnlinePage> page(this);
    raw->setup(FriendsOverlay::Page{this, garage_->store_account,
                                    [page] {
                                        if (OnlinePage* p = page.get()) p->open_group_garage();
                                    },
                                    [page] {
                                        if (OnlinePage* p = page.get()) p->edit_group_settings();
                                    }},
               *friends);
}

void OnlinePage::configure_friends(OnlineFriends& friends) {
    // The service gets a function rather than a copy of the profile, so each call reads the garage
    // as it is then; with the garage gone it gives an empty object.
    friends.configure(capabilities, [garage = Handle<GarageMenu>(garage_)] {
        GarageMenu* menu = garage.get();
        return menu ? menu->profile() : Record::object();
    });
}

bool OnlinePage::has_group() const { return grouped() != nullptr; }

void OnlinePage::return_to_group() {
    // Lowered before the redraw, so that behind the overlay the action reads as the way back to
    // the group and not as its start.
    group_editing = false;
    refresh();
    open_friends();
}

}  // namespace velkstra::game
