// The experience ledger of a pilot: "achievements_<id>.cfg", section `progress`, `schema` 2 and
// `data` = the ledger map (xp {total, modes, sources, last, schema}, unlocked, seen, career_v2,
// local_events (the journal), weekly, seasons, retained_cosmetics, season_legacy_captured,
// retained_badges, and the maps of earlier versions: stats, vehicle_play, vehicle_win,
// track_play, track_win, pairs, records, mode_stats, modes).
//
// Reading migrates old content on the way and saves the migrated form, but only over a main file
// that read whole (or none at all): a ledger read from its backup, because the main file no longer
// parses or lost its `data`, is not written by a read; the next commit writes it and keeps the
// damaged file aside. A ledger file that exists but neither it nor its backup can be read is
// never replaced: it reads as an empty ledger marked unreadable, nothing is saved, and the writer
// refuses the round ("disk") before the statistics count it.
// Also the King entry of the single ledger writer (`record`) and the King evaluation.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/config_file.hpp"
#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::achievements {

// A ledger within its budget takes ~300 kB. A larger one is still read (and then refused by the
// budget) so that a file this program wrote is never mistaken for an unreadable one.
inline constexpr std::size_t LEDGER_MAX_BYTES = 16u << 20;

// "achievements_<id>.cfg"; the active pilot's for an empty id; "" for an invalid id.
std::string path(std::string_view id = "");

struct LedgerRead {
    Record ledger = Record::object();
    ConfigFile file;        // the file as read, so unknown sections survive the next save
    bool readable = true;   // false: the file exists but neither it nor its backup loads
    bool from_backup = false;  // the main file was damaged or missing and the backup was read
};
// With `generation_switch` (the generation career's build switch, off) every ledger read goes
// through the career's automatic preparation instead of the migrations: a refusal is logged and
// the ledger comes back as read; a changed one is saved at once (never over a file that could
// not be read or was read from its backup).
LedgerRead read(std::string_view id = "");
LedgerRead read(std::string_view id, bool generation_switch);
// The migrated ledger (an empty migrated one when unreadable).
Record data(std::string_view id = "");
// `ledger` as a read would migrate it, in memory: a ledger that came from elsewhere (the server)
// then compares with one read from this device.
Record migrated(Record ledger);
// Writes `ledger` with schema 2 into `file` and saves it.
Status save(std::string_view id, const Record& ledger, ConfigFile file = ConfigFile());

// Career badges, then the weekly badges.
Record catalog();
double metric(const Record& ledger, std::string_view key);

// The King evaluation: {ledger, new, error, duplicate, trial, xp}.
Record evaluate(const Record& ledger, std::string_view id, const Record& result);
// The career rule on a King round result (resolved = rounds > 0, won = round_wins > 0,
// completed = parties > 0, trial from the vehicle).
Record king(const Record& ledger, std::string_view id, const Record& result);
// Commits a King round through the single ledger writer: {trial, new, error ("ok" when saved or
// a duplicate, "disk" when the ledger on disk could not be read, else "cant_create"), duplicate, xp (the commit report)}.
Record record(std::string_view id, const Record& result, std::string_view profile_id = "",
              std::string_view source = "solo");

}  // namespace velkstra::game::achievements
