// The wire codec: one large realtime message compressed into a frame that stands where the
// message would stand, and such a frame turned back into the message.
//
// Frame ("deflate-json-v1"), a JSON object:
//   type   "qz_zip"
//   codec  "deflate-json-v1"
//   kind   the compressed message's `type`: "snapshot", "race_aux" or "mode_packet"
//   size   byte length of the message's JSON text (UTF-8), 1 to 48000
//   data   standard Base64 (RFC 4648, "=" padding, nothing else) of that text in the zlib format
// The text inside is exactly the one that would otherwise have been sent. Only messages of those
// three types whose text is 512 to 48000 bytes long are compressed, and only when the frame is
// more than 64 bytes shorter than the text. The codec name is also the capability word a peer
// announces when it decodes these frames.
//
// Decoding is strict and bounded: non-canonical Base64 is refused, the inflate stops at the
// announced size, and a failed frame gives an empty record that callers drop. Every text read
// from the wire (a frame, or the message inside one) is refused above 65536 bytes before it is
// parsed and when it nests deeper than 32 lists and maps.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::wire_codec {

inline constexpr std::string_view NAME = "deflate-json-v1";
inline constexpr std::string_view FRAME_TYPE = "qz_zip";
inline constexpr std::size_t MIN_BYTES = 512;
inline constexpr std::size_t MAX_BYTES = 48000;
/// Frames save more than this, or the plain text is sent.
inline constexpr std::size_t MIN_SAVING = 64;
inline constexpr std::array<std::string_view, 3> TYPES{"snapshot", "race_aux", "mode_packet"};
/// Received texts longer than this are refused unparsed.
inline constexpr std::size_t MAX_FRAME_BYTES = 65536;
/// Deepest nesting of lists and maps a received text may hold.
inline constexpr int MAX_DEPTH = 32;

/// `plain` unchanged, or the JSON text of a frame holding it. `plain` is the JSON text of
/// `message`, built once by the caller and reused, with the answer, for every recipient.
std::string encode(const Record& message, std::string_view plain);
/// `message` with every real rounded to thousandths, whole ones written as integers: how a server
/// instance sends its snapshots and auxiliary records online (a millimetre, a thousandth of a
/// second or of a unit vector is below what a client can show), which keeps a client's downstream
/// small. Texts, integers and the structure are unchanged.
Record rounded(const Record& message);
/// A record that is not a frame, unchanged; a valid frame's message; otherwise an empty record.
Record decode(const Record& record);

/// A received text as a JSON object, or nothing when it is too long, too deep, not JSON or not an
/// object.
std::optional<Record> parse(std::string_view text);
/// What a client does with one incoming text: `parse`, then `decode`. Empty when either fails.
Record receive(std::string_view text);

}  // namespace velkstra::game::wire_codec
