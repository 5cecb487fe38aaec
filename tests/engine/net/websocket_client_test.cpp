// The WebSocket client against small loopback servers: a wss echo server whose certificate a
// test CA signs (trusted only when the client is given that CA), a listener that accepts and
// never answers (the connect time-out), and the routes refused before anything is sent. The
// talking cases run with the socket on its own thread and on the caller's (its work done in
// `poll` and `send`).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/net/websocket_client.hpp"
#include "support/temp_dir.hpp"
#include "support/test_tls.hpp"

namespace velkstra::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using Kind = WebSocketEvent::Kind;

// Polls until an event of one of the wanted kinds arrives (bounded); the events seen before it
// are kept in `seen`.
WebSocketEvent wait_for(WebSocketClient& client, std::initializer_list<Kind> kinds, double seconds = 10.0,
                        std::vector<WebSocketEvent>* seen = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        for (auto& event : client.poll()) {
            if (std::find(kinds.begin(), kinds.end(), event.kind) != kinds.end()) return event;
            if (seen) seen->push_back(event);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WebSocketEvent{Kind::failed, {}, "test_wait"};
}

// A wss server on a free loopback port that echoes every text message until the client closes.
class EchoServer {
public:
    explicit EchoServer(const test_support::TestTls& tls) : tls_context_(asio::ssl::context::tls_server) {
        tls_context_.use_certificate_chain(asio::buffer(tls.server_cert_pem));
        tls_context_.use_private_key(asio::buffer(tls.server_key_pem), asio::ssl::context::pem);
        acceptor_.open(tcp::v4());
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { serve(); });
    }
    ~EchoServer() {
        beast::error_code ec;
        acceptor_.close(ec);
        io_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    void serve() {
        beast::error_code ec;
        tcp::socket socket(io_);
        acceptor_.accept(socket, ec);
        if (ec) return;
        beast::websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(socket), tls_context_);
        ws.next_layer().handshake(asio::ssl::stream_base::server, ec);
        if (ec) return;
        ws.accept(ec);
        while (!ec) {
            beast::flat_buffer buffer;
            ws.read(buffer, ec);
            if (ec) break;
            ws.text(true);
            ws.write(buffer.data(), ec);
        }
    }

    asio::io_context io_;
    asio::ssl::context tls_context_;
    tcp::acceptor acceptor_{io_};
    int port_ = 0;
    std::thread thread_;
};

WebSocketRoute route_to(int port, std::string scheme = "wss") {
    WebSocketRoute route;
    route.scheme = std::move(scheme);
    route.host = "localhost";
    route.port = port;
    route.target = "/ws?token=secret";
    route.connect_timeout_s = 3.0;
    return route;
}

class WebSocketClientIo : public ::testing::TestWithParam<bool> {
protected:
    WebSocketRoute route_to(int port, std::string scheme = "wss") const {
        auto route = net::route_to(port, std::move(scheme));
        route.io_on_caller = GetParam();
        return route;
    }
};

