/*
 * Turns job text into a checked WorkerJob, or into the reason word of the first check that fails.
 * `load` fetches the bytes, `read` bounds and parses them, and `from_record` checks the fields,
 * with `read_seat` for each player and `king_options` for a King match. The job is built in a
 * local value and handed over only at the end, so a caller never sees a half-filled one.
 * `match_seed` and `king_profile` then derive what the match needs from the finished job.
 */
#include "game/server/worker_job.hpp"

#include <cstdio>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/room/protocol.hpp"
#include "game/round/driver_profile.hpp"

namespace velkstra::game {

namespace {

// A text field: absent reads as `fallback` where one is allowed; a value that is not text, or
// is longer than MAX_TEXT, is refused.
std::optional<std::string> text_field(const Record& record, const char* key, bool required) {
    const auto it = record.find(key);
    if (it == record.end()) return required ? std::nullopt : std::optional<std::string>(std::string());
    if (!it->is_string()) return std::nullopt;
    std::string value = it->get<std::string>();
    if (value.size() > WorkerJob::MAX_TEXT) return std::nullopt;
    if (required && value.empty()) return std::nullopt;
    return value;
}

// Absent and not a whole number both give nullopt, so a caller that treats them differently has to
// look for the key itself, as `king_options` does for "participants" and "seed".
std::optional<std::int64_t> whole_field(const Record& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() ? std::nullopt : records::as_integer(*it);
}

// The cosmetic keys a seat may carry, kept from its cleaned driver profile.
constexpr const char* LOOK_KEYS[] = {"name", "vehicle", "paint", "number", "livery", "sticker", "marking", "avatar", "level", "badge"};

Result<WorkerSeat> read_seat(const Record& entry, bool king) {
    if (!entry.is_object()) return Result<WorkerSeat>::failure("seat");
    WorkerSeat seat;
    const auto pid = text_field(entry, "pid", true);
    if (!pid) return Result<WorkerSeat>::failure("seat_pid");
    seat.pid = *pid;
    if (const auto bot = entry.find("bot"); bot != entry.end()) {
        if (!bot->is_boolean()) return Result<WorkerSeat>::failure("seat");
        seat.bot = bot->get<bool>();
    }
    const auto name = text_field(entry, "name", true);
    if (!name) return Result<WorkerSeat>::failure("seat_name");
    const auto vehicle = whole_field(entry, "vehicle");
    if (!vehicle || *vehicle < 0 || *vehicle >= vehicle_catalog::COUNT) return Result<WorkerSeat>::failure("seat_vehicle");
    seat.vehicle = static_cast<int>(*vehicle);
    // A King grid never takes TITAN. Ownership is the game server's to check: this machine's
    // garage has no say in a seat's vehicle.
    if (king && seat.vehicle == vehicle_catalog::TITAN) return Result<WorkerSeat>::failure("seat_vehicle");
    // The raw entry goes through the same cleaning as a driver profile, so the seat's name and
    // looks come from the cleaned record and not from the text checked above.
    const Record cleaned = driver_profile::clean(entry);
    seat.name = cleaned["name"].get<std::string>();
    for (const char* key : LOOK_KEYS) seat.looks[key] = cleaned[key];
    // Written after the loop so that the vehicle checked above replaces whatever the profile
    // cleaning made of it.
    seat.looks["vehicle"] = seat.vehicle;
    return Result<WorkerSeat>::success(std::move(seat));
}

// The King options: the room's King rules, then the job's own fields the rules do not know.
Result<Record> king_options(const Record& given) {
    Record out = protocol::clean_options(given);
    // A missing count reads as 6, but one that is present and not a whole number is refused
    // instead of falling back to 6.
    const auto participants = given.contains("participants") ? whole_field(given, "participants") : std::optional<std::int64_t>(6);
    if (!participants || *participants < 1 || *participants > protocol::MAX_PLAYERS) return Result<Record>::failure("participants");
    out["participants"] = *participants;
    if (given.contains("seed")) {
        const auto seed = whole_field(given, "seed");
        if (!seed || *seed < 0) return Result<Record>::failure("options");
        out["seed"] = *seed;
    } else {
        // Zero means no seed was given: `match_seed` then draws one from the job's id.
        out["seed"] = 0;
    }
    if (whole_field(given, "settings_version").value_or(0) == 1) out["settings_version"] = 1;
    if (whole_field(given, "public_version").value_or(0) == 1) {
        out["public_version"] = 1;
        // One level 0-2 per seat, else the bots keep the match's difficulty.
        const Record levels = records::get_list(given, "bot_levels");
        // A bad list is left out and does not refuse the job: with 4 participants, [0, 1, 2] is
        // too short and [0, 1, 2, 3] has a level out of range, so neither is kept.
        bool ok = static_cast<std::int64_t>(levels.size()) == *participants;
        for (const Record& level : levels) {
            const auto l = records::as_integer(level);
            ok = ok && l && *l >= 0 && *l <= 2;
        }
        if (ok) out["bot_levels"] = levels;
    }
    return Result<Record>::success(std::move(out));
}

}  // namespace

// A positive seed is used as given. For a zero or missing one the id's hash is widened to 64 bits
// before 1 is added, so a hash of 0 gives seed 1, and the same id gives the same seed on every
// run.
std::uint64_t WorkerJob::match_seed() const {
    const std::int64_t given = records::get_int(options, "seed", 0);
    if (given > 0) return static_cast<std::uint64_t>(given);
    return std::uint64_t{hash::string_hash(id)} + 1;
}

// Lays the match options over seat 0's looks, or over an empty record when there are no players,
// and cleans the result again. One round gives format 0 and wins 1; three rounds give format 1 and
// wins 3.
Record WorkerJob::king_profile() const {
    Record profile = players.empty() ? Record::object() : players.front().looks;
    const std::int64_t rounds = records::get_int(options, "rounds", 1);
    profile["track"] = options.value("track", 0);
    profile["difficulty"] = options.value("difficulty", 1);
    profile["participants"] = options.value("participants", 6);
    profile["duration"] = options.value("duration", 60);
    profile["format"] = rounds == 1 ? 0 : 1;
    profile["wins"] = rounds;
    if (options.contains("bot_levels")) profile["bot_levels"] = options["bot_levels"];
    return driver_profile::clean(profile);
}

Result<WorkerJob> WorkerJob::from_record(const Record& record) {
    using R = Result<WorkerJob>;
    if (!record.is_object()) return R::failure("not_record");
    WorkerJob job;
    const auto id = text_field(record, "id", true);
    if (!id) return R::failure("id");
    job.id = *id;
    const auto mode = text_field(record, "mode", false);
    if (!mode) return R::failure("mode");
    // Only a missing key reads as "king". A "mode" that is present but empty stays empty and is
    // refused by the next check.
    job.mode = mode->empty() && !record.contains("mode") ? std::string("king") : *mode;
    if (job.mode != "king" && job.mode != "coliseum" && job.mode != "fugitif") return R::failure("mode");
    const auto build = text_field(record, "build", false);
    if (!build) return R::failure("build");
    job.build = *build;
    const auto rules = text_field(record, "rules", false);
    if (!rules) return R::failure("rules");
    job.rules = *rules;
    const auto match_id = text_field(record, "match_id", true);
    if (!match_id) return R::failure("match_id");
    job.match_id = *match_id;
    const auto token = text_field(record, "worker_token", true);
    if (!token) return R::failure("worker_token");
    job.worker_token = *token;

    const auto options = record.find("options");
    if (options != record.end() && !options->is_object()) return R::failure("options");
    const Record given = options != record.end() ? *options : Record::object();
    // King options are settled before the seats are read, because the seat count is compared with
    // the cleaned "participants" further down.
    if (job.king()) {
        Result<Record> cleaned = king_options(given);
        if (!cleaned.ok()) return R::failure(cleaned.reason());
        job.options = std::move(cleaned.value());
    } else {
        // The mode's own host cleans its options; they are kept as given.
        job.options = given;
    }

    const auto players = record.find("players");
    if (players == record.end() || !players->is_array() || players->empty() ||
        players->size() > static_cast<std::size_t>(MAX_SEATS))
        return R::failure("players");
    std::set<std::string> pids;
    for (const Record& entry : *players) {
        Result<WorkerSeat> seat = read_seat(entry, job.king());
        if (!seat.ok()) return R::failure(seat.reason());
        // A pid seen twice gives the same reason as a missing one, "seat_pid".
        if (!pids.insert(seat.value().pid).second) return R::failure("seat_pid");
        job.players.push_back(std::move(seat.value()));
    }
    // The count includes bots. With "participants" left out it is 6, so a King job listing 4 seats
    // must also say 4. The other modes are bounded only by MAX_SEATS.
    if (job.king() && static_cast<std::int64_t>(job.players.size()) != job.options["participants"].get<std::int64_t>())
        return R::failure("seat_count");

    // A weekly record on a job of another mode refuses the whole job instead of being ignored.
    if (const auto weekly = record.find("weekly"); weekly != record.end()) {
        if (!weekly->is_object() || !job.king()) return R::failure("weekly");
        job.weekly = *weekly;
    }
    return R::success(std::move(job));
}

// The size is checked here as well as in `load`, since a caller may pass text directly and
// standard input can arrive over the limit.
Result<WorkerJob> WorkerJob::read(std::string_view text) {
    if (text.size() > MAX_BYTES) return Result<WorkerJob>::failure("too_large");
    const std::optional<Record> parsed = records::parse_json(text, MAX_BYTES);
    if (!parsed) return Result<WorkerJob>::failure("not_json");
    return from_record(*parsed);
}

Result<WorkerJob> WorkerJob::load(const std::string& source) {
    std::string text;
    if (source == "-") {
        // One byte past the limit tells a job too large from one that just fits.
        char buffer[4096];
        // The loop goes on at exactly MAX_BYTES: 65536 bytes arrive in 16 full buffers, and a 17th
        // read returning 0 shows that the job fits. If it returns more, the text passes the limit,
        // the loop ends and `read` answers "too_large", with at most one extra buffer held in
        // memory.
        while (text.size() <= MAX_BYTES) {
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
            if (got == 0) break;
            text.append(buffer, got);
        }
        if (std::ferror(stdin)) return Result<WorkerJob>::failure("unreadable");
    } else {
        files::ReadResult file = files::read_file(source, MAX_BYTES);
        if (file.status == files::ReadStatus::TooLarge) return Result<WorkerJob>::failure("too_large");
        if (!file.ok()) return Result<WorkerJob>::failure("unreadable");
        text = std::move(file.bytes);
    }
    return read(text);
}

}  // namespace velkstra::game
