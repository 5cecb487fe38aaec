// ImpactAudio: decides when a car's contacts amount to an impact, how strong it is (light,
// medium, heavy: the change of speed |impulse| / mass above 0.4, 1.6 and 4.5 m/s) and which of
// three variants sounds, and keeps a ring of the latest impacts that a room's host relays to its
// guests. It is the base of the game's mixer (which plays the cues and replays relayed ones) and
// of the dedicated server's silent observer; here `play_sound` plays nothing.
//
// A pair is directed (the observed car, the other body): one contact cues once when it starts
// and once more only when it grows into a stronger level; samples of a pair at most 0.12 s apart
// belong to one contact, and a pair unseen for 2 s is forgotten. Two consecutive cues of one
// strength never use the same variant.
//
// Relayed events (`audio_events` of the room's state messages) are a list of records
// {"id": sequence number from 1, "driver": the car's slot, "cue": "impact_<level>_<nn>"}, oldest
// first, at most 32. Everything received passes `clean_audio_event` first: a non-finite or
// out-of-range number, or a cue that is not an impact row, never reaches the rules.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/random.hpp"
#include "engine/core/record.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

/// One contact of a car's last physics step, as the impact rules need it.
struct ImpactContact {
    std::string other;       ///< identity of the other body, stable while it exists
    double impulse = 0.0;    ///< |impulse| the car received, N·s
    bool other_alive = true;
};

struct AudioEvent {
    std::int64_t id = 0;
    int driver = -1;
    std::string cue;
    Record to_record() const;
    bool operator==(const AudioEvent&) const = default;
};

/// The relayed event in `entry`, or nothing when it is not a record or its id is not a usable
/// sequence number. `driver` outside 0..MAX_SLOT or not a number reads as -1 (no slot); a cue
/// that is not text, or too long, reads as empty.
std::optional<AudioEvent> clean_audio_event(const Record& entry);

class ImpactAudio : public Node {
public:
    static constexpr double LIGHT = 0.4;
    static constexpr double MEDIUM = 1.6;
    static constexpr double HEAVY = 4.5;
    static constexpr double FRESH_SECONDS = 0.12;
    static constexpr double FORGET_SECONDS = 2.0;
    static constexpr double MIN_SAMPLED_IMPULSE = 1.0;
    static constexpr std::size_t RING = 32;
    static constexpr int MAX_SLOT = 63;
    static constexpr std::size_t MAX_CUE_LENGTH = 40;

    struct PairTime {
        double seen = -100.0;
        int level = 0;
    };

    explicit ImpactAudio(std::string name = "ImpactAudio");

    double clock = 0.0;
    std::map<std::string, int, std::less<>> variants;
    std::map<std::string, PairTime, std::less<>> pair_times;
    RandomGenerator rng;
    std::deque<AudioEvent> network_events;
    std::int64_t network_event_seq = 0;
    /// Grows at every change of the ring (a cue added, the ring cleared); never goes back.
    std::uint64_t network_events_version = 0;
    /// In a match, the session's own slot; 0 otherwise.
    std::function<int()> local_slot_source;

    int local_slot() const;
    /// 0 none, 1 light, 2 medium, 3 heavy; 0 for a non-finite or non-positive mass.
    static int impact_level(double impulse, double mass);
    /// Examines one car's contacts of the last step (`car` is its identity text).
    void observe_impacts(std::string_view car, double mass, const std::vector<ImpactContact>& contacts, int slot, bool relay);
    /// The same from an engine body's contact rows.
    void observe_body(const RigidBody3D& car, int slot, bool relay);
    /// On the host of a match: every competitor, by slot, with relay on. Does nothing elsewhere.
    void capture_network_impacts(const std::vector<const RigidBody3D*>& competitors, bool is_host);
    /// The ring as the room replication copies it into `audio_events`.
    Record network_events_record() const;
    void clear_impacts();

    /// The hook through which a cue sounds; the observer itself stays silent.
    virtual bool play_sound(std::string_view id, double extra_db = 0.0);

protected:
    static std::vector<ImpactContact> contacts_of(const RigidBody3D& car);
};

}  // namespace velkstra::game
