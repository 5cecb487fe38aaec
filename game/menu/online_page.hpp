// OnlinePage: the garage menu's page "online", the mode chooser for online play. It asks the game
// server what it supports (the capabilities probe, on every showing), explains per mode why a mode
// cannot be played, switches to the public match format while the server runs public
// matchmaking, opens the online truck garage before a Fugitif search, remembers the pilot's online
// choices (online_choices, never the solo ones) and starts a search by asking the main scene for
// "online:<mode>".
//
// In a friends group ("OnlineFriends", configured by every probe) the page is the group's: its
// bar shows the members, the members see the settings read-only and go back to the group, and the
// leader edits the group's next game here and starts it with the group's "search"; the group's
// launch then asks the scene for the search of every member.
//
// Invariants: a probe reply belongs to the probe whose generation it carries and is dropped when a
// newer probe began or the page left the tree; a failed save of the choices sets `failure` and
// stops the mode switch or the search that asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "game/core/status.hpp"
#include "game/menu/modes_page.hpp"

namespace velkstra {
class Button;
class CanvasLayer;
class FlowContainer;
}  // namespace velkstra

namespace velkstra::game {

class OnlineFriends;

class AccountService;
class TruckGarage;

class OnlinePage : public ModesPage {
public:
    static constexpr const char* SAVE_FAILED = "Impossible d’enregistrer les réglages. Réessaie.";
    static constexpr const char* SERVICE_DOWN = "Service en ligne indisponible. Réessaie dans un instant.";

    OnlinePage();
    ~OnlinePage() override;

    void setup(GarageMenu& garage) override;
    void refresh() override;
    std::vector<int> available_counts() const override;
    std::vector<std::string> available_surfaces() const override;
    void refresh_selection() override;
    void choose(const std::string& mode) override;
    void set_count(int value) override;
    void set_surface(const std::string& value) override;
    void set_rounds(int value) override;
    void set_difficulty(int value) override;
    void set_solo_choices(const Record& value) override;
    void play() override;

    void probe();
    /// Saves the choices of the bound pilot; a failure sets `failure` and refreshes.
    Status remember();
    /// The cleaned OnlineMatchOptions of the current settings.
    Record match_options() const;
    void start_search();
    void open_garage();
    void open_truck_garage();
    void close_truck_garage();
    void open_safety();
    void open_friends();
    /// The leader edits the settings of the group's next game: the group's mode and options.
    void edit_group_settings();
    void open_group_garage();
    /// The group service's launch for this pilot: the page hands over to the scene's search.
    void launch_group(const Record& value);
    bool group_can_launch() const;
    /// The group service's sentence that keeps a group off the online modes, "" when none.
    std::string group_access_notice() const;
    bool has_group() const;
    void return_to_group();
    /// The canonical id of the selected mode.
    std::string mode_id() const;
    bool public_format() const;

    Record capabilities = Record::object();
    bool checking = false;
    AccountService* service = nullptr;
    std::int64_t generation = 0;
    std::string failure;
    Handle<OnlineFriends> friends_service;
    bool group_editing = false;
    bool group_garage = false;
    std::string group_bar_key;
    /// Set by the scene: an online search or match runs, so a group's launch starts nothing more.
    std::function<bool()> session_running;
    CanvasLayer* truck_overlay = nullptr;
    TruckGarage* truck_garage = nullptr;

    Button* friends_button = nullptr;
    Button* retry_button = nullptr;
    Button* safety_button = nullptr;
    FlowContainer* group_bar = nullptr;

protected:
    void layout_settings() override;

private:
    void load_options();
    void apply_options(const Record& options);
    void select_saved_vehicle(const std::string& mode);
    void probed(std::int64_t probe, const Record& reply);
    void configure_friends(OnlineFriends& friends);
    // The group service, found (or made, with `make`) and connected to this page once.
    OnlineFriends* bind_friends(bool make = true);
    OnlineFriends* grouped() const;
    // The group part of a refresh: friends button, bar, read-only settings, scroll, action, note.
    void refresh_group(const std::string& remote);
    void draw_group_bar(const OnlineFriends* friends);
    void keep_action_in_view();
    void follow_scroll();
    // Scrolls a newly shown note with its retry button into view.
    void reveal_retry();
    void hand_over_launch(const Record& value, bool waited);
    std::shared_ptr<bool> alive_;
    std::string revealed_note_;  // the note last scrolled into view with its retry
};

}  // namespace velkstra::game
