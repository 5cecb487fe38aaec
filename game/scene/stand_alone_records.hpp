// What a stand-alone scene (--scene=) restores of the player's records before it starts, as the
// main scene's global nodes do after its first screens: today the active pilot's age
// declaration, without which every connected feature (a command-line LAN duel among them) stays
// closed for a pilot who answered the age question long ago.
//
// Invariants: reads only, never writes; a pilot with no stored declaration stays "unknown" (no
// age screen is shown by a stand-alone scene, so connected features stay closed for it).
#pragma once

namespace velkstra::game::stand_alone_records {

// Restores what the main scene would have restored by now; call once, before the scene enters.
void restore();

}  // namespace velkstra::game::stand_alone_records
