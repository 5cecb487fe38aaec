/*
 * Turns a phone's input message into a `ClientInput`, by either of two routes. `read` validates a
 * parsed record through `InputPacket::valid` and adds the epoch. `read_plain` works on text views
 * of the members, with `whole`, `boolean` and `number` each accepting one strict spelling. A false
 * from any of these helpers makes `read_plain` decline the whole message.
 */
#include "game/server/client_input.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "game/room/room_schema.hpp"
#include "game/online/wire_codec.hpp"

namespace velkstra::game::client_input {

namespace {

// A whole number written as digits alone, at most `high`; a plain number has no leading zero.
bool whole(std::string_view text, std::int64_t high, std::int64_t& out) {
    // The length limit comes before the arithmetic: ten digits give at most 9999999999, which
    // cannot overflow 64 bits. An absent member arrives as empty text and fails here too.
    if (text.empty() || text.size() > 10) return false;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > high) return false;
    out = value;
    return true;
}

bool boolean(std::string_view text, bool& out) {
    if (text == "true") out = true;
    else if (text == "false") out = false;
    else return false;
    return true;
}

// A plain number's value as the parser gives it: written with a fraction, the correctly rounded
// double; without one, a whole number (so "-0" is 0, not -0.0).
bool number(std::string_view text, double& out) {
    if (text.empty() || !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9'))) return false;
    if (text.find('.') == std::string_view::npos) {
        const bool negative = text.front() == '-';
        std::int64_t whole_value = 0;
        // Without a point, only "0", "1", "-0" and "-1" pass; "2" exceeds the limit and "1e0"
        // contains a character that is not a digit.
        if (!whole(negative ? text.substr(1) : text, 1, whole_value)) return false;  // only 0 and 1 steer
        out = static_cast<double>(negative ? -whole_value : whole_value);
        return true;
    }
    // The end check refuses trailing text, such as "0.5x", which from_chars would otherwise read
    // as 0.5.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Pairs each optional count's wire key with its field, so `read_plain` can check them all in one
// loop.
constexpr std::pair<std::string_view, std::int64_t SlotInput::*> COUNTS[] = {
    {"boost", &SlotInput::boost_serial},
    {"shield", &SlotInput::shield_serial},
    {"brake_defense", &SlotInput::brake_defense_serial},
    {"boost_defense", &SlotInput::boost_defense_serial},
};

}  // namespace

std::optional<ClientInput> read(const Record& message) {
    std::optional<InputPacket> packet = InputPacket::valid(message);
    if (!packet) return std::nullopt;
    ClientInput out{*packet, std::nullopt};
    if (const auto epoch = message.find("epoch"); epoch != message.end()) {
        if (!room_schema::integer(*epoch, 0, static_cast<double>(MAX_EPOCH))) return std::nullopt;
        // Going through a double loses nothing, as every whole number up to MAX_EPOCH is exact in
        // one.
        out.epoch = static_cast<std::int64_t>(epoch->get<double>());
    }
    return out;
}

bool read_plain(const records::PlainMembers& message, ClientInput& out) {
    // Filled locally and copied to `out` only at the end, so a declined message leaves the
    // caller's value untouched.
    ClientInput read;
    if (!whole(message.find("seq"), InputPacket::MAX_SEQ, read.packet.seq) || read.packet.seq < 1) return false;
    // An absent epoch is allowed and stays unset; one that is present but malformed declines the
    // message.
    if (const std::string_view epoch = message.find("epoch"); !epoch.empty()) {
        std::int64_t value = 0;
        if (!whole(epoch, MAX_EPOCH, value)) return false;
        read.epoch = value;
    }
    const std::string_view input = message.find("input");
    if (input.empty() || input.front() != '{') return false;
    records::PlainMembers members;
    if (!records::plain_members(input, wire_codec::MAX_DEPTH, members)) return false;
    SlotInput& slot = read.packet.input;
    double steer = 0.0;
    // Unlike the counts below, these three members are required: a missing one is empty text,
    // which both helpers refuse. Steering of 1.0 passes and 1.01 does not.
    if (!boolean(members.find("gas"), slot.drive.gas) || !boolean(members.find("brake"), slot.drive.brake) ||
        !number(members.find("steering"), steer) || !std::isfinite(steer) || steer < -1.0 || steer > 1.0)
        return false;
    slot.drive.steer = steer;
    for (const auto& [key, field] : COUNTS) {
        const std::string_view count = members.find(key);
        // An absent count keeps the default of its `SlotInput` field.
        if (!count.empty() && !whole(count, SlotInput::MAX_COUNT, slot.*field)) return false;
    }
    out = read;
    return true;
}

}  // namespace velkstra::game::client_input
