/*
 * Holds one process-wide plugin pointer; callers receive shared ownership, so a replaced plugin
 * lives until its last holder drops it.
 */
#include "engine/os/native_recorder.hpp"

namespace velkstra {
namespace {

std::shared_ptr<NativeRecorder>& installed() {
    static std::shared_ptr<NativeRecorder> plugin;
    return plugin;
}

}  // namespace

std::shared_ptr<NativeRecorder> native_recorder() { return installed(); }
void set_native_recorder(std::shared_ptr<NativeRecorder> plugin) { installed() = std::move(plugin); }

}  // namespace velkstra
