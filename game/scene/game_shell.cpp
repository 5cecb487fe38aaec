#include "game/scene/game_shell.hpp"
#include "game/scene/drawn_king_builder.hpp"
#include "game/server/collision_king_builder.hpp"
#include "game/scene/online_entry.hpp"
#include "game/social/online_friends.hpp"
#include "game/scene/king_online_play.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui_root.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/camera/driving_feedback.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/menu/update_gate.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/presentation/match_flow.hpp"
#include "game/screens/round_results.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/network/room_session.hpp"
#include "game/audio/game_audio.hpp"
#include "game/audio/king_audio_feed.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/local_statistics.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/core/text.hpp"
#include "engine/math/mathf.hpp"
#include "game/trailer/deck_occupancy.hpp"
#include "game/round/king_progression.hpp"
#include "game/diagnostics/profiler.hpp"
#include "game/presentation/diagnostic_status.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/launch/public_match.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/touch/player_input.hpp"
#include "game/presentation/track_lighting.hpp"
#include "game/style/ui_style.hpp"
#include "game/trailer/trailer_pose.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/world_view/surface_effects.hpp"
#include "engine/core/log.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/catalog/vehicle_trials.hpp"

namespace velkstra::game {

namespace {

// True when no renderer draws this tree's frames: none attached, or the null backend.
bool frames_unseen(const SceneTree* tree) {
    const UiRuntime* ui = tree ? tree->find_service<UiRuntime>() : nullptr;
    const Renderer* renderer = ui ? ui->renderer() : nullptr;
    return !renderer || std::string_view(renderer->backend_name()) == "null";
}

}  // namespace

GameShell::GameShell() : Node3D("Main") {
    models.cartoon_step = cartoon_models::attach;
    // The round is the shell's first child, so it steps before whatever follows it (the
    // presentation, the room).
    round_ = add(std::make_unique<KingRound>("Round"));
    builder_ = std::make_unique<DrawnKingBuilder>(*round_, models);
    round_->set_builder(builder_.get());
    round_->set_view(this);
}

// The main scene and its garage, as the public match's local fallback uses them.
class GameShell::PublicKingHost : public public_match::KingHost {
public:
    PublicKingHost(GameShell& shell, GarageMenu& garage) : shell_(shell), garage_(garage) {}
    SceneTree* launch_tree() override { return shell_.tree(); }
    int garage_vehicle() const override { return garage_.selected_vehicle; }
    void select_garage_vehicle(int vehicle) override { garage_.select_vehicle(vehicle); }
    Record garage_profile() override { return garage_.profile(); }
    void keep_profile() override { shell_.public_previous_profile = shell_.round().active_profile(); }
    bool start_unsaved(const Record& profile) override {
        garage_.close();
        return shell_.round().start_game(profile, false, false);
    }
    void open_online(const std::string& mode) override { garage_.multiplayer_requested.emit("online:" + mode); }

private:
    GameShell& shell_;
    GarageMenu& garage_;
};

Record GameShell::diagnostic_profile() { return Record{{"name", "Diagnostic"}, {"vehicle", 1}, {"track", 0}, {"feel", 1}}; }

// --- set-up ---

std::optional<std::string> GameShell::observed_phase() const { return std::string(phase_name(round_->match_info().phase)); }

void GameShell::raise_countdown(double seconds) { round_->raise_countdown(seconds); }

std::vector<int> GameShell::observed_models() const {
    std::vector<int> models;
    for (const RigidBody3D* body : round_->competitors()) {
        const Record fallback = body->get_meta("model", Record(-1));
        const auto model = records::as_integer(body->get_meta("model_id", fallback));
        models.push_back(model ? static_cast<int>(*model) : -1);
    }
    return models;
}

bool GameShell::observed_pause_visible() const {
    return presentation && presentation->garage_exists() && presentation->pause_panel_showing();
}

Control* GameShell::observed_pause_root() const {
    return presentation && presentation->garage_exists() ? &presentation->flow().pause_panel() : nullptr;
}

std::shared_ptr<StyleBox> GameShell::observed_panel_style(const Color& colour) const { return ui_style::panel(colour); }

void GameShell::ready() {
    round_->set_diagnostic(run_profile.diagnostic);
    screen_capture = run_profile.capture_path;
    // The diagnostic run's slot 0 is its bot's, and it reads nothing of the player's.
    round_->set_bot_for_slot_zero(round_->diagnostic());
    round_->set_avoids_local_pilots(!round_->bot_for_slot_zero());
    // The diagnostic round is the same round every run, so its status line can be compared and
    // it never ends by chance before the line is due.
    if (round_->diagnostic() && round_->match_seed() == 0) round_->set_match_seed(DIAGNOSTIC_SEED);
    unseen_ = round_->diagnostic() && screen_capture.empty() && frames_unseen(tree());
    // Nobody sees the cartoon models there: the cars keep their colliders and plain wheels, and
    // no model or cosmetic picture is decoded.
    if (unseen_) models.cartoon_step = nullptr;

    auto environment = std::make_unique<WorldEnvironment>("WorldEnvironment");
    Environment& env = *environment->environment;
    env.background_mode = BackgroundMode::Sky;
    env.tonemap_mode = ToneMapper::Filmic;
    world_environment = add(std::move(environment));
    auto sun = std::make_unique<DirectionalLight3D>("Sun");
    sun->set_rotation(Vector3(float(math::deg_to_rad(-48.0)), float(math::deg_to_rad(-32.0)), 0.0f));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 75.0f;
    sunlight = add(std::move(sun));
    track_lighting::apply(track_lighting::base(), env, *sunlight);
    builder_->world_environment = world_environment;
    builder_->sunlight = sunlight;
    builder_->draws = run_profile.draws() && !unseen_;
    // Nobody watches: the round is built with colliders only, as the match server builds it.
    KingRoundBuilder* builder = builder_.get();
    if (!builder_->draws) {
        bare_builder_ = std::make_unique<CollisionKingBuilder>();
        builder = bare_builder_.get();
        round_->set_builder(builder);
    }

    // The diagnostic run reads and writes nothing of the pilot's: no registry, no pilot file.
    if (!round_->diagnostic()) {
        profiles::prepare_installation();
        load_profile();
    }
    round_->configure_profile(round_->active_profile());

    round_->make_arena();
    // A match that starts at once (the diagnostic run) builds the world, the cars and the bots
    // for its own profile: built here too, they would be retired before the first step. The
    // trailer stays, since start_game keeps the one it finds. Elsewhere the garage shows this
    // scene frozen, so it is built now.
    const bool starts_at_once = round_->diagnostic();
    if (!starts_at_once) builder->build_world(*round_);
    builder->build_trailer(*round_);
    if (!starts_at_once) {
        round_->build_car();
        round_->build_opponents();
    }
    // What only shows (the surface effects, the wheels' turning) follows the round only where
    // someone sees it; elsewhere none of it is built.
    if (!unseen_) {
        effects = add(std::make_unique<DrawnSurfaceEffects>());
        configure_effects();
        round_->racing_stepped.connect(this, [this](double delta) {
            // The cars' wheels and effects follow their step, then the surface effects.
            round_->match_cars().each([](MatchCar& c) {
                if (c.body) c.drive.animate(*c.body);
            });
            effects->step(*round_, delta);
        });
        round_->trailer_rolled.connect(this, [this](double metres) { roll_trailer_wheels(metres); });
    }

    auto cam = std::make_unique<Camera3D>("Camera");
    cam->fov = 61.0f;
    cam->far = 260.0f;
    camera = add(std::move(cam));
    if (effects) effects->camera = camera;
    // The HUD, input, camera rig and screens exist only where someone watches: not in a
    // headless run that captures nothing.
    if (run_profile.draws()) {
        presentation = add(std::make_unique<KingPresentation>(*round_, this));
        presentation->garage_factory = [this] { return std::make_unique<GarageMenu>(this); };
        presentation->set_up(*camera);
        presentation->record_round = [this] {
            record_progression();
            return last_progression_report;
        };
        presentation->pilot_roster = [this] { return pilot_roster; };
        presentation->after_match = [this] { end_weekly(); };
        presentation->weekly_next = [this] {
            round_->quit_match();
            if (SceneTree* t = tree())
                t->call_deferred(this, [this] {
                    auto* garage = presentation ? dynamic_cast<GarageMenu*>(&presentation->flow().garage()) : nullptr;
                    if (garage && garage->weekly_service) garage->weekly_service->play();
                });
        };
    }

    // Behind an opaque menu the held round's world need not step: nobody sees it settle, and no
    // peer follows it while no network session is open.
    round_->set_world_unseen([this] {
        const SceneTree* t = tree();
        const UiRoot* ui = t ? t->find_service<UiRoot>() : nullptr;
        return ui && ui->view_covered() && !network_session_open();
    });

    // Slot 0: the player's touches and keys; the diagnostic run leaves it to its bot.
    if (!round_->diagnostic() && presentation) round_->set_input_source(0, presentation->make_input_source());

    round_->update_trailer(0.0);
    round_->reset_round();
    round_->camera_snapped.emit(1.0);

    if (round_->diagnostic()) {
        round_->start_game(diagnostic_profile(), true, false);
    } else {
        open_garage();
    }
    // Sound: the mixer where someone listens.
    impact_audio = king_audio_feed::attach(*this, *round_, run_profile.draws() && !unseen_);
    // The profiler (a developer's request or the admin lab) may watch the rounds.
    Profiler::attach(*this, "king");
    // The settings page shows the mixer's levels and hands the player's changes to it.
    auto* mixer = dynamic_cast<GameAudio*>(impact_audio);
    auto* garage = presentation ? dynamic_cast<GarageMenu*>(&presentation->flow().garage()) : nullptr;
    if (mixer && garage) {
        garage->set_audio_preferences(mixer->mix().music, mixer->mix().effects, mixer->mix().muted);
        mixer->show_preferences = [garage](double m, double e, bool muted) { garage->set_audio_preferences(m, e, muted); };
        garage->audio_settings_changed.connect(mixer, [mixer](double m, double e, bool muted) { mixer->set_preferences(m, e, muted); });
    }
    set_up_room(garage);
    if (garage) {
        public_king_ = std::make_unique<PublicKingHost>(*this, *garage);
        attach_online_entry(
            *this, *garage,
            [this] {
                const DrivingFeedback* feedback = driving_feedback();
                return !feedback || feedback->motion;
            },
            [this] { return round_->active_profile(); },
            [this](const Record& reply) {
                if (!ok(public_match::launch_local_king(*public_king_, reply)))
                    log::warning("public match: the local fallback did not start");
            },
            run_profile.draws());
        attach_king_online_play(*this, *round_, presentation, *garage);
        set_up_public_fallback();
        public_match::resume(*public_king_);
    }
}

GameShell::~GameShell() = default;

void GameShell::give_back_public_profile() {
    if (public_previous_profile.is_object() && !public_previous_profile.empty()) round_->editable_profile() = public_previous_profile;
    public_previous_profile = Record::object();
}

void GameShell::set_up_public_fallback() {
    // Leaving a fallback match for the menu gives the player's own profile back and forgets the
    // fallback: the next search carries no return token.
    round_->match_abandoned.connect(this, [this] {
        SceneTree* t = tree();
        if (!t || !public_match::playing_local_king(*t)) return;
        give_back_public_profile();
        public_match::clear(*t);
    });
    if (!presentation) return;
    // After the last round of a complete fallback match, the next button reopens the search.
    presentation->local_next = [this] {
        SceneTree* t = tree();
        if (!t || round_->match_info().phase != MatchPhase::Finished || !round_->match_info().is_complete() || !public_match::playing_local_king(*t))
            return false;
        public_match::finish_local_king(*t);
        round_->quit_match();
        give_back_public_profile();
        t->call_deferred(this, [this] { public_match::resume(*public_king_); });
        return true;
    };
}

void GameShell::set_up_room(GarageMenu* garage) {
    auto made = std::make_unique<RoomSession>();
    made->set_name("network");
    made->king_round = round_;
    made->main_scene = this;
    room_session = add(std::move(made));
    if (!run_profile.draws()) room_session->attach_round_views = nullptr;
    // A phone out of focus stops listening for rooms; back in focus it may listen again.
    if (tree()) tree()->service<Input>().focus_changed.connect(room_session, [this](bool focused) { room_session->set_foreground(focused); });
    // The host relays the impacts its audio hears on every car; a guest hears its own seat's.
    if (impact_audio)
        room_session->observe_cues = [this](const std::vector<const RigidBody3D*>& cars) {
            impact_audio->capture_network_impacts(cars, true);
            return impact_audio->network_events_record();
        };
    if (auto* mixer = dynamic_cast<GameAudio*>(impact_audio)) {
        // In a room or an online round the mixer hears this phone's own seat: its car's engine
        // and road, its hold; a guest's cues are its host's, played for that seat.
        mixer->follow = [this] {
            const int seat = presentation && presentation->followed_seat ? presentation->followed_seat() : 0;
            AudioFrame f = king_audio_feed::frame(*round_, seat);
            // The round of a LAN room or of the online King client ({} outside both).
            const Record round = presentation && presentation->room_round ? presentation->room_round() : Record::object();
            const bool room = room_session && room_session->in_match;
            f.session.in_match = room || !round.empty();
            f.session.is_host = room && room_session->is_host;
            if (room) {
                f.session.id = room_session->session_id;
                f.session.epoch = room_session->epoch;
            } else if (f.session.in_match) {
                f.session.id = round.value("session", "");
                f.session.epoch = round.value("epoch", std::int64_t{0});
            }
            f.session.local_slot = seat;
            return f;
        };
        round_->host_cues_received.connect(mixer, [mixer](const Record& events, std::int64_t epoch, bool baseline) {
            mixer->receive_network_audio(events, epoch, baseline);
        });
    }
    // A room round's seats carry the room's names on every phone, the guests' own among them.
    round_->set_seat_names([this] { return room_session && room_session->in_match ? room_session->names() : std::vector<std::string>{}; });
    room_session->present_result = [this] {
        round_->present_result();
        // A guest's results wait for its host's next round.
        if (presentation && !room_session->is_host)
            if (Button* next = presentation->flow().results().next_button) {
                next->set_text("EN ATTENTE DE L’HÔTE");
                next->set_disabled(true);
            }
    };
    if (presentation) {
        // A guest drives through the same pads and keys as a solo player; its session sends
        // them to the host, and its camera chases its own seat.
        room_session->local_input = presentation->make_input_source();
        // The pause and menu key of a player in a room go to the room, never only to this screen.
        presentation->room_active = [this] { return room_session && room_session->active; };
        presentation->lobby_shown = [this] { return lobby && lobby->is_visible_in_tree(); };
        presentation->lobby_back = [this] {
            if (lobby) lobby->go_back();
        };
        presentation->room_show_controls = [this] {
            if (room_session && !room_session->internal_scene_call) room_session->show_controls();
        };
        presentation->seat_reconnecting = [this](int slot) {
            if (!room_session || !room_session->in_match || slot < 0 || slot >= static_cast<int>(room_session->members().size())) return false;
            return !room_session->members()[static_cast<std::size_t>(slot)].value("connected", true);
        };
        presentation->room_next = [this] {
            if (room_session && room_session->is_host && !room_session->internal_scene_call) room_session->request_next();
        };
        presentation->room_quit = [this] {
            if (room_session && !room_session->internal_scene_call) room_session->leave();
        };
        presentation->room_resume = [this] {
            if (room_session && room_session->is_host && room_session->paused) room_session->set_paused(false);
        };
        room_session->show_pause_panel = [this](bool shown, bool may_resume, const std::string& line) {
            presentation->flow().show_pause_overlay(shown, may_resume, line);
        };
        presentation->room_round = [this] {
            if (!room_session || !room_session->in_match) return Record::object();
            return Record{{"session", room_session->session_id}, {"epoch", room_session->epoch}, {"slot", room_session->local_slot()}};
        };
        presentation->followed_seat = [this] {
            return room_session && room_session->in_match && !room_session->is_host ? room_session->local_slot() : 0;
        };
    }
    if (!garage || !garage->menu_root) return;
    auto page = std::make_unique<FriendsLobby>();
    lobby = garage->menu_root->add(std::move(page));
    lobby->hide();
    lobby->room_profile = [garage] { return garage->profile(); };
    // A room's mode and settings are the choices of the menu's local room page.
    lobby->garage = garage;
    lobby->motion = [this] {
        const DrivingFeedback* feedback = driving_feedback();
        return !feedback || feedback->motion;
    };
    lobby->bind(room_session);
    room_session->menu_profile = [garage] { return garage->profile(); };
    // The menu's local room page keeps the nearby list listening, so it is not started afresh.
    room_session->local_menu_open = [garage] { return garage->live && garage->is_visible() && garage->local_context; };
    room_session->open_lobby = [this](const std::string& mode) { lobby->open(mode); };
    room_session->clear_lan_invitation = [this] {
        if (lobby) lobby->clear_lan_invitation();
    };
    // Rooms heard nearby come and go without any change of the session: the list follows them.
    if (room_session->discovery) room_session->discovery->changed.connect(lobby, [this] {
            if (lobby->is_visible()) lobby->refresh();
        });
    auto show_lobby = [this](bool open) {
        lobby->set_visible(open);
        // A join on its vehicle step keeps discovery listening: the room is looked up again.
        room_session->lobby_open = (open && lobby->mode != "online") || !lobby->pending_local_room.empty();
        if (open) lobby->refresh();
    };
    lobby->on_back = [show_lobby] { show_lobby(false); };
    lobby->on_open = [show_lobby] { show_lobby(true); };
    // The menu's settings page over the lobby; its return shows the menu and the lobby again.
    lobby->open_settings = [garage, show_lobby](std::function<void()> come_back) {
        show_lobby(false);
        garage->open_settings_from([garage, show_lobby, come_back] {
            garage->live = true;
            garage->show();
            // The lobby stands over the home page, as when the player first chose local play.
            garage->navigate("home");
            show_lobby(true);
            if (come_back) come_back();
        });
    };
    garage->multiplayer_requested.connect(this, [this, garage](const std::string& mode) {
        if (mode != "local" && mode != "local:create") return;
        if (update_gate::gate(*garage)) return;
        // A room in place shows its own controls, never a second room (the lobby's create
        // below does nothing then); a gate that refuses the lobby refuses the creation too.
        room_session->open_menu("local");
        // The room page's action: the lobby creates the room its page describes.
        if (mode == "local:create") lobby->_create_room();
    });
    // The preparation panel covers the screen while a round loads; it moves with the session.
    PrepLoadingPanel* loading = nullptr;
    if (presentation) {
        auto panel = std::make_unique<PrepLoadingPanel>();
        panel->session = room_session;
        panel->motion = [this] {
            const DrivingFeedback* feedback = driving_feedback();
            return !feedback || feedback->motion;
        };
        loading = room_session->add(std::move(panel));
    }
    room_session->show_view = [this, show_lobby, loading](RoomView view) {
        // Over an active room the lobby shows the room; once it ended, the room list it came from.
        if (view == RoomView::Lobby) lobby->open(room_session->active ? "room" : room_session->online_room() ? "online" : "local");
        else show_lobby(false);
        if (loading) loading->show_panel(view == RoomView::Loading);
        if (view == RoomView::Garage) open_garage();
        // A King round loading shows its race under the panel, waiting for the other phones,
        // with no finger or key held over from the menu; the go gives the lines back to the round.
        if (!presentation || room_session->mode_round()) return;
        Label* countdown = presentation->hud().countdown_label();
        Label* recovery = presentation->hud().recovery_label();
        if (view == RoomView::Loading) {
            presentation->show_race();
            char line[128];
            std::snprintf(line, sizeof line, "Préparation de la manche %d · attente des téléphones…", round_->match_info().round_number);
            if (countdown) countdown->set_text("…");
            if (recovery) recovery->set_text(line);
            loading_line_ = line;
        } else if (!loading_line_.empty()) {
            if (countdown && countdown->text() == "…") countdown->set_text("");
            if (recovery && recovery->text() == loading_line_) recovery->set_text("");
            loading_line_.clear();
        }
    };
}

SteeringJoystick* GameShell::steering_joystick() { return presentation ? presentation->input().joystick() : nullptr; }

DrivingFeedback* GameShell::driving_feedback() { return presentation ? presentation->feedback() : nullptr; }

bool GameShell::network_session_open() const {
    return (room_session && room_session->active) || online_session_running(*this);
}

bool GameShell::friends_group_open() const {
    SceneTree* t = tree();
    const auto* friends = t ? t->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false) : nullptr;
    return friends && friends->has_group();
}

