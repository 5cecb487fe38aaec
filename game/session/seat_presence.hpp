// SeatPresence: who of a match's people is here, as a host keeps it. Per person (a player id, in
// the order the host adds them): whether the seat is connected, when it was last heard, since
// when it is gone, whether it loaded the round and whether it asked for the next one.
//
// The book answers the host's checks: who is silent past a limit, who is gone past a window,
// since when nobody is connected. What follows is the host's: the room removes a member, the
// King host hands the car to its bot, the mode host abandons a Fugitif match. Limits and windows
// are the host's own figures, passed to each check; every comparison is strict (a seat silent
// exactly as long as the limit is not yet silent).
//
// A gone seat's window opens when the host marks it gone, or, for a host that counts from the
// last sign of life (the room), when it was last heard: a late message then moves it on.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace velkstra::game {

class SeatPresence {
public:
    enum class WindowFrom { MarkedGone, LastHeard };

    struct Seat {
        std::string pid;
        bool connected = false;
        double last_seen = 0.0;
        std::optional<double> gone_since;  ///< when it was marked gone; none while connected or never gone
        bool loaded = false;
        bool asked_next = false;
    };

    explicit SeatPresence(WindowFrom window_from = WindowFrom::MarkedGone) : window_from_(window_from) {}

    // --- seats ---
    /// A seat nobody holds yet; a known one keeps its state.
    void add(const std::string& pid) {
        if (find(pid)) return;
        Seat seat;
        seat.pid = pid;
        seats_.push_back(std::move(seat));
    }
    void remove(const std::string& pid) {
        seats_.erase(std::remove_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.pid == pid; }), seats_.end());
    }
    void clear() {
        seats_.clear();
        watching_empty_ = false;
    }
    const Seat* seat(const std::string& pid) const { return find(pid); }
    const std::vector<Seat>& seats() const { return seats_; }

    // --- what the host saw ---
    /// The seat is held (added first when unknown): connected, heard now, no longer gone.
    void join(const std::string& pid, double now) {
        add(pid);
        Seat& s = *find(pid);
        s.connected = true;
        s.last_seen = now;
        s.gone_since.reset();
    }
    void heard(const std::string& pid, double now) {
        if (Seat* s = find(pid)) s->last_seen = now;
    }
    /// A connected seat is gone from `now`, and its loaded mark with it; false for one that was not
    /// connected (nothing changes).
    bool leave(const std::string& pid, double now) {
        Seat* s = find(pid);
        if (!s || !s->connected) return false;
        s->connected = false;
        s->loaded = false;
        s->gone_since = now;
        return true;
    }
    void set_loaded(const std::string& pid, bool value) {
        if (Seat* s = find(pid)) s->loaded = value;
    }
    void ask_next(const std::string& pid) {
        if (Seat* s = find(pid)) s->asked_next = true;
    }
    /// A new round: nobody has loaded it or asked for the one after.
    void new_round() {
        for (Seat& s : seats_) s.loaded = s.asked_next = false;
    }

    // --- reads ---
    bool connected(const std::string& pid) const {
        const Seat* s = find(pid);
        return s && s->connected;
    }
    bool loaded(const std::string& pid) const {
        const Seat* s = find(pid);
        return s && s->loaded;
    }
    bool asked_next(const std::string& pid) const {
        const Seat* s = find(pid);
        return s && s->asked_next;
    }
    /// The connected seats, in seat order.
    std::vector<std::string> connected() const {
        std::vector<std::string> out;
        for (const Seat& s : seats_)
            if (s.connected) out.push_back(s.pid);
        return out;
    }
    bool anyone_connected() const {
        return std::any_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.connected; });
    }

    // --- the checks ---
    /// A connected seat unheard for more than `limit`.
    bool silent(const std::string& pid, double now, double limit) const {
        const Seat* s = find(pid);
        return s && s->connected && now - s->last_seen > limit;
    }
    std::vector<std::string> silent(double now, double limit) const {
        std::vector<std::string> out;
        for (const Seat& s : seats_)
            if (silent(s.pid, now, limit)) out.push_back(s.pid);
        return out;
    }
    /// A gone seat whose window (opened as the book was told) is more than `window` old: it may
    /// not come back. A seat never gone, or connected again, is not past any window.
    bool past_window(const std::string& pid, double now, double window) const {
        const Seat* s = find(pid);
        return s && !s->connected && s->gone_since && now - window_start(*s) > window;
    }
    std::vector<std::string> past_window(double now, double window) const {
        std::vector<std::string> out;
        for (const Seat& s : seats_)
            if (past_window(s.pid, now, window)) out.push_back(s.pid);
        return out;
    }
    /// When the last seat to go went (its window's start); none when no seat is gone.
    std::optional<double> last_gone() const {
        std::optional<double> out;
        for (const Seat& s : seats_)
            if (!s.connected && s.gone_since) out = std::max(out.value_or(window_start(s)), window_start(s));
        return out;
    }
    /// For a host that watches emptiness at its checks: since the first check that found nobody
    /// connected; none while somebody is (the watch starts again).
    std::optional<double> empty_check(double now) {
        if (anyone_connected()) {
            watching_empty_ = false;
            return std::nullopt;
        }
        if (!watching_empty_) empty_since_ = now;
        watching_empty_ = true;
        return empty_since_;
    }

private:
    double window_start(const Seat& s) const { return window_from_ == WindowFrom::LastHeard ? s.last_seen : *s.gone_since; }
    Seat* find(const std::string& pid) {
        for (Seat& s : seats_)
            if (s.pid == pid) return &s;
        return nullptr;
    }
    const Seat* find(const std::string& pid) const { return const_cast<SeatPresence*>(this)->find(pid); }

    WindowFrom window_from_;
    std::vector<Seat> seats_;
    bool watching_empty_ = false;
    double empty_since_ = 0.0;
};

}  // namespace velkstra::game
