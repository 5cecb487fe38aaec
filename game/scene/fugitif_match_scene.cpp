/*
 * Builds one Fugitif round from the command line when the scene enters the tree, then runs it to
 * its end. The match is configured before it joins the tree, and the view and the duel session
 * come after it because both work on that match. Physics steps only drive a duel's network
 * session, while the match's finish signal decides whether the program prints a result and quits.
 */
#include "game/scene/fugitif_match_scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/math/mathf.hpp"
#include "engine/net/udp_socket.hpp"
#include "game/diagnostics/profiler.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/fugitif/truck_input.hpp"
#include "game/network/duel_room_link.hpp"
#include "game/network/room_session.hpp"
#include "game/session/duel_session.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {

// Defaulted here, where DuelSession is a complete type: the header only forward-declares it, and
// the unique_ptr member needs the definition to delete it.
FugitifMatchScene::~FugitifMatchScene() = default;

FugitifMatchScene::FugitifMatchScene(RunProfile run) : Node3D("FugitifMatchScene"), run_(std::move(run)) {
    set_physics_process(true);
    // After the match's own step: the duel session reads what the step produced.
    set_physics_process_priority(100);
    capture_path_ = run_.capture_path;
    // Flushed per line because stdout into a pipe is buffered: a script waiting for the invitation
    // would otherwise see nothing while the host keeps running.
    status_output = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
}

// Steers by the angle between the tractor's nose and the aim point, doubled and clamped, so full
// lock comes at 0.5 rad. A point 14 m ahead and 1 m to the left gives atan2(1, 14), about 0.071,
// and a steer of about 0.14. A rig without a tractor gets the default command.
DriveInput FugitifMatchScene::autopilot(const TruckRig& rig, const FugitifTrack& course, double lane) {
    DriveInput c;
    if (!rig.tractor) return c;
    const Transform3D pose = rig.tractor->global_transform().orthonormalized();
    const RouteProjection here = course.nearest(pose.origin);
    const Vector3 aim = course.sample(here.distance + 14.0, lane).origin;
    const Vector3 local = pose.xform_inv(aim);
    // Forward is −z and left is −x: a positive angle turns left.
    const double angle = std::atan2(-local.x, -local.z);
    c.steer = std::clamp(angle * 2.0, -1.0, 1.0);
    c.gas = true;
    return c;
}

std::string FugitifMatchScene::status_line(const Record& result) {
    const std::int64_t winner = records::get_int(result, "winner_slot", -1);
    const bool duel = records::get_text(result, "variant") == "duel";
    int alive = 0;
    double distance = 0.0, elapsed = 0.0;
    for (const auto& row : records::get_list(result, "players")) {
        if (records::get_bool(row, "alive")) ++alive;
        if (records::get_int(row, "slot") == 0) distance = records::get_real(row, "distance_m");
        elapsed = records::get_real(row, "survival_seconds");
    }
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " elapsed=%.2f bots=%lld alive=%d distance=%.1f", elapsed,
                  static_cast<long long>(records::get_int(result, "bots")), alive, distance);
    // A winner slot of 0 or more is printed as it is. Otherwise a duel flagged as drawn gives
    // "draw", and a solo round gives "none" even if its record holds that flag.
    const std::string who = winner >= 0 ? std::to_string(winner) : (duel && records::get_bool(result, "draw") ? "draw" : "none");
    return "FUGITIF_MATCH variant=" + records::get_text(result, "variant") + " winner=" + who +
           " reason=" + records::get_text(result, "reason") + " tick=" + std::to_string(records::get_int(result, "tick")) +
           numbers;
}

