/*
 * Drives the pilot registry against real files: pilots are created, named, selected, deleted and
 * swapped between accounts, then pilots.cfg and the per-pilot files are read back. A test usually
 * runs prepare_installation first, directly or through fresh_pilot, and works with the ids that
 * create returns. Creating leaves the selection alone, so select or finish_onboarding follows as a
 * separate step, and age_access is expected to track that selection. Some refusals are checked by
 * status or empty id and again by comparing file bytes. Failed disk steps come from
 * set_fault_hook, which stays in force until cleared.
 */
#include "game/progression/profiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <regex>

#include "engine/core/hash.hpp"
#include "game/account/account_rosters.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/services/age_access.hpp"
#include "progression_fixture.hpp"

namespace velkstra::game {
namespace {

using test_support::ProgressionTest;

// Adds nothing to the fixture; it gives these tests their own suite name, which TEST_F takes from
// the class.
class ProfilesTest : public ProgressionTest {};

TEST_F(ProfilesTest, FirstStartWritesAnEmptyRegistryAndNoPendingPilotFile) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    EXPECT_TRUE(profiles::fresh_installation());
    ConfigFile stored;
    ASSERT_TRUE(stored.load(user("pilots.cfg")).ok);
    EXPECT_EQ(stored.get_value("pilots", "ids"), Record::array());
    EXPECT_EQ(stored.get_text("pilots", "active"), "pending");
    EXPECT_EQ(profiles::active(), "pending");
    EXPECT_EQ(profiles::profile_path(), "pilot_pending.cfg");
    // Both calls run while "pending" is selected, so they would target the two files checked
    // below. Neither may appear on disk, because no pilot exists yet to own them.
    achievements::data();
    profiles::save_config(ConfigFile(), profiles::profile_path());
    EXPECT_FALSE(exists("pilot_pending.cfg"));
    EXPECT_FALSE(exists("achievements_pending.cfg"));
}

TEST_F(ProfilesTest, OlderSinglePilotInstallationKeepsReadingAsLegacy) {
    // The old file has to be in place before prepare_installation, which decides from what it
    // finds. With no pilots.cfg written, the "legacy" id stands for profile.cfg itself.
    write("profile.cfg", "[driver]\nname=\"Ancien\"\n");
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    EXPECT_FALSE(exists("pilots.cfg"));
    EXPECT_EQ(profiles::ids(), std::vector<std::string>{"legacy"});
    EXPECT_EQ(profiles::active(), "legacy");
    EXPECT_EQ(profiles::profile_path(), "profile.cfg");
    EXPECT_EQ(profiles::title("legacy"), "Ancien");
}

TEST_F(ProfilesTest, CreateSelectRenameAndTheThreePilotLimit) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    const std::string a = profiles::create("  Léa\t");
    // An id is exactly 16 lowercase hex digits. The empty string that a refused create returns
    // fails this match too, so no separate check is needed.
    ASSERT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{16}")));
    EXPECT_EQ(profiles::title(a), "Léa");
    EXPECT_EQ(profiles::active(), "pending");  // creating does not select

    const std::string b = profiles::create("Éloïse-Amélie-Noémie-Zoé");  // 24 code points, cut to 18
    ASSERT_FALSE(b.empty());
    // "Éloïse-" takes 7 code points and "Amélie-" brings it to 14, which leaves room for "Noém".
    // Counting bytes would cut earlier, since each accented letter takes two in UTF-8.
    EXPECT_EQ(profiles::title(b), "Éloïse-Amélie-Noém");
    const std::string c = profiles::create("Hugo");
    ASSERT_FALSE(c.empty());
    EXPECT_FALSE(profiles::can_create());
    // Keeps the registry's exact bytes so that the refused fourth pilot is shown to write nothing,
    // not merely to return an empty id.
    const std::string pilots_before = bytes("pilots.cfg");
    EXPECT_EQ(profiles::create("Quatrième"), "");
    EXPECT_EQ(bytes("pilots.cfg"), pilots_before);

    ASSERT_TRUE(ok(profiles::select(b)));
    EXPECT_EQ(profiles::active(), b);
    EXPECT_EQ(age_access::current(), b);
    // This id is well formed but not listed, so the refusal comes from the list and not from the
    // id check.
    EXPECT_EQ(profiles::select("0000000000000000"), Status::InvalidParameter);