bool GameShell::reload_active_profile() {
    if (round_->diagnostic()) return false;
    load_profile();
    round_->configure_profile(round_->active_profile());
    return true;
}

void GameShell::load_profile() {
    const std::string id = profiles::active();
    if (!pilot_id::valid(id)) return;
    progression_profile_id = id;
    profiles::ensure_default_name(id);
    const auto loaded = profiles::load_config(profiles::profile_path(id));
    if (!loaded.loaded()) return;
    Record profile = round_->active_profile();
    for (const std::string& key : loaded.config.section_keys("driver")) profile[key] = loaded.config.get_value("driver", key);
    round_->editable_profile() = profile;  // cleaned by configure_profile right after
}

void GameShell::save_profile() {
    if (round_->diagnostic()) return;
    const std::string id = profiles::active();
    // The pending pilot (a roster being chosen) has no file of its own to write.
    if (!pilot_id::names_pilot(id)) return;
    // Read, change, write: the pilot's other sections stay, and a file that cannot be read is
    // left alone rather than replaced by one holding only the driver section.
    const Status saved = profiles::update_config(profiles::profile_path(id), [this](ConfigFile& file) {
        for (const auto& [key, value] : round_->active_profile().items()) file.set_value("driver", key, value);
        return Status::Ok;
    });
    if (saved != Status::Ok) log::warning("driver profile of " + id + " not saved");
}

