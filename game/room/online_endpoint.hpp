// Where a private online room reaches the game server, and how such a room is named in an
// invitation. Private online rooms are switched off in this build; the invitation format is
// still the room protocol's, and the online sessions build and read it here.
//
// Invitation endpoint: MATCH_PATH, the realtime match id, "/", the host's realtime session id.
// MATCH_PATH is ENDPOINT ("wss://" and the public game-server host, a deployment setting read by
// `online_config::public_host`) followed by "/qz-match/", so every invitation names the public
// endpoint, also when a debug route sends the connection to a local server. The match id has 1
// to 128 characters, the host session id 1 to 64 (the game server's cap on a session id), both
// of letters a-z and A-Z, digits, '.', '_' and '-'. Nothing here throws or keeps state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/account/online_config.hpp"

namespace velkstra::game::online_endpoint {

/// The switch of private online rooms: off in this build, so the room transport opens none.
inline constexpr bool ONLINE_ENABLED = false;
inline constexpr std::string_view ONLINE_MESSAGE = "Le mode en ligne sera disponible prochainement.";
/// Whether private online rooms open: ONLINE_ENABLED, unless a test turned them on for its length.
bool enabled();
struct EnabledForTest {
    explicit EnabledForTest(bool value = true);
    ~EnabledForTest();
    EnabledForTest(const EnabledForTest&) = delete;
    EnabledForTest& operator=(const EnabledForTest&) = delete;
    bool previous;
};

inline constexpr std::size_t MATCH_ID_MAX = 128;
inline constexpr std::size_t HOST_SESSION_MAX = 64;

/// Where a private online room's connection goes: the public host on 443 (https, wss), or in a
/// developer build the loopback route of "--qz-private-local=<port>" (plain http and ws). The
/// invitations name the public endpoint either way.
online_config::Route route();
/// "wss://" + the public host: the text that asks for a new private room.
std::string endpoint();
/// endpoint() + "/qz-match/": the start of every invitation endpoint.
std::string match_path();
/// Not empty, at most `max_length` characters, each a letter, a digit, '.', '_' or '-'.
bool valid_id(std::string_view value, std::size_t max_length = MATCH_ID_MAX);
/// {"match_id", "host_session"} of a valid invitation endpoint, else an empty record.
Record parse_endpoint(std::string_view value);
/// match_path() + match id + "/" + host session id.
std::string invitation_endpoint(std::string_view match_id, std::string_view host_session);

}  // namespace velkstra::game::online_endpoint
