// The store-build policy: whether this build is distributed through a store (then the store
// updates it and the program never fetches or opens a package itself) or through the product's own
// update channel.
#pragma once

#include <string>
#include <string_view>

namespace velkstra::game::mobile_policy {

inline constexpr bool GOOGLE_PLAY_BUILD = false;

// "Android", "iOS", "Linux", ... of the running system.
std::string_view os_name();
// The constant, or the build's feature tag "qz_google_play".
bool is_google_play();
// "apple_store" on iOS, "google_play" for a store build, else "android_channel".
std::string update_mode(std::string_view os = os_name());
bool allows_direct_updates(std::string_view os = os_name());
// The store's sentence, or "".
std::string update_message(std::string_view os = os_name());

}  // namespace velkstra::game::mobile_policy
