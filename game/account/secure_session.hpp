// The saved refresh session, kept by the native account plugin as a JSON object text of exactly
// four keys: `schema` 1, `origin` (scheme://host:port of the game server), `refresh` (the refresh
// token) and `uid`. A text that is too long, does not parse, or names another server is erased
// as soon as it is read, so a session is never restored for another server. `saved_uid` is the
// user whose session was saved in this run.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/net/game_server_client.hpp"

namespace velkstra::game::secure_session {

bool supports(std::string_view method);
bool available();
// {} when nothing valid is kept for `origin`.
Record load_data(std::string_view origin);
bool save(const net::GameServerSession& session, std::string_view origin);
bool clear();
const std::string& saved_uid();
void reset();

}  // namespace velkstra::game::secure_session
