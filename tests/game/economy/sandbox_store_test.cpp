// The transaction sandbox store on a private data directory: its file layout, compare-and-exchange,
// corruption, faults injected at each step and a crash between staging and rename.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "game/economy/sandbox_store.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

namespace fs = std::filesystem;
constexpr const char* PILOT = "0123456789abcdef";

// A state the store accepts, provided the revision is one above the saved one, or 1 for a first
// write. The ledger mixes a real and an integer so that a round trip can be checked for type.
Record state(std::int64_t revision) {
    return Record{{"schema", 1}, {"profile_id", PILOT}, {"revision", revision}, {"ledger", {{"xp", 12.5}, {"n", 3}}},
                  {"queue", Record::array()}, {"receipts", Record::object()}};
}

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_bytes(const fs::path& p, const std::string& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << b;
}

// The data directory and the allow switch are process-wide settings that outlive one test, so
// TearDown resets both. The store is constructed before SetUp runs, so it has to look them up when
// used rather than when built.
class SandboxStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        files::set_user_data_dir(dir.path());
        SandboxStore::allow(true);
    }
    void TearDown() override {
        SandboxStore::allow(false);
        files::set_user_data_dir({});
    }
    test_support::TempDir dir;
    SandboxStore store{"lab_case-1"};
};

TEST_F(SandboxStoreTest, DisabledTouchesNothing) {
    SandboxStore::allow(false);
    EXPECT_EQ(store.snapshot(PILOT)["status"], "sandbox_disabled");
    EXPECT_EQ(store.compare_exchange(PILOT, "", state(1))["status"], "sandbox_disabled");
    SandboxStore::allow(true);
    // 65 characters, a dot, a space and an empty name are refused, while the fixture's lab_case-1
    // passes. The name becomes a directory in the file's path.
    for (const std::string& name : {std::string(65, 'a'), std::string("a.b"), std::string("a b"), std::string()}) {
        SandboxStore bad(name);
        EXPECT_EQ(bad.compare_exchange(PILOT, "", state(1))["status"], "sandbox_disabled") << name;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "fugitif_transaction_lab"));
}

TEST_F(SandboxStoreTest, FileLayoutAndCompareExchange) {
    EXPECT_EQ(store.snapshot(PILOT), (Record{{"status", "missing"}, {"etag", ""}, {"revision", 0}}));
    // An empty etag says that no file is expected yet; later writes must quote the etag of the
    // saved one.
    const Record saved = store.compare_exchange(PILOT, "", state(1));
    ASSERT_EQ(saved["status"], "saved") << saved.dump();
    EXPECT_EQ(saved["persisted_lab"], true);
    EXPECT_EQ(saved["live_credited"], false);

    const fs::path file = dir.path() / "fugitif_transaction_lab" / "lab_case-1" / hash::sha256_hex(PILOT) / "state.qztx";
    ASSERT_EQ(store.path(PILOT), file);
    const std::string b = bytes_of(file);
    // The header is 8 bytes of magic, 4 of payload length and 32 of raw SHA-256, 44 in total; the
    // payload follows.
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 8), "QZFUGTX1");
    // The length is little-endian. The top byte is widened to 32 unsigned bits before the shift,
    // because as an int a value of 128 or more would not fit after moving 24 places.
    const std::uint32_t n = std::uint8_t(b[8]) | std::uint8_t(b[9]) << 8 | std::uint8_t(b[10]) << 16 | std::uint32_t(std::uint8_t(b[11])) << 24;
    EXPECT_EQ(n, b.size() - 44);
    EXPECT_EQ(b.substr(12, 32), hash::sha256_raw(b.substr(44)));
    // The etag hashes the whole file, header included, unlike the digest in the header, which
    // covers the payload.
    EXPECT_EQ(saved["etag"], hash::sha256_hex(b));
    EXPECT_FALSE(fs::exists(fs::path(file).concat(".next")));

    // It reads back equal in value and in type: 3 stays an integer, 12.5 a real.
    const Record read = store.snapshot(PILOT);
    ASSERT_EQ(read["status"], "ok");
    EXPECT_TRUE(read["state"]["ledger"]["n"].is_number_integer());
    EXPECT_TRUE(read["state"]["ledger"]["xp"].is_number_float());
    EXPECT_EQ(read["revision"], 1);

    EXPECT_EQ(store.compare_exchange(PILOT, "", state(1)), (Record{{"status", "conflict"}, {"reason", "stale_revision"}}));
    // The etag is right here, but the revision jumps from 1 to 3; it has to rise by exactly one.
    EXPECT_EQ(store.compare_exchange(PILOT, saved["etag"].get<std::string>(), state(3))["status"], "invalid_state");
    const Record second = store.compare_exchange(PILOT, saved["etag"].get<std::string>(), state(2));
    EXPECT_EQ(second["status"], "saved");
    EXPECT_EQ(store.snapshot(PILOT)["revision"], 2);
}

