/*
 * Writes log lines to stdout or stderr and hands warnings and errors to registered sinks. One
 * mutex guards the output, the quiet flag, the sink map and the token counter. Warnings and errors
 * go through report, which prints under the lock and then calls a copy of the sinks without it;
 * info only prints and reaches no sink.
 */
#include "engine/core/log.hpp"

#include <cstdio>
#include <map>
#include <mutex>

namespace velkstra::log {
namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}
std::map<int, Sink>& sinks() {
    static std::map<int, Sink> s;
    return s;
}
int next_token = 1;
bool quiet = false;

void report(Level level, std::string_view tag, std::string_view text) {
    std::map<int, Sink> copy;
    {
        std::lock_guard lock(mutex());
        if (!quiet) {
            // The precision limits the read to the view's length, since a string_view need not end
            // in a zero byte.
            std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tag.size()), tag.data(), static_cast<int>(text.size()),
                         text.data());
            std::fflush(stderr);
        }
        // A sink removed by another thread after this copy can still receive this one message.
        copy = sinks();
    }
    // Sinks run outside the lock: one may log again.
    for (auto& [token, sink] : copy) sink(level, text);
}

}  // namespace

void line(std::string_view prefix, std::string_view text) {
    std::lock_guard lock(mutex());
    std::fprintf(stdout, "%.*s %.*s\n", static_cast<int>(prefix.size()), prefix.data(), static_cast<int>(text.size()),
                 text.data());
    std::fflush(stdout);
}

void print(std::string_view text) {
    std::lock_guard lock(mutex());
    std::fprintf(stdout, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

void info(std::string_view text) {
    std::lock_guard lock(mutex());
    if (quiet) return;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void warning(std::string_view text) { report(Level::Warning, "WARNING", text); }
void error(std::string_view text) { report(Level::Error, "ERROR", text); }

int add_sink(Sink sink) {
    std::lock_guard lock(mutex());
    // Tokens count up and are not reused on removal, so an old token cannot remove a newer sink.
    const int token = next_token++;
    sinks().emplace(token, std::move(sink));
    return token;
}

void remove_sink(int token) {
    std::lock_guard lock(mutex());
    sinks().erase(token);
}

void set_quiet(bool q) {
    std::lock_guard lock(mutex());
    quiet = q;
}

}  // namespace velkstra::log
