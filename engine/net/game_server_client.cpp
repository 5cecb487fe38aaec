/*
 * Turns each account, session or RPC call into one HTTP request, hands it to the queue and
 * converts the answer into a typed reply in the completion. Answers are sorted in a fixed order: a
 * transport failure first, then a status outside 2xx, then, where the call reads a body, content
 * that cannot be used, and only then success. What a session knows about its user and expiry comes
 * from the claims of its tokens, decoded here without a signature check. The queued completions
 * hold the caller's callback and never the client itself.
 */
#include "engine/net/game_server_client.hpp"

#include <utility>

#include "engine/crypto/crypto.hpp"

namespace velkstra::net {

namespace {

// TOKEN_LIMIT bounds the encoded token and its decoded claims, and three times its value (24576
// bytes) bounds a session reply, so changing it moves all three.
constexpr std::size_t TOKEN_LIMIT = 8192;
constexpr std::size_t ID_LIMIT = 128;
constexpr std::size_t NAME_LIMIT = 128;
constexpr std::size_t VAR_LIMIT = 256;

// Ids and names from the server end up in file names and on screen: printable ASCII only.
bool plain_text(std::string_view value, std::size_t limit) {
    // An empty value fails, so callers need no separate test for a missing id. The limit is
    // inclusive: with ID_LIMIT, 128 characters pass and 129 do not.
    if (value.empty() || value.size() > limit) return false;
    // The range starts just above the space, so "a b" fails, as do control bytes and the bytes of
    // a multi-byte UTF-8 character.
    for (const unsigned char c : value)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

// Decodes the middle one of three dot-separated parts as a JSON object. An empty token has no dot
// and gives nullopt, which is how callers notice a missing one.
std::optional<Record> jwt_claims(std::string_view token) {
    if (token.size() > TOKEN_LIMIT) return std::nullopt;
    const auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = token.find('.', first + 1);
    // Exactly two dots are accepted: "a.b.c" passes, "a.b" and "a.b.c.d" do not.
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return std::nullopt;
    // JWT parts use the URL-safe base64 alphabet without padding, so both are brought to the
    // standard form before decoding: a part of six characters gains two '=' to reach eight.
    std::string middle(token.substr(first + 1, second - first - 1));
    for (char& c : middle) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (middle.size() % 4 != 0) middle.push_back('=');
    const auto decoded = crypto::base64_decode(middle);
    if (!decoded) return std::nullopt;
    auto claims = records::parse_json(*decoded, TOKEN_LIMIT);
    if (!claims || !claims->is_object()) return std::nullopt;
    return claims;
}

// A result of 0 means unknown, and both expiry tests treat that as expired. Fractions are dropped:
// 1700000000.9 becomes 1700000000.
std::int64_t claim_time(const Record& claims) {
    const auto it = claims.find("exp");
    if (it == claims.end() || !it->is_number()) return 0;
    const double v = it->get<double>();
    // The negated form also catches NaN, for which both comparisons are false. The upper bound
    // keeps the cast to int64 in range.
    if (!(v > 0 && v < 1e12)) return 0;
    return static_cast<std::int64_t>(v);
}

// Leaves http_status at 0, which is what makes answered() false.
GameServerError transport_error(const std::string& reason) {
    GameServerError e;
    e.reason = reason.empty() ? "transport" : reason;
    return e;
}

// An answered call that is not a 2xx: its status and, when the body says, its gRPC status.
std::optional<GameServerError> status_error(const HttpResponse& r) {
    if (r.status >= 200 && r.status < 300) return std::nullopt;
    GameServerError e;
    e.http_status = r.status;
    e.reason = "http_error";
    // The body only adds detail: when it is not a JSON object, or its code lies outside 0 to 16,
    // grpc_status stays 0 and the HTTP status alone describes the failure.
    if (const auto body = records::parse_json(r.body, 64 * 1024); body && body->is_object()) {
        const auto it = body->find("code");
        if (it != body->end() && it->is_number_integer()) {
            const auto code = it->get<std::int64_t>();
            if (code >= 0 && code <= 16) e.grpc_status = static_cast<int>(code);
        }
    }
    return e;
}

// For a 2xx answer with unusable content. The real status is kept, so answered() is true while
// revokes() stays false.
GameServerError bad_reply(int status) {
    GameServerError e;
    e.http_status = status;
    e.reason = "bad_reply";
    return e;
}

// Shared by the authentication calls and refresh(), whose answers have the same shape.
SessionReply session_reply(const Result<HttpResponse>& r) {
    SessionReply out;
    if (!r.ok()) {
        out.error = transport_error(r.reason());
        return out;
    }
    if (auto e = status_error(r.value())) {
        out.error = *e;
        return out;
    }
    const auto body = records::parse_json(r.value().body, TOKEN_LIMIT * 3);
    if (!body || !body->is_object()) {
        out.error = bad_reply(r.value().status);
        return out;
    }
    // The type is tested before get, which throws on a mismatch. A missing or mistyped field
    // becomes empty or false, and an empty token then fails the valid() test below.
    const auto token = body->value("token", Record()).is_string() ? (*body)["token"].get<std::string>() : "";
    const auto refresh = body->value("refresh_token", Record()).is_string() ? (*body)["refresh_token"].get<std::string>() : "";
    const bool created = body->value("created", Record()).is_boolean() && (*body)["created"].get<bool>();
    auto session = GameServerSession::from_tokens(token, refresh, created);
    if (!session.valid()) {
        out.error = bad_reply(r.value().status);
        return out;
    }
    out.ok = true;
    out.value = std::move(session);
    return out;
}

std::string bool_word(bool v) { return v ? "true" : "false"; }

}  // namespace

// The access token decides validity: without readable claims and a plain uid, the session comes
// back without tokens and valid() is false. A refresh token that does not decode is dropped, yet
// the session stays valid.
GameServerSession GameServerSession::from_tokens(std::string token, std::string refresh_token, bool created) {
    GameServerSession s;
    const auto claims = jwt_claims(token);
    if (!claims) return s;
    const auto uid = claims->value("uid", Record());
    if (!uid.is_string() || !plain_text(uid.get<std::string>(), ID_LIMIT)) return s;
    s.user_id = uid.get<std::string>();
    // A name or variable over its limit is left out whole, not cut, and does not invalidate the
    // session.
    const auto usn = claims->value("usn", Record());
    if (usn.is_string() && usn.get<std::string>().size() <= NAME_LIMIT) s.username = usn.get<std::string>();
    const auto vrs = claims->value("vrs", Record());
    if (vrs.is_object())
        for (auto it = vrs.begin(); it != vrs.end(); ++it)
            if (it.value().is_string() && it.key().size() <= 64 && it.value().get<std::string>().size() <= VAR_LIMIT)
                s.vars[it.key()] = it.value();
    s.expires_at = claim_time(*claims);
    // The claims are a separate record by now, so the token text can be moved away.
    s.token = std::move(token);
    if (const auto rc = jwt_claims(refresh_token)) {
        s.refresh_expires_at = claim_time(*rc);
        s.refresh_token = std::move(refresh_token);
    }
    s.created = created;
    return s;
}

// Leaves token empty, so valid() is false even when the user id is known. If the refresh token
// does not decode, refresh_token stays empty and refresh_expired() returns true.
GameServerSession GameServerSession::from_refresh(std::string refresh_token) {
    GameServerSession s;
    if (const auto rc = jwt_claims(refresh_token)) {
        s.refresh_expires_at = claim_time(*rc);
        const auto uid = rc->value("uid", Record());
        if (uid.is_string() && plain_text(uid.get<std::string>(), ID_LIMIT)) s.user_id = uid.get<std::string>();
        s.refresh_token = std::move(refresh_token);
    }
    return s;
}

// An unknown expiry counts as due. With expires_at 1000 and now 950, 50 seconds remain, so a
// window of 60 gives true and one of 30 gives false.
bool GameServerSession::expires_within(std::int64_t now, double seconds) const {
    return expires_at <= 0 || static_cast<double>(expires_at - now) <= seconds;
}

// The boundary counts as expired: the result is true when refresh_expires_at equals now.
bool GameServerSession::refresh_expired(std::int64_t now) const {
    return refresh_token.empty() || refresh_expires_at <= 0 || refresh_expires_at <= now;
}

// A missing variable and one holding empty text both give an empty string.
std::string GameServerSession::var(std::string_view key) const {
    const auto it = vars.find(std::string(key));
    return it != vars.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Separates a refused session from a passing failure. A timeout or a plain 500 gives false, but a
// 500 whose body carries code 16 gives true.
bool GameServerError::revokes() const {
    return http_status == 401 || http_status == 403 || grpc_status == 7 || grpc_status == 16;
}

GameServerClient::GameServerClient(GameServerRoute route, std::shared_ptr<HttpTransport> transport)
    : route_(std::move(route)), queue_(std::make_unique<HttpQueue>(std::move(transport))) {}

GameServerClient::GameServerClient(GameServerRoute route, std::unique_ptr<HttpChannel> channel)
    : route_(std::move(route)), queue_(std::move(channel)) {}

GameServerClient::~GameServerClient() = default;

std::string GameServerClient::origin() const {
    return route_.scheme + "://" + route_.host + ":" + std::to_string(route_.port);
}

// Common part of the calls; each adds its own Authorization header afterwards. The path joins the
// URL unescaped, so it must already be valid there.
HttpRequest GameServerClient::request(std::string method, std::string path, std::string body) const {
    HttpRequest r;
    r.method = std::move(method);
    r.url = origin() + path;
    r.body = std::move(body);
    r.timeout_s = route_.timeout_s;
    r.max_body_bytes = route_.max_body_bytes;
    r.ca_file = route_.ca_file;
    r.headers.emplace_back("Accept", "application/json");
    if (!r.body.empty()) r.headers.emplace_back("Content-Type", "application/json");
    return r;
}

// The server key is the user name of the Basic scheme and the password is empty, hence the colon
// after the key.
void GameServerClient::authenticate(std::string_view kind, Record body, bool create, SessionDone done) {
    auto r = request("POST", "/v2/account/authenticate/" + std::string(kind) + "?create=" + bool_word(create), body.dump());
    r.headers.emplace_back("Authorization", "Basic " + crypto::base64_encode(route_.server_key + ":"));
    queue_->start(std::move(r), [done = std::move(done)](Result<HttpResponse> reply) { done(session_reply(reply)); });
}

void GameServerClient::authenticate_device(std::string_view id, bool create, SessionDone done) {
    authenticate("device", Record{{"id", std::string(id)}}, create, std::move(done));
}

void GameServerClient::authenticate_custom(std::string_view id, bool create, SessionDone done) {
    authenticate("custom", Record{{"id", std::string(id)}}, create, std::move(done));
}

void GameServerClient::authenticate_google(std::string_view id_token, bool create, SessionDone done) {
    authenticate("google", Record{{"token", std::string(id_token)}}, create, std::move(done));
}

// Uses the server key and not the bearer token, so a session from from_refresh() is enough. The
// refresh token is copied into the body, and the session need not outlive the call.
void GameServerClient::refresh(const GameServerSession& session, SessionDone done) {
    auto r = request("POST", "/v2/account/session/refresh", Record{{"token", session.refresh_token}}.dump());
    r.headers.emplace_back("Authorization", "Basic " + crypto::base64_encode(route_.server_key + ":"));
    queue_->start(std::move(r), [done = std::move(done)](Result<HttpResponse> reply) { done(session_reply(reply)); });
}

void GameServerClient::logout(const GameServerSession& session, std::function<void(EmptyReply)> done) {
    auto r = request("POST", "/v2/session/logout",
                     Record{{"token", session.token}, {"refresh_token", session.refresh_token}}.dump());
    r.headers.emplace_back("Authorization", "Bearer " + session.token);
    queue_->start(std::move(r), [done = std::move(done)](Result<HttpResponse> reply) {
        EmptyReply out;
        if (!reply.ok()) out.error = transport_error(reply.reason());
        else if (auto e = status_error(reply.value())) out.error = *e;
        else out.ok = out.value = true;
        // A logout may be sent without a callback; its result is then dropped.
        if (done) done(out);
    });
}

void GameServerClient::get_account(const GameServerSession& session, std::function<void(AccountReply)> done) {
    auto r = request("GET", "/v2/account", "");
    r.headers.emplace_back("Authorization", "Bearer " + session.token);
    queue_->start(std::move(r), [done = std::move(done)](Result<HttpResponse> reply) {
        AccountReply out;
        if (!reply.ok()) {
            out.error = transport_error(reply.reason());
        } else if (auto e = status_error(reply.value())) {
            out.error = *e;
        } else {
            const auto body = records::parse_json(reply.value().body, 64 * 1024);
            // Anything other than an object with a user object ends as a null record, which the id
            // test below turns into bad_reply.
            const Record user = body && body->is_object() ? body->value("user", Record()) : Record();
            const Record id = user.is_object() ? user.value("id", Record()) : Record();
            if (!id.is_string() || !plain_text(id.get<std::string>(), ID_LIMIT)) {
                out.error = bad_reply(reply.value().status);
            } else {
                // Only the fields callers use, each a short text.
                Record clean = Record::object();
                // A field that is missing, not text or too long is skipped without failing the
                // call. An accepted id is always kept here because ID_LIMIT and NAME_LIMIT are
                // equal; raising only the first would break that.
                for (const char* key : {"id", "username", "display_name", "google_id"}) {
                    const auto v = user.value(key, Record());
                    if (v.is_string() && v.get<std::string>().size() <= NAME_LIMIT) clean[key] = v;
                }
                // The address the server verified: one printable word with a single '@'.
                const auto email = user.value("email", Record());
                if (email.is_string() && plain_text(email.get<std::string>(), 254)) {
                    const auto& text = email.get<std::string>();
                    const auto at = text.find('@');
                    // "a@b" passes, while "@b", "a@" and "a@b@c" do not; the record then has no
                    // email but the call still succeeds.
                    if (at != std::string::npos && at > 0 && at + 1 < text.size() && text.find('@', at + 1) == std::string::npos)
                        clean["email"] = email;
                }
                out.ok = true;
                out.value = std::move(clean);
            }
        }
        done(std::move(out));
    });
}

void GameServerClient::rpc(const GameServerSession& session, std::string_view name, std::string_view payload,
                           std::function<void(TextReply)> done) {
    TextReply refused;
    // '/', '?' and '#' would change the structure of the URL, and '%' could begin an escape.
    if (!plain_text(name, 64) || name.find_first_of("/?#%") != std::string_view::npos) {
        refused.error.reason = "bad_name";
        done(std::move(refused));
        return;
    }
    // Dumping the payload as a Record string adds quotes and escapes: {"a":1} travels as
    // "{\"a\":1}".
    auto r = request("POST", "/v2/rpc/" + std::string(name), Record(std::string(payload)).dump());
    r.headers.emplace_back("Authorization", "Bearer " + session.token);
    // Copied so that the completion does not reach back into the client for it.
    const std::size_t limit = route_.max_body_bytes;
    queue_->start(std::move(r), [done = std::move(done), limit](Result<HttpResponse> reply) {
        TextReply out;
        if (!reply.ok()) {
            out.error = transport_error(reply.reason());
        } else if (auto e = status_error(reply.value())) {
            out.error = *e;
        } else {
            const auto body = records::parse_json(reply.value().body, limit);
            if (!body || !body->is_object()) {
                out.error = bad_reply(reply.value().status);
            } else {
                // An answer without a text payload still counts as a success, with an empty value.
                const auto p = body->value("payload", Record());
                out.ok = true;
                out.value = p.is_string() ? p.get<std::string>() : std::string();
            }
        }
        done(std::move(out));
    });
}

void GameServerClient::poll() { queue_->poll(); }

std::size_t GameServerClient::pending() const { return queue_->pending(); }

}  // namespace velkstra::net
