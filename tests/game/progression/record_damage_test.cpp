// Planted damage in every record file, with and without a good backup, through the real readers
// and writers: nothing crashes, the backup survives, nothing either copy held is lost, and the
// refusal is a clear status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/record.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/statistics_storage.hpp"
#include "progression_fixture.hpp"

namespace velkstra::game {
namespace {

using test_support::ProgressionTest;

Record king_round() { return Record{{"rounds", 1}, {"round_wins", 1}, {"parties", 1}, {"vehicle", 0}}; }

// The damage a power cut, a bad sync or a failing card leaves, applied to a whole file's text.
struct Damage {
    const char* label;
    std::function<std::string(const std::string&)> apply;
    // The record files it applies to; empty: all.
    std::vector<std::string> only = {};
};

std::string cut_mid_line(const std::string& text) {
    // Half way through the longest line: its value can no longer be whole.
    std::size_t best = 0, best_len = 0, pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        if (end - pos > best_len) best = pos, best_len = end - pos;
        pos = end + 1;
    }
    return text.substr(0, best + best_len / 2 + 1);
}

std::string cut_after_first_key(const std::string& text) {
    // "[section]\n\nkey=value\n": the file still parses, the rest is gone.
    const std::size_t header = text.find('\n');
    const std::size_t key = text.find('=', header);
    return text.substr(0, text.find('\n', key) + 1);
}

const std::vector<Damage>& damages() {
    static const std::vector<Damage> all = {
        {"garbage", [](const std::string&) {
             std::string g;
             for (int i = 0; i < 4096; ++i) g += static_cast<char>((i * 131 + 7) % 251 + 1);
             return g;
         }},
        {"cut mid-line", cut_mid_line},
        {"cut at a line end", [](const std::string& t) { return t.substr(0, t.find('\n') + 1); }},
        // Still parses, but lost what every file of its kind holds, or the seal's last section.
        // (A one-key summary cut after its key cannot be told from a whole one.)
        {"cut after its first key", cut_after_first_key, {"pilot registry", "pilot file", "ledger"}},
        {"zero bytes", [](const std::string&) { return std::string(); }},
        {"deep nesting", [](const std::string& t) { return t + "x=" + std::string(100000, '[') + std::string(100000, ']') + "\n"; }},
        {"bad UTF-8 in a value", [](const std::string& t) { return t + "bad=\"\xC3\x28\xFF\"\n"; }},
        {"bad UTF-8 in a key", [](const std::string& t) { return t + "k\xFF\xFE=1\n"; }},
        {"key starting with a byte-order mark", [](const std::string& t) { return t + "\xEF\xBB\xBFname=1\n"; }},
        {"1e400", [](const std::string& t) { return t + "huge=1e400\n"; }},
        {"NaN", [](const std::string& t) { return t + "nan=NaN\n"; }},
    };
    return all;
}

// One record file: how to bring it to a first and a second version, what its readers show, and
// the write its owner makes next.
struct RecordFile {
    const char* label;
    std::function<std::string()> name;
    std::function<void()> second_version;
    std::function<std::string()> observe;
    std::function<bool()> write;  // true when the write was accepted
    // Whether readers refuse (rather than show defaults) when neither copy reads.
    std::function<bool()> refuses;
};

class RecordDamageTest : public ProgressionTest {
protected:
    std::string pilot;

