// Who drives each truck of a Fugitif match. The profile reader turns a local pilot (or a guest
// seat) into a PilotSource: profile id, public card and XP total. The pilot session freezes, once,
// the seats of a match: each seat's card and, for local pilots, the profile its result will be
// credited to; from then on a seat cannot change, whatever happens to the pilot files. At the end
// it turns the match's result into one seat's FugitiveEnvelope, the ledger writer's payload.
//
// PublicPilot: {name (≤ 18 characters, "Pilote"), avatar "helmet", paint "orange", number 1..99,
// livery "plain", sticker "none", marking "number", level (0 when unknown), badge ""}.
// PilotSource: {profile_id ("" for a guest), public, progression {xp {total}}, read_status
// "local"|"guest"}. Envelope: {ok true, enabled false, profile_id, slot,
// event_id "fugitive:<match>:<profile>", result, player}.
//
// A card shows only cosmetics its pilot owns: `clean_public` checks each against the pilot's
// progression (the part of the ledger that decides ownership), so a file edited by hand or an
// old card can never dress a truck in a locked item. The truck's own look is the pilot file's
// section [fugitive_cosmetics]; a pilot that never chose one shows its car's look ([driver]).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <functional>

#include "engine/core/config_file.hpp"
#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

namespace profile_reader {

// Printable code points only (no C0/DEL, no bidirectional embedding, override or isolate
// controls), trimmed of spaces, at most 18 characters; `fallback` when nothing is left.
std::string clean_name(const Record& value, std::string_view fallback = "Pilote");
Record defaults();
// The section the truck garage writes and the readers take before [driver].
inline constexpr const char* COSMETICS_SECTION = "fugitive_cosmetics";
// A public card from any record: every field cleaned, and every cosmetic and the badge kept only
// when `progression` owns it (else its default).
Record clean_public(const Record& value, const Record& progression = Record::object());
Record guest(int slot = 0);
// A pilot from its loaded pilot file and its (migrated) ledger record. Never fails: missing keys
// give the defaults.
Record from_configs(std::string_view id, const ConfigFile& config, const Record& ledger);
// A local pilot (the active one for an empty id); a guest seat for an unknown or unsafe id.
Record capture(std::string_view id = "");
// One source per local pilot with a file-name-safe id, in registry order.
std::vector<Record> available();
// A copy of `source` with the paint, number, livery, sticker and marking of `selection` applied,
// the card cleaned again against the source's progression.
Record with_cosmetics(const Record& source, const Record& selection);
// The pilot's whole experience ledger (migrated), or {} for an unknown or unsafe id.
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
    // Two member cards from a room or an online session, each passed through `clean` (the room
    // protocol's profile cleaning); no seat is bound to a local profile. InvalidParameter once
    // frozen, for an empty match id or a count other than 2; InvalidData for a card that is not
    // a record.
    Status freeze_public(std::string_view match, const Record& public_pilots,
                         const std::function<Record(const Record&)>& clean = {});
    Record public_pilot(int slot) const;
    Record public_roster() const;
    Record local_binding(int slot) const;
    // The seat's envelope, or {ok false, reason}: guest, wrong_match (another match, mode or
    // rules version than `mode` / `ruleset`), interrupted, invalid_players, invalid_slot. The
    // event id is "<mode>:<match>:<profile>".
    Record prepare_result(const Record& result, int slot, std::string_view mode, std::string_view ruleset,
                          bool allow_interrupted = false) const;
};

}  // namespace velkstra::game
