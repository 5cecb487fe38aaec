#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/record.hpp"
#include "game/diagnostics/error_log.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct RedactionCase {
    const char* text;
    const char* expected;
};

}  // namespace

TEST(ErrorLogClean, RedactsSecretsAndLeavesTheRestAlone) {
    const RedactionCase cases[] = {
        // Headers.
        {"authorization: Bearer abc.def-123", "[redacted]"},
        {"Authorization: Basic dXNlcjpwYXNzd29yZA==", "[redacted]"},
        {"sent header Authorization: Basic dXNlcjpwYXNz to host", "sent header [redacted] to host"},
        {"BEARER xyz done", "[redacted] done"},
        // JSON bodies.
        {R"({"token":"t0k3n","kind":1})", R"({"[redacted],"kind":1})"},
        {R"({"session_token": "s3ss"})", R"({"[redacted]})"},
        {R"({"api_key":"k-1","server_key":"k-2"})", R"({"[redacted],"[redacted]})"},
        {R"({"access_token":"a","refresh_token":"r"})", R"({"[redacted],"[redacted]})"},
        {R"({"device_id":"d-77"})", R"({"[redacted]})"},
        // Free text.
        {"login failed password=hunter2 retry", "login failed [redacted] retry"},
        {"secret: sesame", "[redacted]"},
        {"invitation_key=ABCD-1234 rejected", "[redacted] rejected"},
        {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl expired", "jwt [redacted] expired"},
        {"mail pilot.one+x@example.org now", "mail [redacted] now"},
        {"GET https://api.example.net/v1/x?y=1 failed", "GET [redacted] failed"},
        // Nothing to redact: unchanged.
        {"texture missing: cars/puce.png (line 12)", "texture missing: cars/puce.png (line 12)"},
        {"tokens left 3", "tokens left 3"},
        {"Basic shading fallback", "Basic shading fallback"},
        {"", ""},
    };
    for (const RedactionCase& c : cases) EXPECT_EQ(ErrorLog::clean(c.text), c.expected) << c.text;
}

TEST(ErrorLogClean, CutsBeforeAndAfterRedactionAndSurvivesBadBytes) {
    EXPECT_EQ(ErrorLog::clean(std::string(3000, 'a')), std::string(1024, 'a'));
    // A URL past character 2048 is cut away before the patterns run, so nothing is replaced.
    const std::string tail = std::string(2040, 'b') + " https://x.example/secret";
    EXPECT_EQ(ErrorLog::clean(tail), std::string(1024, 'b'));
    // Invalid UTF-8 does not shield a secret from the patterns.
    EXPECT_EQ(ErrorLog::clean("\xff password=x"), "\xEF\xBF\xBD [redacted]");
}

TEST(ErrorLog, WritesRedactedEngineReportsUntilItsLimitThenStopsForGood) {
    test_support::TempDir dir;
    log::set_quiet(true);
    const auto path = dir / "errors.jsonl";
    {
        ErrorLog errors(path);
        ASSERT_TRUE(errors.opened());
        errors.register_with_engine();
        log::error("upload to https://x.example failed");
        log::warning("slow frame");
        errors.unregister();
        log::error("after unregistering");
        const auto text = files::read_file(path).bytes;
        const auto first = records::parse_json(text.substr(0, text.find('\n')));
        ASSERT_TRUE(first);
        EXPECT_EQ(records::get_text(*first, "message"), "upload to [redacted] failed");
        EXPECT_EQ(records::get_int(*first, "type"), 0);
        EXPECT_EQ(text.find("after unregistering"), std::string::npos);
        EXPECT_NE(text.find("\"type\":1"), std::string::npos);
        EXPECT_EQ(text.substr(0, 8), "{\"code\":") << "keys in ascending order";

        // Fill past the limit: the report that does not fit closes the file, a tiny one after it
        // is not written either.
        ErrorLog::Report big;
        big.message = std::string(1000, 'm');
        while (errors.opened()) errors.report(big);
        const std::uint64_t size = files::read_file(path).bytes.size();
        EXPECT_LE(size, ErrorLog::LIMIT_BYTES);
        EXPECT_GT(size, ErrorLog::LIMIT_BYTES - 1200);
        errors.report(ErrorLog::Report{});
        EXPECT_EQ(files::read_file(path).bytes.size(), size);
    }
    log::set_quiet(false);
}

TEST(ErrorLog, ReportsFromManyThreadsLandAsWholeLines) {
    test_support::TempDir dir;
    const auto path = dir / "errors.jsonl";
    ErrorLog errors(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&errors, t] {
            for (int i = 0; i < 50; ++i) {
                ErrorLog::Report r;
                r.message = "thread " + std::to_string(t);
                errors.report(r);
            }
        });
    for (auto& t : threads) t.join();
    errors.close();
    const std::string text = files::read_file(path).bytes;
    int lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        ASSERT_TRUE(records::parse_json(text.substr(at, end - at))) << text.substr(at, end - at);
        ++lines;
        at = end + 1;
    }
    EXPECT_EQ(lines, 200);
}