TEST_F(SandboxStoreTest, InvalidStatesAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Record with_nan = state(1);
    with_nan["ledger"]["bad"] = nan;
    Record other_pilot = state(1);
    other_pilot["profile_id"] = "fedcba9876543210";
    Record schema_real = state(1);
    // Equal in value to 1 but stored as a real, and the type counts.
    schema_real["schema"] = 1.0;
    Record deep = state(1);
    Record* at = &deep["ledger"];
    // The assignment returns the stored object, so the pointer moves into it and the loop builds
    // 40 nested levels.
    for (int i = 0; i < 40; ++i) at = &((*at)["x"] = Record::object());
    for (const Record& s : {with_nan, other_pilot, schema_real, deep})
        EXPECT_EQ(store.compare_exchange(PILOT, "", s)["status"], "invalid_state") << s.dump().substr(0, 80);
    EXPECT_EQ(store.snapshot(PILOT)["status"], "missing");
}

TEST_F(SandboxStoreTest, DamagedFilesReadAsCorrupt) {
    ASSERT_EQ(store.compare_exchange(PILOT, "", state(1))["status"], "saved");
    const fs::path file = store.path(PILOT);
    const std::string good = bytes_of(file);
    struct Case {
        const char* label;
        std::string bytes;
        const char* reason;
    };
    std::string flipped = good;
    flipped.back() ^= 0x01;
    std::string magic = good;
    magic[0] = 'X';
    // A cut byte leaves the stored length one too large, a flipped bit keeps the length and fails
    // the checksum, and 43 bytes cannot even hold the 44-byte header.
    const Case cases[] = {
        {"payload byte changed", flipped, "checksum"},
        {"cut by one byte", good.substr(0, good.size() - 1), "length"},
        {"43 bytes", good.substr(0, 43), "size"},
        {"other magic", magic, "magic"},
    };
    for (const Case& c : cases) {
        write_bytes(file, c.bytes);
        EXPECT_EQ(store.snapshot(PILOT), (Record{{"status", "corrupt"}, {"reason", c.reason}})) << c.label;
        // Never overwritten.
        EXPECT_EQ(store.compare_exchange(PILOT, "", state(1))["status"], "corrupt") << c.label;
        EXPECT_EQ(bytes_of(file), c.bytes) << c.label;
    }
    fs::remove(file);
    // A file that vanishes after a first save reads as unavailable, not missing, so a lost state
    // is not silently replaced by a new one.
    EXPECT_EQ(store.snapshot(PILOT), (Record{{"status", "unavailable"}, {"reason", "missing_established_state"}}));
    EXPECT_EQ(store.compare_exchange(PILOT, "", state(1))["status"], "unavailable");
}

TEST_F(SandboxStoreTest, InjectedFaultsLeaveTheLiveFile) {
    const Record first = store.compare_exchange(PILOT, "", state(1));
    const std::string etag = first["etag"];
    const std::string live = bytes_of(store.path(PILOT));
    struct Case {
        const char* fault;
        const char* status;
        const char* reason;
    };
    // The live file survives the four faults, so the etag of the first write stays valid from one
    // case to the next.
    for (const Case& c : {Case{"open", "io_error", "injected_open"}, Case{"partial", "io_error", "stage_verification"},
                          Case{"verify", "io_error", "stage_verification"}, Case{"rename", "io_error", "injected_rename"}}) {
        store.fault = c.fault;
        EXPECT_EQ(store.compare_exchange(PILOT, etag, state(2)), (Record{{"status", c.status}, {"reason", c.reason}})) << c.fault;
        EXPECT_EQ(bytes_of(store.path(PILOT)), live) << c.fault;
    }
    store.fault = "reply_lost";
    // The write did go through although the answer is uncertain, as revision 2 below shows. A
    // caller has to read the state again instead of assuming failure.
    EXPECT_EQ(store.compare_exchange(PILOT, etag, state(2)), (Record{{"status", "uncertain"}, {"reason", "reply_lost"}}));
    store.fault.clear();
    EXPECT_EQ(store.snapshot(PILOT)["revision"], 2);
}

TEST_F(SandboxStoreTest, CrashBetweenStageAndRename) {
    const Record first = store.compare_exchange(PILOT, "", state(1));
    const std::string live = bytes_of(store.path(PILOT));
    // The process "dies" once the staged file is verified: the stage stays, the live file is the
    // previous state, and the next write replaces the stale stage.
    struct Crash {};
    std::vector<std::string> stages;
    // The stages arrive in write order; throwing after the last check but before the rename stands
    // for the process dying there.
    store.checkpoint = [&](const std::string& stage) {
        stages.push_back(stage);
        if (stage == "stage_verified") throw Crash{};
    };
    EXPECT_THROW(store.write_locked(PILOT, first["etag"].get<std::string>(), state(2)), Crash);
    EXPECT_EQ(stages, (std::vector<std::string>{"header_written", "stage_flushed", "stage_verified"}));
    EXPECT_TRUE(fs::exists(fs::path(store.path(PILOT)).concat(".next")));
    EXPECT_EQ(bytes_of(store.path(PILOT)), live);
    EXPECT_EQ(store.snapshot(PILOT)["revision"], 1);
    // Left in place, the hook would throw again during the next write.
    store.checkpoint = nullptr;
    EXPECT_EQ(store.compare_exchange(PILOT, first["etag"].get<std::string>(), state(2))["status"], "saved");
    EXPECT_EQ(store.snapshot(PILOT)["revision"], 2);
}

}  // namespace
}  // namespace velkstra::game
