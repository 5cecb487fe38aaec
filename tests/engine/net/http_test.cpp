/*
 * Exercises the HTTP transport and its request queue against loopback servers, one with TLS and
 * one without. The fixture writes a test CA to a temporary directory, and its helper builds a
 * valid HTTPS request from which a test departs in the point it is about. Direct sends show how
 * outcomes are split: a status from the server is a successful result, whatever its number, while
 * a request that got no usable answer carries a short reason word. The queue tests then check
 * thread, order, cancellation and destruction, with callbacks running from poll(). Slow handlers
 * keep a request in flight while the test acts on the queue.
 */
#include "engine/net/http.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_tls.hpp"

namespace velkstra::net {
namespace {

using test_support::LoopbackServer;
using test_support::ServedReply;
using test_support::ServedRequest;
using test_support::TempDir;
using test_support::TestTls;

// One CA and leaf for the whole suite: RSA key generation is the slow part.
const TestTls& tls() {
    // Made on the first call and kept until the program ends, so the pointer each fixture hands to
    // its server stays valid.
    static const TestTls made = TestTls::make();
    return made;
}

// Each test gets new servers, so the request counts below include only its own traffic.
class HttpClient : public ::testing::Test {
protected:
    void SetUp() override {
        // Fatal checks, because without the CA or a listening server the tests would fail with
        // misleading TLS or connection reasons.
        ASSERT_FALSE(tls().ca_pem.empty());
        ca_ = (dir_ / "ca.pem").string();
        // Requests name their CA by path, so it has to exist as a file.
        ASSERT_TRUE(tls().write_ca(ca_));
        ASSERT_TRUE(https_.running());
        ASSERT_TRUE(http_.running());
        // Echoes the method and body, so one reply proves that both arrived. The mixed-case header
        // name gives the lower-casing check something to work on.
        const auto hello = [](const ServedRequest& r) {
            ServedReply reply;
            reply.body = "hello " + r.method + " " + r.body;
            reply.headers = {{"X-Answer", "42"}};
            return reply;
        };
        https_.on("/hello", hello);
        http_.on("/hello", hello);
    }

    // The starting point for the tests: trusted CA, TLS server and a time limit well above any
    // loopback exchange. Changing a single field then isolates its effect.
    HttpRequest secure(const std::string& path) const {
        HttpRequest request;
        request.url = https_.url(path);
        request.ca_file = ca_;
        request.timeout_s = 5.0;
        return request;
    }