    std::vector<RecordFile> record_files() {
        return {
            {"pilot registry", [] { return std::string(profiles::INDEX); },
             [&] { profiles::create("Max"); },
             [] {
                 std::string out;
                 for (const auto& id : profiles::ids()) out += id + ",";
                 return out + "|" + profiles::active();
             },
             [] { return !profiles::ids().empty() && ok(profiles::select(profiles::ids().back())); },
             [] { return profiles::registry_unreadable() && profiles::ids().empty() && profiles::create("Nina").empty(); }},
            {"pilot file", [&] { return profiles::profile_path(pilot); },
             [&] { ASSERT_TRUE(ok(profiles::rename(pilot, "Lucie"))); },
             [&] { return profiles::title(pilot); },
             [&] { return ok(profiles::rename(pilot, "Zoé")); },
             [&] { return !profiles::load_config(profiles::profile_path(pilot)).readable(); }},
            {"ledger", [&] { return achievements::path(pilot); },
             [&] { ASSERT_EQ(achievements::record("r:2", king_round(), pilot)["error"], "ok"); },
             [&] { return records::canonical_json(achievements::data(pilot)["xp"]["total"]) + " " +
                          std::to_string(achievements::data(pilot)["local_events"].size()); },
             [&] { return achievements::record("r:3", king_round(), pilot)["error"] == "ok"; },
             [&] { return !achievements::read(pilot).readable && achievements::record("r:4", king_round(), pilot)["error"] == "disk"; }},
            {"statistics summary", [&] { return player_statistics::path(pilot); },
             [&] { ASSERT_EQ(achievements::record("r:2", king_round(), pilot)["error"], "ok"); },
             [&] { return records::canonical_json(player_statistics::data(pilot)["revision"]); },
             [&] { return achievements::record("r:3", king_round(), pilot)["xp"]["statistics_saved"] == true; },
             [&] { return player_statistics::data(pilot).value("storage_error", Record(false)) == Record(true); }},
        };
    }
};

TEST_F(RecordDamageTest, EveryDamageWithAndWithoutABackup) {
    const std::filesystem::path root = dir.path();
    int run = 0;
    for (const bool with_backup : {true, false}) {
        for (const Damage& damage : damages()) {
            for (std::size_t f = 0; f < record_files().size(); ++f) {
                SCOPED_TRACE(std::string(damage.label) + (with_backup ? ", with a backup" : ", no backup"));
                // Each case in a data directory of its own.
                const auto case_dir = root / ("case" + std::to_string(++run));
                std::filesystem::create_directories(case_dir);
                files::set_user_data_dir(case_dir);
                profiles::reset_state();
                pilot = fresh_pilot();
                ASSERT_EQ(achievements::record("r:1", king_round(), pilot)["error"], "ok");
                RecordFile file = record_files()[f];
                SCOPED_TRACE(file.label);
                if (!damage.only.empty() && std::find(damage.only.begin(), damage.only.end(), file.label) == damage.only.end())
                    continue;
                const std::string name = file.name();
                // The first version is what a reader must fall back to.
                ASSERT_TRUE(ok(profiles::save_config(profiles::load_config(name).config, name)));
                const std::string first = file.observe();
                file.second_version();
                const std::string bak_name = name + ".bak";
                ASSERT_TRUE(exists(bak_name));
                const std::string good = bytes(name), backup = bytes(bak_name);

                const std::string damaged = damage.apply(good);
                write(name, damaged);
                if (!with_backup) std::filesystem::remove(user(bak_name));
                // Every damage is told in the log, whether or not a backup covers it.
                std::vector<std::string> warnings;
                const int sink = log::add_sink([&](log::Level level, std::string_view line) {
                    if (level == log::Level::Warning) warnings.emplace_back(line);
                });
                (void)file.observe();
                log::remove_sink(sink);
                EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                                        [&](const std::string& w) { return w.find(name) != std::string::npos; }))
                    << "no warning names " << name;

                if (with_backup) {
                    EXPECT_EQ(file.observe(), first) << "readers take the backup";
                    EXPECT_EQ(bytes(bak_name), backup) << "a read never writes";
                    EXPECT_EQ(bytes(name), damaged) << "a read never writes";
                    EXPECT_TRUE(file.write()) << "the owner writes from the backup";
                    EXPECT_EQ(bytes(bak_name), backup) << "the damaged file never becomes the backup";
                } else {
                    EXPECT_TRUE(file.refuses()) << "a clear refusal, not defaults";
                    EXPECT_FALSE(file.write());
                    EXPECT_FALSE(exists(bak_name));
                }
                // The damaged text is still there, in place or kept aside.
                if (!damaged.empty() && bytes(name) != damaged) {
                    bool kept = false;
                    for (const auto& copy : profiles::damaged_copies(name)) kept = kept || bytes(copy) == damaged;
                    EXPECT_TRUE(kept) << "the damaged file is kept aside";
                }
            }
        }
    }
    files::set_user_data_dir(root);
}

TEST_F(RecordDamageTest, OversizedFilesAreRefusedAndKept) {
    pilot = fresh_pilot();
    ASSERT_EQ(achievements::record("r:1", king_round(), pilot)["error"], "ok");
    ASSERT_EQ(achievements::record("r:2", king_round(), pilot)["error"], "ok");
    for (const std::string& name : {std::string(profiles::INDEX), achievements::path(pilot)}) {
        SCOPED_TRACE(name);
        const std::string backup = bytes(name + ".bak");
        ASSERT_FALSE(backup.empty());
        std::filesystem::resize_file(user(name), (16u << 20) + 1);  // past every reader's limit
        EXPECT_EQ(profiles::load_config(name, profiles::CONFIG_MAX_BYTES).source, profiles::LoadSource::Backup);
        std::filesystem::remove(user(name + ".bak"));
        const auto none = profiles::load_config(name);
        EXPECT_FALSE(none.readable());
        EXPECT_EQ(none.reason, "too_large");
        write(name + ".bak", backup);
    }
    EXPECT_EQ(profiles::ids(), std::vector<std::string>{pilot});
    // Both owners write again from their backups; the oversized files are kept aside whole.
    EXPECT_EQ(achievements::record("r:3", king_round(), pilot)["error"], "ok");
    EXPECT_TRUE(ok(profiles::select(pilot)));
    for (const std::string& name : {std::string(profiles::INDEX), achievements::path(pilot)}) {
        ASSERT_EQ(profiles::damaged_copies(name).size(), 1u) << name;
        EXPECT_EQ(std::filesystem::file_size(user(profiles::damaged_copies(name)[0])), (16u << 20) + 1) << name;
    }
}

