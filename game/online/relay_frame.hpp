// What the realtime link reads of each text the relay sends it: the envelope's match data
// ({"match_data": {match_id, op_code, data, presence?, ...}}), and the frame its Base64 data
// holds ({from, payload, qz_delivery?}).
//
// Each has two readings that mean the same. The narrow one reads the relay's own plain texts in
// place (records::plain_members): no value is built for the envelope, and of the frame only the
// payload is parsed. The general one parses the whole text; it reads whatever the narrow one
// declines (an escape, a non-ASCII byte, malformed text, ...), so every text, well formed or
// not, gives the same answer either way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::relay_frame {

/// An envelope's match data, as views into the envelope's text or parsed record (which must
/// outlive it).
struct MatchData {
    bool present = false;       ///< the envelope has a match_data member
    std::string_view match_id;  ///< when a text, else empty
    bool op_code = false;       ///< the op code asked for, as a text or a whole number
    bool presence = false;      ///< it has a presence member (data relayed from a peer, not the worker's)
    std::string_view data;      ///< the Base64 text, else empty
};

/// The narrow reading: false when `envelope` is not a plain object nested at most `max_depth`
/// deep, and then the general reading decides.
bool read_plain(std::string_view envelope, int max_depth, int op_code, MatchData& out);
/// The general reading, of a parsed envelope.
MatchData read(const Record& envelope, int op_code);

struct Frame {
    std::string sender;              ///< `from` when a text, else empty
    Record payload;                  ///< an object
    std::optional<Record> delivery;  ///< qz_delivery, when the frame has one
};

/// A plain frame's members as views into its text, the payload unparsed.
struct PlainFrame {
    std::string_view sender;    ///< `from`'s characters when a text, else empty
    std::string_view payload;   ///< the payload's text, empty when absent
    std::string_view delivery;  ///< qz_delivery's text, empty when absent
};

/// The narrow reading's first half: false when `text` is not a plain frame (then `read_frame`
/// decides what it is).
bool read_plain_frame(std::string_view text, PlainFrame& out);

/// A decoded frame text, or nothing when it is not a frame: longer than the wire's frames, nested
/// deeper, not a JSON object, or its payload not an object. Narrow when it can be.
std::optional<Frame> read_frame(std::string_view text);
/// The same through the general parser alone.
std::optional<Frame> read_frame_general(std::string_view text);

}  // namespace velkstra::game::relay_frame
