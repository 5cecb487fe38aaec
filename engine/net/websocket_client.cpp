#include "engine/net/websocket_client.hpp"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>

#include "engine/core/loop_wake.hpp"

namespace velkstra::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

bool loopback_host(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

}  // namespace

struct WebSocketClient::State {
    asio::io_context io;
    std::thread thread;
    std::mutex mutex;
    std::vector<WebSocketEvent> events;
    std::atomic<std::size_t> buffered{0};
    // Texts in the connection's queue, the one being written included.
    std::atomic<std::size_t> queued{0};
    std::atomic<bool> open{false};
    std::atomic<bool> stopped{false};
    bool started = false;
    bool on_caller = false;
    std::function<void(std::string)> write;  // runs on the socket's thread
    std::function<void()> shut;               // runs on the socket's thread

    void push(WebSocketEvent event) {
        if (stopped) return;
        {
            const std::lock_guard lock(mutex);
            events.push_back(std::move(event));
        }
        // A socket run on the caller's thread pushes from inside the loop's own poll: nothing waits.
        if (!on_caller) loop_wake::signal();
    }
    void fail(std::string reason) { push({WebSocketEvent::Kind::failed, {}, std::move(reason)}); }
};

namespace {

using Plain = websocket::stream<beast::tcp_stream>;
using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// One connection over a stream type; it lives as long as one of its handlers holds it.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
    template <class... Args>
    Connection(WebSocketClient::State& state, WebSocketRoute route, Args&&... args)
        : state_(state), route_(std::move(route)), resolver_(state.io), timer_(state.io), idle_timer_(state.io),
          ws_(std::forward<Args>(args)...) {}

    void start() {
        auto self = this->shared_from_this();
        timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(route_.connect_timeout_s)));
        timer_.async_wait([self](beast::error_code ec) {
            if (ec || self->connected_) return;
            self->timed_out_ = true;
            self->resolver_.cancel();
            beast::get_lowest_layer(self->ws_).cancel();
        });
        resolver_.async_resolve(route_.host, std::to_string(route_.port),
                                [self](beast::error_code ec, tcp::resolver::results_type results) {
                                    if (ec) return self->connect_failed("connect");
                                    beast::get_lowest_layer(self->ws_).async_connect(
                                        results, [self](beast::error_code ec2, const tcp::endpoint&) {
                                            if (ec2) return self->connect_failed("connect");
                                            self->secure_handshake();
                                        });
                                });
    }

    void write(std::string text) {
        if (!connected_ || closing_) {
            state_.buffered -= text.size();
            return;
        }
        outbound_.push_back(std::move(text));
        ++state_.queued;
        if (outbound_.size() == 1) write_next();
    }

    void shut() {
        closing_ = true;
        idle_timer_.cancel();
        if (!connected_) {
            timer_.cancel();
            resolver_.cancel();
            beast::get_lowest_layer(ws_).cancel();
            state_.io.stop();
            return;
        }
        auto self = this->shared_from_this();
        // A peer that does not answer the close handshake quickly is cut off.
        timer_.expires_after(std::chrono::milliseconds(500));
        timer_.async_wait([self](beast::error_code ec) {
            if (!ec) self->state_.io.stop();
        });
        ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->state_.io.stop(); });
    }

