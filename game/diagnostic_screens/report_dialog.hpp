// ReportDialog: the log capture dialog. The player switches the crash trace on and off here and
// hands its files over: shared through the phone's share menu (a ZIP saved on a desktop system),
// or uploaded by hand to the diagnostics service. Nothing is sent unless the upload button is
// pressed, and the upload is offered only while the age gate allows `network`.
//
// A node the garage menu's settings page holds; `open()` puts a full-screen layer named
// "CrashReportDialog" at layer 120 under the root (running also while the game is paused) and
// `close()` frees it. While it stands there, the back request closes it (after the current event)
// and the main scene leaves the back request alone. A native share is waited for at most 30 s.
#pragma once

#include <functional>
#include <string>

#include "engine/core/node.hpp"

namespace velkstra {
class Button;
class CanvasLayer;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class CrashTrace;

class ReportDialog : public Node {
public:
    static constexpr const char* LAYER_NAME = "CrashReportDialog";
    static constexpr double SHARE_POLL_S = 0.25;
    static constexpr double SHARE_LIMIT_S = 30.0;

    ReportDialog();
    ~ReportDialog() override;

    void open();
    void close();
    bool is_open() const;
    // A native share is being prepared (it may outlive a closed dialog).
    bool pending() const { return pending_; }

    // The age gate's answer for `network`, and its notice when it refuses.
    std::function<bool()> network_allowed;
    std::function<std::string()> gate_notice;

    // Read by tests: the texts on screen.
    std::string status_text() const;
    std::string delivery_text() const;
    std::string result_text() const;

protected:
    void exit_tree() override;
    void process(double delta) override;

private:
    CrashTrace* trace() const;
    void redraw();
    void toggle_capture();
    void upload();
    void share();
    void erase();
    void set_result(const std::string& text);

    ObjectId layer_;
    ObjectId trace_id_;
    ObjectId upload_id_;
    bool pending_ = false;
    double poll_ = 0.0;
    double waited_ = 0.0;
    Label* status_ = nullptr;
    Label* delivery_ = nullptr;
    Label* result_ = nullptr;
    Button* toggle_ = nullptr;
    Button* upload_ = nullptr;
    Button* share_ = nullptr;
    Button* erase_ = nullptr;
};

}  // namespace velkstra::game
