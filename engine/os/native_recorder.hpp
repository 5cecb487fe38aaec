// The native recorder plugin: the phone's side of video recording and of the diagnostic report's
// share menu. It lies outside the program; this is the program's view of it. Its operations carry
// the plugin's own names. A plugin may offer only some of them: `has_method` says which, and an
// operation it does not offer must not be called.
//
// Desktop builds have no plugin: `native_recorder()` answers null until a platform (or a test)
// installs one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velkstra {

class NativeRecorder {
public:
    virtual ~NativeRecorder() = default;
    // Whether the plugin offers the operation of that name.
    virtual bool has_method(std::string_view name) const = 0;

    // --- round recording ---
    virtual bool isSupported() { return false; }
    // The recording state as JSON text.
    virtual std::string getState() { return ""; }
    virtual void startRecording(const std::string& name) {}
    virtual void stopRecording() {}
    virtual void setPaused(bool paused) {}
    virtual void openLast() {}
    virtual void shareLast() {}
    virtual bool isGameOnly() { return false; }
    virtual void configureGameAudio(int mix_rate) {}
    // Interleaved stereo little-endian 32-bit floats.
    virtual void pushGameAudio(const std::string& bytes, int mix_rate) {}

    // --- diagnostic report ---
    virtual bool shareDiagnosticReport(const std::string& directory) { return false; }
    virtual bool prepareDiagnosticReport(const std::string& directory) { return false; }
    virtual std::string getDiagnosticReportState() { return ""; }
    virtual bool clearDiagnosticReports() { return true; }
};

// The platform's plugin, or null where there is none.
std::shared_ptr<NativeRecorder> native_recorder();
void set_native_recorder(std::shared_ptr<NativeRecorder> plugin);

}  // namespace velkstra