private:
    void connect_failed(const char* reason) {
        timer_.cancel();
        state_.fail(timed_out_ ? "timeout" : reason);
    }

    void secure_handshake() {
        if constexpr (std::is_same_v<Stream, Secure>) {
            auto self = this->shared_from_this();
            auto& tls = ws_.next_layer();
            if (!SSL_set_tlsext_host_name(tls.native_handle(), route_.host.c_str())) return connect_failed("tls");
            tls.set_verify_mode(asio::ssl::verify_peer);
            tls.set_verify_callback(asio::ssl::host_name_verification(route_.host));
            tls.async_handshake(asio::ssl::stream_base::client, [self](beast::error_code ec) {
                if (ec) return self->connect_failed("tls");
                self->upgrade();
            });
        } else {
            upgrade();
        }
    }

    void upgrade() {
        auto self = this->shared_from_this();
        ws_.read_message_max(route_.max_message_bytes);
        ws_.text(true);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "velkstra"); }));
        const std::string host = route_.host + ":" + std::to_string(route_.port);
        ws_.async_handshake(host, route_.target, [self](beast::error_code ec) {
            if (ec) return self->connect_failed("handshake");
            self->timer_.cancel();
            if (self->closing_) return;
            self->connected_ = true;
            // From now on the WebSocket's close timeout governs the close handshake, and the idle
            // watch the silence: the stream's own idle timer would be set again at every read,
            // two timer syscalls and a cancelled wait per message on a busy socket.
            auto options = websocket::stream_base::timeout::suggested(beast::role_type::client);
            options.idle_timeout = websocket::stream_base::none();
            options.keep_alive_pings = false;
            self->ws_.set_option(options);
            self->ws_.control_callback([weak = std::weak_ptr<Connection>(self)](websocket::frame_type, beast::string_view) {
                if (auto me = weak.lock()) me->heard();
            });
            self->heard();
            self->watch_idle();
            self->state_.open = true;
            self->state_.push({WebSocketEvent::Kind::opened, {}, {}});
            self->read_next();
            if (!self->outbound_.empty()) self->write_next();
        });
    }

    void read_next() {
        auto self = this->shared_from_this();
        ws_.async_read(inbound_, [self](beast::error_code ec, std::size_t) {
            if (ec) return self->lost(ec);
            self->heard();
            if (!self->ws_.got_text()) {
                self->inbound_.consume(self->inbound_.size());
                return self->read_next();  // binary messages carry nothing of ours
            }
            self->state_.push({WebSocketEvent::Kind::message, beast::buffers_to_string(self->inbound_.data()), {}});
            self->inbound_.consume(self->inbound_.size());
            self->read_next();
        });
    }

    void write_next() {
        auto self = this->shared_from_this();
        ws_.async_write(asio::buffer(outbound_.front()), [self](beast::error_code ec, std::size_t) {
            self->state_.buffered -= self->outbound_.front().size();
            self->outbound_.pop_front();
            --self->state_.queued;
            if (ec) {
                for (const auto& text : self->outbound_) self->state_.buffered -= text.size();
                self->state_.queued -= self->outbound_.size();
                self->outbound_.clear();
                return;  // the read side reports the loss
            }
            if (!self->outbound_.empty()) self->write_next();
        });
    }

    void heard() {
        heard_at_ = std::chrono::steady_clock::now();
        pinged_ = false;
    }

    // A peer silent for half the idle time is pinged; silent for all of it, the connection is
    // lost (its read fails and reports it). Checked a few times per idle time, not per message.
    void watch_idle() {
        const auto idle = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(route_.idle_timeout_s));
        idle_timer_.expires_after(idle / 6);
        idle_timer_.async_wait([self = this->shared_from_this(), idle](beast::error_code ec) {
            if (ec || !self->connected_ || self->closing_) return;
            const auto silent = std::chrono::steady_clock::now() - self->heard_at_;
            if (silent >= idle) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
                beast::get_lowest_layer(self->ws_).cancel();
                return;
            }
            // One ping at a time: the stream holds a single one.
            if (silent >= idle / 2 && !self->pinged_ && !self->pinging_) {
                self->pinged_ = true;
                self->pinging_ = true;
                self->ws_.async_ping({}, [self](beast::error_code) { self->pinging_ = false; });
            }
            self->watch_idle();
        });
    }

    void lost(beast::error_code ec) {
        idle_timer_.cancel();
        if (!connected_) return;
        connected_ = false;
        state_.open = false;
        // The first queued text is being written: its completion accounts for it.
        for (std::size_t i = 1; i < outbound_.size(); ++i) state_.buffered -= outbound_[i].size();
        if (outbound_.size() > 1) {
            state_.queued -= outbound_.size() - 1;
            outbound_.erase(outbound_.begin() + 1, outbound_.end());
        }
        if (closing_) return;
        const char* reason = ec == websocket::error::closed ? "closed"
                             : ec == websocket::error::message_too_big ? "too_large"
                                                                        : "transport";
        state_.push({WebSocketEvent::Kind::closed, {}, reason});
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    WebSocketClient::State& state_;
    WebSocketRoute route_;
    tcp::resolver resolver_;
    asio::steady_timer timer_;
    asio::steady_timer idle_timer_;
    std::chrono::steady_clock::time_point heard_at_{};
    bool pinged_ = false;
    bool pinging_ = false;
    Stream ws_;
    beast::flat_buffer inbound_;
    std::deque<std::string> outbound_;
    bool connected_ = false;
    bool closing_ = false;
    bool timed_out_ = false;
};

