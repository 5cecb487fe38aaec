/*
 * Answers each question about the machine afresh from uname, the environment or the standard
 * library, with a fixed fallback when the source gives nothing.
 */
#include "engine/os/os_info.hpp"

#include <sys/utsname.h>

#include <thread>

#include "engine/core/os.hpp"

namespace velkstra::os_info {

std::string device_model() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.machine;
}

std::string os_version() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return u.release;
}

std::string locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = os::env(name);
        if (!value || value->empty() || *value == "C" || *value == "POSIX") continue;
        // "fr_FR.UTF-8@euro" -> "fr_FR"
        const std::size_t cut = value->find_first_of(".@");
        // Without a suffix `cut` is npos, and substr then keeps the whole value.
        return value->substr(0, cut);
    }
    return "en";
}

int processor_count() {
    const unsigned n = std::thread::hardware_concurrency();
    // The standard lets hardware_concurrency return 0 when the count is unknown.
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace velkstra::os_info
