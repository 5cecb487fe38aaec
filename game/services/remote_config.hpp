// Remote configuration: a few availability and presentation settings the game server may change
// without a release (an online mode closed for maintenance or announced as coming soon, the
// waiting-room tips, their rotation interval, a short home announcement). The server sends a
// `RemoteConfigEnvelope` under `remote_config` in its replies to the `qz_online` actions
// `capabilities` and `weekly_schedule`; the account service hands it to `observe`.
//
// Envelope: exactly `schema` (1) and `enabled` (boolean), plus, examined only when enabled,
// `revision` (whole, 1 to 1000000) and `document`. Document: exactly `schema` (1),
// `catalogue_sha256` (the reference's), `modes` {king, coliseum, fugitif: "inherit" |
// "maintenance" | "coming_soon"}, `weekly_admissions_open` (boolean), `messages`
// {maintenance, coming_soon: {fr, en} texts of at most 140}, `tip_interval_seconds` (whole, 5 to
// 30), `tips` {reference tip id: override}, and optionally `home_banner` {enabled, text {fr, en}};
// its compact sorted JSON is at most 48000 bytes in UTF-16. Whole numbers may arrive as reals
// without fraction; a boolean is never a number. Texts are trimmed-non-empty, without control
// characters, DEL, "<" or ">".
//
// The cache "remote_config_v1.json" (per-user data directory) holds the last accepted envelope as
// compact JSON, a disabled one included; it is read once, at most 65536 bytes, and never brings
// back the home announcement, which lasts 90 s after each accepted live envelope. Mode closures
// are answered from live capabilities only, never from the cache.
//
// Main thread only; process-wide state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::remote_config {

inline constexpr const char* CACHE_FILE = "remote_config_v1.json";
inline constexpr std::size_t MAX_CACHE_BYTES = 65536;
inline constexpr std::size_t MAX_DOCUMENT_UTF16_BYTES = 48000;
inline constexpr std::uint64_t BANNER_MS = 90000;

// Applies a live envelope (null counts as disabled); false, and nothing changed, when invalid.
bool observe(const Record& value, std::string_view path = CACHE_FILE);
// {} when `mode` is playable, else {state, notice}; from the live capabilities record only.
Record availability(const Record& capabilities, std::string_view mode, bool english = false);
std::string notice(const Record& capabilities, std::string_view mode, bool english = false);
// The tip catalogue `base` ({"tips": [{id, tracks, vehicles, ...}]}) with the overrides merged.
Record tips(const Record& base);
std::int64_t revision();
double interval_seconds();
std::string banner_text(bool english = false);

bool valid(const Record& document);
bool valid_envelope(const Record& envelope);
// The read-only resource remote_config/reference.json ({} when missing or unparsable).
const Record& reference_data();
void load_cache(std::string_view path = CACHE_FILE);

// Forgets the process-wide state, as a restart would (tests).
void reset();

}  // namespace velkstra::game::remote_config
