// Facts about the device the program runs on, for diagnostics and reports.
#pragma once

#include <string>

namespace velkstra::os_info {

// "Linux x86_64" style: the system name and machine (the phone model on a phone build).
std::string device_model();
// The kernel or system release.
std::string os_version();
// The user's locale as "fr_FR" (from LC_ALL, LC_MESSAGES, LANG); "en" when none is set.
std::string locale();
// Logical processors.
int processor_count();

}  // namespace velkstra::os_info
