// Client of the game server's HTTP API: device, custom and Google authentication, session
// refresh, logout, reading the account and named RPCs. It knows nothing of the game: the RPC
// payloads are opaque JSON texts.
//
// Wire format (JSON over HTTP, one request per call):
//   POST /v2/account/authenticate/{device|custom|google}?create=<bool>   Basic <server key>:
//        body {"id": <id>} (device, custom) or {"token": <id token>} (google)
//   POST /v2/account/session/refresh     Basic <server key>:    body {"token": <refresh token>}
//        both answer {"token", "refresh_token", "created"}
//   POST /v2/session/logout              Bearer <token>: body {"token", "refresh_token"}
//   GET  /v2/account                     Bearer <token>: {"user": {"id", "username", "google_id"...}}
//   POST /v2/rpc/<name>                  Bearer <token>: body the payload text as a JSON string;
//        answers {"id", "payload": <answer text>}
//   Errors answer an HTTP status with {"error"|"message", "code": <gRPC status>}.
// Tokens are JWTs whose claims carry `uid`, `usn`, `exp` and the session variables `vrs`; the
// client reads them without checking the signature (the server does), only to know the user and
// when to refresh.
//
// Invariants: every reply body is capped (`max_body_bytes`); nothing of a token, key or id is
// ever logged; the server key goes only into the Basic header of the calls that need it;
// completions run on the caller's thread from `poll()` (only a refused RPC name answers at once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/net/http.hpp"

namespace velkstra::net {

// One session of the server: its two tokens and what their claims say.
struct GameServerSession {
    std::string token;
    std::string refresh_token;
    std::string user_id;
    std::string username;
    Record vars = Record::object();  // session variables (text values only)
    bool created = false;            // the authentication that made it created the account
    std::int64_t expires_at = 0;     // Unix seconds of the token; 0 when unknown
    std::int64_t refresh_expires_at = 0;

    // Reads the claims of both tokens; a token that does not decode leaves an invalid session.
    static GameServerSession from_tokens(std::string token, std::string refresh_token, bool created);
    // A session known only by its refresh token, to test its expiry and to refresh it.
    static GameServerSession from_refresh(std::string refresh_token);

    bool valid() const { return !token.empty() && !user_id.empty(); }
    bool expires_within(std::int64_t now, double seconds) const;
    bool refresh_expired(std::int64_t now) const;
    std::string var(std::string_view key) const;
};

// Why a call failed: `http_status` 0 and `grpc_status` 0 for a transport failure (no answer).
struct GameServerError {
    int http_status = 0;
    int grpc_status = 0;
    std::string reason;  // snake_case: "connect", "timeout", "http_error", "bad_reply", ...
    bool answered() const { return http_status != 0; }
    // 401 or 403, or gRPC 7 (permission denied) or 16 (unauthenticated).
    bool revokes() const;
};

template <class T>
struct GameServerReply {
    bool ok = false;
    T value{};
    GameServerError error;
};

using SessionReply = GameServerReply<GameServerSession>;
using AccountReply = GameServerReply<Record>;  // the account's `user` record, cleaned (id, username, display_name, google_id, email)
using TextReply = GameServerReply<std::string>;
using EmptyReply = GameServerReply<bool>;

struct GameServerRoute {
    std::string scheme = "https";  // "https" or "http" (loopback only, the transport enforces it)
    std::string host;
    int port = 443;
    std::string server_key;
    double timeout_s = 8.0;
    std::size_t max_body_bytes = 256 * 1024;
    std::string ca_file;  // extra trust anchor for tests; empty: the system store
};

class GameServerClient {
public:
    GameServerClient(GameServerRoute route, std::shared_ptr<HttpTransport> transport);
    // Every request goes through `channel` (which may refuse some by its own rule).
    GameServerClient(GameServerRoute route, std::unique_ptr<HttpChannel> channel);
    ~GameServerClient();
    GameServerClient(const GameServerClient&) = delete;
    GameServerClient& operator=(const GameServerClient&) = delete;

    using SessionDone = std::function<void(SessionReply)>;

    void authenticate_device(std::string_view id, bool create, SessionDone done);
    void authenticate_custom(std::string_view id, bool create, SessionDone done);
    void authenticate_google(std::string_view id_token, bool create, SessionDone done);
    void refresh(const GameServerSession& session, SessionDone done);
    void logout(const GameServerSession& session, std::function<void(EmptyReply)> done);
    void get_account(const GameServerSession& session, std::function<void(AccountReply)> done);
    // `payload` is sent as the RPC's text; the answer is the RPC's text (empty when it had none).
    // A name that cannot be a path segment is refused at once ("bad_name"), nothing is sent.
    void rpc(const GameServerSession& session, std::string_view name, std::string_view payload,
             std::function<void(TextReply)> done);

    // Delivers finished calls (call it every frame).
    void poll();
    std::size_t pending() const;
    const GameServerRoute& route() const { return route_; }
    // scheme://host:port
    std::string origin() const;

private:
    void authenticate(std::string_view kind, Record body, bool create, SessionDone done);
    HttpRequest request(std::string method, std::string path, std::string body) const;

    GameServerRoute route_;
    std::unique_ptr<HttpChannel> queue_;
};

}  // namespace velkstra::net