    // Replaces the pilot file with one that has an extra key, vehicle, so the rename below has
    // something to lose if it rewrote the file from scratch.
    write(profiles::profile_path(b), "[driver]\nname=\"Éloïse\"\nvehicle=3\n[identity]\nname_chosen=true\n");
    ASSERT_TRUE(ok(profiles::rename(b, "Zoé")));
    ConfigFile file;
    ASSERT_TRUE(file.load(user(profiles::profile_path(b))).ok);
    EXPECT_EQ(file.get_text("driver", "name"), "Zoé");
    EXPECT_EQ(file.get_int("driver", "vehicle"), 3);  // the rest of the pilot file survives
    EXPECT_TRUE(ok(profiles::rename(b, "zoé")));       // its own name, other case
    // Pilot b is now "zoé", and the comparison folds accented capitals as well as plain ones, so
    // "ZOÉ" is taken when another pilot asks for it.
    EXPECT_EQ(profiles::rename(a, "ZOÉ"), Status::InvalidParameter);
}

TEST_F(ProfilesTest, NameRefusalsCarryTheirExactSentences) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    ASSERT_FALSE(profiles::create("Léa").empty());
    struct Case {
        const char* name;
        std::string_view message;
    };
    // An empty message means the name is accepted. The [BOT] test ignores case and needs no space
    // after the bracket, but looks only at the start, so "Max [BOT]" passes. The " LÉA " case
    // depends on the pilot created above.
    const Case cases[] = {
        {"   ", "Saisis un nom de pilote."},
        {"", "Saisis un nom de pilote."},
        {"Jo\u200Bé", "Ce nom contient un caractère invisible non autorisé."},
        {"\uFEFFJoé", "Ce nom contient un caractère invisible non autorisé."},
        {"Jo\u202Eé", "Ce nom contient un caractère invisible non autorisé."},
        {"[BOT] Max", "Le préfixe [BOT] est réservé aux bots."},
        {"[bot]Max", "Le préfixe [BOT] est réservé aux bots."},
        {" LÉA ", "Un pilote porte déjà ce nom sur cet appareil. Choisis un autre nom."},
        {"l\u00A0éa", ""},  // a no-break space is a space, so this is "l éa", another name
        {"Max [BOT]", ""},
        {"Léa2", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(profiles::name_error(c.name), c.message) << c.name;
    // The key trims the ends, lowers the case and turns each inner run of spaces into one: a
    // no-break space, a tab and two spaces become a single space. Names that differ only in these
    // ways therefore share a key.
    EXPECT_EQ(profiles::name_key("  Léa\u00A0\t  Noé "), "léa noé");
    EXPECT_EQ(profiles::name_key("\x01Léa\x1f"), "léa") << "control characters at the ends are trimmed";
}

TEST_F(ProfilesTest, GeneratedNamesHaveTheirDigitCount) {
    struct Case {
        int asked;
        std::size_t digits;
    };
    // The asked count is held between 5 and 12: 3 is raised to 5, 20 is lowered to 12, and 5 and 8
    // pass unchanged.
    for (const Case c : {Case{5, 5}, Case{3, 5}, Case{8, 8}, Case{20, 12}}) {
        // One draw could miss a leading zero. If zero came up one time in ten, 50 draws would all
        // miss it only about once in 200 runs (0.9 to the power 50).
        for (int i = 0; i < 50; ++i) {
            const std::string name = profiles::generated_name(c.asked);
            ASSERT_TRUE(name.starts_with("Pilote")) << name;
            // "Pilote" is six bytes long, so the digits start at index 6.
            const std::string digits = name.substr(6);
            ASSERT_EQ(digits.size(), c.digits) << name;
            ASSERT_NE(digits[0], '0') << name;
            ASSERT_TRUE(std::regex_match(digits, std::regex("[0-9]+"))) << name;
        }
    }
}

TEST_F(ProfilesTest, DefaultPilotAndDefaultNames) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    const std::string id = profiles::create_default();
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(std::regex_match(profiles::title(id), std::regex("Pilote[1-9][0-9]{4}")));
    EXPECT_EQ(profiles::automatic_name(id), profiles::title(id));
    // Asking again returns the pilot already made instead of using up another of the three places.
    EXPECT_EQ(profiles::create_default(), id);

    // An unnamed pilot without a cloud copy gets a generated name, stored as automatic too.
    const std::string other = profiles::create("Temp");
    // Overwrites the whole file, so "Temp" and whatever else create stored there are gone.
    // "Pilote" without digits is what counts as unnamed.
    write(profiles::profile_path(other), "[driver]\nname=\"Pilote\"\n");
    ASSERT_TRUE(ok(profiles::ensure_default_name(other)));
    EXPECT_TRUE(std::regex_match(profiles::title(other), std::regex("Pilote[1-9][0-9]{4}")));
    EXPECT_EQ(profiles::automatic_name(other), profiles::title(other));

    // A server-confirmed name replaces the automatic one only while it is still the same.
    const std::string automatic = profiles::automatic_name(other);
    // The second argument is the name the caller believes is current. "Pilote00000" can't match by
    // chance, since a generated name never has 0 as its first digit, so Busy is certain here.
    EXPECT_EQ(profiles::replace_automatic_name(other, "Pilote00000", "Serveur"), Status::Busy);
    EXPECT_TRUE(ok(profiles::replace_automatic_name(other, automatic, "Serveur")));
    EXPECT_EQ(profiles::title(other), "Serveur");

    // A pilot with a cloud copy keeps its name; a damaged pilot file is refused, not rewritten.
    const std::string third = profiles::create("Tiers");
    write(profiles::profile_path(third), "[driver]\nname=\"Pilote\"\n");
    write("cloud_" + third + ".cfg", "[sync]\nstate={\"version\":\"v3\"}\n");
    // The name is the same bare "Pilote" that was replaced for the pilot above; the sync state
    // holding a version is what makes the call leave it alone.
    ASSERT_TRUE(ok(profiles::ensure_default_name(third)));
    EXPECT_EQ(profiles::title(third), "Pilote");
    write(profiles::profile_path(third), "broken");
    EXPECT_EQ(profiles::ensure_default_name(third), Status::CantRead);
    EXPECT_EQ(bytes(profiles::profile_path(third)), "broken");
    // "pending" is no real pilot and has no file to name, so the call succeeds with nothing to do.
    EXPECT_TRUE(ok(profiles::ensure_default_name("pending")));
}

