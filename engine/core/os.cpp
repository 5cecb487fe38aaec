/*
 * Holds the user arguments and feature tags in function-local statics, built on first use, and
 * reads the environment afresh at each query. The setters change that shared state and take no
 * lock. The heap trim at the end remembers between calls how much free memory the last one left.
 */
#include "engine/core/os.hpp"

#include <algorithm>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <set>

namespace velkstra::os {
namespace {

std::vector<std::string>& args_store() {
    static std::vector<std::string> a;
    return a;
}

std::set<std::string, std::less<>>& features() {
    static std::set<std::string, std::less<>> f = [] {
        std::set<std::string, std::less<>> initial;
#ifdef VELKSTRA_DEBUG
        initial.insert("debug");
#endif
        initial.insert("linux");
        return initial;
    }();
    return f;
}

}  // namespace

void set_user_args(std::vector<std::string> args) { args_store() = std::move(args); }

const std::vector<std::string>& user_args() { return args_store(); }

bool has_user_arg(std::string_view exact) {
    const auto& a = args_store();
    return std::find(a.begin(), a.end(), exact) != a.end();
}

// An empty value still counts: the argument "--capture=" alone gives an empty string, not nullopt.
std::optional<std::string> user_arg_value(std::string_view prefix) {
    for (const auto& a : args_store())
        if (a.size() >= prefix.size() && std::string_view(a).substr(0, prefix.size()) == prefix)
            return a.substr(prefix.size());
    return std::nullopt;
}

std::optional<std::string> env(std::string_view name) {
    // getenv needs a terminated string, which a view does not promise, hence the copy.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

bool env_is(std::string_view name, std::string_view value) {
    const auto v = env(name);
    return v && *v == value;
}

bool has_feature(std::string_view tag) { return features().contains(tag); }

void set_feature(std::string_view tag, bool enabled) {
    if (enabled)
        features().emplace(tag);
    else if (const auto it = features().find(tag); it != features().end())
        features().erase(it);
}

// Follows the tag, so set_feature can change the answer at run time.
bool is_debug_build() { return has_feature("debug"); }

bool return_free_memory(std::size_t above) {
#if defined(__GLIBC__)
    // Pages handed back stay counted as free heap: only what was freed since the last time
    // counts towards `above`, or a menu holding a few dozen free megabytes would walk its whole
    // heap every time it asks.
    static std::size_t free_after_last = 0;
    if (above > 0) {
        const std::size_t free_now = mallinfo2().fordblks;
        // The baseline falls when free memory is reused. With 30 MB left by the last trim and
        // `above` at 10 MB, trimming waits for more than 40 MB free; if a call sees only 20 MB
        // free, more than 30 MB is enough from then on.
        free_after_last = std::min(free_after_last, free_now);
        if (free_now <= free_after_last + above) return false;
    }
    const bool handed = malloc_trim(0) != 0;
    // Measured again even if nothing was released, so the next call counts from here.
    free_after_last = mallinfo2().fordblks;
    return handed;
#else
    (void)above;
    return false;
#endif
}

}  // namespace velkstra::os
