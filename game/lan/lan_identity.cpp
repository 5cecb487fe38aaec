/*
 * Creates a room's identity, writes it as an invitation text, reads such a text back, and computes
 * the digests that show knowledge of the room key. compose joins five fields with '#', and parse
 * checks each of them and returns an empty record at the first failure. For the proof, transcript
 * hashes the room data with both nonces, proof keys an HMAC over that digest with the secret, and
 * equal compares two results.
 */
#include "game/lan/lan_identity.hpp"

#include <charconv>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/random.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/room/app_release.hpp"
#include "game/room/protocol.hpp"

namespace velkstra::game::lan_identity {

namespace {

constexpr std::int64_t CLOCK_SLACK = 60;
constexpr std::size_t MAX_CERTIFICATE_FIELD = 2800;
constexpr std::string_view PEM_BEGIN = "-----BEGIN CERTIFICATE-----\n";
constexpr std::string_view PEM_END = "-----END CERTIFICATE-----\n";

// Empty parts are kept, so callers can count fields. A text with too many separators stops at 17
// parts, which no caller's count matches.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
        if (parts.size() > 16) break;  // more than any valid text has
    }
    return parts;
}

bool digits(std::string_view s) {
    // Eighteen digits always fit a signed 64-bit integer, so decimal needs no overflow check and
    // may negate the value.
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::int64_t> decimal(std::string_view s, bool allow_sign) {
    bool negative = false;
    if (allow_sign && !s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (!digits(s)) return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return negative ? -v : v;
}

bool ipv4(std::string_view s) {
    const auto parts = split(s, '.');
    if (parts.size() != 4) return false;
    for (auto p : parts) {
        if (p.empty() || p.size() > 3 || !digits(p)) return false;
        if (*decimal(p, false) > 255) return false;
    }
    return true;
}

bool base64_alphabet(std::string_view s) {
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) return false;
    }
    return true;
}

// The needle must not be empty, or the search would never advance.
std::size_t count_of(std::string_view text, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

bool whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Expects lower-case hex digits, as hex accepts them, and checks nothing itself. "2f" gives 2 * 16
// + 15 = 47.
std::string unhex(std::string_view h) {
    std::string out;
    out.reserve(h.size() / 2);
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>((nibble(h[i]) << 4) | nibble(h[i + 1]));
    return out;
}

std::string compose(std::string_view endpoint, std::string_view room, std::int64_t expires, std::string_view pem,
                    std::string_view key) {
    std::string text(PREFIX);
    text += endpoint;
    text += '#';
    text += room;
    text += '#';
    text += std::to_string(expires);
    text += '#';
    // Base64 contains no '#', so the line breaks and dashes of the certificate cannot disturb the
    // split. The last separator is written even without a key, which keeps the count at five.
    text += crypto::base64_encode(pem);
    text += '#';
    text += key;
    return text;
}

}  // namespace

// The version code is part of the tag, so discovery marks a room hosted by another app version as
// not compatible.
std::string wire_build() {
    return "qz-lan-dtls-v10-torvane-app-" + std::to_string(app_release::CURRENT_VERSION_CODE);
}

std::string random_hex(std::size_t bytes) { return random::secure_hex(bytes); }

