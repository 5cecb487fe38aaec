// GarageMenu: the menu shell of the game. A full-screen layer the main scene creates once and
// keeps; it frames the menu pages, shows exactly one page at a time by its key, keeps the return
// path of every page, closes overlays on Back, owns the King setup tiles, the settings page and
// the pilot's name, current vehicle and cosmetics, and turns menu choices into requests to the
// main scene (`start_requested`, `resume_requested`, `quit_requested`, `multiplayer_requested`,
// `audio_settings_changed`).
//
// Pages: "home", "weekly" and "weekly_board" are full screen, drawn above the frame; every other
// page lives in the frame's page host. "solo" and "race" mean "modes"; an unregistered key shows
// "home". "local" is an action (it asks for the local lobby) and never a page. The network keys
// ("online", "local", "local-create", "weekly", "weekly_board") pass the update gate first.
//
// Invariants: after any navigation local and online context are never both on; `go_back`
// answers false only on "home" with nothing open; a settings return callback is called exactly
// once. Every pilot-file change goes through the settings writer's read-modify-write
// (profiles::update_config): a pilot file that exists but cannot be read is never replaced.
// Texts that come from files or other players (the pilot's name) are shown as plain text.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"
#include "game/account/account_service.hpp"
#include "game/diagnostics/observed_menu.hpp"
#include "game/presentation/match_screens.hpp"

namespace velkstra {
class Button;
class HBoxContainer;
class Label;
class MarginContainer;
class VBoxContainer;
class HSeparator;
class TextureRect;
class TouchScroll;
}  // namespace velkstra

namespace velkstra::game {

class AccountService;
class CompactChoice;
class GarageMenuPage;
class HomePage;
class LoginScreen;
class MenuHost;
class MenuPage;
class ModesPage;
class OnlinePage;
class PilotsPages;
class ProfilePage;
class FriendsPage;
class SettingsPage;
class StorePage;
class TouchChoices;
class UpdateNotice;
class UpdatePanel;
class WeeklyPage;
class WeeklyService;

struct CarSelection;

struct VehicleCosmetics {
    std::string paint = "orange";
    int number = 1;
    std::string livery = "plain";
    std::string sticker = "none";
    std::string marking = "number";
};

class GarageMenu : public GarageScreen, public ObservedMenu {
public:
    // `host` is the main scene (may be null for a menu tested on its own).
    explicit GarageMenu(MenuHost* host = nullptr);
    ~GarageMenu() override;

    // --- shell ---
    void open(const Record& profile, bool resumable) override;
    void close() override;
    void navigate(std::string key);
    bool go_back() override;
    void open_account() { navigate("account"); }
    void open_store(const std::string& destination = "packs", const std::string& reward = "");
    void open_settings_from(std::function<void()> callback);
    // Adds a page to the page host (filling it) and registers it under the key.
    MenuPage* new_page(const std::string& key, std::unique_ptr<MenuPage> page);
    void close_choice_popups();
    // The required-update notice on the garage, or null.
    UpdateNotice* update_notice() const;
    // Whether the header is compact for the current page at a visible height.
    static bool compact_header(const std::string& page, float height);
    // Below this screen width the header leaves out the brand name beside the logo.
    static constexpr float NARROW_HEADER_WIDTH = 1000.0f;

    std::string page = "home";
    std::map<std::string, Control*> pages;
    bool live = false;
    Control* menu_root = nullptr;
    Control* page_host = nullptr;
    bool local_context = false;
    std::string local_return_page = "local";
    bool online_context = false;
    Record solo_king_settings = Record::object();
    std::string settings_origin = "home", rules_origin = "home", store_origin = "home", account_origin = "home",
                friends_origin = "home", achievements_origin = "home";
    Record account_store_context = Record::object();
    std::function<void()> settings_return_callback;
    std::string selected_game_mode = "ramp";
    bool mode_switching = false;
    std::map<std::string, Button*> home_buttons;
    std::vector<CompactChoice*> setup_tiles;

