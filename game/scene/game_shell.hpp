// The main scene: the scene the program starts in and in which King rounds are played. It holds
// the current King round (`round()`, its first child) and the round's drawn builder
// (DrawnKingBuilder), and is the round's view (KingRoundView: the saved driver profile, the surface effects, the tractor's looks, the
// diagnostic run's status line, progression recording and the pilot roster of the round).
//
// Set-up happens once, when the scene enters the tree (ready): set `run_profile` before that.
// It is never a match server (server/ has a scene of its own). With "--diagnostic" a six-car
// King match starts at once on the docks with the player's car driven by a bot; nothing is read
// from or written to the per-user data directory, and at the end of the 1080th racing step one
// compact JSON line
//   {"car_position":[x,y,z],"hold":h,"on_deck":b,"scene_runs":true,"speed":s}
// goes to the status output and the program quits (unless a screenshot is still pending).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/math/color.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/mode_registry.hpp"
#include "game/round/king_round.hpp"
#include "game/scene/run_profile.hpp"
#include "game/camera/race_camera.hpp"
#include "game/vehicles/model_factory.hpp"

namespace velkstra {
class Camera3D;
class DirectionalLight3D;
class MeshInstance3D;
class WorldEnvironment;
}  // namespace velkstra

namespace velkstra::game {

class CollisionKingBuilder;
class DrawnKingBuilder;
class FriendsLobby;
class GarageMenu;
class RoomSession;

class ImpactAudio;
class KingPresentation;
class DrawnSurfaceEffects;

class GameShell : public Node3D, public KingRoundView, public ObservedScene, public MenuHost {
public:
    static constexpr std::uint64_t DIAGNOSTIC_FRAME = 1080;
    static constexpr double CAPTURE_SECONDS = 4.8;
    // The seed of the diagnostic round (a match seeded otherwise keeps its own).
    static constexpr std::uint64_t DIAGNOSTIC_SEED = 1080;
    static constexpr const char* TITLE_FONT = "assets/fonts/BarlowCondensed-ExtraBold.ttf";
    static constexpr const char* TEXT_FONT = "assets/fonts/Inter.ttf";

    GameShell();
    ~GameShell() override;

    // The King round this scene plays (owned: a child node for the scene's whole life).
    KingRound& round() { return *round_; }
    const KingRound& round() const { return *round_; }

    // How the program runs (window, headless, diagnostic, capture); set before the
    // scene enters the tree. The default is a plain game in a window.
    RunProfile run_profile;

    // The modes this scene can hand the screen to (Fugitif; the Coliseum has a launch of its own,
    // King it plays itself). Its maker fills it (program_start::start_main and open_main).
    ModeRegistry mode_registry;

    // --- MenuHost: what the garage menu asks of the scene ---
    Record& profile_record() override { return round_->editable_profile(); }
    SteeringJoystick* steering_joystick() override;
    DrivingFeedback* driving_feedback() override;
    bool reload_active_profile() override;
    const ModeRegistry* modes() const override { return &mode_registry; }
    bool uses_pilot_files() const override { return !round_->diagnostic(); }
    // A room, or an online search or match, under way.
    bool network_session_open() const override;
    bool friends_group_open() const override;
    // Starts an admitted weekly attempt (king_weekly.cpp): a King ticket plays one round here, a
    // Coliseum ticket goes to the arena's weekly launch. Each refusal releases the attempt.
    Status open_weekly(const Record& ticket) override;

    // The program's own quit: a round in progress is recorded as abandoned (where anything is
    // recorded), then the tree quits with `code`.
    void end_program(int code = 0);

