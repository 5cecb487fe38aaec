// king_audio_feed: the one place where the sound meets the King round. `frame` reads what the
// audio follows off the round (the local car, its drive, the truck, the deck holds, the
// countdown and result, the car's contact rows) into an AudioFrame; `attach` gives the scene
// holding the round its sound: the mixer where someone listens (a window, a headless capture), nothing in a headless
// run that draws nothing (the match server's silent audio is its own, in server/).
#pragma once

#include "game/audio/audio_frame.hpp"

namespace velkstra {
class Node;
}

namespace velkstra::game {

class KingRound;
class ImpactAudio;

namespace king_audio_feed {

/// `seat`: this phone's seat (a room guest's or an online client's is not slot 0); the driving
/// sounds and the hold cues follow its car and its driver row.
AudioFrame frame(const KingRound& scene, int seat = 0);
/// Adds "GameAudio" under `parent`, following `scene`, when someone `listened` (a window, a headless capture); null
/// when nothing is added.
ImpactAudio* attach(Node& parent, const KingRound& scene, bool listened);

}  // namespace king_audio_feed
}  // namespace velkstra::game
