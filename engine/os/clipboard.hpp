// The system clipboard (SDL). Where the system has none (no video, a headless run) the text is
// kept in the process, so a copy followed by a paste still works inside the program.
#pragma once

#include <string>

namespace velkstra::clipboard {

void set_text(const std::string& text);
std::string get_text();

}  // namespace velkstra::clipboard
