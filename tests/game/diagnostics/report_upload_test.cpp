#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/zip_archive.hpp"
#include "engine/net/http.hpp"
#include "engine/os/native_recorder.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "game/diagnostics/report_upload.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

using Answer = std::function<Result<net::HttpResponse>(const net::HttpRequest&)>;

// Answers every request with the next of its answers (a connection failure when none is left)
// and keeps what it was sent.
struct FakeTransport : net::HttpTransport {
    std::mutex mutex;
    std::vector<net::HttpRequest> sent;
    std::vector<Answer> replies;
    Result<net::HttpResponse> send(const net::HttpRequest& request) override {
        std::lock_guard lock(mutex);
        sent.push_back(request);
        if (replies.empty()) return Result<net::HttpResponse>::failure("connect");
        Answer a = replies.front();
        replies.erase(replies.begin());
        return a(request);
    }
};

Result<net::HttpResponse> response(int status, std::string body) {
    net::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return Result<net::HttpResponse>::success(r);
}

Answer reply(int status, std::string body) {
    return [status, body](const net::HttpRequest&) { return response(status, body); };
}

std::string receipt(const std::string& sha, std::size_t bytes, const std::string& id = "0123456789abcdef01234567") {
    return records::to_json(Record{{"schema", 1}, {"received", true}, {"sha256", sha}, {"bytes", bytes}, {"report_id", id}});
}

// The service's answer to the body it was sent, built by `make` from its digest and length.
Answer answer_body(int status, std::function<std::string(const std::string& sha, std::size_t bytes)> make) {
    return [status, make](const net::HttpRequest& request) {
        return response(status, make(hash::sha256_hex(request.body), request.body.size()));
    };
}

Answer accepted(int status = 201) {
    return answer_body(status, [](const std::string& sha, std::size_t bytes) { return receipt(sha, bytes); });
}

struct UploadFixture {
    test_support::TempDir dir;
    SceneTree tree;
    CrashTrace* trace = nullptr;
    ReportUpload* upload = nullptr;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    bool network = true;

