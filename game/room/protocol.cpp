/*
 * Rebuilds what peers send from known ranges and defaults, and writes and reads the invitation
 * text. The helpers at the top turn loosely typed fields into integers, names or fallbacks;
 * clean_profile and clean_options fill new records with the results, so unknown fields drop out.
 * room_message checks the schema first, then passes the options and each player through those two
 * cleaners. No function here keeps state between calls.
 */
#include "game/room/protocol.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/core/random.hpp"
#include "engine/core/utf8.hpp"
#include "game/room/app_release.hpp"
#include "game/room/cosmetic_catalog.hpp"
#include "game/room/online_endpoint.hpp"
#include "game/room/pilot_identity.hpp"
#include "game/room/room_schema.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "engine/crypto/crypto.hpp"

namespace velkstra::game::protocol {

namespace {

constexpr int NETWORK_COUNT = vehicle_trials::NETWORK_COUNT;

// "Reading as an integer": a number cut toward zero, a boolean 1 or 0, a text that spells an
// integer; anything else is missing.
std::optional<std::int64_t> read_integer(const Record& record, std::string_view key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    const Record& v = *it;
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), INT64_MAX));
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound lies below INT64_MAX (about 9.22e18), so the cast cannot overflow. NaN and the
        // infinities count as missing; -2.9 reads as -2.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (v.is_string()) {
        std::string_view s = v.get_ref<const std::string&>();
        // INT64_MAX has 19 digits; a 19-digit text beyond it makes from_chars report an error and
        // so counts as missing too.
        if (s.empty() || s.size() > 19) return std::nullopt;
        std::int64_t out = 0;
        // from_chars accepts a leading '-' but no '+', hence the skip. Since the whole text must
        // be used up, "+12" reads as 12 and "12a" as missing.
        const char* first = s.data() + (s[0] == '+' ? 1 : 0);
        const auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
        if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// The fallback covers missing and unreadable values. A readable one outside the range moves to the
// nearer end: 9 in the range 2 to 6 gives 6.
std::int64_t clamp_read(const Record& r, std::string_view key, std::int64_t fallback, std::int64_t lo, std::int64_t hi) {
    return std::clamp(read_integer(r, key).value_or(fallback), lo, hi);
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string clean_name(const Record& value) {
    std::string name = value.is_string() ? value.get<std::string>() : std::string("Pilote");
    std::string_view v = name;
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    // Trimming comes before the cut, so leading blanks do not use up the 18.
    std::string cut = utf8::prefix(v, 18);
    std::string out;
    for (const auto& p : utf8::decode(cut)) {
        if (p.value == '\n' || p.value == '\r' || p.value == '\t') out += ' ';
        else if (p.value < 32 || p.value == 127) continue;  // other control characters never reach a label
        else out += cut.substr(p.offset, p.length);
    }
    bool only_blanks = true;
    for (char c : out)
        if (!blank(c)) only_blanks = false;
    // Dropping control characters can empty a name that survived the trim, so the test is made on
    // the result; an empty `out` leaves only_blanks true.
    return only_blanks ? std::string("Pilote") : out;
}

// Only a missing key, or a record that is not an object, gives the fallback. A key holding null
// returns that null, which the caller's cleaner must handle.
Record field_or(const Record& r, std::string_view key, Record fallback) {
    if (r.is_object()) {
        const auto it = r.find(key);
        if (it != r.end()) return *it;
    }
    return fallback;
}

// Indexed by track number, so the order matters and the size must match the 0 to 5 range in
// clean_options.
constexpr std::array<std::string_view, 6> TRACK_NAMES = {"LES DOCKS", "LA CARRIÈRE", "LE CANYON",
                                                         "BASE SÉLÈNE", "LE GLACIER", "LA FORÊT"};
// Paired by index with ARENA_NAMES: clean_options accepts these ids and room_summary takes the
// name at the same place, so a new arena needs an entry in both.
constexpr std::array<std::string_view, 4> ARENAS = {"earth", "glacier", "dune", "promontoire"};
constexpr std::array<std::string_view, 4> ARENA_NAMES = {"TERRE", "GLACIER", "DUNE", "PROMONTOIRE"};

}  // namespace

// With version code 94 this gives "qz-lan-modes-v13-torvane-app-94".
std::string build() { return "qz-lan-modes-v13-torvane-app-" + std::to_string(app_release::CURRENT_VERSION_CODE); }

std::string token() { return random::secure_hex(16); }

