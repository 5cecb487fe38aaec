/*
 * Pulls the match data out of an envelope, and the sender, payload and delivery out of a frame's
 * text, each by a light scan of plain text with a full parse as the other way. For frames the two
 * are joined: read_frame tries read_plain_frame and turns to read_frame_general when the scan
 * declines. For envelopes the caller joins them: after a false from read_plain it parses the text
 * itself and calls read. Nothing is kept between calls.
 */
#include "game/online/relay_frame.hpp"

#include <string>

#include "engine/core/record_members.hpp"
#include "game/online/wire_codec.hpp"

namespace velkstra::game::relay_frame {

using records::plain_string;

bool read_plain(std::string_view envelope, int max_depth, int op_code, MatchData& out) {
    records::PlainMembers top;
    if (!records::plain_members(envelope, max_depth, top)) return false;
    out = MatchData{};
    // A member's value text is never empty: empty means absent.
    const std::string_view match_data = top.find("match_data");
    if (match_data.empty()) return true;
    out.present = true;
    // Match data that is not an object is still a successful reading: present is set and the other
    // fields stay at their defaults, as in read.
    if (match_data.front() != '{') return true;
    records::PlainMembers inner;
    // On false here `out` is already reset and marked present, so it means nothing until the
    // general reading replaces it.
    if (!records::plain_members(match_data, max_depth, inner)) return false;
    out.match_id = plain_string(inner.find("match_id"));
    const std::string op = std::to_string(op_code);
    const std::string_view given = inner.find("op_code");
    // Characters are compared, not values: for op code 7, both 7 and "7" match, while 7.0 does
    // not.
    out.op_code = given == op || (given.size() >= 2 && given.front() == '"' && plain_string(given) == op);
    out.presence = !inner.find("presence").empty();
    out.data = plain_string(inner.find("data"));
    return true;
}

MatchData read(const Record& envelope, int op_code) {
    MatchData out;
    if (!envelope.is_object() || !envelope.contains("match_data")) return out;
    out.present = true;
    const Record& data = records::field(envelope, "match_data");
    if (!data.is_object()) return out;
    const auto text = [&](std::string_view key) {
        const Record& value = records::field(data, key);
        // get_ref keeps the view on the string inside the envelope; a copy would die with the
        // lambda and leave the view dangling.
        return value.is_string() ? std::string_view(value.get_ref<const std::string&>()) : std::string_view();
    };
    out.match_id = text("match_id");
    const Record& op = records::field(data, "op_code");
    // The number is compared as 64 bits, so 4294967303 is not cut down to 7.
    out.op_code = (op.is_string() && op.get<std::string>() == std::to_string(op_code)) ||
                  (op.is_number_integer() && op.get<std::int64_t>() == op_code);
    out.presence = data.contains("presence");
    out.data = text("data");
    return out;
}

bool read_plain_frame(std::string_view text, PlainFrame& out) {
    if (text.size() > wire_codec::MAX_FRAME_BYTES) return false;
    records::PlainMembers members;
    if (!records::plain_members(text, wire_codec::MAX_DEPTH, members)) return false;
    out.sender = plain_string(members.find("from"));
    out.payload = members.find("payload");
    out.delivery = members.find("qz_delivery");
    return true;
}

std::optional<Frame> read_frame(std::string_view text) {
    if (text.size() > wire_codec::MAX_FRAME_BYTES) return std::nullopt;
    PlainFrame plain;
    if (!read_plain_frame(text, plain)) return read_frame_general(text);
    // The scan accepted the text, so a missing or non-object payload is a final refusal; the
    // general reading would give the same.
    if (plain.payload.empty() || plain.payload.front() != '{') return std::nullopt;
    auto parsed = records::parse_json(plain.payload, wire_codec::MAX_FRAME_BYTES);
    if (!parsed || !parsed->is_object()) return read_frame_general(text);  // not expected of a plain text
    Frame frame;
    frame.sender = std::string(plain.sender);
    frame.payload = std::move(*parsed);
    if (!plain.delivery.empty()) {
        auto value = records::parse_json(plain.delivery, wire_codec::MAX_FRAME_BYTES);
        if (!value) return read_frame_general(text);  // not expected either
        frame.delivery = std::move(*value);
    }
    return frame;
}

std::optional<Frame> read_frame_general(std::string_view text) {
    auto parsed = wire_codec::parse(text);
    if (!parsed || !records::field(*parsed, "payload").is_object()) return std::nullopt;
    Frame frame;
    frame.sender = records::get_text(*parsed, "from");
    // parsed is local, so its members can be moved out. The check above guarantees the key exists;
    // operator[] would otherwise insert a null one.
    frame.payload = std::move((*parsed)["payload"]);
    if (parsed->contains("qz_delivery")) frame.delivery = std::move((*parsed)["qz_delivery"]);
    return frame;
}

}  // namespace velkstra::game::relay_frame
