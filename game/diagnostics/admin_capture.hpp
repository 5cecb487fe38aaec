// AdminCapture: the admin performance lab's controller, the node "QZPerformanceAdmin" under the
// scene root, made on first use and only for the admin account (admin_access). Armed, it waits
// for a candidate game scene (King, Coliseum or Fugitif, handed over by Profiler::attach or found
// in the tree when arming) to count down or race, unpaused and rendered, and starts a capture of
// 10 s warm-up and 60 s there; a stop bar lets the admin end it early. Its last report is kept
// for the lab dialog.
//
// States: "off", "armed", "capturing". A changed account or an expired session disables the lab
// and forgets its report; leaving the tree disables it with "app_exit".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/diagnostics/admin_access.hpp"

namespace velkstra {
class Button;
class CanvasLayer;
class SceneTree;
}  // namespace velkstra

namespace velkstra::game {

class ObservedScene;
class Profiler;

class AdminCapture : public Node {
public:
    static constexpr const char* NODE_NAME = "QZPerformanceAdmin";
    static constexpr const char* STOP_BUTTON = "StopPerformanceDiagnostic";
    static constexpr double WARMUP_SECONDS = 10.0;
    static constexpr double DURATION_SECONDS = 60.0;
    static constexpr double POLL_SECONDS = 0.25;

    explicit AdminCapture(std::shared_ptr<const AccountSession> session);
    ~AdminCapture() override;

    // None unless the account's session is the admin's; else the root's node, made when missing.
    static AdminCapture* get_or_create(SceneTree& tree, const AccountSource& account);

    std::string state = "off";
    std::string last_path;
    Record last_report;
    Signal<> changed;
    // The build's "diagnostics/performance/source_revision" ("unrecorded" when absent).
    std::string source_revision = "unrecorded";

    bool permitted() const;
    void watch(ObservedScene& scene, const std::string& mode);
    bool arm();
    void disable(const std::string& reason = "manual");
    std::string report_text() const;
    Profiler* capture() const;
    // The account session changed (sign-in, sign-out, refresh).
    void shared_session_changed(std::shared_ptr<const AccountSession> session);
    const std::string& account_id() const { return account_id_; }
    std::size_t candidate_count() const { return candidates_.size(); }

protected:
    void exit_tree() override;
    void process(double delta) override;

private:
    struct Candidate {
        ObjectId node;
        std::string mode;
    };
    void poll();
    void on_completed(const std::string& path);
    void show_stop_bar(const std::string& text);
    void remove_stop_bar();

    std::shared_ptr<const AccountSession> session_;
    std::string account_id_;
    std::vector<Candidate> candidates_;
    ObjectId capture_;
    ObjectId hooked_capture_;
    double poll_ = 0.0;
    CanvasLayer* stop_bar_ = nullptr;
};

}  // namespace velkstra::game
