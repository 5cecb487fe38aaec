// RoundEndBanner: the round-end announcement over a Coliseum round — the round's title, large,
// over everything, while the race screen fades out and the result overlay fades in (1.6 s). It
// plays once per match id; a cancel (a new race screen) stops it where it stands.
#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Label;
}

namespace velkstra::game {

class RoundEndBanner : public Control {
public:
    static constexpr double SECONDS = 1.6;

    RoundEndBanner();

    void play(const std::string& match_id, const std::string& title, Control* fades_out, Control* reveals);
    void cancel();
    bool played(const std::string& match_id) const { return !match_id.empty() && match_id == played_; }
    bool running() const { return running_; }
    void advance(double delta);
    Label* title = nullptr;

protected:
    void ready() override { set_process(true); }
    void process(double delta) override { advance(delta); }

private:
    std::string played_;
    Handle<Control> out_;
    Handle<Control> in_;
    double time_ = 0.0;
    bool running_ = false;
};

}  // namespace velkstra::game
