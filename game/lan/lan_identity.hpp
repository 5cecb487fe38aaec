// LAN room identity and invitation. Every hosted room gets a fresh identity: a 2048-bit RSA key
// and a self-signed certificate naming HOST_NAME, a random room id, an expiry two hours ahead
// and a 64-hex invitation key. The invitation text carries the public half to guests, who pin
// the certificate when they open the secure link; the pairing transcript and proofs bind both
// ends of a link to that identity.
//
// Invitation text, fields separated by "#", no spaces:
//   "QZ14@" <IPv4 address> ":" <port> "#" <room id, 32 lower-case hex> "#" <expiry, decimal Unix
//   seconds> "#" <certificate PEM text in standard Base64> "#" <key, 64 lower-case hex, or nothing>
// at most 4096 characters; a keyless invitation ends with "#".
//
// The private key and the invitation key are secrets: they are never logged and the key is
// compared only in constant time (`equal`). Stateless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::lan_identity {

inline constexpr std::string_view PREFIX = "QZ14@";
inline constexpr std::int64_t LIFETIME = 7200;
inline constexpr std::size_t MAX_INVITATION = 4096;
inline constexpr std::size_t MAX_CERTIFICATE = 2048;
// Common name of every room certificate; the guest's DTLS client checks it.
inline constexpr std::string_view HOST_NAME = "room.velkstra.lan";
// Mixed into the transcript and into every proof (23 ASCII characters).
inline constexpr std::string_view DOMAIN_LABEL = "velkstra-lan-pairing-v1";
// LAN build tag carried by discovery adverts.
std::string wire_build();

struct RoomIdentity {
    std::string private_key;  ///< PEM text, in memory only
    std::string pem;          ///< certificate PEM text, ending with a line feed
    std::string room;         ///< 32 lower-case hex
    std::int64_t expires = 0; ///< Unix seconds
    std::string key;          ///< invitation key, 64 lower-case hex

    bool empty() const { return pem.empty(); }
};

std::string random_hex(std::size_t bytes = 32);
bool hex(const Record& value, std::size_t length);
bool hex(std::string_view value, std::size_t length);
inline bool hex(const std::string& value, std::size_t length) { return hex(std::string_view(value), length); }
inline bool hex(const char* value, std::size_t length) { return hex(std::string_view(value), length); }

// A new identity; the secret becomes the key when it is 64 lower-case hex, else a fresh key is
// drawn. Empty on any failure.
RoomIdentity create(std::string_view secret = "");
// Invitation text for an identity or a parsed invitation record.
std::string invitation(std::string_view endpoint, const RoomIdentity& room, bool include_secret = true);
std::string invitation(std::string_view endpoint, const Record& room, bool include_secret = true);
// {kind "lan", endpoint, address, port, room, expires, pem, key} or an empty record.
Record parse(std::string_view text);
// Either kind of invitation a player pastes: a LAN one ("QZ14@", above) or an online one
// (protocol::parse_invitation); surrounding blanks are ignored. Empty when it is neither.
Record parse_invitation(std::string_view text);
// The pairing transcript digest (64 lower-case hex).
std::string transcript(std::string_view room, std::int64_t expires, std::string_view pem,
                       std::string_view server_nonce, std::string_view client_nonce);
// The proof of `role` ("client" or "host") keyed by a 64-hex secret (invitation key or ticket).
std::string proof(std::string_view secret, std::string_view role, std::string_view transcript);
// True when both are 64-character lower-case hex with equal bytes, compared in constant time.
bool equal(std::string_view left, const Record& right);
bool equal(std::string_view left, std::string_view right);

}  // namespace velkstra::game::lan_identity
