/*
 * Drives the update service against a loopback TLS server that serves signed manifests, then
 * checks the state, text, request count, cache file and pending requirement it ends with. The
 * fixture points the update channel at that server, clears the age and requirement state and
 * selects one profile. Most tests then declare an age range, call start and check, and run process
 * through settle until the state leaves "checking". The cache file and the requirement state
 * outlive a service object, so a test that wants a fresh start clears them itself.
 */
#include "game/platform/update_service.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/clock.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/services/age_access.hpp"
#include "game/services/online_requirement.hpp"
#include "game/services/update_channel.hpp"
#include "support/loopback_server.hpp"
#include "support/stand_in_opener.hpp"
#include "support/temp_dir.hpp"
#include "support/test_tls.hpp"
#include "signed_manifest_support.hpp"

namespace velkstra::game {
namespace {

using test_support::LoopbackServer;
using test_support::ServedReply;
using test_support::ServedRequest;

constexpr const char* PILOT = "0123456789abcdef";
constexpr const char* MANIFEST_PATH = "/updates/android/latest.json";

// Made on the first call and shared by every test, so the CA file written in SetUp belongs to the
// same TestTls that the fixture's server was given.
const test_support::TestTls& tls() {
    static const test_support::TestTls made = test_support::TestTls::make();
    return made;
}

class UpdateServiceTest : public ::testing::Test {
protected:
    // The server must run and the CA file must exist before the channel is pointed at them. No age
    // range is declared here, so a test that expects a request has to call declare_older first.
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        ASSERT_TRUE(tls().write_ca(dir_ / "ca.pem"));
        test_support::use_test_channel(server_.url(""), (dir_ / "ca.pem").string());
        age_access::reset();
        online_requirement::reset();
        age_access::select_profile(PILOT);
        serve(manifest(95));
    }
    // This state lives outside the fixture; left alone, the channel would still name a server that
    // is gone and a CA file in a removed folder.
    void TearDown() override {
        age_access::reset();
        online_requirement::reset();
        update_channel::set_settings(update_channel::defaults());
    }

