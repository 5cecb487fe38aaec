#include "game/lan/lan_access.hpp"

#include <utility>

#include "game/services/age_access.hpp"

namespace velkstra::game::lan_access {

namespace {
std::function<bool()> allowed_override;
std::function<std::uint64_t()> revision_override;
}  // namespace

bool allowed() { return allowed_override ? allowed_override() : age_access::allows("lan"); }
std::uint64_t revision() { return revision_override ? revision_override() : age_access::revision(); }

std::string notice() {
    // The age access module gives no notice of its own yet: one sentence for every case.
    return "Le jeu entre amis est fermé pour ce profil.";
}

Override::Override(std::function<bool()> allowed, std::function<std::uint64_t()> revision)
    : previous_allowed_(std::exchange(allowed_override, std::move(allowed))),
      previous_revision_(std::exchange(revision_override, std::move(revision))) {}
Override::~Override() {
    allowed_override = std::move(previous_allowed_);
    revision_override = std::move(previous_revision_);
}

}  // namespace velkstra::game::lan_access