TEST_F(ProfilesTest, DeletingPilotsMovesTheSelectionAndRemovesTheirFiles) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    // Three pilots, with the middle one selected and deleted first, so that a neighbour on either
    // side could take over the selection; the first of the list is expected.
    const std::string a = profiles::create("Un"), b = profiles::create("Deux"), c = profiles::create("Trois");
    ASSERT_TRUE(ok(profiles::select(b)));
    achievements::data(b);
    // Plants the side files an interrupted save can leave, then a cloud file and a file in a
    // nested statistics folder, so deletion has to clear more than the main files and cope with a
    // directory that isn't empty.
    for (const char* suffix : {".bak", ".tmp"}) write(achievements::path(b) + suffix, "x");
    write("cloud_" + b + ".cfg", "[sync]\nstate={}\n");
    write(player_statistics::directory(b) + "/conflicts/archive.cfg", "x");
    write("objective_" + b + ".cfg", "[home]\nobjective=\"v2_ramp_rounds_1\"\n");

    ASSERT_TRUE(ok(profiles::remove_local(b)));
    EXPECT_EQ(profiles::ids(), (std::vector<std::string>{a, c}));
    EXPECT_EQ(profiles::active(), a);
    ConfigFile bak;
    // A backup normally holds the previous version, which would still list b. Here it must already
    // match the new list, or a later fall back to it would bring the deleted pilot back.
    ASSERT_TRUE(bak.load(user("pilots.cfg.bak")).ok);
    EXPECT_EQ(bak.get_value("pilots", "ids"), Record::array({a, c}));
    for (const auto& name : profiles::pilot_files(b)) EXPECT_FALSE(exists(name)) << name;
    EXPECT_FALSE(exists(player_statistics::directory(b)));
    // The objective file isn't among pilot_files(b), as the loop above would otherwise fail, and
    // it outlives the pilot.
    EXPECT_TRUE(exists("objective_" + b + ".cfg"));

    ASSERT_TRUE(ok(profiles::remove_local(a)));
    ASSERT_TRUE(ok(profiles::remove_local(c)));
    const ConfigFile r = profiles::registry();
    EXPECT_EQ(r.get_value("pilots", "ids"), Record::array());
    EXPECT_EQ(profiles::active(), "pending");
    // The flag records that the list is empty because its pilots were deleted. The removed list
    // keeps their ids in order of deletion: b, a, then c.
    EXPECT_TRUE(r.get_bool("pilots", "empty_intentional"));
    EXPECT_EQ(r.get_value("pilots", "removed"), Record::array({b, a, c}));
    EXPECT_EQ(profiles::remove_local(a), Status::InvalidParameter);
}