TEST_F(RecordDamageTest, AZeroByteRegistryIsNewOnlyWithoutPilotFiles) {
    // A new installation cut short: nothing else here, so it starts afresh.
    write(std::string(profiles::INDEX), "");
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    EXPECT_TRUE(profiles::fresh_installation());
    EXPECT_TRUE(profiles::ids().empty());
    EXPECT_EQ(profiles::active(), profiles::PENDING);
    const std::string id = profiles::create("Léa");
    ASSERT_FALSE(id.empty());

    // Cut to nothing with the pilots' files on disk: no phantom pilot, nothing rewritten.
    std::filesystem::remove(user(std::string(profiles::INDEX) + ".bak"));
    write(std::string(profiles::INDEX), "");
    profiles::reset_state();
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    EXPECT_FALSE(profiles::fresh_installation());
    EXPECT_TRUE(profiles::registry_unreadable());
    EXPECT_TRUE(profiles::ids().empty());
    EXPECT_TRUE(profiles::create("Max").empty());
    EXPECT_EQ(profiles::select(id), Status::InvalidParameter);
    EXPECT_EQ(bytes(std::string(profiles::INDEX)), "");
    EXPECT_EQ(profiles::title(id), "Léa");
}

TEST_F(RecordDamageTest, DamagedCopiesAreKeptApartAndBounded) {
    ASSERT_TRUE(ok(profiles::save_config(ConfigFile(), "kept.cfg")));
    std::vector<std::string> planted;
    for (int i = 0; i < 5; ++i) {
        planted.push_back("[a]\nbroken=" + std::to_string(i) + "{\n");
        write("kept.cfg", planted.back());
        ConfigFile next;
        next.set_value("a", "v", i);
        ASSERT_TRUE(ok(profiles::save_config(next, "kept.cfg")));
    }
    const auto copies = profiles::damaged_copies("kept.cfg");
    ASSERT_EQ(copies.size(), profiles::DAMAGED_KEPT);
    for (std::size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(bytes(copies[i]), planted[planted.size() - copies.size() + i]);
}

// A save cut at each of its steps, as a crash there would cut it, on every record writer: after
// a restart the file reads as its old or its new version, never as neither.
TEST_F(RecordDamageTest, AWriteCutAtEachStepLeavesTheOldOrTheNewVersion) {
    const std::filesystem::path root = dir.path();
    int run = 0;
    for (const auto step : {profiles::WriteStep::WriteTemporary, profiles::WriteStep::SyncTemporary,
                            profiles::WriteStep::CopyBackup, profiles::WriteStep::Rename,
                            profiles::WriteStep::SyncDirectory}) {
        for (std::size_t f = 0; f < record_files().size(); ++f) {
            const auto case_dir = root / ("crash" + std::to_string(++run));
            std::filesystem::create_directories(case_dir);
            files::set_user_data_dir(case_dir);
            profiles::reset_state();
            pilot = fresh_pilot();
            ASSERT_EQ(achievements::record("r:1", king_round(), pilot)["error"], "ok");
            RecordFile file = record_files()[f];
            SCOPED_TRACE(std::string(file.label) + ", cut at step " + std::to_string(static_cast<int>(step)));
            file.second_version();
            const std::string old_version = file.observe();
            const std::filesystem::path target = user(file.name());
            profiles::set_fault_hook([&](profiles::WriteStep at, const std::filesystem::path& p) { return at == step && p == target; });
            file.write();
            profiles::set_fault_hook(nullptr);
            profiles::reset_state();  // the restart
            EXPECT_TRUE(profiles::load_config(file.name()).loaded());
            const std::string after = file.observe();
            // The new version is what the same write gives uncut (repeating it changes nothing more).
            ASSERT_TRUE(file.write());
            const std::string new_version = file.observe();
            EXPECT_NE(new_version, old_version);
            EXPECT_TRUE(after == old_version || after == new_version) << after;
        }
    }
    files::set_user_data_dir(root);
}

}  // namespace
}  // namespace velkstra::game
