/*
 * Answers what the key at a given place is called, from two sources in one process-wide state: an
 * installed resolver, asked first, and the names collected by observe(). One mutex guards both.
 */
#include "engine/input/keyboard_layout.hpp"

#include <map>
#include <mutex>

namespace velkstra::keyboard_layout {
namespace {

struct State {
    std::mutex lock;
    std::map<Key, Key> seen;
    std::function<Key(Key)> resolver;
};

State& state() {
    static State s;
    return s;
}

bool names_a_key(Key k) { return k != Key::None && k != Key::Unknown; }

}  // namespace

Key key_at(Key physical) {
    State& s = state();
    // Copied under the lock but called after its release, so a resolver that calls back into these
    // functions does not deadlock on the mutex.
    std::function<Key(Key)> resolver;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        resolver = s.resolver;
    }
    if (resolver) {
        const Key named = resolver(physical);
        // None or Unknown counts as no answer, and the observed names are tried next.
        if (names_a_key(named)) return named;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.seen.find(physical);
    return it != s.seen.end() ? it->second : physical;
}

void set_resolver(std::function<Key(Key)> resolver) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.resolver = std::move(resolver);
}

void observe(Key physical, Key named) {
    if (!names_a_key(physical) || !names_a_key(named)) return;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.seen[physical] = named;
}

void reset() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.seen.clear();
    s.resolver = nullptr;
}

}  // namespace velkstra::keyboard_layout
