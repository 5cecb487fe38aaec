// SenderRate: how many messages a host takes from each sender: at most `limit` in a window of
// one second, which opens with the sender's first message and again with its first message a
// second or more after the window opened. What goes over is the caller's to drop.
#pragma once

#include <map>
#include <string>

namespace velkstra::game {

class SenderRate {
public:
    static constexpr double WINDOW_SECONDS = 1.0;

    explicit SenderRate(int limit) : limit_(limit) {}

    /// Counts one message of `sender` at `now`; false when it goes over the limit.
    bool allows(const std::string& sender, double now) {
        auto [it, fresh] = windows_.try_emplace(sender, Window{now, 0});
        if (!fresh && now - it->second.start >= WINDOW_SECONDS) it->second = Window{now, 0};
        return ++it->second.count <= limit_;
    }
    /// A sender gone: its next message opens a window afresh.
    void forget(const std::string& sender) { windows_.erase(sender); }
    void clear() { windows_.clear(); }

private:
    struct Window {
        double start = 0.0;
        int count = 0;
    };
    int limit_;
    std::map<std::string, Window> windows_;
};

}  // namespace velkstra::game
