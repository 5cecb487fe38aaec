/*
 * Looks for each needed method by name before it calls the plugin's own yes-or-no answer.
 */
#include "game/diagnostics/backend_probe.hpp"

#include "engine/os/native_recorder.hpp"

namespace velkstra::game::backend_probe {

bool has_backend_method(NativeRecorder* target, std::string_view method) { return target && target->has_method(method); }

bool supports_capture(NativeRecorder* target) {
    // The first missing name ends the check; a null target already fails on it, so the call after
    // the loop never sees null.
    for (const char* method : {"isSupported", "getState", "startRecording", "stopRecording", "setPaused", "openLast", "shareLast"})
        if (!has_backend_method(target, method)) return false;
    return target->isSupported();
}

bool game_only(NativeRecorder* target) {
    for (const char* method : {"isGameOnly", "configureGameAudio", "pushGameAudio"})
        if (!has_backend_method(target, method)) return false;
    return target->isGameOnly();
}

}  // namespace velkstra::game::backend_probe
