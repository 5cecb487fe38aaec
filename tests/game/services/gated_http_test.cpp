/*
 * Drives GatedHttp against a fake transport to pin down which requests the age rules let through
 * and which answers survive. A request goes in through start, may block inside the transport on
 * another thread, and comes back as a callback during poll. The callback from record appends to
 * answers, and run polls until enough have arrived. The age and update state is shared by the
 * whole process, so the fixture resets it around each test. A last table checks age_backup_payload
 * on its own, without queue or fixture.
 */
#include "game/services/gated_http.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "game/services/age_access.hpp"
#include "game/services/online_requirement.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

// Answers 200 to everything once released; counts what reached it.
class HeldTransport : public net::HttpTransport {
public:
    // Blocks the calling thread for as long as open is false. The wait gives up the mutex, which
    // is what lets release and wait_for take it meanwhile. sends is raised before the
    // notification, so a woken wait_for sees the new count.
    Result<net::HttpResponse> send(const net::HttpRequest& request) override {
        std::unique_lock lock(mutex);
        ++sends;
        paths.push_back(request.url);
        arrived.notify_all();
        released.wait(lock, [&] { return open; });
        net::HttpResponse r;
        r.status = 200;
        r.body = "{}";
        return Result<net::HttpResponse>::success(r);
    }
    // The transport stays open afterwards: a later request passes straight through unless the test
    // closes it again.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
    // Returns once n requests in total have entered send, or after five seconds. A timeout is not
    // reported here, so it shows only in the expectations that follow.
    void wait_for(int n) {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(5), [&] { return sends >= n; });
    }
    std::mutex mutex;
    std::condition_variable arrived, released;
    // Open by default, so a test that wants to hold a request must set this to false before it
    // starts one.
    bool open = true;
    int sends = 0;
    std::vector<std::string> paths;
};

class GatedHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes before select_profile, so the profile is chosen on an empty state and not on
        // what an earlier test left.
        age_access::reset();
        online_requirement::reset();
        age_access::select_profile("0123456789abcdef");
    }
    void TearDown() override {
        age_access::reset();
        online_requirement::reset();
    }
    static net::HttpRequest post(const std::string& path, const std::string& body = "{}") {
        net::HttpRequest r;
        r.method = "POST";
        r.url = "https://game.velkstra.test:7350" + path;
        r.body = body;
        return r;
    }
    // Polls at most 500 times with 2 ms between, so a lost answer fails the comparison after about
    // a second instead of hanging. expected counts everything in answers, including earlier
    // entries, so a test clears answers before it waits for a second batch.
    std::vector<std::string> run(GatedHttp& http, int expected) {
        for (int i = 0; i < 500 && static_cast<int>(answers.size()) < expected; ++i) {
            http.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return answers;
    }
    // Reduces a result to "ok" or its failure reason; the HTTP status is not looked at. The
    // callback holds this and writes without a lock, so it has to run on the test's own thread and
    // the queue must not outlive the fixture.
    net::HttpQueue::Done record() {
        return [this](Result<net::HttpResponse> r) { answers.push_back(r.ok() ? "ok" : r.reason()); };
    }
    test_support::TempDir dir_;
    std::vector<std::string> answers;
};