void GameShell::configure_effects() {
    if (effects) effects->configure(*round_);
}

void GameShell::clear_effects() {
    if (effects) effects->clear_marks();
}

void GameShell::pause_effects(bool paused) {
    if (effects) effects->set_paused(paused);
}

void GameShell::open_garage() {
    if (presentation) {
        presentation->flow().open_garage();
        return;
    }
    // Nobody to show a garage to (a headless run): the scene waits, and nothing is played or
    // credited in the pilot's name.
    round_->set_menu_open(true);
}

void GameShell::animate_tractor(double delta, const TruckCommand& command, double route_yaw) {
    Node3D* cab = round_->truck_body() ? round_->truck_body()->find_child_as<Node3D>("TowTruckVisual", false) : nullptr;
    if (!cab) return;
    const float energy = round_->truck_director().brake_lights() ? 3.5f : cartoon_models::LAMP_REST_ENERGY;
    for (MeshInstance3D* lamp : builder_->brake_lamps())
        if (auto* m = dynamic_cast<StandardMaterial3D*>(lamp->get_active_material(0).get())) m->emission_energy_multiplier = energy;
    // The cab's tilt and the steered wheels only show (no collider hangs under the cab); moving
    // them would walk the cab's subtree each step.
    if (unseen_) return;
    const double weight = std::min(4.0 * delta, 1.0);
    cab_pitch_ += (0.8 * command.pitch - cab_pitch_) * weight;
    cab_roll_ += (0.4 * command.roll - cab_roll_) * weight;
    cab->set_rotation(Vector3(float(cab_pitch_), 0.0f, float(cab_roll_)));
    const float steer = float(std::clamp(1.2 * trailer_pose::wrap_angle(round_->tractor_heading() - route_yaw), -0.48, 0.48));
    for (Node3D* pivot : round_->trailer_wheels())
        if (pivot && pivot->parent() == cab && pivot->position().z < 0.0f) pivot->set_basis(Basis(Vector3::up(), steer));
}