    UploadFixture() {
        auto node = std::make_unique<CrashTrace>();
        node->output = [](std::string_view, std::string_view) {};
        trace = static_cast<CrashTrace*>(tree.add_global(std::move(node)));
        trace->start();
        trace->record("garage_open");
        upload = trace->uploader();
        upload->transport = transport;
        upload->network_allowed = [this] { return network; };
    }
    // Frames until the upload leaves "uploading" (the request runs on its own thread).
    void settle() {
        for (int i = 0; i < 500 && upload->running(); ++i) {
            tree.iteration(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

}  // namespace

TEST(ReportUpload, SendsTheArchiveWithItsDigestAndShowsTheReceipt) {
    UploadFixture f;
    f.transport->replies.push_back(accepted());
    f.upload->begin();
    ASSERT_EQ(f.upload->state, "uploading");
    const std::string zip = files::read_file(f.dir / CrashTrace::ARCHIVE_FILE).bytes;
    f.settle();
    EXPECT_EQ(f.upload->state, "received");
    EXPECT_EQ(f.upload->reference, "0123456789abcdef01234567");
    ASSERT_EQ(f.transport->sent.size(), 1u);
    const net::HttpRequest& sent = f.transport->sent[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, std::string(ReportUpload::DEFAULT_HOST) + "/diagnostics/v1/reports");
    EXPECT_EQ(sent.max_body_bytes, 4096u);
    EXPECT_DOUBLE_EQ(sent.timeout_s, 45.0);
    EXPECT_EQ(sent.body, zip);
    EXPECT_EQ(sent.headers, (std::vector<std::pair<std::string, std::string>>{
                                {"Content-Type", "application/zip"}, {"X-QZ-Report-SHA256", hash::sha256_hex(zip)}}));
}

TEST(ReportUpload, TheArchiveHoldsTheReportFilesInOrderEndingWithTheManifest) {
    UploadFixture f;
    f.trace->stop("disabled");
    f.trace->start();  // a previous trace and error log now exist too
    ASSERT_EQ(f.trace->share_report(true), Status::Ok);
    const auto entries = read_zip(f.dir / CrashTrace::ARCHIVE_FILE);
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const ZipEntry& e : *entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"qz-crash-trace.jsonl", "qz-crash-trace.previous.jsonl", "qz-crash-errors.jsonl",
                                               "qz-crash-errors.previous.jsonl", "qz-diagnostic-report.json"}));
    const std::string& manifest = entries->back().bytes;
    EXPECT_NE(manifest.find("\n  \"capture_active\": true,\n"), std::string::npos) << manifest;
    const auto parsed = records::parse_json(manifest);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(records::get_int(*parsed, "trace_limit_bytes"), 1048576);
    EXPECT_EQ(records::get_int(*parsed, "error_limit_bytes"), 262144);
    EXPECT_EQ(records::get_int(*parsed, "session_limit_minutes"), 5);
    EXPECT_EQ(records::get_int(*parsed, "retained_sessions"), 3);
    EXPECT_EQ(records::get_text(*parsed, "system_logcat"), "not_available_in_app");
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed->items()) keys.push_back(key);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// A report holds what the player did: unzipped, no entry may be readable (or writable) by
// others. With no share sheet on a desktop, the log line is how the player finds the file.
TEST(ReportUpload, TheArchiveAndItsEntriesAreTheOwnersOnlyAndItsPathIsLogged) {
    UploadFixture f;
    testing::internal::CaptureStderr();
    ASSERT_EQ(f.trace->share_report(true), Status::Ok);
    const std::string logged = testing::internal::GetCapturedStderr();
    const auto archive = f.dir / CrashTrace::ARCHIVE_FILE;
    EXPECT_NE(logged.find("diagnostic report written to " + archive.string()), std::string::npos) << logged;
    EXPECT_EQ(std::filesystem::status(archive).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto entries = read_zip(archive);
    ASSERT_TRUE(entries);
    ASSERT_FALSE(entries->empty());
    for (const ZipEntry& e : *entries) EXPECT_EQ(e.mode, 0600u) << e.name;
}

TEST(ReportUpload, ALimitedUploadIsRetriedWithTheSameBytes) {
    UploadFixture f;
    f.transport->replies.push_back(reply(429, ""));
    f.upload->begin();
    f.settle();
    EXPECT_EQ(f.upload->state, "failed");
    EXPECT_EQ(f.upload->failure, "limited");
    // The trace goes on; a retry still sends what was prepared the first time.
    f.trace->record("garage_back");
    const std::string first = f.transport->sent[0].body;
    f.transport->replies.push_back(accepted(200));
    f.upload->begin();
    f.settle();
    ASSERT_EQ(f.transport->sent.size(), 2u);
    EXPECT_EQ(f.transport->sent[1].body, first);
    EXPECT_EQ(f.upload->state, "received");
}

TEST(ReportUpload, RepliesThatDoNotConfirmTheseBytesAreUnconfirmed) {
    struct Case {
        const char* what;
        int status;
        std::function<std::string(const std::string& sha, std::size_t bytes)> body;
    };
    const Case cases[] = {
        {"other digest", 200, [](const std::string&, std::size_t n) { return receipt(std::string(64, 'a'), n); }},
        {"other count", 200, [](const std::string& s, std::size_t n) { return receipt(s, n + 1); }},
        {"upper-case id", 201, [](const std::string& s, std::size_t n) { return receipt(s, n, "0123456789ABCDEF01234567"); }},
        {"23 characters", 201, [](const std::string& s, std::size_t n) { return receipt(s, n, "0123456789abcdef0123456"); }},
        {"schema 2", 201, [](const std::string& s, std::size_t n) {
             return records::to_json(Record{{"schema", 2}, {"received", true}, {"sha256", s}, {"bytes", n}, {"report_id", std::string(24, '0')}});
         }},
        {"not received", 201, [](const std::string& s, std::size_t n) {
             return records::to_json(Record{{"schema", 1}, {"received", false}, {"sha256", s}, {"bytes", n}, {"report_id", std::string(24, '0')}});
         }},
        {"not an object", 200, [](const std::string&, std::size_t) { return std::string("[1]"); }},
        {"server error", 500, [](const std::string& s, std::size_t n) { return receipt(s, n); }},
        {"redirect", 302, [](const std::string& s, std::size_t n) { return receipt(s, n); }},
    };
    for (const Case& c : cases) {
        UploadFixture f;
        f.transport->replies.push_back(answer_body(c.status, c.body));
        f.upload->begin();
        f.settle();
        EXPECT_EQ(f.upload->state, "failed") << c.what;
        EXPECT_EQ(f.upload->failure, "unconfirmed") << c.what;
        EXPECT_EQ(f.upload->reference, "") << c.what;
    }
    UploadFixture f;  // a transport failure
    f.upload->begin();
    f.settle();
    EXPECT_EQ(f.upload->failure, "unconfirmed");
}

TEST(ReportUpload, TheGateRefusingNetworkStopsEverything) {
    UploadFixture f;
    f.network = false;
    f.upload->begin();
    EXPECT_EQ(f.upload->failure, "restricted");
    EXPECT_TRUE(f.transport->sent.empty());
    // Refused during the upload: the answer that comes back changes nothing.
    f.network = true;
    f.upload->begin();
    ASSERT_EQ(f.upload->state, "uploading");
    f.network = false;
    f.upload->age_access_changed();
    EXPECT_EQ(f.upload->failure, "restricted");
    f.network = true;
    f.settle();
    EXPECT_EQ(f.upload->state, "failed");
}

TEST(ReportUpload, ErasingDuringAnUploadIsRefusedAndDeletesNothing) {
    UploadFixture f;
    f.upload->begin();
    ASSERT_TRUE(f.upload->running());
    EXPECT_EQ(f.trace->clear_reports(), Status::Busy);
    EXPECT_TRUE(files::exists(f.dir / CrashTrace::TRACE_FILE));
    f.settle();
    EXPECT_EQ(f.trace->clear_reports(), Status::Ok);
    EXPECT_FALSE(f.trace->has_report());
    EXPECT_EQ(f.upload->state, "idle");
    EXPECT_EQ(f.trace->share_report(), Status::DoesNotExist);
}

namespace {

// A plugin that prepares the report at a path the test chooses.
struct PreparingPlugin : NativeRecorder {
    std::string path;
    bool has_method(std::string_view name) const override {
        return name == "shareDiagnosticReport" || name == "prepareDiagnosticReport" || name == "getDiagnosticReportState";
    }
    bool prepareDiagnosticReport(const std::string&) override { return true; }
    std::string getDiagnosticReportState() override { return records::to_json(Record{{"state", "ready"}, {"path", path}}); }
};

}  // namespace

TEST(ReportUpload, OnlyARegularFileOfTheGameUpToSixMebibytesIsSent) {
    struct Case {
        const char* what;
        std::function<std::string(const std::filesystem::path& dir)> make;
        bool sent;
    };
    const Case cases[] = {
        {"exactly 6 MiB", [](const std::filesystem::path& d) {
             files::write_file(d / "ready.zip", std::string(ReportUpload::MAX_REPORT_BYTES, 'z'));
             return (d / "ready.zip").string();
         }, true},
        {"one byte more", [](const std::filesystem::path& d) {
             files::write_file(d / "big.zip", std::string(ReportUpload::MAX_REPORT_BYTES + 1, 'z'));
             return (d / "big.zip").string();
         }, false},
        {"empty", [](const std::filesystem::path& d) {
             files::write_file(d / "empty.zip", "");
             return (d / "empty.zip").string();
         }, false},
        {"outside the game's folders", [](const std::filesystem::path&) { return std::string("/etc/hostname"); }, false},
        {"climbing out", [](const std::filesystem::path& d) { return (d / ".." / "hostname").string(); }, false},
        {"a link to a file outside", [](const std::filesystem::path& d) {
             std::filesystem::create_symlink("/etc/hostname", d / "link.zip");
             return (d / "link.zip").string();
         }, false},
        {"a folder", [](const std::filesystem::path& d) { return d.string(); }, false},
    };
    for (const Case& c : cases) {
        UploadFixture f;
        auto plugin = std::make_shared<PreparingPlugin>();
        plugin->path = c.make(f.dir.path());
        set_native_recorder(plugin);
        f.transport->replies.push_back(reply(500, ""));
        f.upload->begin();
        EXPECT_EQ(f.upload->state, "preparing") << c.what;
        for (int i = 0; i < 10; ++i) f.tree.iteration(0.1);
        f.settle();
        set_native_recorder(nullptr);
        EXPECT_EQ(f.transport->sent.size(), c.sent ? 1u : 0u) << c.what;
        EXPECT_EQ(f.upload->failure, c.sent ? "unconfirmed" : "prepare") << c.what;
    }
}

TEST(ReportUpload, ThePluginHasThirtySecondsToPrepare) {
    struct SlowPlugin : PreparingPlugin {
        std::string getDiagnosticReportState() override { return "{\"state\":\"preparing\"}"; }
    };
    UploadFixture f;
    set_native_recorder(std::make_shared<SlowPlugin>());
    f.upload->begin();
    for (int i = 0; i < 299; ++i) f.tree.iteration(0.1);
    EXPECT_EQ(f.upload->state, "preparing");
    for (int i = 0; i < 3; ++i) f.tree.iteration(0.1);
    set_native_recorder(nullptr);
    EXPECT_EQ(f.upload->failure, "prepare");
}

TEST(ReportUpload, TheLoopbackPortOfADebugBuildIsCheckedForItsRange) {
    EXPECT_EQ(ReportUpload::local_endpoint("8080"), "http://127.0.0.1:8080/diagnostics/v1/reports");
    EXPECT_EQ(ReportUpload::local_endpoint("1024"), "http://127.0.0.1:1024/diagnostics/v1/reports");
    for (const char* bad : {"1023", "65536", "80", "", "8080x", "-1", "+9000"}) EXPECT_EQ(ReportUpload::local_endpoint(bad), "") << bad;
}
