// Backend probe: whether the native recorder plugin offers what the round recorder needs. The
// seven recording operations are required; the three game-audio ones are needed together for
// game-only mode. A missing plugin offers nothing.
#pragma once

#include <string_view>

namespace velkstra {
class NativeRecorder;
}

namespace velkstra::game::backend_probe {

bool has_backend_method(NativeRecorder* target, std::string_view method);
// All seven required operations are offered and isSupported() answers true.
bool supports_capture(NativeRecorder* target);
// isGameOnly, configureGameAudio and pushGameAudio are offered and isGameOnly() answers true.
bool game_only(NativeRecorder* target);

}  // namespace velkstra::game::backend_probe
