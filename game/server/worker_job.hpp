// WorkerJob: the record the launcher hands one match-server instance, read once at start-up
// from a file or standard input, and the only thing the instance knows of its match.
//
// Wire form (JSON object; unknown keys are ignored):
//   {"id": text, the match's session id (its seeds and result ids derive from it),
//    "mode": "king" | "coliseum" | "fugitif" (missing reads "king"),
//    "build": text, "rules": text (the protocol and rules the clients speak; may be empty),
//    "match_id": text, the realtime match the link joins, "worker_token": text, its join secret,
//    "options": record, the match options of the mode,
//    "players": [seat, ...] every seat in seat order, bots included,
//    "weekly": record (optional, King only)}
// A seat: {"pid": text, "bot": bool (absent: false), "name": text, "vehicle": whole number, and
// optionally the driver profile's cosmetic fields "paint", "number", "livery", "sticker",
// "marking", "avatar", "level", "badge"}.
//
// Invariants of a job `read` or `from_record` returns: `id`, `match_id` and `worker_token` are
// non-empty texts; every seat has a pid (unique in the job), a name and a vehicle id of the
// catalogue; a King job lists exactly `options.participants` seats, 1 to 6, each vehicle one a
// King grid takes, its options cleaned by the room's King rules. Everything else is refused with
// a reason word; nothing throws, and a refused job changes nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/result.hpp"

namespace velkstra::game {

struct WorkerSeat {
    std::string pid;
    bool bot = false;
    std::string name;
    int vehicle = 0;
    /// The seat's driver profile, cleaned (name, vehicle and its cosmetic fields).
    Record looks = Record::object();
};

struct WorkerJob {
    /// A job text larger than this is refused before it is parsed.
    static constexpr std::size_t MAX_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_TEXT = 200;
    static constexpr int MAX_SEATS = 16;

    std::string id;
    std::string mode = "king";
    std::string build;
    std::string rules;
    std::string match_id;
    std::string worker_token;
    /// King: track, difficulty, participants, duration, rounds, seed, and where given
    /// settings_version, public_version and bot_levels (one level 0-2 per seat).
    Record options = Record::object();
    std::vector<WorkerSeat> players;
    std::optional<Record> weekly;

    bool king() const { return mode == "king"; }
    /// The seed the match draws its grid, bots and truck from: the options' seed, else one drawn
    /// from the job's id (never 0, so the match never draws afresh).
    std::uint64_t match_seed() const;
    /// The driver profile of the King match: seat 0's profile with the options' track,
    /// difficulty, participants, duration, rounds and bot levels.
    Record king_profile() const;

    /// Reasons: "not_record", "id", "mode", "build", "rules", "match_id", "worker_token",
    /// "options", "participants", "players", "seat_count", "seat", "seat_pid", "seat_name",
    /// "seat_vehicle", "weekly".
    static Result<WorkerJob> from_record(const Record& record);
    /// The job in a text: "too_large", "not_json", then the reasons of from_record.
    static Result<WorkerJob> read(std::string_view text);
    /// The job in the file `source`, or on standard input when `source` is "-": "unreadable",
    /// "too_large", then the reasons of read.
    static Result<WorkerJob> load(const std::string& source);
};

}  // namespace velkstra::game