    Record release(std::int64_t version) const { return test_support::test_release(version, server_.url("")); }
    std::string manifest(std::int64_t version) const { return envelope(release(version)); }
    // Passing another key gives an envelope that is well formed but whose signature does not match
    // the expected release key.
    static std::string envelope(const Record& payload, const std::string& key = test_support::release_key()) {
        return test_support::signed_envelope(payload, key);
    }
    void serve(std::string body, int status = 200) {
        server_.on(MANIFEST_PATH, [body = std::move(body), status](const ServedRequest&) {
            return test_support::answer(status, body);
        });
    }
    // An ASSERT in a helper leaves only the helper, so after a failed declaration the test goes on
    // and meets a service that stays restricted.
    void declare_older() { ASSERT_EQ(age_access::declare_range("25_34"), Status::Ok); }
    // Counts every request since the server started, whatever its path, so tests with several
    // checks compare differences or running totals.
    std::size_t gets() const { return server_.requests().size(); }
    std::string cache() const {
        std::ifstream in(dir_ / online_requirement::cache_path(), std::ios::binary);
        if (!in) return "<none>";
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Drives the service until its state leaves "checking" (or a few seconds pass).
    void settle(UpdateService& service) {
        // 600 rounds of 5 ms give the network at least 3 s of real time, while process takes up
        // the result on this thread. The fake clock is not moved, so a check waiting for its retry
        // stays in "checking" until the rounds run out. Nothing is asserted here: callers check
        // the state afterwards.
        for (int i = 0; i < 600 && service.status() == "checking"; ++i) {
            service.process(0.016);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Members are destroyed in reverse order, so the server goes before the folder and the clock.
    clock::FakeClock clock_;
    test_support::TempDir dir_;
    LoopbackServer server_{&tls()};
};

TEST_F(UpdateServiceTest, NewerReleaseIsOfferedCachedAndRestoredAtTheNextStart) {
    declare_older();
    // Built separately from the manifest that SetUp serves. Comparing it with the cache below
    // relies on the same release and key giving the same bytes each time.
    const std::string body = manifest(95);
    {
        UpdateService service;
        service.start();
        EXPECT_EQ(service.status(), "idle");
        int changes = 0;
        service.state_changed.connect([&] { ++changes; });
        service.check();
        settle(service);
        EXPECT_EQ(service.status(), "available");
        EXPECT_EQ(service.detail(), "Version 1.95 disponible · 12.3 Mo\nNouveaux circuits");
        // Connected after start, the counter sees at least the move to "checking" and the one to
        // "available".
        EXPECT_GE(changes, 2);
        EXPECT_EQ(cache(), body);  // the body exactly as received
        EXPECT_TRUE(online_requirement::pending());
        EXPECT_EQ(records::get_int(online_requirement::release(), "version_code"), 95);
        const auto seen = server_.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "GET");
        EXPECT_EQ(seen[0].header("accept"), "application/json");
        EXPECT_EQ(seen[0].header("cache-control"), "no-cache");
    }
    // A new process: the cached manifest makes the requirement pending before any request.
    online_requirement::reset();
    // The first service is gone with its scope and the requirement was reset, so what this one
    // knows at start can come only from the cache file.
    UpdateService next;
    next.start();
    EXPECT_EQ(next.status(), "available");
    EXPECT_EQ(next.detail(), online_requirement::notice());
    EXPECT_TRUE(online_requirement::pending());
    EXPECT_EQ(gets(), 1u);

    // A stale answer afterwards never hides the held release.
    serve(manifest(94));
    next.check();
    settle(next);
    EXPECT_EQ(next.status(), "available");
    EXPECT_EQ(next.detail(), online_requirement::notice());
}

TEST_F(UpdateServiceTest, ACachedManifestCountsOnlyWhenItVerifiesAgain) {
    Record padded = release(95);
    padded["padding"] = std::string(20000, 'x');
    std::string tampered = manifest(95);
    // The searched text, from its opening quote to the one that begins the value, is 13 characters
    // long, so the offset lands on the first character of the signature.
    char& first = tampered[tampered.find("\"signature\":\"") + 13];  // still Base64, no longer the signature
    first = first == 'A' ? 'B' : 'A';
    // Spaces after a JSON document are legal, so the second case is refused for its size alone.
    // Version 94 is the one already running, which makes its manifest genuine but of no use.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"valid", manifest(95)},
        {"over 64 KiB", manifest(95) + std::string(65536, ' ')},
        {"signature altered", tampered},
        {"not newer", manifest(94)},
        {"large but within bounds", envelope(padded)},
    };
    for (const auto& [name, text] : cases) {
        online_requirement::reset();
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before start reads it.
        std::ofstream(dir_ / online_requirement::cache_path(), std::ios::binary | std::ios::trunc) << text;
        UpdateService service;
        service.start();
        const bool restored = std::string(name) == "valid" || std::string(name) == "large but within bounds";
        EXPECT_EQ(service.status(), restored ? "available" : "idle") << name;
        EXPECT_EQ(online_requirement::pending(), restored) << name;
    }
    EXPECT_EQ(gets(), 0u);
}

TEST_F(UpdateServiceTest, AnswersThatEndTheCheck) {
    const std::string verify = "La mise à jour n’a pas pu être vérifiée. Réessaie plus tard.";
    Record other_channel = release(95);
    other_channel["channel"] = "beta";
    Record foreign_host = release(95);
    foreign_host["apk_url"] = "https://elsewhere.test/velkstra.apk";
    Record whole_reals = release(95);
    // A whole number written as a real must count like the integer: 95.0 is offered as version
    // 1.95, just as 95 is.
    whole_reals["version_code"] = 95.0;
    whole_reals["schema"] = 1.0;
    Record big_payload = release(95);
    // The filler alone is 32768 characters, so the payload is longer still. The expected text is
    // the verification one, which shows that the limit on the whole body was not what stopped it.
    big_payload["padding"] = std::string(32768, 'x');
    const std::string other_key = crypto::generate_rsa_key(2048);
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string state, detail;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"same version", manifest(94), 200, "current", "Tu disposes de la dernière version proposée.", 1},
        {"another channel", envelope(other_channel), 200, "error", verify, 1},
        {"package on a foreign host", envelope(foreign_host), 200, "error", verify, 1},
        {"signed by another key", envelope(release(95), other_key), 200, "error", verify, 1},
        {"payload over its cap", envelope(big_payload), 200, "error", verify, 1},
        {"not JSON", "<html>", 200, "error", verify, 1},
        {"reals without fraction", envelope(whole_reals), 200, "available",
         "Version 1.95 disponible · 12.3 Mo\nNouveaux circuits", 1},
        {"body over 64 KiB", std::string(70000, ' '), 200, "error",
         "Connexion au service de mise à jour impossible. Vérifie ta connexion Internet, puis réessaie. Tu peux "
         "continuer à jouer.",
         1},
        {"not found", "", 404, "error",
         "Le service de mise à jour est temporairement indisponible. Réessaie plus tard. Tu peux continuer à jouer.", 1},
        {"rate limited", "", 429, "error",
         "Trop de recherches de mise à jour. Attends un moment avant de réessayer. Tu peux continuer à jouer.", 1},
    };
    declare_older();
    std::size_t before = 0;
    for (const Case& c : cases) {
        online_requirement::reset();
        // The "reals without fraction" case leaves version 95 in the cache. Without this removal
        // the next case would start as "available" instead of showing its own outcome.
        std::filesystem::remove(dir_ / online_requirement::cache_path());
        serve(c.body, c.status);
        UpdateService service;
        service.start();
        service.check();
        settle(service);
        EXPECT_EQ(service.status(), c.state) << c.name;
        EXPECT_EQ(service.detail(), c.detail) << c.name;
        // The server's count runs on through all cases, so each one is measured from the total
        // left by the case before.
        EXPECT_EQ(gets() - before, c.requests) << c.name;
        EXPECT_EQ(cache() != "<none>", c.state == "available") << c.name;
        EXPECT_EQ(online_requirement::pending(), c.state == "available") << c.name;
        before = gets();
    }
}

