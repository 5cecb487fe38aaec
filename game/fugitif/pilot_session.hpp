// Who drives each truck of a Fugitif match. The profile reader turns a local pilot (or a guest
// seat) into a PilotSource: profile id, public card and XP total. The pilot session freezes, once,
// the seats of a match: each seat's card and, for local pilots, the profile its result will be
// credited to; from then on a seat cannot change, whatever happens to the pilot files. At the end
// it turns the match's result into one seat's FugitiveEnvelope, the ledger writer's payload.
//
// PublicPilot: {name (≤ 18 characters, "Pilote"), avatar "helmet", paint "orange", number 1..99,
// livery "plain", sticker "none", marking "number", level (0 when unknown), badge ""}.
// PilotSource: {profile_id ("" for a guest), public, progression {xp {total}, unlocked,
// retained_cosmetics, retained_badges, retained_pack_levels, seasons, season_legacy_captured},
// read_status "local"|"guest"}. Envelope: {ok true, enabled false, profile_id, slot,
// event_id "fugitive:<match>:<profile>", result, player}.
//
// A card shows only what its pilot may use: a cosmetic it does not own, or an unknown id, reads
// as its default, and a badge neither unlocked nor retained is dropped. The truck's own
// cosmetics sit in the pilot file's [fugitive_cosmetics]; a pilot that never chose any shows
// its car's ([driver]). The reader never writes: migrations run in memory only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/config_file.hpp"
#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

namespace profile_reader {

// Printable code points only (no C0/DEL, no bidirectional embedding, override or isolate
// controls), trimmed of spaces, at most 18 characters; `fallback` when nothing is left.
std::string clean_name(const Record& value, std::string_view fallback = "Pilote");
Record defaults();
Record guest(int slot = 0);
// The card cleaned against what the pilot (its `progression`) may use.
Record clean_public(const Record& value, const Record& progression = Record::object());
// A local pilot from its loaded pilot file and ledger file.
Record from_configs(std::string_view id, const ConfigFile& config, const ConfigFile& ledger_file);
// A local pilot (the active one for an empty id); a guest seat for an unknown or unsafe id.
// Each file falls back to its backup, then to nothing (the defaults): the reader never fails.
Record capture(std::string_view id = "");
// Every local pilot, in the registry's order.
Record available();
// A copy of `source` with the cosmetics of `selection` (paint, number, livery, sticker,
// marking), its card cleaned again.
Record with_cosmetics(const Record& source, const Record& selection);
// The pilot's whole ledger, migrated in memory; {} for an unknown or unsafe id.
Record progression_ledger(std::string_view id);

}  // namespace profile_reader

class PilotSession {
public:
    std::string match_id;
    Record seats = Record::array();

    bool frozen() const { return !match_id.empty(); }
    // One or two sources; AlreadyExists once frozen, InvalidParameter for a bad count or match
    // id, InvalidData for a repeated or unsafe profile id. A refusal leaves the session empty.
    Status freeze(std::string_view match, const Record& sources);
    // Two seats from the member cards of a room or an online match, each cleaned by the room
    // protocol's `clean_profile`; no seat is bound to a local pilot.
    using ProfileCleaner = std::function<Record(const Record&)>;
    Status freeze_public(std::string_view match, const Record& public_pilots, const ProfileCleaner& clean_profile);
    Record public_pilot(int slot) const;
    Record public_roster() const;
    Record local_binding(int slot) const;
    // The seat's envelope, or {ok false, reason}: guest, wrong_match, interrupted,
    // invalid_players, invalid_slot.
    Record prepare_result(const Record& result, int slot, bool allow_interrupted = false) const;
};

}  // namespace velkstra::game
