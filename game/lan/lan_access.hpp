// LAN access gate: whether LAN play is allowed now, and the age-access revision stamp that LAN
// objects record when they open. Any change of the revision closes every open LAN object at its
// next step. Tests replace the answers with `Override`.
#pragma once

#include <cstdint>
#include <functional>

namespace velkstra::game::lan_access {

bool allowed();
std::uint64_t revision();

// While alive, `allowed` and `revision` answer from these functions (tests).
class Override {
public:
    Override(std::function<bool()> allowed, std::function<std::uint64_t()> revision);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;
};

}  // namespace velkstra::game::lan_access