bool vehicle_allowed(const Record& model, std::string_view mode) {
    // The check must precede get<double>, which throws on a value such as a text.
    if (!room_schema::integer(model, 0, NETWORK_COUNT - 1)) return false;
    return !(model.get<double>() == TITAN && mode == "king");
}

Record clean_profile(const Record& value) {
    const Record empty = Record::object();
    const Record& in = value.is_object() ? value : empty;
    Record out = Record::object();
    out["name"] = clean_name(field_or(in, "name", "Pilote"));
    const auto vehicle = read_integer(in, "vehicle").value_or(0);
    // An index out of range becomes vehicle 0, whereas `feel` on the next line is clamped to its
    // nearer end.
    out["vehicle"] = vehicle >= 0 && vehicle < NETWORK_COUNT ? vehicle : 0;
    out["feel"] = clamp_read(in, "feel", 1, 0, 2);
    out["paint"] = in.contains("paint") ? car_paint::clean(in["paint"]) : std::string("orange");
    // The number is left out when the sender gave none, so readers must expect the key to be
    // absent.
    if (in.contains("number")) out["number"] = car_number::clean(in["number"], 1);
    out["livery"] = cosmetic_catalog::clean("livery", field_or(in, "livery", ""));
    // The order counts: the marking is derived from the cleaned sticker, then the sticker from
    // that marking. An unknown sticker becomes "none", so an empty marking becomes "number"; a
    // valid sticker under the marking "number" is stored as "none".
    const std::string sticker = cosmetic_catalog::clean("sticker", field_or(in, "sticker", ""));
    const std::string marking = cosmetic_catalog::clean_marking(field_or(in, "marking", ""), sticker);
    out["sticker"] = cosmetic_catalog::effective_sticker(marking, sticker);
    out["marking"] = marking;
    const Record identity = pilot_identity::clean(in);
    for (const auto& [key, v] : identity.items()) out[key] = v;
    return out;
}

Record clean_options(const Record& value) {
    const Record empty = Record::object();
    const Record& in = value.is_object() ? value : empty;
    // A missing or unknown mode ends in the last branch, king. The mode also decides the type of
    // `track`: an arena id in coliseum, a number elsewhere.
    const Record mode = field_or(in, "mode", "king");
    Record out = Record::object();
    const auto rounds = read_integer(in, "rounds").value_or(1);
    // Values outside a fixed list fall back instead of moving to a neighbour: 4 rounds become 1,
    // and below, a count of 9 becomes 8 and a king duration of 75 becomes 60.
    const std::int64_t clean_rounds = (rounds == 1 || rounds == 2 || rounds == 3 || rounds == 5) ? rounds : 1;
    if (mode == "coliseum") {
        out["mode"] = "coliseum";
        const Record track = field_or(in, "track", "earth");
        bool known = false;
        for (auto a : ARENAS)
            if (track == a) known = true;
        out["track"] = known ? track : Record("earth");
        out["participants"] = clamp_read(in, "participants", 6, 2, 6);
        out["difficulty"] = clamp_read(in, "difficulty", 1, 0, 2);
        out["rounds"] = clean_rounds;
        out["duration"] = 90;
        const auto count = read_integer(in, "count").value_or(8);
        out["count"] = (count == 6 || count == 8 || count == 10 || count == 12 || count == 15) ? count : 8;
        out["seed"] = read_integer(in, "seed").value_or(0);
    } else if (mode == "fugitif") {
        out["mode"] = "fugitif";
        out["track"] = clamp_read(in, "track", 0, 0, 5);
        out["participants"] = 2;
        out["difficulty"] = clamp_read(in, "difficulty", 1, 0, 2);
        out["rounds"] = clean_rounds;
        out["duration"] = 120;
        const auto bots = read_integer(in, "bots").value_or(4);
        out["bots"] = bots == 6 ? 6 : 4;
        out["seed"] = read_integer(in, "seed").value_or(0);
    } else {
        out["mode"] = "king";
        out["track"] = clamp_read(in, "track", 0, 0, 5);
        out["participants"] = clamp_read(in, "participants", 6, 1, 6);
        out["difficulty"] = clamp_read(in, "difficulty", 1, 0, 2);
        out["rounds"] = clean_rounds;
        out["duration"] = read_integer(in, "duration").value_or(60) == 90 ? 90 : 60;
    }
    return out;
}

