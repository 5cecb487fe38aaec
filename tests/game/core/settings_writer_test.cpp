/*
 * Checks how configuration files are saved and read back when things go wrong. Saves carry a
 * version number, so a later load shows which write survived and whether it came from the main
 * file or from its ".bak" copy. A fault hook makes a chosen step of a save fail, while damaged
 * files are written directly by the tests. The last tests point the user data folder at one that
 * refuses files, and must point it back before they end.
 */
#include "game/core/settings_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "game/account/login_choice.hpp"
#include "game/progression/profiles.hpp"
#include "support/refusing_folder.hpp"

#include "game/progression/progression_fixture.hpp"

namespace velkstra::game {
namespace {

using profiles::LoadSource;
using profiles::WriteStep;
using test_support::ProgressionTest;

// Both values depend on the version, so files from two different saves never hold the same text.
ConfigFile settings(int version) {
    ConfigFile c;
    c.set_value("driver", "name", "Pilote" + std::to_string(version));
    c.set_value("driver", "version", version);
    return c;
}

// The fallback of -1 is a version no test saves, so a file without the key cannot pass for version
// 0.
int version_of(const profiles::LoadedConfig& loaded) { return static_cast<int>(loaded.config.get_int("driver", "version", -1)); }

class SettingsWriterTest : public ProgressionTest {};

TEST_F(SettingsWriterTest, FirstSaveHasNoBackupAndSecondKeepsThePreviousVersion) {
    ASSERT_TRUE(ok(profiles::save_config(settings(1), "audio_test.cfg")));
    // The first save has no earlier version to keep. The second moves version 1 into the backup,
    // so the two files are always one save apart.
    EXPECT_FALSE(exists("audio_test.cfg.bak"));
    EXPECT_FALSE(exists("audio_test.cfg.tmp"));
    ASSERT_TRUE(ok(profiles::save_config(settings(2), "audio_test.cfg")));
    ConfigFile bak;
    ASSERT_TRUE(bak.load(user("audio_test.cfg.bak")).ok);
    EXPECT_EQ(bak.get_int("driver", "version"), 1);
    EXPECT_EQ(version_of(profiles::load_config("audio_test.cfg")), 2);
}

TEST_F(SettingsWriterTest, PendingPilotFilesAreNeverWritten) {
    for (const char* name : {"pilot_pending.cfg", "achievements_pending.cfg"}) {
        // The save reports success although nothing is written: neither the file nor its temporary
        // or backup companion may appear.
        EXPECT_TRUE(ok(profiles::save_config(settings(1), name))) << name;
        for (const char* suffix : {"", ".tmp", ".bak"}) EXPECT_FALSE(exists(std::string(name) + suffix)) << name << suffix;
    }
}

TEST_F(SettingsWriterTest, NameRevisionRisesOnlyForSuccessfulSavesOfNameFiles) {
    struct Case {
        const char* name;
        bool raises;
    };
    // Every record kind's keys, so each name takes the file.
    ConfigFile whole = settings(1);
    // Together with the driver keys, this one file satisfies the pilots and the progress records
    // alike, so the cases below differ only by name.
    whole.set_value("pilots", "ids", Record::array());
    whole.set_value("pilots", "active", "pending");
    whole.set_value("progress", "data", Record::object());
    for (const Case c : {Case{"pilots.cfg", true}, Case{"profile.cfg", true}, Case{"pilot_0123456789abcdef.cfg", true},
                         Case{"achievements_legacy.cfg", false}, Case{"audio.cfg", false}}) {
        const auto before = profiles::name_revision();
        ASSERT_TRUE(ok(profiles::save_config(whole, c.name)));
        // Compares with the exact next value, so a save that raised the revision twice would fail
        // as well.
        EXPECT_EQ(profiles::name_revision(), before + (c.raises ? 1 : 0)) << c.name;
    }
    const auto before = profiles::name_revision();
    // A record that lacks its kind's keys is refused unwritten: whatever the program writes reads back whole.
    EXPECT_EQ(profiles::save_config(settings(2), "pilots.cfg"), Status::InvalidData);
    EXPECT_EQ(profiles::save_config(ConfigFile(), "achievements_legacy.cfg"), Status::InvalidData);
    EXPECT_EQ(profiles::load_config("pilots.cfg").config.get_value("pilots", "active"), "pending");
    // Failing the rename stops the save just before the target would change, so readers have no
    // new name to fetch and the revision must stay as it was, as after the two refusals above.
    profiles::set_fault_hook([](WriteStep step, const auto&) { return step == WriteStep::Rename; });
    EXPECT_FALSE(ok(profiles::save_config(whole, "pilots.cfg")));
    EXPECT_EQ(profiles::name_revision(), before);
}

// A crash at any step leaves the old or the new version readable, never a torn one.
TEST_F(SettingsWriterTest, InterruptedSaveLeavesOldOrNewVersionReadable) {
    struct Case {
        WriteStep step;
        int expected;  // version a reader sees afterwards
    };
    // A fault up to and including the rename leaves version 1 in place. The folder sync comes
    // after the rename, so version 2 is already there to read although the save reports CantWrite.
    for (const Case c : {Case{WriteStep::WriteTemporary, 1}, Case{WriteStep::SyncTemporary, 1},
                         Case{WriteStep::CopyBackup, 1}, Case{WriteStep::Rename, 1}, Case{WriteStep::SyncDirectory, 2}}) {
        profiles::set_fault_hook(nullptr);
        // The step's number goes into the file name, so each step starts from files of its own.
        const std::string name = "crash_" + std::to_string(static_cast<int>(c.step)) + ".cfg";
        // Two good saves come before the fault, so a backup (version 0) and a main file (version
        // 1) both exist when it strikes.
        ASSERT_TRUE(ok(profiles::save_config(settings(0), name)));
        ASSERT_TRUE(ok(profiles::save_config(settings(1), name)));
        // Returning true makes that step fail. The hook refers to this pass's `c` and is removed
        // right after the save, before the reading starts.
        profiles::set_fault_hook([&](WriteStep step, const auto&) { return step == c.step; });
        EXPECT_EQ(profiles::save_config(settings(2), name), Status::CantWrite);
        profiles::set_fault_hook(nullptr);
        const auto loaded = profiles::load_config(name);
        EXPECT_EQ(loaded.source, LoadSource::Main) << name;
        EXPECT_EQ(version_of(loaded), c.expected) << name;
        ConfigFile bak;
        ASSERT_TRUE(bak.load(user(name + ".bak")).ok) << name;
        // The backup may hold version 0 or 1, depending on whether the fault came before or after
        // it was copied; what matters is that it parses and has a version.
        EXPECT_GE(bak.get_int("driver", "version"), 0);
        // The next save goes through whatever the crash left.
        ASSERT_TRUE(ok(profiles::save_config(settings(3), name)));
        EXPECT_EQ(version_of(profiles::load_config(name)), 3);
    }
}

TEST_F(SettingsWriterTest, TornTemporaryFileNeverReplacesTheTarget) {
    ASSERT_TRUE(ok(profiles::save_config(settings(1), "torn.cfg")));
    profiles::set_fault_hook([](WriteStep step, const auto&) { return step == WriteStep::WriteTemporary; });
    EXPECT_FALSE(ok(profiles::save_config(settings(2), "torn.cfg")));
    // The interrupted save leaves its temporary file behind, and a load must ignore it and read
    // the target.
    EXPECT_TRUE(exists("torn.cfg.tmp"));
    EXPECT_EQ(version_of(profiles::load_config("torn.cfg")), 1);
}

TEST_F(SettingsWriterTest, DamagedTargetFallsBackToBackupAndNeverReplacesIt) {
    // A target that no longer parses, and one cut to nothing (or to blank lines) by a lost write.
    for (const std::string damaged : {"[driver]\nversion={broken\n", "", "\n\n"}) {
        SCOPED_TRACE("damaged text: \"" + damaged + "\"");
        // All passes use the same file name, so the target, the backup and the set-aside copies of
        // the previous pass are removed first. Otherwise the count of exactly one copy below would
        // not hold.
        for (const char* suffix : {"", ".bak"}) std::filesystem::remove(user(std::string("ledger_test.cfg") + suffix));
        for (const auto& copy : profiles::damaged_copies("ledger_test.cfg")) std::filesystem::remove(user(copy));
        ASSERT_TRUE(ok(profiles::save_config(settings(1), "ledger_test.cfg")));
        ASSERT_TRUE(ok(profiles::save_config(settings(2), "ledger_test.cfg")));
        write("ledger_test.cfg", damaged);
        const auto loaded = profiles::load_config("ledger_test.cfg");
        EXPECT_EQ(loaded.source, LoadSource::Backup);
        // Version 2 was only in the target that was just overwritten, so the backup can give back
        // no more than version 1.
        EXPECT_EQ(version_of(loaded), 1);

        // Saving over the damaged target keeps the good backup and puts the damaged text aside.
        ASSERT_TRUE(ok(profiles::save_config(settings(3), "ledger_test.cfg")));
        ConfigFile bak;
        ASSERT_TRUE(bak.load(user("ledger_test.cfg.bak")).ok);
        // An ordinary save would have put the current target into the backup. Here that target is
        // damaged, so the backup must still hold version 1 after version 3 is saved.
        EXPECT_EQ(bak.get_int("driver", "version"), 1);
        const auto copies = profiles::damaged_copies("ledger_test.cfg");
        // Only a text of no bytes leaves no copy. The two blank lines are set aside too, and every
        // copy must match the damaged text byte for byte.
        if (damaged.empty()) {
            EXPECT_TRUE(copies.empty());  // nothing worth keeping
        } else {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(bytes(copies[0]), damaged);
        }
    }
    // An empty target without a backup is simply empty.
    write("empty_only.cfg", "");
    // With a backup beside it, an empty target counts as damaged, as in the first part; alone, it
    // reads as a valid file with no values.
    const auto empty = profiles::load_config("empty_only.cfg");
    EXPECT_EQ(empty.source, LoadSource::Main);
    EXPECT_TRUE(empty.config.empty());
}

TEST_F(SettingsWriterTest, AbsentIsNotUnreadable) {
    EXPECT_EQ(profiles::load_config("never.cfg").source, LoadSource::Absent);
    write("bad.cfg", "not an ini line\n");
    EXPECT_EQ(profiles::load_config("bad.cfg").source, LoadSource::Unreadable);
    // A backup with no main file beside it is enough: the load reports Backup, not Absent.
    write("only_backup.cfg.bak", "[driver]\nversion=7\n");
    const auto from_backup = profiles::load_config("only_backup.cfg");
    EXPECT_EQ(from_backup.source, LoadSource::Backup);
    EXPECT_EQ(version_of(from_backup), 7);
}

TEST_F(SettingsWriterTest, UpdateRefusesWhenNeitherFileReadsAndChangesNothing) {
    write("both.cfg", "garbage\n");
    write("both.cfg.bak", "more garbage\n");
    // Records whether the change was run at all. Were it given an empty configuration in place of
    // the unreadable one, the save after it would replace whatever the two files still hold.
    bool called = false;
    EXPECT_EQ(profiles::update_config("both.cfg", [&](ConfigFile&) {
                  called = true;
                  return Status::Ok;
              }),
              Status::CantRead);
    EXPECT_FALSE(called);
    EXPECT_EQ(bytes("both.cfg"), "garbage\n");
    EXPECT_EQ(bytes("both.cfg.bak"), "more garbage\n");

    // Absent starts empty; a refused change saves nothing.
    EXPECT_EQ(profiles::update_config("new.cfg", [](ConfigFile&) { return Status::Busy; }), Status::Busy);
    EXPECT_FALSE(exists("new.cfg"));
    EXPECT_TRUE(ok(profiles::update_config("new.cfg", [](ConfigFile& c) {
        c.set_value("a", "b", 1);
        return Status::Ok;
    })));
    EXPECT_EQ(profiles::load_config("new.cfg").config.get_int("a", "b"), 1);
}

TEST_F(SettingsWriterTest, PathsThatClimbOutAreRefused) {
    // Two ways out of the data folder, a parent step and an absolute path, get the same refusal.
    EXPECT_EQ(profiles::save_config(settings(1), "../outside.cfg"), Status::InvalidParameter);
    EXPECT_EQ(profiles::save_config(settings(1), "/tmp/absolute.cfg"), Status::InvalidParameter);
}

TEST_F(SettingsWriterTest, AnUnreadableRecordIsReportedOnceWithItsNameAndReason) {
    std::vector<std::string> warnings;
    // The sink refers to the local `warnings`, so it has to be removed before the test ends; it is
    // taken out as soon as the loads are done.
    const int token = log::add_sink([&](log::Level level, std::string_view text) {
        if (level == log::Level::Warning) warnings.emplace_back(text);
    });
    write("told_once.cfg", "[a]\nbroken={\n");
    // Every one of the three loads must report the file as unreadable, yet only the first may log
    // a warning.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(profiles::load_config("told_once.cfg").readable());
    log::remove_sink(token);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("told_once.cfg"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("invalid_data"), std::string::npos) << warnings[0];
}

// A data folder that takes no file (read-only, or impossible to create) must not stop the run:
// what is saved there is held for the run and read back, nothing reaches the disk, and the
// player can be told. A write that fails inside a writable folder stays a failure.
TEST_F(SettingsWriterTest, AFolderThatTakesNoFileHoldsTheRunsRecordsInMemory) {
    profiles::set_fault_hook([](WriteStep step, const auto&) { return step == WriteStep::WriteTemporary; });
    EXPECT_EQ(profiles::save_config(settings(1), "torn.cfg"), Status::CantWrite);
    profiles::set_fault_hook(nullptr);
    EXPECT_FALSE(profiles::held_in_memory()) << "a torn write in a writable folder is no refusal of the folder";

    test_support::RefusingFolder refusing(dir.path());
    // From here on, relative names resolve to a folder that takes no file, so each save below has
    // to be held in memory to succeed.
    files::set_user_data_dir(refusing.data_dir());
    log::set_quiet(true);
    EXPECT_EQ(profiles::save_config(settings(1), "audio_test.cfg"), Status::Ok);
    EXPECT_EQ(profiles::save_config(settings(2), "audio_test.cfg"), Status::Ok);
    EXPECT_EQ(profiles::save_config(settings(3), "player_statistics/abc/summary.cfg"), Status::Ok);
    EXPECT_EQ(profiles::save_text("{\"v\": 1}", "remote_config_v1.json"), Status::Ok);
    // The update reads the held version 2 and saves 3. Had it started from an empty file, the
    // version read back would not be 3.
    EXPECT_EQ(profiles::update_config("audio_test.cfg", [](ConfigFile& c) {
                  c.set_value("driver", "version", c.get_int("driver", "version") + 1);
                  return Status::Ok;
              }),
              Status::Ok);
    log::set_quiet(false);
    EXPECT_TRUE(profiles::held_in_memory());
    const auto loaded = profiles::load_config("audio_test.cfg");
    EXPECT_EQ(loaded.source, LoadSource::Main);
    EXPECT_EQ(version_of(loaded), 3);
    EXPECT_EQ(version_of(profiles::load_config("player_statistics/abc/summary.cfg")), 3);
    EXPECT_EQ(profiles::held_text("remote_config_v1.json").value_or(""), "{\"v\": 1}");
    // Every save above reported success, so this check on the folder itself is what shows that
    // none of them reached the disk.
    EXPECT_TRUE(refusing.empty()) << "nothing written";

    // What is held belongs to the refusing folder: back in the first one, audio_test.cfg was never
    // saved and reads as Absent.
    files::set_user_data_dir(dir.path());
    EXPECT_FALSE(profiles::held_in_memory()) << "another folder saves as ever";
    EXPECT_EQ(profiles::load_config("audio_test.cfg").source, LoadSource::Absent);
}

// The first start's records in such a folder: the login choice, a first pilot and its age
// declaration all hold for the run, so the player gets past the first screens.
TEST_F(SettingsWriterTest, AFirstStartInAFolderThatTakesNoFileGetsAPilotForTheRun) {
    test_support::RefusingFolder refusing(dir.path());
    files::set_user_data_dir(refusing.data_dir());
    log::set_quiet(true);
    EXPECT_TRUE(ok(profiles::prepare_installation()));
    EXPECT_TRUE(ok(login_choice::choose("guest", "", "")));
    // The age range is declared before the first pilot is created, for the profile active at that
    // point; the new pilot has to take it over.
    age_access::select_profile(profiles::active());
    EXPECT_TRUE(ok(age_access::declare_range("25_34")));
    const std::string id = profiles::create_default();
    log::set_quiet(false);
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(ok(profiles::finish_onboarding(id)));
    EXPECT_EQ(login_choice::mode(), "guest");
    EXPECT_EQ(profiles::active(), id);
    EXPECT_EQ(profiles::ids(), std::vector<std::string>{id});
    // Clears the age state of the session, so the declaration restored next must come from the
    // records held in memory and not from what declare_range left behind.
    age_access::reset();
    age_access::select_profile(id);
    EXPECT_TRUE(age_access::restore_declaration()) << "the declaration moved to the new pilot, in memory";
    EXPECT_TRUE(age_access::allows("lan"));
    EXPECT_TRUE(refusing.empty()) << "nothing written";
    // Points the data folder back at the test's own before `refusing` goes out of scope.
    files::set_user_data_dir(dir.path());
}

}  // namespace
}  // namespace velkstra::game
