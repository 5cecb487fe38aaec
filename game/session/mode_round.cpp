/*
 * Builds and checks the envelope that marks packets as belonging to one round, and maps people's
 * ids to seats. rules_tag() feeds both envelope() and frames(), so what one peer stamps, another
 * with the same round fields accepts. Seats are the first `humans` entries of `members`, and both
 * seat lookups stop there.
 */
#include "game/session/mode_round.hpp"

#include <cmath>
#include <utility>

#include "game/coliseum/coliseum_config.hpp"
#include "game/fugitif/fugitif_config.hpp"

namespace velkstra::game {

Record ModeRound::rules(const std::string& mode) {
    // A mode other than "fugitif" gets the Coliseum rules.
    if (mode == "fugitif")
        return Record{{"rules_version", std::string(fugitif_config::RULESET)}, {"tracks", Record::array({0, 1, 2, 3, 4, 5})}};
    return Record{{"rules_version", std::string(coliseum_config::RULES_VERSION)},
                  {"tracks", Record::array({"earth", "glacier", "dune", "promontoire"})}};
}

std::string ModeRound::rules_tag() const {
    return rules_version.empty() ? rules(mode)["rules_version"].get<std::string>() : rules_version;
}

ModeRound ModeRound::match_server(std::string mode, std::string id, std::string rules_version, Record members,
                                  std::int64_t epoch) {
    ModeRound round;
    round.mode = std::move(mode);
    round.id = std::move(id);
    round.rules_version = std::move(rules_version);
    round.epoch = epoch;
    // Counted before `members` is moved from below; a list that is not an array gives no seats.
    round.humans = members.is_array() ? static_cast<int>(members.size()) : 0;
    round.members = std::move(members);
    return round;
}

Record ModeRound::envelope(const std::string& type) const { return mode_packets::envelope(type, mode, rules_tag(), id, epoch); }

bool ModeRound::frames(const Record& packet) const {
    // The object test comes first because value() throws on other types; a missing epoch reads as
    // 0.
    return packet.is_object() && packet.value("mode", "") == mode && packet.value("rules", "") == rules_tag() &&
           packet.value("id", "") == id && packet.value("epoch", Record(0)) == Record(epoch) && packet.contains("type") &&
           packet["type"].is_string();
}

int ModeRound::seat_of(const std::string& pid) const {
    // A bot without a pid would read as "", so an empty id must not be looked up.
    if (pid.empty() || !members.is_array()) return -1;
    for (std::size_t i = 0; i < members.size() && static_cast<int>(i) < humans; ++i)
        if (members[i].is_object() && members[i].value("pid", "") == pid) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> ModeRound::seat_ids() const {
    std::vector<std::string> out;
    // Entries without a pid stay as empty strings, so an index here is still the seat number.
    for (std::size_t i = 0; members.is_array() && i < members.size() && static_cast<int>(i) < humans; ++i)
        out.push_back(members[i].is_object() ? members[i].value("pid", "") : std::string());
    return out;
}

namespace mode_packets {

bool whole_serial(const Record& value) {
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    // 3.0 passes, 3.5 and -1 do not.
    return std::isfinite(v) && v >= 0.0 && v <= 1e12 && std::trunc(v) == v;
}

Record envelope(const std::string& type, const std::string& mode, const std::string& rules, const std::string& id,
                std::int64_t epoch) {
    return Record{{"type", type}, {"mode", mode}, {"rules", rules}, {"id", id}, {"epoch", epoch}};
}

}  // namespace mode_packets

}  // namespace velkstra::game
