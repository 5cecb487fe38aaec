/*
 * Turns a round's envelope into a sealed receipt, and later checks a receipt by building it again.
 * build tests types first, then asks the simulator's own rules, then the profile, and only then
 * copies the chosen members and hashes them. validate passes a receipt's envelope back through
 * build and compares canonical texts, so build must give the same text when fed its own sealed
 * envelope. Digest and comparison both go through canonical, so a change in how numbers, strings
 * or keys are written changes digests already stored. No state is kept between calls.
 */
#include "game/economy/fugitive_receipt.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/hash.hpp"
#include "game/core/pilot_id.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/fugitive_simulator.hpp"

namespace velkstra::game::fugitive_receipt {
namespace {

using records::field;

// Seventeen significant digits are enough to read the same double back. 0.5 gives "0.5", 1e20
// gives "1e+20", and a value that is not finite gives "null", since JSON has no word for it.
std::string number_text(double v) {
    if (!std::isfinite(v)) return "null";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    std::string s = buffer;
    // The exponent is set aside before zeros are trimmed: 1.5e+20 trimmed as one text would end as
    // "1.5e+2".
    const auto e = s.find_first_of("eE");
    std::string mantissa = s.substr(0, e), exponent = e == std::string::npos ? "" : s.substr(e);
    // Only a text with a point is trimmed; "100" has to keep its zeros.
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    // Both zeros compare equal, so they must share one text.
    if (mantissa == "-0") mantissa = "0";
    return mantissa + exponent;
}

// Appends to `out` and calls itself for nested values. Integers pass through double, so two
// different integers are sure to give different texts only up to 2^53.
void write(std::string& out, const Record& v) {
    if (v.is_null()) out += "null";
    else if (v.is_boolean()) out += v.get<bool>() ? "true" : "false";
    else if (v.is_number()) out += number_text(v.get<double>());
    else if (v.is_string()) out += Record(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else if (v.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ',';
            write(out, v[i]);
        }
        out += ']';
    } else if (v.is_object()) {
        std::vector<std::string> keys;
        for (const auto& [key, _] : v.items()) keys.push_back(key);
        std::sort(keys.begin(), keys.end());  // byte order of UTF-8 is code-point order
        out += '{';
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i) out += ',';
            // With `replace`, bytes that are not valid UTF-8 become the replacement character; the
            // default handler would throw instead.
            out += Record(keys[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            out += ':';
            write(out, v[keys[i]]);
        }
        out += '}';
    }
}

// Takes an integer or a real and rounds halves away from zero, so 1 and 1.0 both seal as 1. The
// value must be a number: get<double> throws on a text or null.
std::int64_t whole(const Record& v) { return static_cast<std::int64_t>(std::llround(v.get<double>())); }

// Copies a fixed set of members, so anything else in the row stays out of the seal. A receipt
// whose row carries such an extra therefore differs from its rebuilt form in validate.
Record seal_player(const Record& row) {
    const Record& d = row["defense"];
    return Record{{"slot", whole(row["slot"])},
                  {"distance_m", row["distance_m"].get<double>()},
                  {"survival_seconds", row["survival_seconds"].get<double>()},
                  {"alive", row["alive"]},
                  {"defense", {{"version", d["version"]}, {"accepted", whole(d["accepted"])}, {"effective", whole(d["effective"])}}}};
}

}  // namespace

Record json_numbers(const Record& value) {
    if (value.is_number()) return Record(value.get<double>());
    if (value.is_array()) {
        Record out = Record::array();
        for (const auto& item : value) out.push_back(json_numbers(item));
        return out;
    }
    if (value.is_object()) {
        Record out = Record::object();
        for (const auto& [key, item] : value.items()) out[key] = json_numbers(item);
        return out;
    }
    return value;
}

// For example {"b":1.0,"a":[true,null]} becomes {"a":[true,null],"b":1}.
std::string canonical(const Record& value) {
    std::string out;
    write(out, json_numbers(value));
    return out;
}

Record build(const Record& envelope) {
    auto refuse = [](const std::string& reason) { return Record{{"ok", false}, {"reason", reason}}; };
    const Record& result = field(envelope, "result");
    if (!field(envelope, "profile_id").is_string() || !field(envelope, "event_id").is_string() || !result.is_object())
        return refuse("invalid_envelope");
    for (const char* key : {"id", "mode", "ruleset", "track", "variant", "telemetry_version", "status"})
        if (!field(result, key).is_string()) return refuse("invalid_result_type");
    // Looks at `version` alone: a `players` that is no array, or a row without a `defense` object,
    // passes here and is left to result_error.
    if (field(result, "players").is_array())
        for (const auto& row : result["players"])
            if (row.is_object() && field(row, "defense").is_object() && !field(row["defense"], "version").is_string())
                return refuse("invalid_telemetry_type");
    // After this point members are mostly read with [], which on a const record must not be given
    // an absent key, so the checks have to stay ahead of the copying.
    const std::string error = fugitive_simulator::result_error(envelope);
    if (!error.empty()) return refuse(error);
    const std::string profile = envelope["profile_id"];
    if (profile.size() > 64 || !pilot_id::names_pilot(profile)) return refuse("invalid_profile");

    Record players = Record::array();
    for (const auto& row : result["players"]) players.push_back(seal_player(row));
    // Rows given as slots 1, 0 seal the same as rows given as 0, 1.
    std::sort(players.begin(), players.end(), [](const Record& a, const Record& b) { return a["slot"] < b["slot"]; });
    Record sealed{{"id", result["id"]},
                  {"mode", result["mode"]},
                  {"ruleset", result["ruleset"]},
                  {"track", result["track"]},
                  {"variant", result["variant"]},
                  {"telemetry_version", result["telemetry_version"]},
                  {"status", result["status"]},
                  {"draw", result["draw"]},
                  {"reason", field(result, "reason")},
                  {"difficulty", whole(result["difficulty"])},
                  {"winner_slot", whole(result["winner_slot"])},
                  {"players", players}};
    // The -1 is written out, so building again from the sealed envelope finds it and seals -1 once
    // more.
    if (result["status"] == "interrupted")
        sealed["abandoned_slot"] = result.contains("abandoned_slot") ? whole(result["abandoned_slot"]) : std::int64_t(-1);
    Record receipt{{"schema", SCHEMA},
                   {"authority", AUTHORITY},
                   {"policy", std::string(fugitive_simulator::POLICY)},
                   {"envelope",
                    {{"ok", true},
                     {"enabled", false},
                     {"profile_id", profile},
                     {"slot", whole(envelope["slot"])},
                     {"event_id", envelope["event_id"]},
                     {"result", sealed}}}};
    // Hashed before the digest is added, so the digest never covers itself.
    receipt["digest"] = hash::sha256_hex(canonical(receipt));
    return Record{{"ok", true}, {"receipt", receipt}};
}

// The digest has no test of its own: a wrong one shows in the last comparison, because the rebuilt
// receipt carries a freshly computed digest.
std::string validate(const Record& receipt) {
    if (!receipt.is_object() || receipt.size() != 5) return "receipt_schema";
    const Record& schema = field(receipt, "schema");
    // Compared as reals, so a schema read back as 2.0 still passes.
    if (!schema.is_number() || schema.get<double>() != double(SCHEMA)) return "receipt_schema";
    if (field(receipt, "authority") != AUTHORITY) return "unsupported_authority";
    if (field(receipt, "policy") != std::string(fugitive_simulator::POLICY)) return "unsupported_policy";
    if (!field(receipt, "envelope").is_object()) return "invalid_envelope";
    const Record rebuilt = build(receipt["envelope"]);
    if (rebuilt["ok"] != true) return records::get_text(rebuilt, "reason");
    if (canonical(rebuilt["receipt"]) != canonical(receipt)) return "receipt_changed";
    return {};
}

Record from_match(const FugitifMatch& game, int slot) {
    auto refuse = [](const char* reason) { return Record{{"ok", false}, {"reason", reason}}; };
    // Only a solo round or a same-device duel answers for its own result.
    if (game.network() || !game.authority()) return refuse("remote_authority_not_connected");
    // An empty result counts as unfinished even in the Finished phase.
    if (game.phase() != MatchPhase::Finished || !game.result().is_object() || game.result().empty()) return refuse("unfinished_match");
    const Record envelope = game.pilots().prepare_result(game.result(), slot, fugitif_config::MODE_ID, fugitif_config::RULESET, true);
    if (envelope["ok"] != true) return envelope;
    return build(envelope);
}

}  // namespace velkstra::game::fugitive_receipt
