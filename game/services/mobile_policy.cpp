/*
 * Everything derives from the system name and one build tag; iOS is tested first, so the Play tag
 * has no effect there.
 */
#include "game/services/mobile_policy.hpp"

#include "engine/core/os.hpp"

namespace velkstra::game::mobile_policy {

std::string_view os_name() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "iOS";
#else
    return "Linux";
#endif
}

bool is_google_play() { return GOOGLE_PLAY_BUILD || os::has_feature("qz_google_play"); }

// `update_message` repeats this order of tests: keep both in step, so that its text is empty
// exactly when the mode is "android_channel".
std::string update_mode(std::string_view os) {
    if (os == "iOS") return "apple_store";
    return is_google_play() ? "google_play" : "android_channel";
}

bool allows_direct_updates(std::string_view os) { return update_mode(os) == "android_channel"; }

std::string update_message(std::string_view os) {
    if (os == "iOS") return "Les mises à jour iPhone passent par TestFlight ou l’App Store.";
    if (is_google_play()) return "Les mises à jour de cette version passent par Google Play.";
    return {};
}

}  // namespace velkstra::game::mobile_policy
