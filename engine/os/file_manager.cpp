/*
 * Passes a path to the installed opener or, while that std::function is empty, writes it to the
 * log.
 */
#include "engine/os/file_manager.hpp"

#include "engine/core/log.hpp"

namespace velkstra::file_manager {
namespace {

Opener& opener() {
    static Opener current;
    return current;
}

}  // namespace

void open_at(const std::filesystem::path& path) {
    if (opener()) {
        opener()(path);
        return;
    }
    log::info("file manager: " + path.string());
}

void set_opener(Opener o) { opener() = std::move(o); }

}  // namespace velkstra::file_manager
