// AudioFrame: what the game's sound follows, filled by the match once per frame. The mixer reads
// nothing of the round itself: the match hands it the local car's motion and surface, the truck,
// the deck holds, the countdown and result, the session and the car's contact rows as data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/audio/impact_audio.hpp"

namespace velkstra::game {

struct AudioSessionFacts {
    struct Member {
        std::string id;
        bool ready = false;
        bool connected = false;
    };
    bool in_match = false;            ///< a room or online match is under way
    bool is_host = false;
    bool waiting_reconnect = false;   ///< the session retries its link (`retry_until` above 0)
    bool loading = false;             ///< the session's phase is "loading"
    bool result_pending = false;      ///< a guest whose host result for this round has not come
    bool active = false;
    std::string id;
    std::int64_t epoch = 0;
    int local_slot = 0;
    std::vector<Member> members;
};

struct AudioFrame {
    // --- the round ---
    std::uint64_t car = 0;            ///< identity of the local car; 0: no car, nothing sounds
    int round_number = 0;
    double round_time = 0.0;          ///< seconds played in the round
    double remaining = 1e9;           ///< seconds left, overtime included
    bool menu_open = false;
    bool session_started = false;     ///< a match is under way
    bool finished = false;            ///< the round is over
    double countdown = 0.0;
    std::vector<int> round_winners;
    bool match_complete = false;
    std::vector<int> champions;

    // --- the local car ---
    double speed = 0.0;               ///< m/s
    double top_speed = 17.0;
    int model = 0;                    ///< car models 1 and 4 have the big engine
    double truck_distance = 1e9;      ///< metres from the car to the truck
    double trailer_speed = 0.0;       ///< |trailer velocity|, m/s
    double forward_speed = 0.0;       ///< the drive's forward speed (relative to the deck when on it)
    double slide = 0.0;               ///< |sideways speed| relative to what it stands on, m/s
    double vertical_speed = 0.0;      ///< up positive, m/s
    double grip = 1.0;                ///< surface grip under the car
    bool on_trailer = false;
    bool grounded = true;
    int track = 0;                    ///< 0 docks, 1 quarry, 2 canyon, 3 moon base, 4 glacier, 5 forest
    std::string truck_stage = "calm";
    std::string truck_maneuver;

    // --- the deck holds ---
    bool has_drivers = false;
    double hold = 0.0;                ///< the local driver's hold seconds
    std::vector<double> rival_holds;  ///< every other driver's

    // --- contacts of the local car's last step (observed outside a match) ---
    std::string car_key;
    double car_mass = 0.0;
    std::vector<ImpactContact> contacts;

    AudioSessionFacts session;
};

}  // namespace velkstra::game