TEST_F(GatedHttpTest, RestrictedBandsSendNothingAtAll) {
    for (const std::string range : {"", "9_12", "12"}) {
        age_access::reset();
        age_access::select_profile("0123456789abcdef");
        // An empty range skips the declaration: the profile is then selected but has declared
        // nothing, which must be refused like the young bands.
        if (!range.empty()) {
            ASSERT_EQ(age_access::declare_range(range), Status::Ok);
        }
        auto transport = std::make_shared<HeldTransport>();
        GatedHttp http(transport);
        answers.clear();
        http.start(post("/v2/account/authenticate/device"), record());
        http.start(post("/v2/rpc/qz_online", R"("{\"action\":\"list\"}")"), record());
        // A refusal also has to wait for poll. Callers may rely on start returning before their
        // callback runs.
        EXPECT_TRUE(answers.empty()) << "answered inside send";
        EXPECT_EQ(run(http, 2), (std::vector<std::string>{"age_restricted", "age_restricted"})) << range;
        EXPECT_EQ(transport->sends, 0) << range;
    }
}

TEST_F(GatedHttpTest, APublicationDuringARequestDropsItsAnswer) {
    ASSERT_EQ(age_access::declare_range("25_34"), Status::Ok);
    auto transport = std::make_shared<HeldTransport>();
    transport->open = false;
    GatedHttp http(transport);
    http.start(post("/v2/rpc/qz_online"), record());
    // Makes sure the request is already inside the transport. Without this wait the publication
    // could come before the send, and the test would no longer cover an answer in flight.
    transport->wait_for(1);
    age_access::roster_committed();  // any publication, even one that still allows the network
    transport->release();
    EXPECT_EQ(run(http, 1), std::vector<std::string>{"age_restricted"});
    // The network is still allowed here, so the refusal above came from the publication during the
    // request and not from a lost permission.
    EXPECT_TRUE(age_access::allows("network"));

    // Undisturbed, the answer comes through.
    answers.clear();
    http.start(post("/v2/rpc/qz_online"), record());
    EXPECT_EQ(run(http, 1), std::vector<std::string>{"ok"});
    // Two sends show that the dropped request did reach the transport; only its answer was
    // withheld.
    EXPECT_EQ(transport->sends, 2);
}

TEST_F(GatedHttpTest, ARecoveryReachesOnlyItsWhitelist) {
    age_access::reset();
    age_access::select_profile("pending");
    ASSERT_TRUE(age_access::begin_recovery());
    auto transport = std::make_shared<HeldTransport>();
    GatedHttp http(transport);
    http.start(post("/v2/account/authenticate/google"), record());
    http.start(post("/v2/rpc/qz_online", R"("{\"action\":\"enqueue\"}")"), record());
    const auto got = run(http, 2);
    EXPECT_EQ(got.size(), 2u);
    // Counted rather than compared in order, because a refusal needs no transport and may be
    // answered before the request that was started first.
    EXPECT_EQ(std::count(got.begin(), got.end(), "ok"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "age_restricted"), 1);
    EXPECT_EQ(transport->paths, std::vector<std::string>{"https://game.velkstra.test:7350/v2/account/authenticate/google"});
}

TEST(AgeBackupPayload, OnlyARecognisedQzOnlinePostPasses) {
    const Record backup{{"action", "age_save"}, {"pilot", "p_1"}};
    // The recogniser is passed in by the caller. Here it demands exact equality, so an extra or
    // changed field would be refused.
    auto recognises = [&](const Record& payload) { return payload == backup; };
    auto request = [](std::string method, std::string url, std::string body) {
        net::HttpRequest r;
        r.method = std::move(method);
        r.url = std::move(url);
        r.body = std::move(body);
        return r;
    };
    // The inner dump gives {"action":"age_save","pilot":"p_1"}; the outer one puts that text in
    // quotes and escapes the quotes within it.
    const std::string wrapped = Record(backup.dump()).dump();  // the RPC body: the payload as a JSON text
    struct Case {
        const char* what;
        net::HttpRequest request;
        bool passes;
    };
    // Each later row changes one thing in the first, so a wrong result points at the method, the
    // RPC name, the wrapping, the payload or the parsing. "another payload" is wrapped correctly
    // and fails only at the recogniser.
    const Case cases[] = {
        {"the open backup", request("POST", "http://127.0.0.1:7350/v2/rpc/qz_online", wrapped), true},
        {"another RPC", request("POST", "http://127.0.0.1:7350/v2/rpc/qz_party", wrapped), false},
        {"a GET", request("GET", "http://127.0.0.1:7350/v2/rpc/qz_online", wrapped), false},
        {"the payload not wrapped in a text", request("POST", "http://127.0.0.1:7350/v2/rpc/qz_online", backup.dump()), false},
        {"another payload", request("POST", "http://127.0.0.1:7350/v2/rpc/qz_online", Record(R"({"action":"list"})").dump()), false},
        {"a body that is no JSON", request("POST", "http://127.0.0.1:7350/v2/rpc/qz_online", "\"{"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(age_backup_payload(c.request, recognises), c.passes) << c.what;
}

}  // namespace
}  // namespace velkstra::game
