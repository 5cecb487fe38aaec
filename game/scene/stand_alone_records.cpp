#include "game/scene/stand_alone_records.hpp"

#include "game/services/age_access.hpp"

namespace velkstra::game::stand_alone_records {

void restore() {
    // The gate's pilot is the registry's active one, as the main scene's access node selects it.
    age_access::restore_declaration();
}

}  // namespace velkstra::game::stand_alone_records
