#include "game/scene/fugitif_match_scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/math/mathf.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"

namespace velkstra::game {

FugitifMatchScene::FugitifMatchScene(RunProfile run) : Node3D("FugitifMatchScene"), run_(std::move(run)) {
    capture_path_ = run_.capture_path;
    status_output = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
}

RigCommand FugitifMatchScene::autopilot(const TruckRig& rig, const FugitifTrack& course, double lane) {
    RigCommand c;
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
    const bool duel = given("--fugitif-duel");
    const bool draws = run_.draws() && !no_ui;
    auto made = std::make_unique<FugitifMatch>();
    made->duel = duel;
    made->render_enabled = draws;
    FugitifMatch* m = made.get();
    made->input_provider = [m](int slot, double) {
        const TruckRig& rig = *m->rigs[static_cast<std::size_t>(slot)];
        const double lane = m->duel ? (slot == 0 ? -FugitifMatch::DUEL_LANE : FugitifMatch::DUEL_LANE) : 0.0;
        return autopilot(rig, *m->circuit, lane);
    };
    match = add(std::move(made));
    match->finished.connect([this](const Record& result) { on_finished(result); });
    draws_ = draws;
    // The picture: camera, HUD, mirrors, pause and sound; the autopilot keeps the wheel.
    if (draws && match->setup_error.empty()) {
        auto view = std::make_unique<FugitifPresentation>(*match);
        view->player_drives = false;
        match->add(std::move(view));
    }
    if (!match->setup_error.empty()) {
        std::fprintf(stderr, "velkstra: Fugitif round refused: %s\n", match->setup_error.c_str());
        if (tree()) tree()->quit(1);
    }
}

std::string FugitifMatchScene::take_due_capture() {
    if (capture_path_.empty() || !match || !(match->elapsed > CAPTURE_SECONDS)) return {};
    std::string path = capture_path_;
    capture_path_.clear();
    return path;
}

void FugitifMatchScene::on_finished(const Record& result) {
    if (draws_ && !run_.headless()) return;
    status_output(status_line(result));
    if (tree()) tree()->quit(0);
}

}  // namespace velkstra::game
