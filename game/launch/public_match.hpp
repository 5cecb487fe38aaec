// The public match of King and Coliseum searches: its fixed format, the local fallback the
// queue may answer with (played on the phone against bots, after which the online search of the
// same mode reopens by itself), and the context that remembers it (the launch context's
// `public_match`, a PublicMatchReturn), so that it outlives the scene switches of a Coliseum match.
//
// A context of another pilot than the active one counts as absent everywhere. A fallback reply comes from the game server's queue
// and is checked whole (`valid_fallback`) before anything is started from it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"
#include "game/launch/launch_context.hpp"

namespace velkstra {
class SceneTree;
}

namespace velkstra::game::coliseum_launch {
class Garage;
}

namespace velkstra::game::public_match {

// The public format of a mode ("king" or "coliseum").
Record options(std::string_view mode);
// A copy of the stored context when it belongs to the active pilot, else none.
std::optional<PublicMatchReturn> context(const SceneTree& tree);
// A new context {mode, token, pilot: the active pilot, not local}, replacing any other.
void remember(SceneTree& tree, std::string_view mode, std::string_view token);
// Stores `value` as the context as it is (the caller changed a copy from `context`).
void store(SceneTree& tree, const PublicMatchReturn& value);
std::string token(const SceneTree& tree, std::string_view mode);
void clear(SceneTree& tree);
// The levels as integers when `value` is a list of exactly `count` levels 0-2 written as whole
// numbers, else an empty list.
std::vector<int> levels(const Record& value, int count);
bool valid_fallback(const Record& reply, std::string_view mode);

struct LocalLaunch {
    Status error = Status::Ok;
    std::string message;  // the launch error for the online page, when the scene switch failed
};
// Starts the local Coliseum match of a fallback reply from the garage: 10 cars on the reply's
// arena, 2 rounds, difficulty 1, with the reply's bot levels. A reply that is not a valid
// Coliseum fallback, or that names another pilot in `_pilot`, starts nothing (InvalidParameter)
// and leaves the context as it was. An invalid preparation or a failed switch clears the context.
LocalLaunch launch_local_coliseum(const coliseum_launch::Garage& garage, const Record& reply, bool english = false);

// What the local King fallback needs of the main scene and its garage.
class KingHost {
public:
    virtual ~KingHost() = default;
    virtual SceneTree* launch_tree() = 0;
    virtual int garage_vehicle() const = 0;
    virtual void select_garage_vehicle(int vehicle) = 0;
    /// The garage's driver profile (name, vehicle, cosmetics, the saved King settings).
    virtual Record garage_profile() = 0;
    /// Keeps the scene's current driver profile, to be given back when the match ends.
    virtual void keep_profile() = 0;
    /// Closes the garage and starts the match with its countdown, saving nothing of `profile`.
    virtual bool start_unsaved(const Record& profile) = 0;
    /// Opens online play of `mode` ("online:<mode>"), which starts a search.
    virtual void open_online(const std::string& mode) = 0;
};

// Starts the local King match of a fallback reply: 6 cars, the reply's track, rounds, duration
// and bot levels, the garage's vehicle and looks; the pilot's saved settings stay as they are.
// A reply that is not a valid King fallback, or that names another pilot, starts nothing.
Status launch_local_king(KingHost& host, const Record& reply);
// The player goes on from the last round of a complete match: when it was a local King
// fallback, the context asks for the online search to reopen (true); the caller then quits
// the match and calls `resume` at the end of the frame.
bool finish_local_king(SceneTree& tree);
// The context of a running local King fallback (for the scene's quit: restore and clear).
bool playing_local_king(const SceneTree& tree);
// Reopens the online search of the context's mode when the context asks for it.
void resume(KingHost& host);

}  // namespace velkstra::game::public_match
