// Start-preparation model: the ordered five-step checklist a player sees between asking for a
// multiplayer match and the release of the cars. A generation token ties every update to one
// attempt: `begin` and `restart_from` hand out a new token, and completions, details and
// failures that arrive with an older one change nothing. The first unconfirmed step is always
// the current one; steps may be confirmed in any order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"

namespace velkstra::game {

class ProgressModel {
public:
    static constexpr int STEPS = 5;

    std::int64_t generation = 0;
    std::string mode = "global";
    std::map<std::string, bool> confirmed;
    std::map<std::string, std::string> details;
    std::string error;
    bool cancelled = false;
    Signal<> changed;

    /// `plan`: "global", "local_host" or "local_guest".
    std::int64_t begin(std::string_view plan);
    int current_index() const;
    bool is_complete() const;
    bool accepts(std::int64_t token, std::string_view id) const;
    bool complete(std::int64_t token, std::string_view id);
    bool set_detail(std::int64_t token, std::string_view id, std::string_view text);
    bool fail(std::int64_t token, std::string_view reason);
    bool cancel(std::int64_t token);
    std::int64_t restart_from(std::string_view id);
    /// Five rows {id, label, state, detail}; state is done, pending, active, error or cancelled.
    Record rows(std::string_view language = "fr") const;
};

}  // namespace velkstra::game