    HomePage* arcade_home = nullptr;
    WeeklyPage* weekly_page = nullptr;
    WeeklyPage* weekly_board_page = nullptr;
    PilotsPages* progression_pages = nullptr;
    GarageMenuPage* garage_page = nullptr;
    ModesPage* modes_page = nullptr;
    OnlinePage* online_page = nullptr;
    MenuPage* local_page = nullptr;
    ProfilePage* profile_page = nullptr;
    MenuPage* statistics_page = nullptr;
    FriendsPage* friends_page = nullptr;
    StorePage* store_page = nullptr;
    MenuPage* account_page = nullptr;
    SettingsPage* settings_page = nullptr;
    UpdatePanel* update_panel = nullptr;
    AccountService* store_account = nullptr;
    WeeklyService* weekly_service = nullptr;
    // The first-run login screen while it is open (a child of this menu).
    LoginScreen* login_screen = nullptr;
    Button* back_button = nullptr;
    Label* breadcrumb = nullptr;
    Button* name_badge = nullptr;
    Button* account_button = nullptr;
    Button* resume_button = nullptr;
    Button* quit_button = nullptr;

    // --- King setup (the six tiles the mode pages share, and the format groups) ---
    CompactChoice* vehicle_select = nullptr;
    CompactChoice* track_select = nullptr;
    CompactChoice* participants_select = nullptr;
    CompactChoice* rounds_select = nullptr;
    CompactChoice* duration_select = nullptr;
    CompactChoice* difficulty_select = nullptr;
    TouchChoices* format_select = nullptr;
    TouchChoices* wins_select = nullptr;
    TouchChoices* feel_select = nullptr;
    std::vector<Button*> chassis_buttons;
    void refresh_rules();
    // The settings page shows these levels without announcing a change.
    void set_audio_preferences(double music, double effects, bool muted);
    // Loads the setup half of a driver profile record into the tiles (with the feel when asked).
    void load_setup(const Record& record, bool with_feel = true);

    // --- pilot identity, selections and cosmetics ---
    Record profile() override;
    void select_vehicle(int index);
    void select_number(const Record& value);
    void select_paint(const std::string& value);
    void select_decoration(const std::string& kind, const std::string& value);
    void select_marking(const std::string& value);
    VehicleCosmetics cosmetics_for(int vehicle);
    // A car the garage page saved to the pilot file becomes the menu's selection (the file is
    // already written; the main scene's profile follows).
    void adopt_car(const CarSelection& car);
    void refresh_identity();
    bool identity_change_blocked() const;
    // The account service's change, carried out (deferred when it comes from the service).
    void store_changed();
    // Opens the login screen when no login choice is stored or no pilot is active (never where
    // the host keeps no pilot files: the diagnostic run, the server; nor before the language
    // node exists).
    void open_login_if_needed();
    // Stores the feel in the pilot file; the status of the write.
    Status store_feel(int feel);

    int selected_vehicle = 0;
    std::string selected_paint = "orange";
    int selected_number = 1;
    std::string selected_livery = "plain";
    std::string selected_sticker = "none";
    std::string selected_marking = "number";
    std::string account_roster;
    std::int64_t identity_revision = -1;

    // --- what the crash trace follows (garage_menu_observed.cpp) ---
    Node* observed_menu_node() override { return this; }
    BaseButton* observed_back_button() const override;
    BaseButton* observed_garage_button() const override;
    BaseButton* observed_action_button() const override;
    std::vector<BaseButton*> observed_vehicle_cards() const override;

    MenuHost* host() const { return host_; }
    // The active pilot's file ("" when there is none, or nothing of the pilot's may be touched)
    // and progression ledger (empty then).
    std::string pilot_file() const;
    Record pilot_ledger() const;

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void build();
    void build_frame();
    void build_king_setup();
    void register_page(const std::string& key, Control* page);
    Control* scroll_page(const std::string& scroll_name, std::unique_ptr<MenuPage> page, bool vertical);
    void fit_header();
    void return_from_settings();
    void refresh_vehicle();
    void save_vehicle_cosmetics(int vehicle);
    void mirror_to_host(int vehicle);
    void remember_garage_vehicle();
    void load_vehicle_cosmetics(int vehicle, const std::string& fallback_paint = "orange", int fallback_number = 1);
    std::string owned_cosmetic(const std::string& kind, const std::string& value);
    void refresh_persisted_name();
    void open_menu_return();
    void refresh_page(const std::string& key);

    MenuHost* host_;
    bool built_ = false;
    // The control shown for each key (a page, or the scroll that holds it).
    std::map<std::string, Control*> frames_;
    Control* king_holder_ = nullptr;
    MarginContainer* frame_ = nullptr;
    VBoxContainer* stack_ = nullptr;
    HBoxContainer* header_ = nullptr;
    Control* separator_ = nullptr;
    HBoxContainer* footer_ = nullptr;
    Label* title_ = nullptr;
    TextureRect* logo_ = nullptr;
    Label* version_label_ = nullptr;
    Control* background_ = nullptr;
};

}  // namespace velkstra::game