TEST_F(ProfilesTest, FailedDeletionIsReportedAndSweptAtNextStart) {
    const std::string a = fresh_pilot("Un");
    const std::string b = profiles::create("Deux");
    achievements::data(b);
    // Returning true makes that step fail. Only the removal of b's ledger is hit, so the registry
    // save and the other removals go through.
    profiles::set_fault_hook([&](profiles::WriteStep step, const std::filesystem::path& p) {
        return step == profiles::WriteStep::Remove && p.filename() == achievements::path(b);
    });
    // The registry is saved, so the pilot is gone: success, with the leftover said aside.
    bool leftovers = false;
    EXPECT_EQ(profiles::remove_local(b, &leftovers), Status::Ok);
    EXPECT_TRUE(leftovers);
    EXPECT_FALSE(profiles::listed(b));
    EXPECT_TRUE(exists(achievements::path(b)));

    // The hook must go before the next start, or the sweep would fail on the same file.
    profiles::set_fault_hook(nullptr);
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    EXPECT_FALSE(exists(achievements::path(b)));
    EXPECT_TRUE(profiles::listed(a));
}

TEST_F(ProfilesTest, PilotIdsAreCheckedBeforeTheyNameAFile) {
    // The bad ids climb out of the directory, use capitals, have 15 or 17 digits instead of 16, or
    // contain a slash. An empty path is the refusal.
    for (const char* bad : {"../pilots", "ABCDEF0123456789", "0123456789abcde", "0123456789abcdef0", "pilot/x", ""}) {
        if (std::string_view(bad).empty()) continue;
        EXPECT_EQ(profiles::profile_path(bad), "") << bad;
        EXPECT_EQ(achievements::path(bad), "") << bad;
        EXPECT_EQ(player_statistics::directory(bad), "") << bad;
    }
    EXPECT_EQ(profiles::profile_path("0123456789abcdef"), "pilot_0123456789abcdef.cfg");
    EXPECT_EQ(profiles::profile_path("legacy"), "profile.cfg");

    // Ids read from a stored registry pass the same check.
    write("pilots.cfg", "[pilots]\nids=[\"../../etc\",\"0123456789abcdef\",\"pending\",7]\nactive=\"../../etc\"\n");
    // One of the four stored entries survives: the path, "pending" and the number 7 are dropped.
    // The stored selection fails the check too, so the remaining pilot becomes active.
    EXPECT_EQ(profiles::ids(), std::vector<std::string>{"0123456789abcdef"});
    EXPECT_EQ(profiles::active(), "0123456789abcdef");
}

TEST_F(ProfilesTest, UnreadableRegistryIsNeverReplaced) {
    const std::string a = fresh_pilot();
    write("pilots.cfg", "[pilots]\nids=[broken\n");
    write("pilots.cfg.bak", "also broken\n");
    EXPECT_TRUE(profiles::registry_unreadable());
    EXPECT_EQ(profiles::active(), "pending");
    // active() reads "pending" just as on a new installation, yet nothing may be created: a new
    // registry would overwrite the text that still holds the pilots' ids.
    EXPECT_EQ(profiles::create("Nouveau"), "");
    EXPECT_EQ(profiles::create_default(), "");
    EXPECT_EQ(profiles::switch_account("guest:device"), Status::CantRead);
    EXPECT_EQ(bytes("pilots.cfg"), "[pilots]\nids=[broken\n");
    EXPECT_EQ(bytes("pilots.cfg.bak"), "also broken\n");

    // A damaged main file with a good backup reads the backup.
    write("pilots.cfg.bak", "[pilots]\nids=[\"" + a + "\"]\nactive=\"" + a + "\"\n");
    EXPECT_EQ(profiles::active(), a);
}

TEST_F(ProfilesTest, OnboardingPassesTheAgeDeclarationOnAndDeletionForgetsIt) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    write("age_access.cfg",
          "[policy]\nversion=3\n[pilots]\npending=\"older\"\n[declared_ranges]\npending=\"25_34\"\n"
          "[declared_at]\npending=1767225600\n");
    const std::string id = profiles::create("Léa");
    // Selects the pilot and hands it the declaration filed under "pending", with the original time
    // of declaration kept.
    ASSERT_TRUE(ok(profiles::finish_onboarding(id)));
    EXPECT_EQ(profiles::active(), id);
    ConfigFile age;
    ASSERT_TRUE(age.load(user("age_access.cfg")).ok);
    EXPECT_EQ(age.get_text("pilots", id), "older");
    EXPECT_EQ(age.get_int("declared_at", id), 1767225600);

    ASSERT_TRUE(ok(profiles::remove_local(id)));
    ASSERT_TRUE(age.load(user("age_access.cfg")).ok);
    EXPECT_FALSE(age.has_section_key("pilots", id));
    // If the "pending" entry stayed behind, the next pilot to finish onboarding would be given a
    // declaration made for this one.
    EXPECT_FALSE(age.has_section_key("pilots", "pending"));
    EXPECT_EQ(age_access::current(), "pending");

    // A declaration file that cannot be read, with no backup to read instead, stops the
    // onboarding instead of losing it.
    const std::string next = profiles::create("Noé");
    write("age_access.cfg", "damaged");
    std::filesystem::remove(user("age_access.cfg.bak"));
    EXPECT_EQ(profiles::finish_onboarding(next), Status::CantRead);
    // The pilot exists but isn't selected, since selection must not run ahead of a declaration
    // that couldn't be passed on.
    EXPECT_EQ(profiles::active(), "pending");
}