Record room_message(const Record& value, std::string_view local_pid, std::string_view known_session) {
    // The reads below take keys without testing that they exist or have the right type, so they
    // depend on this check coming first.
    if (!room_schema::valid(value, local_pid, known_session)) return {};
    Record out = Record::object();
    out["type"] = value["type"];
    out["players"] = Record::array();
    const Record& options_in = value["options"];
    out["options"] = clean_options(options_in);
    // clean_options writes no seed for king, so a seed present in the message is put back here
    // whatever the mode. Going through double turns 7.0 into the integer 7.
    if (options_in.contains("seed")) out["options"]["seed"] = static_cast<std::int64_t>(options_in["seed"].get<double>());
    for (const auto& p : value["players"]) {
        Record member = clean_profile(p);
        // clean_profile drops the seat fields, so they are copied back from the message that
        // passed the schema.
        member["pid"] = p["pid"];
        member["ready"] = p["ready"];
        member["connected"] = p["connected"];
        out["players"].push_back(std::move(member));
    }
    if (value["type"] == "begin") {
        out["session"] = value["session"];
        out["epoch"] = static_cast<std::int64_t>(value["epoch"].get<double>());
        // The cleaned mode decides which key is read: king carries `match`, the other modes
        // `series`.
        if (out["options"]["mode"] == "king") out["match"] = value["match"];
        else out["series"] = value["series"];
    }
    return out;
}

std::string invitation(std::string_view endpoint, std::string_view secret) {
    // Only the start of the endpoint is tested. The ids and the secret are the caller's duty:
    // parse_invitation takes the text back only with valid ids and a secret of 32 hex digits.
    if (!endpoint.starts_with(online_endpoint::match_path())) return "";
    return "QZ13@" + std::string(endpoint) + "#" + std::string(secret);
}

Record parse_invitation(std::string_view value) {
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    if (value.size() > 1024 || value.substr(0, 5) != "QZ13@") return {};
    const std::string_view rest = value.substr(5);
    const auto hash = rest.find('#');
    // Exactly one '#' may occur, so the split between endpoint and key has a single reading.
    if (hash == std::string_view::npos || rest.find('#', hash + 1) != std::string_view::npos) return {};
    const std::string_view endpoint = rest.substr(0, hash);
    const std::string_view key = rest.substr(hash + 1);
    if (key.size() != 32) return {};
    for (char c : key)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    // The parsed ids serve only as a test; the result carries the endpoint text, which its user
    // parses again when it needs them.
    if (online_endpoint::parse_endpoint(endpoint).empty()) return {};
    Record out = Record::object();
    out["kind"] = "online";
    out["endpoint"] = std::string(endpoint);
    out["key"] = std::string(key);
    return out;
}

bool same_token(std::string_view left, std::string_view right) {
    // Both texts must have the token form before they are compared, so equal texts of another form
    // still give false.
    if (!room_schema::token(Record(std::string(left))) || !room_schema::token(Record(std::string(right)))) return false;
    return crypto::constant_time_equal(left, right);
}

// The length must match exactly, and one element outside plus or minus a million refuses the whole
// array.
bool finite_numbers(const Record& value, std::size_t size) {
    if (!value.is_array() || value.size() != size) return false;
    for (const auto& e : value)
        if (!room_schema::number(e, -1'000'000, 1'000'000)) return false;
    return true;
}

std::string room_summary(const Record& value) {
    // Cleaning first guarantees that mode, rounds and track exist with the right types, so raw
    // options may be passed. {"mode": "king", "rounds": 3, "track": 2} gives "VIVO ZA DOV ORIR · 3
    // manches", then "CIRCUIT : LE CANYON".
    const Record o = clean_options(value);
    const std::string mode = o["mode"].get<std::string>();
    const std::int64_t rounds = o["rounds"].get<std::int64_t>();
    std::string title = mode == "coliseum" ? "COLISEUM" : mode == "fugitif" ? "FUGITIF" : "VIVO ZA DOV ORIR";
    std::string line1 = title + " · " + std::to_string(rounds) + " " + (rounds == 1 ? "manche" : "manches");
    std::string line2;
    if (mode == "coliseum") {
        std::string name = "TERRE";
        for (std::size_t i = 0; i < ARENAS.size(); ++i)
            if (o["track"] == ARENAS[i]) name = ARENA_NAMES[i];
        line2 = "ARÈNE : " + name;
    } else {
        // The index needs no check of its own, since clean_options keeps the track within 0 to 5
        // outside coliseum.
        line2 = "CIRCUIT : " + std::string(TRACK_NAMES[static_cast<std::size_t>(o["track"].get<std::int64_t>())]);
    }
    return line1 + "\n" + line2;
}

}  // namespace velkstra::game::protocol
