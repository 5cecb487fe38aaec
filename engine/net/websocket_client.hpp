// WebSocket client (RFC 6455 text messages) on Boost.Beast, for a long-lived connection to a
// server: the socket runs on a thread of its own and the caller polls its events from its loop.
// A route with `io_on_caller` has no thread: the caller's `poll()` reads what arrived since the
// last one and `send` writes at once (its completion, which `buffered_bytes` waits for, is seen
// at the next `poll` or `send`), so a loop that polls at a steady rate (a match server's)
// is not woken between its frames for every message that comes in.
//
// Invariants: `wss` always verifies the server's certificate and host name (a test adds its own
// CA through `ca_file`, never by switching verification off); plain `ws` is accepted only towards
// loopback hosts; the connect (TCP, TLS and upgrade) must finish within `connect_timeout_s`, and
// an open connection that hears nothing for `idle_timeout_s` is lost;
// an incoming message longer than `max_message_bytes` closes the connection unread. The target
// (which may carry a session token in its query) is never logged, nor is any message text.
//
// Events arrive in order through `poll()`: one `opened` or one `failed`, then `message`s, then at
// most one `closed`. After `close()` (or destruction) no event is delivered any more.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velkstra::net {

struct WebSocketRoute {
    std::string scheme = "wss";  // "wss", or "ws" towards a loopback host
    std::string host;
    int port = 443;
    std::string target = "/";    // path and query
    std::string ca_file;         // extra trust anchor (PEM); empty: the system store
    double connect_timeout_s = 8.0;
    std::size_t max_message_bytes = 1u << 20;
    /// Once open: a peer silent (no message, no control frame) for half of this is pinged, and
    /// for all of it the connection is lost ("transport").
    double idle_timeout_s = 30.0;
    bool io_on_caller = false;   // no socket thread: the socket's work runs in `poll` and `send`
};

struct WebSocketEvent {
    enum class Kind { opened, message, closed, failed };
    Kind kind = Kind::message;
    std::string text;    // the message
    std::string reason;  // failed/closed: "bad_url", "insecure_url", "connect", "timeout", "tls",
                         // "handshake", "too_large", "closed", "transport"
};

class WebSocketClient {
public:
    WebSocketClient();
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    /// Starts connecting; the outcome arrives as an `opened` or `failed` event. Once only.
    void connect(WebSocketRoute route);
    /// Queues one text message; false (nothing queued) when the socket is not open.
    bool send(std::string text);
    /// The events since the last call.
    std::vector<WebSocketEvent> poll();
    /// Bytes queued and not yet written to the socket.
    std::size_t buffered_bytes() const;
    bool is_open() const;
    /// Closes the connection and stops its thread; no event follows.
    void close();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace velkstra::net