    TempDir dir_;
    std::string ca_;
    LoopbackServer https_{&tls()};
    LoopbackServer http_;
};

TEST_F(HttpClient, HttpsExchangeCarriesHeadersAndBodyBothWays) {
    HttpRequest request = secure("/hello");
    request.method = "POST";
    request.body = R"({"a":1})";
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    const auto reply = curl_transport()->send(request);
    ASSERT_TRUE(reply.ok()) << reply.reason();
    EXPECT_EQ(reply.value().status, 200);
    EXPECT_EQ(reply.value().body, R"(hello POST {"a":1})");
    EXPECT_EQ(reply.value().header("x-answer"), "42");
    EXPECT_EQ(reply.value().header("X-ANSWER"), "42");
    EXPECT_EQ(reply.value().header("absent"), "");
    // Compares each stored name with a lower-case copy of itself: names are kept in lower case,
    // which lets the lookups above ignore case. The cast matters because std::tolower is undefined
    // for negative char values.
    for (const auto& [name, value] : reply.value().headers) EXPECT_EQ(name, [&] {
            std::string l = name;
            for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
            return l;
        }());

    const auto seen = https_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("accept"), "application/json");
    EXPECT_EQ(seen[0].header("cache-control"), "no-cache");
    // Compressed answers are never asked for.
    EXPECT_EQ(seen[0].header("accept-encoding"), "");
}

// Every way a request is refused before or during the handshake, and the near-misses that pass.
TEST_F(HttpClient, TrustPinsAndSchemesDecideWhoIsTalkedTo) {
    // One change to an otherwise valid request and the reason it must fail with. The change is a
    // function because cases touch different fields, and some need the port chosen at run time.
    struct Case {
        const char* name;
        std::function<void(HttpRequest&)> change;
        const char* reason;  // "" for success
    };
    // Plain HTTP passes for loopback alone, and the host must match as a whole:
    // 127.0.0.1.example.org begins like the loopback address but is another name. A trusted CA
    // does not outweigh a wrong pin, and a missing CA file fails instead of falling back to the
    // system store.
    const std::vector<Case> cases = {
        {"test CA trusted", [](HttpRequest&) {}, ""},
        {"localhost name on the certificate", [&](HttpRequest& r) { r.url = https_.url("/hello", true); }, ""},
        {"system store only: test CA unknown", [](HttpRequest& r) { r.ca_file.clear(); }, "tls"},
        {"missing CA file", [&](HttpRequest& r) { r.ca_file = (dir_ / "none.pem").string(); }, "tls"},
        {"matching pin", [](HttpRequest& r) { r.pinned_public_key = tls().server_pin; }, ""},
        {"another key's pin", [](HttpRequest& r) { r.pinned_public_key = tls().other_pin; }, "tls"},
        {"plain http to loopback", [&](HttpRequest& r) { r.url = http_.url("/hello"); }, ""},
        {"plain http to localhost", [&](HttpRequest& r) { r.url = http_.url("/hello", true); }, ""},
        {"plain http elsewhere", [](HttpRequest& r) { r.url = "http://updates.example.org/latest.json"; },
         "insecure_url"},
        {"plain http to a look-alike host", [](HttpRequest& r) { r.url = "http://127.0.0.1.example.org/x"; },
         "insecure_url"},
        {"another scheme", [](HttpRequest& r) { r.url = "ftp://127.0.0.1/file"; }, "bad_url"},
        {"not a URL", [](HttpRequest& r) { r.url = "latest.json"; }, "bad_url"},
        {"unknown method", [](HttpRequest& r) { r.method = "PATCH"; }, "bad_url"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no change carries over to the next.
        HttpRequest request = secure("/hello");
        c.change(request);
        const auto reply = curl_transport()->send(request);
        // Tests the first character because the reason is a C string, where comparing with ""
        // would compare pointers.
        if (*c.reason == '\0') {
            EXPECT_TRUE(reply.ok()) << c.name << ": " << reply.reason();
        } else {
            EXPECT_FALSE(reply.ok()) << c.name;
            EXPECT_EQ(reply.reason(), c.reason) << c.name;
        }
    }
}

TEST_F(HttpClient, BodyLimitHoldsWithAndWithoutALength) {
    // 70000 bytes against a cap of 65536, so the body is 4464 bytes too long.
    const std::string big(70000, 'x');
    for (const bool chunked : {false, true}) {
        https_.on("/big", [&](const ServedRequest&) {
            ServedReply reply;
            reply.body = big;
            // A chunked reply announces no length, so the cap has to be enforced while data
            // arrives and not just from a header.
            reply.chunked = chunked;
            return reply;
        });
        HttpRequest request = secure("/big");
        request.max_body_bytes = 65536;
        auto reply = curl_transport()->send(request);
        EXPECT_FALSE(reply.ok()) << "chunked " << chunked;
        EXPECT_EQ(reply.reason(), "too_large") << "chunked " << chunked;

        request.max_body_bytes = big.size();  // exactly at the cap is fine
        reply = curl_transport()->send(request);
        ASSERT_TRUE(reply.ok()) << "chunked " << chunked << ": " << reply.reason();
        EXPECT_EQ(reply.value().body.size(), big.size());
    }
}

TEST_F(HttpClient, StatusesAreAnswersAndRedirectsAreNotFollowed) {
    // A 503 comes back as a result with status and body; whether it is a failure is for the caller
    // to judge.
    https_.on("/busy", [](const ServedRequest&) { return ServedReply{503, "busy"}; });
    https_.on("/moved", [&](const ServedRequest&) {
        ServedReply reply{302, ""};
        reply.headers = {{"Location", https_.url("/hello")}};
        return reply;
    });
    auto reply = curl_transport()->send(secure("/busy"));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value().status, 503);
    EXPECT_EQ(reply.value().body, "busy");
    // No handler is registered for this path, so the server itself answers 404.
    reply = curl_transport()->send(secure("/nowhere"));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value().status, 404);
    reply = curl_transport()->send(secure("/moved"));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value().status, 302);
    // Three sends, three requests. Following the redirect would have added a fourth, to /hello.
    EXPECT_EQ(https_.requests().size(), 3u);
}

TEST_F(HttpClient, UnreachableAndSlowServersFailWithTheirWords) {
    int closed_port = 0;
    {
        // Borrows a free port and closes it again at the end of the block, so that nothing listens
        // there when the request is sent.
        LoopbackServer gone;
        closed_port = gone.port();
    }
    HttpRequest request = secure("/hello");
    request.url = "https://127.0.0.1:" + std::to_string(closed_port) + "/hello";
    auto reply = curl_transport()->send(request);
    EXPECT_EQ(reply.reason(), "connect");

    https_.on("/slow", [](const ServedRequest&) {
        ServedReply r;
        r.delay_s = 1.5;
        return r;
    });
    request = secure("/slow");
    // Gives up after 0.3 s, well before the handler answers at 1.5 s.
    request.timeout_s = 0.3;
    reply = curl_transport()->send(request);
    EXPECT_EQ(reply.reason(), "timeout");

    // The flag is already set when the request starts, so send must look at it and not merely wait
    // for a change. It is shared and atomic so that another thread could set it during a transfer.
    auto flag = std::make_shared<std::atomic<bool>>(true);
    request = secure("/hello");
    request.cancel = flag;
    reply = curl_transport()->send(request);
    EXPECT_EQ(reply.reason(), "cancelled");
}

