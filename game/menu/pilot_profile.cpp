#include "game/menu/pilot_profile.hpp"

namespace velkstra::game::pilot_profile {

Record capture(const Record& record) {
    Record out = record.is_object() ? record : Record::object();
    out["avatar"] = "helmet";
    out["level"] = 0;
    out["badge"] = "";
    return out;
}

}  // namespace velkstra::game::pilot_profile
