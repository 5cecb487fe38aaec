#include "game/online/wire_codec.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/json_depth.hpp"
#include "engine/core/utf8.hpp"
#include "engine/crypto/crypto.hpp"
#include "engine/net/zlib_stream.hpp"

namespace velkstra::game::wire_codec {

namespace {

bool compressed_type(const Record& type) {
    return type.is_string() && std::find(TYPES.begin(), TYPES.end(), type.get_ref<const std::string&>()) != TYPES.end();
}

bool base64_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Letters of the alphabet then at most two "=", a length that is a multiple of 4.
bool base64_shape(std::string_view data) {
    if (data.empty() || data.size() > MAX_BYTES || data.size() % 4 != 0) return false;
    std::size_t letters = data.size();
    while (letters > 0 && data[letters - 1] == '=') --letters;
    if (letters == 0 || data.size() - letters > 2) return false;
    return std::all_of(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(letters), base64_letter);
}

}  // namespace

namespace {

// In place, so that each value is copied once, not once for every list or map around it.
void round_in_place(Record& value) {
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!std::isfinite(v)) return;
        const double r = std::round(v * 1000.0) / 1000.0;
        if (r == std::trunc(r) && std::fabs(r) < 9007199254740990.0) value = static_cast<std::int64_t>(r);
        else value = r;
        return;
    }
    if (!value.is_structured()) return;
    for (auto& item : value) round_in_place(item);
}

}  // namespace

Record rounded(const Record& value) {
    Record out = value;
    round_in_place(out);
    return out;
}

std::string encode(const Record& message, std::string_view plain) {
    if (!message.is_object() || !message.contains("type") || !compressed_type(message["type"])) return std::string(plain);
    if (plain.size() < MIN_BYTES || plain.size() > MAX_BYTES) return std::string(plain);
    const std::string packed = net::zlib_stream::compress(plain);
    if (packed.empty()) return std::string(plain);
    const std::string data = crypto::base64_encode(packed);
    // The frame's canonical text (keys in order), written out rather than built as a record:
    // nothing in it needs escaping (the kind is one of the type names, the data Base64), and
    // the data, most of it, would otherwise be copied and scanned twice.
    const std::string& kind = message["type"].get_ref<const std::string&>();
    const std::string size = std::to_string(plain.size());
    std::string text;
    text.reserve(data.size() + kind.size() + size.size() + 64);
    text += "{\"codec\":\"";
    text += NAME;
    text += "\",\"data\":\"";
    text += data;
    text += "\",\"kind\":\"";
    text += kind;
    text += "\",\"size\":";
    text += size;
    text += ",\"type\":\"";
    text += FRAME_TYPE;
    text += "\"}";
    return text.size() + MIN_SAVING < plain.size() ? text : std::string(plain);
}

Record decode(const Record& record) {
    if (!record.is_object() || records::get_text(record, "type") != FRAME_TYPE) return record;
    const Record empty = Record::object();
    if (records::get_text(record, "codec") != NAME) return empty;
    if (!record.contains("kind") || !compressed_type(record["kind"])) return empty;
    const std::string kind = record["kind"].get<std::string>();
    if (!record.contains("size")) return empty;
    const auto size = records::as_integer(record["size"]);
    if (!size || *size < 1 || *size > static_cast<std::int64_t>(MAX_BYTES)) return empty;
    if (!record.contains("data") || !record["data"].is_string()) return empty;
    const std::string& data = record["data"].get_ref<const std::string&>();
    if (!base64_shape(data)) return empty;
    const auto bytes = crypto::base64_decode(data);
    // Encoding again must give the same letters: padding bits that are not zero are refused.
    if (!bytes || bytes->empty() || crypto::base64_encode(*bytes) != data) return empty;
    const auto text = net::zlib_stream::decompress(*bytes, static_cast<std::size_t>(*size));
    if (!text || text->size() != static_cast<std::size_t>(*size) || !utf8::valid(*text)) return empty;
    const auto message = parse(*text);
    if (!message || records::get_text(*message, "type") != kind) return empty;
    return *message;
}

std::optional<Record> parse(std::string_view text) {
    if (text.size() > MAX_FRAME_BYTES || records::nested_deeper_than(text, MAX_DEPTH)) return std::nullopt;
    auto parsed = records::parse_json(text, MAX_FRAME_BYTES);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

Record receive(std::string_view text) {
    const auto record = parse(text);
    return record ? decode(*record) : Record::object();
}

}  // namespace velkstra::game::wire_codec
