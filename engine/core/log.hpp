// Logging. Diagnostic lines go to standard output with an upper-case prefix ("QZ_CRASH ...").
// Errors and warnings go to standard error and to the error sinks (the crash trace installs one);
// callable from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velkstra::log {

enum class Level { Info, Warning, Error };

// "PREFIX text" on stdout, flushed (tests and tools read these lines).
void line(std::string_view prefix, std::string_view text);
// A whole line on stdout, flushed.
void print(std::string_view text);
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);

using Sink = std::function<void(Level, std::string_view)>;
// Returns a token for remove_sink.
int add_sink(Sink sink);
void remove_sink(int token);
// Silences stderr output (tests that provoke errors on purpose); sinks still run.
void set_quiet(bool quiet);

}  // namespace velkstra::log