    // The scene's one model factory: the worlds, the cars and the rig all build through it.
    ModelFactory models;
    WorldEnvironment* world_environment = nullptr;
    DirectionalLight3D* sunlight = nullptr;
    Camera3D* camera = nullptr;
    // Where the diagnostic run saves its picture of the round (--capture); emptied once saved.
    std::string screen_capture;
    // The wheels' spray, tyre marks and impact sparks of the round (inert where nothing draws).
    DrawnSurfaceEffects* effects = nullptr;
    // The HUD, input, camera rig and screens (built at set-up, after the camera).
    KingPresentation* presentation = nullptr;
    // The friends room this phone hosts or joins (`room_session`), and its lobby over the menu.
    RoomSession* room_session = nullptr;
    FriendsLobby* lobby = nullptr;
    // The sound (the mixer); null where nobody listens.
    ImpactAudio* impact_audio = nullptr;
    std::string progression_profile_id;
    Record pilot_roster = Record::array();
    Record last_progression_report = Record::object();
    Record public_previous_profile = Record::object();
    Record weekly_previous_profile = Record::object();
    std::string title_font = TITLE_FONT;
    std::string text_font = TEXT_FONT;
    // Where the diagnostic status line goes; standard output unless a test listens.
    std::function<void(const std::string&)> status_output;

    // The diagnostic status line for the current state of slot 0.
    std::string diagnostic_line(bool on_deck) const;
    // Takes a pending screenshot path once racing has passed CAPTURE_SECONDS; empty otherwise.
    std::string take_due_capture();

    void record_progression();
    void refresh_pilot_identity();
    // The garage over a frozen scene; with no presentation (a headless run) the scene just waits.
    void open_garage();
    // Builds the room session and its lobby page over the menu (the menu's "local" opens it).
    void set_up_room(GarageMenu* garage);
    // The driver profile of the diagnostic run.
    static Record diagnostic_profile();
    // The public match's local fallback: its host, the hooks that end it, the profile given back.
    class PublicKingHost;
    std::unique_ptr<PublicKingHost> public_king_;
    void set_up_public_fallback();
    void give_back_public_profile();

    // --- what the diagnostics read (ObservedScene) ---
    std::string observed_mode() const override { return "king"; }
    Node* observed_node() override { return this; }
    bool observed_ready() const override { return is_ready(); }
    std::optional<std::string> observed_phase() const override;
    std::optional<int> observed_round_number() const override { return round_->match_info().round_number; }
    std::optional<bool> observed_menu_open() const override { return round_->menu_open(); }
    std::optional<bool> observed_paused() const override { return round_->menu_open(); }
    std::optional<bool> observed_session_started() const override { return round_->session_started(); }
    std::optional<double> observed_countdown() const override { return round_->countdown(); }
    void raise_countdown(double seconds) override;
    std::optional<double> observed_game_clock() const override { return round_->round_score().time; }
    std::optional<int> observed_track_id() const override { return round_->track_id(); }
    bool observed_has_circuit() const override { return round_->circuit() != nullptr; }
    std::optional<bool> observed_render_enabled() const override { return !unseen_; }
    std::optional<int> observed_cars() const override { return static_cast<int>(round_->competitors().size()); }
    std::vector<int> observed_models() const override;
    bool observed_pause_visible() const override;
    Control* observed_pause_root() const override;
    std::shared_ptr<StyleBox> observed_panel_style(const Color& colour) const override;

protected:
    void ready() override;

    // --- KingRoundView: what is shown and saved around the round ---
    void save_profile() override;
    void configure_effects() override;
    void clear_effects() override;
    void pause_effects(bool paused) override;
    void show_race() override;
    void animate_tractor(double delta, const TruckCommand& command, double route_yaw) override;
    void present_driving(bool on_deck) override;
    bool result_due() override;
    void result_shown() override;
    // Records only a solo round in progress.
    void record_abandon() override;
    void clear_input_state() override;

private:
    // The weekly attempt's side of the round (king_weekly.cpp).
    void capture_weekly(bool abandoned);
    void end_weekly();
    void weekly_changed();
    // Turns the trailer's wheels by the metres it rolled (only where something draws).
    void roll_trailer_wheels(double metres);
    void load_profile();
    KingRound* round_ = nullptr;
    std::unique_ptr<DrawnKingBuilder> builder_;
    // What builds an unseen round: the match server's colliders-only build, the same colliders
    // the drawn one lays, without any mesh, model file or lighting.
    std::unique_ptr<CollisionKingBuilder> bare_builder_;
    // Nobody sees this scene's frames (a headless diagnostic run without a capture): what only
    // shows is not built.
    bool unseen_ = false;
    double cab_pitch_ = 0.0;
    double cab_roll_ = 0.0;
    // The recovery line a room round's loading wrote, taken back at its go.
    std::string loading_line_;
};

}  // namespace velkstra::game