void FugitifMatchScene::enter_tree() {
    if (match) return;
    const std::vector<std::string>& args = os::user_args();
    auto given = [&](const char* flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
    const bool no_ui = given("--fugitif-no-ui");
    // Gives the text after the prefix, from the first argument that starts with it.
    // `--fugitif-join=` with nothing behind it yields an empty string, not nullopt, so it still
    // counts as joining.
    auto value = [&](const char* prefix) -> std::optional<std::string> {
        const std::string head = prefix;
        for (const auto& a : args)
            if (a.rfind(head, 0) == 0) return a.substr(head.size());
        return std::nullopt;
    };
    const bool hosting = given("--fugitif-host");
    const std::optional<std::string> joining = value("--fugitif-join=");
    const bool duel = given("--fugitif-duel") || hosting || joining;
    const bool draws = run_.draws() && !no_ui;
    auto made = std::make_unique<FugitifMatch>();
    FugitifSetup setup;
    setup.duel = duel;
    if (draws) setup.course_looks = std::make_shared<DrawnWorld>();
    // Moving the unique_ptr leaves the object where it is, so this pointer stays good for the
    // input sources after `add` takes the match.
    FugitifMatch* m = made.get();
    for (int slot = 0; slot < (duel ? 2 : 1); ++slot)
        made->set_input_source(slot, std::make_unique<TruckDriver>([m, slot] {
            const TruckRig& rig = *m->rigs()[static_cast<std::size_t>(slot)];
            // In a duel slot 0 keeps to minus DUEL_LANE and slot 1 to plus, so two autopilots do
            // not aim at the same line; a solo truck follows lane 0.
            const double lane = m->duel() ? (slot == 0 ? -FugitifMatch::DUEL_LANE : FugitifMatch::DUEL_LANE) : 0.0;
            return autopilot(rig, *m->circuit(), lane);
        }));
    if (joining) {
        setup.authority = false;
        setup.local_slot = 1;
    }
    made->configure(std::move(setup));
    match = add(std::move(made));
    match->finished.connect([this](const Record& result) { on_finished(result); });
    draws_ = draws;
    // The picture: camera, HUD, mirrors, pause and sound. In a window a person drives the local
    // truck from the HUD (and a same-device duel's second truck from the second keyboard); a
    // headless picture has no one at the controls, so the autopilot keeps the wheel.
    if (draws && match->setup_error().empty()) {
        auto view = std::make_unique<FugitifPresentation>(*match);
        view->player_drives = !run_.headless();
        match->add(std::move(view));
    }
    // Leaving the lab's round (the pause panel's quit) leaves the program; its next round (the
    // results' next button) is this scene again, built afresh from the same command line.
    match->leave_requested.connect([this] {
        if (tree()) tree()->quit(0);
    });
    match->restart_requested.connect([this] { reload(); });
    if (!match->setup_error().empty()) {
        std::fprintf(stderr, "velkstra: Fugitif round refused: %s\n", match->setup_error().c_str());
        if (tree()) tree()->quit(1);
        return;
    }
    Profiler::attach(*this, "fugitif");
    if (hosting || joining) open_duel(hosting, joining.value_or(""), value("--fugitif-port=").value_or(""));
}

void FugitifMatchScene::open_duel(bool hosting, const std::string& invitation, const std::string& port_text) {
    auto link = std::make_unique<DuelRoomLink>();
    DuelRoomLink* raw = link.get();
    bool opened = false;
    if (hosting) {
        int port = DuelSession::DEFAULT_PORT;
        if (!port_text.empty()) {
            char* end = nullptr;
            const long parsed = std::strtol(port_text.c_str(), &end, 10);
            // Only a whole number in range passes: "29910" is used, while "80x" stops at the x and
            // "70000" is too large, so both become -1. The sign test below then keeps -1 from the
            // cast, which would turn it into port 65535.
            port = (end && *end == '\0' && parsed >= 0 && parsed <= 65535) ? static_cast<int>(parsed) : -1;
        }
        opened = port >= 0 && raw->host(static_cast<std::uint16_t>(port));
        if (opened) {
            // One line a guest (or its script) copies whole: it carries the room key.
            status_output("QZ_FUGITIF_INVITATION " + raw->invitation(RoomSession::local_address(net::local_ipv4_addresses())));
        } else if (port < 0) {
            raw->last_error = "--fugitif-port= needs a port number 0..65535";
        }
    } else {
        opened = raw->join(invitation);
    }
    // On failure `duel_` stays null and the link dies with this function, so physics_process has
    // no session to step.
    if (!opened) {
        std::fprintf(stderr, "velkstra: Fugitif duel refused: %s\n", raw->last_error.c_str());
        if (tree()) tree()->quit(1);
        return;
    }
    // Kept before the link is moved into the session; it stays usable as long as `duel_` lives.
    duel_link_ = raw;
    duel_ = std::make_unique<DuelSession>();
    duel_->setup(*match, std::move(link));
}

void FugitifMatchScene::reload() {
    SceneTree* t = tree();
    // Only while this is the running scene: a scene hosted under another one has nothing to reload.
    if (!t || t->current_scene() != this) return;
    // The copy starts from `run_`, whose capture path take_due_capture never clears, so the next
    // round can take a picture of its own.
    t->change_scene(std::make_unique<FugitifMatchScene>(run_));
}

void FugitifMatchScene::physics_process(double delta) {
    if (!duel_) return;
    if (duel_link_) duel_link_->poll();
    duel_->step(delta);
}

std::string FugitifMatchScene::take_due_capture() {
    if (capture_path_.empty() || !match || !(match->elapsed() > CAPTURE_SECONDS)) return {};
    std::string path = capture_path_;
    capture_path_.clear();
    return path;
}

void FugitifMatchScene::on_finished(const Record& result) {
    // In a window the results screen stays up and its buttons decide what follows. A headless
    // round with a picture, or one with --fugitif-no-ui, goes on to print and quit.
    if (draws_ && !run_.headless()) return;
    status_output(status_line(result));
    if (tree()) tree()->quit(0);
}

}  // namespace velkstra::game
