// Whether the device's storage is full, as the record writers met it: a failure that follows one
// (a sign-in whose login could not be kept, a reply that could not be stored) is told as storage
// full, not as a network failure. The settings writer's fault hook fails a step with the errno
// it sets (ENOSPC stands for a full storage).
#pragma once

namespace velkstra::game::profiles {

// Whether the last record write failed because the storage is full (ENOSPC, EDQUOT); the next
// write that succeeds clears it, as does the registry's reset.
bool storage_full();
// A writer reports each write: 0 when it succeeded, else its errno.
void note_write(int error);
// What the player is told then.
inline constexpr const char* STORAGE_FULL = "Stockage plein sur cet appareil. Libère de l’espace, puis réessaie.";
inline constexpr const char* STORAGE_FULL_EN = "Storage is full on this device. Free some space, then try again.";

}  // namespace velkstra::game::profiles