// The length counts characters, not bytes. Upper case is refused, so a value has one spelling and
// ids can be compared as text.
bool hex(std::string_view value, std::size_t length) {
    if (value.size() != length) return false;
    for (char c : value)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool hex(const Record& value, std::size_t length) {
    return value.is_string() && hex(std::string_view(value.get_ref<const std::string&>()), length);
}

// Any failure gives an identity with empty fields, so callers can test one of them.
RoomIdentity create(std::string_view secret) {
    RoomIdentity identity;
    identity.private_key = crypto::generate_rsa_key(2048);
    if (identity.private_key.empty()) return {};
    const std::int64_t issued = clock::unix_seconds();
    const crypto::CertificateSubject subject{std::string(HOST_NAME), "Velkstra", "FR"};
    // The certificate is valid for a day more than the invitation on either side, so a device
    // whose clock is some hours off can still accept it.
    identity.pem = crypto::self_signed_certificate(identity.private_key, subject, issued - 86400,
                                                   issued + LIFETIME + 86400);
    // parse demands a line break after the end marker, so a certificate without one would give an
    // invitation that cannot be read.
    if (identity.pem.empty() || identity.pem.back() != '\n') return {};
    identity.room = random_hex(16);
    identity.expires = issued + LIFETIME;
    // A given secret is kept only if it is 64 lower-case hex digits; otherwise a new key is drawn,
    // without an error.
    identity.key = hex(secret, 64) ? std::string(secret) : random_hex(32);
    return identity;
}

std::string invitation(std::string_view endpoint, const RoomIdentity& room, bool include_secret) {
    return compose(endpoint, room.room, room.expires, room.pem, include_secret ? std::string_view(room.key) : "");
}

std::string invitation(std::string_view endpoint, const Record& room, bool include_secret) {
    if (!room.is_object()) return "";
    return compose(endpoint, records::get_text(room, "room"), records::get_int(room, "expires"),
                   records::get_text(room, "pem"), include_secret ? records::get_text(room, "key") : "");
}

Record parse(std::string_view text) {
    while (!text.empty() && whitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && whitespace(text.back())) text.remove_suffix(1);
    // The length is checked before the split, so an oversized text costs almost nothing.
    if (text.size() > MAX_INVITATION || text.substr(0, PREFIX.size()) != PREFIX) return {};
    const auto fields = split(text.substr(PREFIX.size()), '#');
    if (fields.size() != 5) return {};
    if (!hex(fields[1], 32)) return {};
    const auto expires = decimal(fields[2], true);
    if (!expires) return {};
    if (!fields[4].empty() && !hex(fields[4], 64)) return {};
    const auto endpoint = split(fields[0], ':');
    if (endpoint.size() != 2 || !ipv4(endpoint[0])) return {};
    const auto port = decimal(endpoint[1], false);
    if (!port || *port < 1024 || *port > 65535) return {};
    const std::int64_t now = clock::unix_seconds();
    // The upper bound leaves 60 s for a host whose clock runs ahead: a fresh invitation from a
    // clock exactly 60 s fast still passes. A negative time fails the first test.
    if (*expires <= now || *expires > now + LIFETIME + CLOCK_SLACK) return {};
    if (fields[3].empty() || fields[3].size() > MAX_CERTIFICATE_FIELD || !base64_alphabet(fields[3])) return {};
    const auto pem = crypto::base64_decode(fields[3]);
    if (!pem) return {};
    // PEM text is ASCII; any other byte cannot be a certificate text.
    for (unsigned char c : *pem)
        if (c >= 0x80) return {};
    if (pem->size() > MAX_CERTIFICATE) return {};
    const std::string_view cert(*pem);
    // The length test comes before the tail is cut out, so that subtraction cannot wrap below
    // zero.
    if (cert.substr(0, PEM_BEGIN.size()) != PEM_BEGIN || cert.size() < PEM_BEGIN.size() + PEM_END.size() ||
        cert.substr(cert.size() - PEM_END.size()) != PEM_END)
        return {};
    // One marker of each kind means a single certificate; a chain of several is refused.
    if (count_of(cert, "-----BEGIN CERTIFICATE-----") != 1 || count_of(cert, "-----END CERTIFICATE-----") != 1)
        return {};
    Record out = Record::object();
    out["kind"] = "lan";
    out["endpoint"] = std::string(fields[0]);
    out["address"] = std::string(endpoint[0]);
    out["port"] = *port;
    out["room"] = std::string(fields[1]);
    out["expires"] = *expires;
    out["pem"] = *pem;
    out["key"] = std::string(fields[4]);
    return out;
}

Record parse_invitation(std::string_view text) {
    while (!text.empty() && whitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && whitespace(text.back())) text.remove_suffix(1);
    // A text with this mark is judged by parse alone; if refused there, it is not tried as the
    // other kind.
    if (text.substr(0, 5) == "QZ14@") return parse(text);
    return protocol::parse_invitation(text);
}

// Both ends must pass the nonces in the same order, since swapping them changes the digest. The
// line breaks keep fields apart, so "ab" and "c" differ from "a" and "bc"; the certificate has
// line breaks of its own and goes in as a hash.
std::string transcript(std::string_view room, std::int64_t expires, std::string_view pem,
                       std::string_view server_nonce, std::string_view client_nonce) {
    std::string text(DOMAIN_LABEL);
    text += '\n';
    text += room;
    text += '\n';
    text += std::to_string(expires);
    text += '\n';
    text += hash::sha256_hex(pem);
    text += '\n';
    text += server_nonce;
    text += '\n';
    text += client_nonce;
    return hash::sha256_hex(text);
}

// The role is part of the signed text, so one side's proof does not serve as the other's. The
// secret must be valid hex, since it is decoded to bytes unchecked.
std::string proof(std::string_view secret, std::string_view role, std::string_view transcript_digest) {
    std::string text(DOMAIN_LABEL);
    text += '\n';
    text += role;
    text += '\n';
    text += transcript_digest;
    return hash::hmac_sha256_hex(unhex(secret), text);
}

bool equal(std::string_view left, std::string_view right) {
    // Two empty or malformed texts are never equal. After this check both sides decode to 32
    // bytes, and the comparison time does not tell where they differ.
    if (!hex(left, 64) || !hex(right, 64)) return false;
    return crypto::constant_time_equal(unhex(left), unhex(right));
}

bool equal(std::string_view left, const Record& right) {
    // The type is tested first, so a value that is not a string counts as unequal.
    return right.is_string() && equal(left, std::string_view(right.get_ref<const std::string&>()));
}

}  // namespace velkstra::game::lan_identity