INSTANTIATE_TEST_SUITE_P(Threads, WebSocketClientIo, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnCaller" : "OwnThread"; });

TEST_P(WebSocketClientIo, WssTalksOnlyToAServerItsTrustAnchorsVouchFor) {
    const auto tls = test_support::TestTls::make();
    ASSERT_FALSE(tls.ca_pem.empty());
    test_support::TempDir dir;
    const auto ca = dir.path() / "ca.pem";
    ASSERT_TRUE(tls.write_ca(ca));
    {
        EchoServer server(tls);
        WebSocketClient client;
        auto route = route_to(server.port());
        route.ca_file = ca.string();
        client.connect(route);
        ASSERT_EQ(wait_for(client, {Kind::opened, Kind::failed}).kind, Kind::opened);
        EXPECT_TRUE(client.is_open());
        ASSERT_TRUE(client.send(std::string(40000, 'x') + "é"));
        const auto echo = wait_for(client, {Kind::message, Kind::failed, Kind::closed});
        EXPECT_EQ(echo.kind, Kind::message);
        EXPECT_EQ(echo.text, std::string(40000, 'x') + "é");
        // Texts sent back to back, each written while the one before may still be going out,
        // all arrive, in order.
        for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(client.send(text));
        std::vector<std::string> echoes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (echoes.size() < 3 && std::chrono::steady_clock::now() < deadline) {
            for (auto& event : client.poll())
                echoes.push_back(event.kind == Kind::message ? event.text : "not a message");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(echoes, (std::vector<std::string>{"one", "two", "three"}));
        EXPECT_EQ(client.buffered_bytes(), 0u);
        client.close();
        EXPECT_FALSE(client.send("late"));
        EXPECT_TRUE(client.poll().empty());
    }
    {
        // The same server without its CA: the handshake is refused, nothing is sent.
        EchoServer server(tls);
        WebSocketClient client;
        client.connect(route_to(server.port()));
        const auto event = wait_for(client, {Kind::opened, Kind::failed});
        EXPECT_EQ(event.kind, Kind::failed);
        EXPECT_EQ(event.reason, "tls");
        EXPECT_FALSE(client.send("nothing"));
    }
}

TEST_P(WebSocketClientIo, ConnectGivesUpAfterItsTimeOut) {
    // Accepts the TCP connection (the backlog does) and never answers the upgrade.
    asio::io_context io;
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    auto route = route_to(acceptor.local_endpoint().port(), "ws");
    route.host = "127.0.0.1";
    route.connect_timeout_s = 0.4;
    WebSocketClient client;
    const auto started = std::chrono::steady_clock::now();
    client.connect(route);
    const auto event = wait_for(client, {Kind::opened, Kind::failed}, 5.0);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(event.kind, Kind::failed);
    EXPECT_EQ(event.reason, "timeout");
    EXPECT_GE(waited, 0.35);
    EXPECT_LT(waited, 3.0);
}

// A plain ws server that upgrades one connection and then says nothing: it keeps reading (and so
// answers pings) when `answers`, else it reads nothing more until it is destroyed.
class QuietServer {
public:
    explicit QuietServer(bool answers) : answers_(answers) {
        acceptor_.open(tcp::v4());
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { serve(); });
    }
    ~QuietServer() {
        done_ = true;
        beast::error_code ec;
        acceptor_.close(ec);
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        thread_.join();
    }
    int port() const { return port_; }

private:
    void serve() {
        beast::error_code ec;
        acceptor_.accept(socket_, ec);
        if (ec) return;
        beast::websocket::stream<tcp::socket&> ws(socket_);
        ws.accept(ec);
        while (!ec && !done_) {
            if (!answers_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            beast::flat_buffer buffer;
            ws.read(buffer, ec);
        }
    }

    bool answers_;
    std::atomic<bool> done_{false};
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    tcp::socket socket_{io_};
    int port_ = 0;
    std::thread thread_;
};

TEST_P(WebSocketClientIo, ASilentPeerIsPingedAndLostOnlyWhenItDoesNotAnswer) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "answers pings" : "deaf");
        QuietServer server(answers);
        auto route = route_to(server.port(), "ws");
        route.idle_timeout_s = 0.6;
        WebSocketClient client;
        client.connect(route);
        ASSERT_EQ(wait_for(client, {Kind::opened, Kind::failed}, 5.0).kind, Kind::opened);
        const auto started = std::chrono::steady_clock::now();
        // Three idle times: a peer answering the pings keeps the connection; a deaf one loses
        // it after one idle time.
        const auto event = wait_for(client, {Kind::closed, Kind::failed}, 1.8);
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (answers) {
            EXPECT_EQ(event.reason, "test_wait");
            EXPECT_TRUE(client.is_open());
        } else {
            EXPECT_EQ(event.kind, Kind::closed);
            EXPECT_EQ(event.reason, "transport");
            EXPECT_GE(waited, 0.5);
            EXPECT_FALSE(client.is_open());
        }
        client.close();
    }
}

TEST(WebSocketClient, RoutesRefusedBeforeConnecting) {
    struct Case {
        const char* what;
        WebSocketRoute route;
        const char* reason;
    };
    auto plain_remote = route_to(80, "ws");
    plain_remote.host = "example.org";
    auto no_host = route_to(443);
    no_host.host = "";
    auto bad_scheme = route_to(443, "http");
    auto bad_target = route_to(443);
    bad_target.target = "ws";
    const Case cases[] = {{"plain ws off loopback", plain_remote, "insecure_url"},
                          {"no host", no_host, "bad_url"},
                          {"not a WebSocket scheme", bad_scheme, "bad_url"},
                          {"a target that is not a path", bad_target, "bad_url"}};
    for (const auto& c : cases) {
        WebSocketClient client;
        client.connect(c.route);
        const auto events = client.poll();
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].kind, Kind::failed) << c.what;
        EXPECT_EQ(events[0].reason, c.reason) << c.what;
    }
}

}  // namespace
}  // namespace velkstra::net