// Pumps poll() until `done` holds, for at most a few seconds.
template <class F>
void pump(HttpQueue& queue, F done) {
    // 500 rounds of 10 ms make about 5 seconds. Running out of time is not reported, so callers
    // must check the outcome themselves.
    for (int i = 0; i < 500 && !done(); ++i) {
        queue.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(HttpClient, QueueDeliversOnTheCallersThreadInStartOrder) {
    // The slowest request is started first: if results were delivered as they finished, /hello
    // could overtake it.
    https_.on("/slow", [](const ServedRequest&) {
        ServedReply r;
        r.body = "slow";
        r.delay_s = 0.2;
        return r;
    });
    HttpQueue queue(curl_transport());
    std::vector<std::string> seen;
    // The callbacks compare their thread with this one, since they touch the local list without a
    // lock.
    const auto caller = std::this_thread::get_id();
    for (const char* path : {"/slow", "/hello", "/nowhere"})
        queue.start(secure(path), [&, path](Result<HttpResponse> r) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            seen.push_back(std::string(path) + " " + (r.ok() ? std::to_string(r.value().status) : r.reason()));
        });
    EXPECT_EQ(queue.pending(), 3u);
    EXPECT_TRUE(seen.empty());  // nothing is delivered outside poll()
    pump(queue, [&] { return seen.size() == 3; });
    // The 404 arrives as an answered status here too, not as a reason word.
    EXPECT_EQ(seen, (std::vector<std::string>{"/slow 200", "/hello 200", "/nowhere 404"}));
    EXPECT_EQ(queue.pending(), 0u);
}

TEST_F(HttpClient, QueueCancelEndsEveryUnfinishedRequest) {
    https_.on("/slow", [](const ServedRequest&) {
        ServedReply r;
        r.delay_s = 1.5;
        return r;
    });
    HttpQueue queue(curl_transport());
    std::vector<std::string> seen;
    // This one will be in flight and the next still waiting when the cancel comes, so both states
    // are covered. Each must get its callback exactly once.
    queue.start(secure("/slow"), [&](Result<HttpResponse> r) { seen.push_back(r.ok() ? "ok" : r.reason()); });
    queue.start(secure("/hello"), [&](Result<HttpResponse> r) { seen.push_back(r.ok() ? "ok" : r.reason()); });
    // Let the slow one reach the server before cancelling.
    for (int i = 0; i < 300 && https_.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queue.cancel_all();
    // Cancelled requests report through poll() as well, so the queue has to be pumped before the
    // list is complete.
    pump(queue, [&] { return seen.size() == 2; });
    EXPECT_EQ(seen, (std::vector<std::string>{"cancelled", "cancelled"}));
    EXPECT_EQ(https_.requests().size(), 1u);  // the queued one never went out

    // A completion may start the next request.
    bool second = false;
    // The inner start runs while poll() is delivering the outer result, so the queue must accept
    // new work in the middle of a delivery. It also shows that a queue remains usable after
    // cancel_all().
    queue.start(secure("/hello"), [&](Result<HttpResponse>) {
        queue.start(secure("/hello"), [&](Result<HttpResponse> r) { second = r.ok(); });
    });
    pump(queue, [&] { return second; });
    EXPECT_TRUE(second);
}

TEST_F(HttpClient, DestroyingTheQueueCallsNothing) {
    https_.on("/slow", [](const ServedRequest&) {
        ServedReply r;
        r.delay_s = 1.5;
        return r;
    });
    // Declared outside the block, so that it can still be read after the queue is gone.
    bool called = false;
    {
        HttpQueue queue(curl_transport());
        queue.start(secure("/slow"), [&](Result<HttpResponse>) { called = true; });
        queue.start(secure("/hello"), [&](Result<HttpResponse>) { called = true; });
        // Waits until the slow request has reached the server, so the destructor meets one request
        // in flight and one still queued.
        for (int i = 0; i < 300 && https_.requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Neither callback may run during destruction, when the objects an owner's callback refers to
    // may be going away too.
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace velkstra::net
