// The desktop's way to show a web page: the system's URL opener (through SDL). Only https
// addresses are handed over; anything else, or an opener that refuses, answers false.
#pragma once

#include <string>

namespace velkstra::url_opener {

bool open(const std::string& url);

}  // namespace velkstra::url_opener
