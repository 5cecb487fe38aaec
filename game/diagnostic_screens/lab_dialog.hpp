// LabDialog: the admin performance lab's screen. It arms a capture for the next game, disables
// (and so saves) a running one, shows the last report as text and copies it as JSON. A full-screen
// layer at layer 120 under the root, ink-coloured with paper text; it redraws on every change of
// the lab node and closes itself when the node is gone or the admin check fails.
#pragma once

#include <string>

#include "engine/core/node.hpp"

namespace velkstra {
class Button;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class AccountSource;
class AdminCapture;

class LabDialog : public Node {
public:
    static constexpr const char* LAYER_NAME = "PerformanceLabDialog";

    explicit LabDialog(const AccountSource& account);
    ~LabDialog() override;

    // Nothing unless the account is the admin's; makes the lab node when missing.
    void open();
    void close();
    bool is_open() const;

    std::string state_text() const;
    std::string report_text() const;

protected:
    void exit_tree() override;
    void process(double delta) override;

private:
    AdminCapture* lab() const;
    void redraw();

    const AccountSource& account_;
    ObjectId layer_;
    ObjectId lab_;
    Label* state_ = nullptr;
    Label* report_ = nullptr;
    Button* arm_ = nullptr;
    Button* disable_ = nullptr;
    Button* copy_ = nullptr;
};

}  // namespace velkstra::game
