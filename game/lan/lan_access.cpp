#include "game/lan/lan_access.hpp"

#include "game/services/age_access.hpp"

namespace velkstra::game::lan_access {

namespace {
std::function<bool()> allowed_override;
std::function<std::uint64_t()> revision_override;
}  // namespace

bool allowed() { return allowed_override ? allowed_override() : age_access::allows("lan"); }
std::uint64_t revision() { return revision_override ? revision_override() : age_access::revision(); }

Override::Override(std::function<bool()> allowed, std::function<std::uint64_t()> revision) {
    allowed_override = std::move(allowed);
    revision_override = std::move(revision);
}
Override::~Override() {
    allowed_override = nullptr;
    revision_override = nullptr;
}

}  // namespace velkstra::game::lan_access