TEST_F(UpdateServiceTest, ATransientFailureIsRetriedOnceAfterTwoSeconds) {
    declare_older();
    serve("busy", 503);
    UpdateService service;
    service.start();
    service.check();
    // settle cannot be used here, because the state stays "checking" while the retry is pending;
    // the loop waits for the text to change instead.
    for (int i = 0; i < 600 && service.detail().find("Nouvelle tentative") == std::string::npos; ++i) {
        service.process(0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(service.status(), "checking");
    EXPECT_EQ(service.detail(), "Connexion interrompue ou service occupé. Nouvelle tentative automatique…");
    // Nothing more before the delay has passed on the monotonic clock.
    for (int i = 0; i < 20; ++i) service.process(0.016);
    clock_.advance_msec(1990);
    // These 40 frames add 0.64 s of frame time to the 1.99 s on the clock. Still no request goes
    // out, so the delay does not count frame time.
    for (int i = 0; i < 20; ++i) service.process(0.016);
    EXPECT_EQ(gets(), 1u);
    // 1990 + 10 = 2000 ms: the retry is due at exactly two seconds, not only after them.
    clock_.advance_msec(10);
    service.process(0.016);
    settle(service);
    EXPECT_EQ(gets(), 2u);
    // The second 503 is final: two requests in all, then the error text.
    EXPECT_EQ(service.status(), "error");
    EXPECT_EQ(service.detail(),
              "Le service de mise à jour est temporairement indisponible. Réessaie plus tard. Tu peux continuer à jouer.");
}

// Counts what would go out, without any network.
class CountingTransport : public net::HttpTransport {
public:
    // Answers with a failure, so a request that did slip out would be counted and end without a
    // server.
    Result<net::HttpResponse> send(const net::HttpRequest&) override {
        ++sends;
        return Result<net::HttpResponse>::failure("connect");
    }
    int sends = 0;
};

TEST_F(UpdateServiceTest, NoRequestUntilAnOlderRangeIsDeclared) {
    for (const std::string range : {"", "9_12", "12"}) {
        age_access::reset();
        age_access::select_profile(PILOT);
        // The empty entry stands for a profile that has declared nothing; the other two are
        // declared and still restricted.
        if (!range.empty()) {
            ASSERT_EQ(age_access::declare_range(range), Status::Ok);
        }
        auto transport = std::make_shared<CountingTransport>();
        UpdateService::Options options;
        options.transport = transport;
        UpdateService service(options);
        service.start();
        service.check();
        for (int i = 0; i < 20; ++i) service.process(0.016);
        EXPECT_EQ(service.status(), "restricted") << range;
        EXPECT_EQ(service.detail(), age_access::notice()) << range;
        EXPECT_EQ(transport->sends, 0) << range;
    }

    // With the real server: the declaration itself brings the check.
    age_access::reset();
    age_access::select_profile(PILOT);
    UpdateService service;
    service.start();
    service.check();
    EXPECT_EQ(service.status(), "restricted");
    EXPECT_EQ(gets(), 0u);
    declare_older();
    // settle returns at once unless the state is "checking", so one frame runs first to let the
    // service react to the declaration.
    service.process(0.016);
    settle(service);
    EXPECT_EQ(service.status(), "available");
    EXPECT_EQ(gets(), 1u);

    // In the background the service stands down; back in front it checks again.
    age_access::foreground(false);
    // No process call comes before this: the change takes effect within the foreground call
    // itself.
    EXPECT_EQ(service.status(), "restricted");
    age_access::foreground(true);
    service.process(0.016);
    settle(service);
    EXPECT_EQ(gets(), 2u);
}

TEST_F(UpdateServiceTest, OriginRules) {
    struct Case {
        const char* url;
        const char* origin;
    };
    // An accepted address is cut to scheme, lower-case host and port, with 443 left out as the
    // https default. An empty origin means refusal, as for ports 0 and 65536, just outside the
    // range 1 to 65535.
    const std::vector<Case> cases = {
        {"https://Updates.Velkstra.App/a/b.json?x=1", "https://updates.velkstra.app"},
        {"https://velkstra.app:443/x", "https://velkstra.app"},
        {"https://velkstra.app:8443/x", "https://velkstra.app:8443"},
        {"https://velkstra.app", "https://velkstra.app"},
        {"http://velkstra.app/x", ""},
        {"https://velkstra.app/x#frag", ""},
        {"https://velkstra.app\\x", ""},
        {"https://velk..stra.app/x", ""},
        {"https://-velkstra.app/x", ""},
        {"https://velkstra.app:0/x", ""},
        {"https://velkstra.app:65536/x", ""},
        {"https://velkstra.app/a b", ""},
        {"https://user@velkstra.app/x", ""},
        {"https://velkstra.app/x?q=a b", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateService::https_origin(c.url), c.origin) << c.url;

    const std::string manifest_url = server_.url(MANIFEST_PATH);
    // This host is approved for packages only, and only beside a manifest from the channel's own
    // origin; download_url then moves the package to the download origin.
    const std::string legacy = "https://old.velkstra.test/velkstra.apk?v=2";
    EXPECT_TRUE(UpdateService::approved_origins(manifest_url, server_.url("/x.apk")));
    EXPECT_TRUE(UpdateService::approved_origins(manifest_url, legacy));
    EXPECT_FALSE(UpdateService::approved_origins("https://elsewhere.test/latest.json", legacy));
    EXPECT_FALSE(UpdateService::approved_origins(manifest_url, "https://elsewhere.test/x.apk"));
    // A package is only ever opened from the download origin, path and query kept.
    EXPECT_EQ(UpdateService::download_url(legacy), server_.url("/velkstra.apk?v=2"));
    EXPECT_EQ(UpdateService::download_url(server_.url("/a.apk")), server_.url("/a.apk"));
    // Having .apk inside the path is not enough: here the path ends in "more", and the empty
    // result means refusal.
    EXPECT_EQ(UpdateService::download_url(server_.url("/a.apk/more")), "");
    EXPECT_EQ(UpdateService::download_url("https://elsewhere.test/a.apk"), "");
}

TEST_F(UpdateServiceTest, WithoutANativeUpdaterTheDownloadOpensInTheBrowser) {
    declare_older();
    std::vector<std::string> opened;
    UpdateService::Options options;
    // The lambda holds a reference to opened, which is declared before the service and so outlives
    // it. Returning true reports the address as opened, which open_download turns into Ok.
    options.open_url = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    UpdateService service(options);
    service.start();
    EXPECT_EQ(service.open_download(), Status::Unavailable);  // nothing on offer yet
    service.check();
    settle(service);
    ASSERT_EQ(service.status(), "available");
    EXPECT_EQ(service.action_label(), "TÉLÉCHARGER LA DERNIÈRE MISE À JOUR");
    EXPECT_EQ(service.open_download(), Status::Ok);
    EXPECT_EQ(opened, std::vector<std::string>{server_.url("/velkstra-95.apk?build=1")});
    age_access::foreground(false);
    // The release was on offer a moment ago, but in the background the refusal is Unauthorized,
    // not the Unavailable given when there is nothing to open.
    EXPECT_EQ(service.open_download(), Status::Unauthorized);
}

TEST_F(UpdateServiceTest, WithoutABrowserGivenThePackageGoesToTheDesktopOpener) {
    declare_older();
    test_support::StandInOpener opener;
    UpdateService service;
    service.start();
    service.check();
    settle(service);
    ASSERT_EQ(service.status(), "available");
    EXPECT_EQ(service.open_download(), Status::Ok);
    EXPECT_EQ(opener.opened(), server_.url("/velkstra-95.apk?build=1"));
}

}  // namespace
}  // namespace velkstra::game