TEST_F(ProfilesTest, AccountRostersSwapAndComeBack) {
    const std::string a = fresh_pilot("Locale");
    EXPECT_EQ(profiles::owner(), "local");
    EXPECT_TRUE(ok(profiles::switch_account("local")));

    // A guest sign-in takes over the local pilots.
    ASSERT_TRUE(ok(profiles::switch_account("guest:device", true)));
    EXPECT_EQ(profiles::owner(), "guest:device");
    EXPECT_EQ(profiles::ids(), std::vector<std::string>{a});
    // The roster moved rather than being copied; otherwise the same pilots would belong to two
    // owners.
    EXPECT_FALSE(profiles::registry().get_record("accounts", "rosters").contains("local"));

    // A new Google account defers creation; switching back restores the first roster.
    ASSERT_TRUE(ok(profiles::switch_account("user-42", false, true)));
    // The third argument leaves the new roster empty with "pending" selected. Without it,
    // "user-77" below gets a pilot at once.
    EXPECT_TRUE(profiles::ids().empty());
    EXPECT_EQ(profiles::active(), "pending");
    ASSERT_TRUE(ok(profiles::switch_account("guest:device")));
    EXPECT_EQ(profiles::ids(), std::vector<std::string>{a});
    EXPECT_EQ(profiles::active(), a);

    // An unseen account gets one placeholder pilot, dropped once a real pilot joins untouched.
    ASSERT_TRUE(ok(profiles::switch_account("user-77")));
    const auto placeholder = profiles::ids();
    ASSERT_EQ(placeholder.size(), 1u);
    EXPECT_TRUE(exists(achievements::path(placeholder[0])));
    profiles::discard_placeholder();  // the only pilot stays
    EXPECT_EQ(profiles::ids(), placeholder);
    // Creating doesn't select, so the placeholder is still active at this point; dropping it also
    // has to move the selection to the new pilot.
    const std::string restored = profiles::create("Nuage");
    profiles::discard_placeholder();
    EXPECT_EQ(profiles::ids(), std::vector<std::string>{restored});
    EXPECT_EQ(profiles::active(), restored);
}

TEST_F(ProfilesTest, PlayedPlaceholderIsKept) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    ASSERT_TRUE(ok(profiles::switch_account("user-9")));
    const std::string placeholder = profiles::ids().at(0);
    const std::string real = profiles::create("Réel");
    Record ledger = achievements::data(placeholder);
    // Any progress has to protect the placeholder. Apart from these points it is in the same state
    // as the one dropped in the test above.
    ledger["xp"]["total"] = 90;
    ASSERT_TRUE(ok(achievements::save(placeholder, ledger)));
    profiles::discard_placeholder();
    EXPECT_EQ(profiles::ids(), (std::vector<std::string>{placeholder, real}));
}

// The age access module keeps following the stored selection when dropping the placeholder
// could not be saved, and moves with it once it is.
TEST_F(ProfilesTest, DroppedPlaceholderMovesTheAgeSelectionOnlyOnceSaved) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    ASSERT_TRUE(ok(profiles::switch_account("user-5")));
    const std::string placeholder = profiles::ids().at(0);
    const std::string real = profiles::create("Nuage");
    ASSERT_EQ(age_access::current(), placeholder);

    // Fails the rename of every file, so the new registry is never put in place and the stored
    // selection remains the placeholder.
    profiles::set_fault_hook([](profiles::WriteStep step, const auto&) { return step == profiles::WriteStep::Rename; });
    profiles::discard_placeholder();
    profiles::set_fault_hook(nullptr);
    EXPECT_EQ(profiles::active(), placeholder);
    EXPECT_EQ(age_access::current(), placeholder);

    // The same call now succeeds, which shows that the failed attempt left the placeholder still
    // open to being dropped.
    profiles::discard_placeholder();
    EXPECT_EQ(profiles::active(), real);
    EXPECT_EQ(age_access::current(), real);
}

}  // namespace
}  // namespace velkstra::game
