#include "game/progression/career_result.hpp"

namespace velkstra::game::career_result {

Record stamp(std::string_view session, std::string_view round_id, bool complete, const Record& context) {
    return Record{{"generation", std::string(GENERATION)},
                  {"session_id", std::string(session)},
                  {"round_id", std::string(round_id)},
                  {"complete", complete},
                  {"context", context.is_object() ? context : Record::object()}};
}

}  // namespace velkstra::game::career_result