void GameShell::roll_trailer_wheels(double metres) {
    const float angle = static_cast<float>(-metres / trailer_pose::VISUAL_WHEEL_RADIUS);
    if (angle == 0.0f) return;
    for (Node3D* pivot : round_->trailer_wheels())
        if (auto* roll = pivot ? pivot->find_child_as<Node3D>("Roll", false) : nullptr)
            roll->set_basis(roll->basis() * Basis(Vector3::right(), angle));
}

// --- input (the touch pads and keys belong to the presentation) ---

void GameShell::clear_input_state() {
    if (!presentation) return;
    presentation->input().release_all();
    presentation->input().release_pads();
}

// --- presentation ---

std::string GameShell::diagnostic_line(bool on_deck) const {
    const Vector3 p = round_->car() ? round_->car()->global_position() : Vector3();
    const double speed = round_->car() ? round_->car()->linear_velocity().length() : 0.0;
    return diagnostic_status::line(p, round_->hold_time(), on_deck, speed);
}

void GameShell::present_driving(bool on_deck) {
    if (!round_->diagnostic() || round_->frames() != DIAGNOSTIC_FRAME) return;
    const std::string line = diagnostic_line(on_deck);
    if (status_output) {
        status_output(line);
    } else {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (screen_capture.empty() && tree()) tree()->quit(0);
}

std::string GameShell::take_due_capture() {
    if (screen_capture.empty() || !(round_->elapsed() > CAPTURE_SECONDS)) return {};
    std::string path = screen_capture;
    screen_capture.clear();
    return path;
}

bool GameShell::result_due() {
    if (!(round_->diagnostic() && round_->frames() < DIAGNOSTIC_FRAME)) return true;
    // The status line describes step 1080 of a round; one that closed earlier has none to
    // give, and waiting would never end.
    log::error("diagnostic round ended after " + std::to_string(round_->frames()) + " racing steps, before step " +
               std::to_string(DIAGNOSTIC_FRAME) + ": no status line");
    if (tree()) tree()->quit(3);
    return false;
}

void GameShell::result_shown() {
    // A presentation records through its results screen.
    if (!presentation) record_progression();
}

void GameShell::show_race() { refresh_pilot_identity(); }

void GameShell::refresh_pilot_identity() {
    pilot_roster = Record::array();
    const auto names = round_->driver_names();
    const auto list = round_->competitors();
    for (std::size_t slot = 0; slot < list.size(); ++slot) {
        RigidBody3D* body = list[slot];
        Record row = body->get_meta(vehicle_metas::PILOT_VISUAL, Record::object());
        if (!row.is_object()) row = Record::object();
        const std::string name = slot < names.size() ? names[slot] : std::string("Pilote");
        const bool room_round = room_session && room_session->in_match;
        if (room_round && slot < room_session->members().size()) {
            // A room's seats are its members in slot order (this phone's pilot among them).
            const Record& member = room_session->members()[slot];
            for (auto key : {"avatar", "level", "badge", "paint", "vehicle", "number", "livery", "sticker", "marking"})
                if (member.contains(key)) row[key] = member[key];
            row["name"] = name;
            row["bot"] = false;
        } else if (room_round) {
            row["name"] = name;
            row["bot"] = true;
        } else if (slot == 0) {
            for (const auto& [key, value] : round_->active_profile().items()) row[key] = value;
        } else {
            row["name"] = name;
            row["bot"] = true;
        }
        if (row.value("bot", false)) row["name"] = name;
        pilot_roster.push_back(row);
        if (Node* old = body->find_child("PilotName", false)) round_->retire(old);
        auto tag = std::make_unique<Label3D>("PilotName");
        tag->text = text::left(row.value("name", name), 24);
        tag->font = "fonts/BarlowCondensed-ExtraBold.ttf";
        tag->font_size = 30;
        tag->pixel_size = 0.009f;
        tag->outline_size = 6;
        tag->modulate = Color::hex("#F4F0E5");
        tag->billboard = BillboardMode::Enabled;
        const double roof = vehicle_metas::real(body->meta(), vehicle_metas::ROOF_HEIGHT, 1.0);
        tag->set_position(Vector3(0, float(roof + 0.6), 0));
        body->add(std::move(tag));
    }
}

// --- progression ---

namespace {

king_progression::Context context_of(const KingRound& round) {
    king_progression::Context c;
    c.match_id = round.progression_match_id();
    c.track = round.track_id();
    c.difficulty = round.difficulty();
    c.participants = round.opponent_count() + 1;
    c.humans = 1;
    return c;
}

}  // namespace

void GameShell::record_progression() {
    // A round that records nothing must not show the report of the one before.
    last_progression_report = Record::object();
    // The diagnostic run credits nothing; a weekly attempt's result goes to the outbox, and its XP
    // comes back with the server's receipt.
    if (round_->diagnostic()) return;
    if (round_->weekly_challenge_active()) return capture_weekly(false);
    const Record room = room_session ? room_session->king_credit() : Record::object();
    if (room.value("room", false)) {
        // A room round: this phone's own pilot and seat, credited as a local round (every phone
        // of the room does the same with its own).
        if (!room.contains("profile")) return;
        king_progression::Context c = context_of(*round_);
        c.match_id = room["match"].get<std::string>();
        c.humans = room["humans"].get<int>();
        const Record record = king_progression::king_metrics(c, round_->match_info(), room["slot"].get<int>(), room["vehicle"].get<int>(), round_->season_binding());
        if (record.empty()) return;
        last_progression_report = achievements::record(room["id"].get<std::string>(), record, room["profile"].get<std::string>(), "local");
        return;
    }
    if (progression_profile_id.empty()) return;
    const int slot = 0;
    const int vehicle = round_->car() ? vehicle_metas::integer(round_->car()->meta(), vehicle_metas::MODEL_ID, round_->selected_vehicle()) : round_->selected_vehicle();
    const Record record = king_progression::king_metrics(context_of(*round_), round_->match_info(), slot, vehicle, round_->season_binding());
    if (record.empty()) return;
    const std::string id = king_progression::round_id(round_->progression_match_id(), round_->match_info().round_number);
    last_progression_report = achievements::record(id, record, progression_profile_id, "solo");
}

void GameShell::end_program(int code) {
    record_abandon();  // records only a solo round in progress
    if (tree()) tree()->quit(code);
}

void GameShell::record_abandon() {
    if (round_->weekly_challenge_active()) {
        // Quitting while racing (not in the countdown, not after the finish) hands in an abandon.
        if (round_->match_info().phase == MatchPhase::Racing && !round_->round_score().finished) capture_weekly(true);
        return;
    }
    if (round_->diagnostic() || progression_profile_id.empty()) return;
    if (!round_->session_started() || round_->match_info().is_complete()) return;
    if (!(round_->elapsed() > 0.0 || round_->match_info().round_number > 1)) return;
    if (round_->match_info().phase != MatchPhase::Racing) return;
    const Record row = round_->round_score().drivers.empty() ? Record::object() : round_->round_score().drivers[0].to_record();
    const Record record = king_progression::abandon_record(context_of(*round_), round_->match_info(), row, round_->selected_vehicle(), round_->season_binding());
    const std::string id = king_progression::round_id(round_->progression_match_id(), round_->match_info().round_number);
    player_statistics::record_local(progression_profile_id, king_progression::MODE, id, record, "solo");
    if (vehicle_trials::reward_trial(round_->selected_vehicle())) return;
    last_progression_report = achievements::record(id, record, progression_profile_id, "solo");
}

}  // namespace velkstra::game
