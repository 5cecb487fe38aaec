#include "game/menu/coliseum_launcher.hpp"

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/coliseum_launch.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/mode_registry.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game {

Record coliseum_launcher::preparation(GarageMenu& garage, int count, const std::string& surface, int rounds, int difficulty) {
    Record profile = garage.profile();
    profile["profile_id"] = profiles::active();
    profile["vehicle"] = garage.selected_vehicle;
    return Record{{"schema", 1},
                  {"difficulty", difficulty},
                  {"mode", "coliseum"},
                  {"count", count},
                  {"surface", surface},
                  {"rounds", rounds},
                  {"duration_seconds", 90},
                  {"rules_version", std::string(coliseum_config::RULES_VERSION)},
                  {"profile", profile},
                  {"ledger", garage.pilot_ledger()},
                  {"simulation", true}};
}

LaunchReport coliseum_launcher::launch_report(GarageMenu& garage, int count, const std::string& surface, int rounds,
                                              int difficulty) {
    if (garage.can_resume) return {"resume", Status::Busy};
    const Record record = preparation(garage, count, surface, rounds, difficulty);
    if (!coliseum_launch::valid(record)) return {"profile", Status::InvalidData};
    const Status saved = coliseum_launch::remember("coliseum", garage.selected_vehicle, count, surface, rounds, difficulty);
    if (saved != Status::Ok) return {"save", saved};
    Node* root = garage.tree() ? garage.tree()->root() : nullptr;
    const ModeRegistry* modes = garage.host() ? garage.host()->modes() : nullptr;
    if (!root || !modes) return {"scene", Status::Unavailable};
    root->set_meta(coliseum_launch::META, record);
    if (!modes->enter("coliseum")) {
        root->remove_meta(coliseum_launch::META);
        return {"scene", Status::Failed};
    }
    return {};
}

}  // namespace velkstra::game