// Runs the socket's handlers that are ready, without waiting (a socket on its caller's thread).
void run_ready(WebSocketClient::State& state) {
    if (state.io.stopped()) state.io.restart();
    state.io.poll();
}

template <class Stream, class... Args>
void launch(WebSocketClient::State& state, WebSocketRoute route, Args&&... args) {
    auto connection = std::make_shared<Connection<Stream>>(state, std::move(route), std::forward<Args>(args)...);
    state.write = [connection](std::string text) { connection->write(std::move(text)); };
    state.shut = [connection] { connection->shut(); };
    asio::post(state.io, [connection] { connection->start(); });
}

}  // namespace

WebSocketClient::WebSocketClient() : state_(std::make_shared<State>()) {}

WebSocketClient::~WebSocketClient() { close(); }

void WebSocketClient::connect(WebSocketRoute route) {
    State& s = *state_;
    if (s.started || s.stopped) return;
    s.started = true;
    s.on_caller = route.io_on_caller;
    if (route.host.empty() || route.port <= 0 || route.port > 65535 || route.target.empty() || route.target[0] != '/' ||
        (route.scheme != "ws" && route.scheme != "wss")) {
        s.fail("bad_url");
        return;
    }
    if (route.scheme == "ws" && !loopback_host(route.host)) {
        s.fail("insecure_url");
        return;
    }
    if (route.scheme == "wss") {
        // The context must outlive the stream: it is kept by the connection's stream itself.
        auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
        beast::error_code ec;
        context->set_default_verify_paths(ec);
        if (!route.ca_file.empty()) context->load_verify_file(route.ca_file, ec);
        if (ec && !route.ca_file.empty()) {
            s.fail("tls");
            return;
        }
        context->set_verify_mode(asio::ssl::verify_peer);
        auto connection = std::make_shared<Connection<Secure>>(s, route, s.io, *context);
        s.write = [connection, context](std::string text) { connection->write(std::move(text)); };
        s.shut = [connection, context] { connection->shut(); };
        asio::post(s.io, [connection] { connection->start(); });
    } else {
        launch<Plain>(s, std::move(route), s.io);
    }
    if (s.on_caller) run_ready(s);
    else s.thread = std::thread([&s] { s.io.run(); });
}

bool WebSocketClient::send(std::string text) {
    State& s = *state_;
    if (!s.open || s.stopped || !s.write) return false;
    s.buffered += text.size();
    if (s.on_caller) {
        // The socket takes the text while its write starts; the write's completion runs at the
        // next `poll` or `send`, which spares the reactor its polls for every message. A text
        // still waiting for its completion would hold this one back until then: it is finished
        // first.
        if (s.queued > 0) run_ready(s);
        s.write(std::move(text));
        return true;
    }
    asio::post(s.io, [&s, text = std::move(text)]() mutable { s.write(std::move(text)); });
    return true;
}

std::vector<WebSocketEvent> WebSocketClient::poll() {
    State& s = *state_;
    if (s.on_caller && !s.stopped) run_ready(s);
    const std::lock_guard lock(s.mutex);
    std::vector<WebSocketEvent> out;
    out.swap(s.events);
    return out;
}

std::size_t WebSocketClient::buffered_bytes() const { return state_->buffered; }

bool WebSocketClient::is_open() const { return state_->open && !state_->stopped; }

void WebSocketClient::close() {
    State& s = *state_;
    if (s.stopped.exchange(true)) return;
    s.open = false;
    if (s.thread.joinable()) {
        // The close handshake has its own short limit, then the socket's thread stops.
        if (s.shut) asio::post(s.io, [&s] { s.shut(); });
        s.thread.join();
    } else if (s.on_caller && s.started && s.shut) {
        // The same handshake and limit, run here; the bound only guards against a stop never
        // coming.
        if (s.io.stopped()) s.io.restart();
        asio::post(s.io, [&s] { s.shut(); });
        s.io.run_for(std::chrono::seconds(2));
    }
    s.write = nullptr;
    s.shut = nullptr;
    const std::lock_guard lock(s.mutex);
    s.events.clear();
}

}  // namespace velkstra::net
