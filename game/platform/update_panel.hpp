// The update panel: the menu's face of the update service. It builds the page "updates" (state
// of the update, its note and four buttons) and a small footer button for the home page that
// leads there and pulses while an update is available; it schedules the checks (at attach, every
// 300 s while the application is active, no session runs and nothing is on offer, and at once on
// returning to the foreground), makes the update requirement active the first time the menu is on
// screen outside any session, and announces each newly found required release once.
//
// The panel is a node the menu makes once and attaches; what it needs of the menu goes through
// `UpdatePanelHost`, so the panel holds no knowledge of the menu's own classes.
//
// Invariants: the download buttons are disabled while a session is active; the start-up notice
// is shown at most once per version code; the requirement is never activated inside a session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/ui/style_box.hpp"
#include "game/platform/update_service.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra {
class Button;
class Control;
class Label;
}  // namespace velkstra

namespace velkstra::game {

// What the panel asks of the menu that hosts it.
class UpdatePanelHost {
public:
    virtual ~UpdatePanelHost() = default;
    // Adds `page` as the page `key` (hidden until navigated to).
    virtual void new_page(const std::string& key, std::unique_ptr<Control> page) = 0;
    virtual void navigate(const std::string& key) = 0;
    // The menu is open on screen.
    virtual bool live() const = 0;
    // The menu was opened over a round that can be resumed.
    virtual bool can_resume() const = 0;
    // The home page's slot for the footer button (null: none).
    virtual Control* update_slot() = 0;
    // Where the required-update notice goes (the menu itself).
    virtual Node* notice_target() = 0;
    // A room session exists and its phase is not "closed" / it runs a match.
    virtual bool room_open() const { return false; }
    virtual bool room_in_match() const { return false; }
    // The player is in a friends group.
    virtual bool friends_group() const { return false; }
    // A Coliseum or Fugitif mode session (online or in a room) is active / runs a match.
    virtual bool mode_session_active() const { return false; }
    virtual bool mode_session_in_match() const { return false; }
};

class UpdatePanel : public Node, public RequiredUpdateUi {
public:
    static constexpr std::uint64_t CHECK_INTERVAL_MS = 300000;
    static constexpr double PULSE_PERIOD_S = 1.6;

    explicit UpdatePanel(UpdateService::Options service = {});
    ~UpdatePanel() override;

    // Builds the page and the footer button on `host` and starts; the panel is then added under
    // the menu by the caller.
    void attach(UpdatePanelHost& host);
    void show_required_notice(bool startup) override;
    // The application lost or regained the focus (or was paused / resumed).
    void set_application_active(bool active);

    UpdateService& service() { return *service_; }
    Control* page() const { return page_; }
    Button* footer_button() const { return footer_; }
    bool session_active() const;
    bool alert() const { return alert_; }
    double pulse_time() const { return pulse_time_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void refresh();
    void apply_requirement();
    void draw_pulse(double amount);
    void stop_pulse();
    void set_alert(bool on);
    void download();

    UpdatePanelHost* host_ = nullptr;
    std::unique_ptr<UpdateService> service_;
    Control* page_ = nullptr;
    Label* note_ = nullptr;
    Button* check_button_ = nullptr;
    Button* download_button_ = nullptr;
    Button* suspend_button_ = nullptr;
    Button* full_button_ = nullptr;
    Button* footer_ = nullptr;
    bool last_blocked_ = false;
    bool app_active_ = true;
    std::uint64_t next_check_ms_ = 0;
    std::int64_t announced_ = 0;
    bool first_check_ = false;
    bool alert_ = false;
    double pulse_time_ = 0.0;
    std::string note_override_;
    StyleBoxRef rest_normal_, rest_hover_, rest_pressed_, rest_focus_;
    Color rest_font_{}, rest_hover_font_{}, rest_pressed_font_{}, rest_focus_font_{};
    StyleBoxFlatRef alert_normal_, alert_hover_, alert_pressed_, alert_focus_;
};

}  // namespace velkstra::game
