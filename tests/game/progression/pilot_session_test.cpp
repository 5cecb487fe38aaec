// Pilot cards and the frozen seats of a Fugitif match: name cleaning, guests, the freeze rules and
// the envelope a seat's result becomes.
#include <gtest/gtest.h>

#include <functional>

#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/progression_fixture.hpp"

namespace velkstra::game {
namespace {

TEST(PilotSessionTest, CleanNames) {
    struct Row {
        Record value;
        const char* name;
    };
    // Plain spaces are trimmed at both ends, control characters and the U+202E direction override
    // are removed, and 30 letters are cut to the longest length allowed. A no-break space is kept
    // even at the ends. When nothing is left, or the value is not text, the name becomes "Pilote".
    const Row rows[] = {
        {Record("  Léa  "), "Léa"},
        {Record("\x01\x02\x7f"), "Pilote"},
        {Record("     "), "Pilote"},
        {Record(std::string(30, 'a')), "aaaaaaaaaaaaaaaaaa"},
        {Record("Ev\u202Eil"), "Evil"},
        {Record("\u00A0Nbsp\u00A0"), "\u00A0Nbsp\u00A0"},
        {Record(42), "Pilote"},
    };
    for (const Row& r : rows) EXPECT_EQ(profile_reader::clean_name(r.value), r.name) << r.value.dump();
}

TEST(PilotSessionTest, FreezeRulesAndSeats) {
    const Record pilot{{"profile_id", "0123456789abcdef"}, {"public", {{"name", "Léa"}, {"level", 7}}}};
    struct Case {
        const char* label;
        std::string match;
        Record sources;
        Status status;
    };
    // A missing match id or a wrong number of sources is InvalidParameter, while a source with bad
    // content is InvalidData. Two guests may sit together: the duplicate rule concerns real
    // profiles.
    const Case cases[] = {
        {"no match id", "", Record::array({pilot}), Status::InvalidParameter},
        {"no source", "m", Record::array(), Status::InvalidParameter},
        {"three sources", "m", Record::array({pilot, profile_reader::guest(1), profile_reader::guest(2)}), Status::InvalidParameter},
        {"the same pilot twice", "m", Record::array({pilot, pilot}), Status::InvalidData},
        {"an unsafe id", "m", Record::array({Record{{"profile_id", "a/b"}}}), Status::InvalidData},
        {"not a record", "m", Record::array({3}), Status::InvalidData},
        {"two guests", "m", Record::array({profile_reader::guest(0), profile_reader::guest(1)}), Status::Ok},
    };
    for (const Case& c : cases) {
        // A new session for each case, since a session that has frozen once refuses to freeze
        // again.
        PilotSession s;
        EXPECT_EQ(s.freeze(c.match, c.sources), c.status) << c.label;
        // A refused freeze must leave the session unfrozen.
        EXPECT_EQ(s.frozen(), c.status == Status::Ok) << c.label;
    }
    PilotSession s;
    ASSERT_EQ(s.freeze("m", Record::array({pilot, profile_reader::guest(1)})), Status::Ok);
    // One source is a valid count, so the refusal comes only from the earlier freeze, even though
    // the match id is the same.
    EXPECT_EQ(s.freeze("m", Record::array({pilot})), Status::AlreadyExists);
    EXPECT_EQ(s.public_pilot(0)["name"], "Léa");
    EXPECT_EQ(s.public_pilot(0)["level"], 7);
    // A seat nobody took still gives a usable card, numbered from slot + 1: slot 3 reads as P4
    // with number 4.
    const Record far = s.public_pilot(3);
    EXPECT_EQ(far["name"], "P4");
    EXPECT_EQ(far["paint"], "blue");
    EXPECT_EQ(far["number"], 4);
    // Asking for slot 3 above did not add a seat to the roster.
    EXPECT_EQ(s.public_roster().size(), 2u);
    // The binding links a seat to the local profile and the match it plays; a guest has no
    // profile, so its binding is empty.
    EXPECT_EQ(s.local_binding(0), (Record{{"profile_id", "0123456789abcdef"}, {"slot", 0}, {"match_id", "m"}}));
    EXPECT_TRUE(s.local_binding(1).empty());
}

TEST(PilotSessionTest, PrepareResult) {
    constexpr std::string_view MODE = "fugitive", RULESET = "qz-fugitif-v10-forest-roster";
    PilotSession s;
    const Record pilot{{"profile_id", "0123456789abcdef"}};
    ASSERT_EQ(s.freeze("m", Record::array({pilot, profile_reader::guest(1)})), Status::Ok);
    const Record row0{{"slot", 0}, {"alive", true}}, row1{{"slot", 1}, {"alive", false}};
    const Record result{{"id", "m"}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"mode", "fugitive"}, {"status", "finished"},
                        {"players", Record::array({row0, row1})}};
    // The event id is built from mode, match and profile, so preparing the same result again for
    // this pilot gives the same id. The player field is the row whose slot matches the seat, not
    // the whole list.
    const Record envelope = s.prepare_result(result, 0, MODE, RULESET);
    EXPECT_EQ(envelope["ok"], true);
    EXPECT_EQ(envelope["event_id"], "fugitive:m:0123456789abcdef");
    EXPECT_EQ(envelope["player"], row0);
    EXPECT_EQ(envelope["result"], result);

    struct Case {
        const char* label;
        Record result;
        int slot;
        bool interrupted_ok;
        const char* reason;
    };
    // Each variant copies the valid result and breaks one field, so the expected reason can have
    // only one cause.
    Record other = result, old_rules = result, interrupted = result, no_list = result, twice = result;
    other["id"] = "n";
    old_rules["ruleset"] = "qz-fugitif-v9";
    interrupted["status"] = "interrupted";
    no_list["players"] = 3;
    twice["players"] = Record::array({row0, row0});
    // A different ruleset is reported as wrong_match, just like a different match id. The guest
    // seat is refused although its result is valid, and a seat must have exactly one row: two rows
    // for slot 0 give invalid_slot.
    const Case cases[] = {
        {"guest seat", result, 1, true, "guest"},
        {"another match", other, 0, true, "wrong_match"},
        {"another rules version", old_rules, 0, true, "wrong_match"},
        {"interrupted not allowed", interrupted, 0, false, "interrupted"},
        {"players not a list", no_list, 0, true, "invalid_players"},
        {"the seat's row twice", twice, 0, true, "invalid_slot"},
    };
    // The whole record is compared, so a refusal carries ok and reason and nothing else, no player
    // row or event id.
    for (const Case& c : cases)
        EXPECT_EQ(s.prepare_result(c.result, c.slot, MODE, RULESET, c.interrupted_ok), (Record{{"ok", false}, {"reason", c.reason}})) << c.label;
    // The same interrupted result passes once the caller allows it.
    EXPECT_EQ(s.prepare_result(interrupted, 0, MODE, RULESET, true)["ok"], true);
}

// A livery of the catalogue that a pilot without season progress does not own ("" when every one
// is owned in this build).
std::string locked_livery() {
    // An empty progression record stands for a pilot who has earned nothing, so whatever is not
    // owned here needs progress or a purchase.
    for (const LiveryDesign& d : livery_catalog::ITEMS)
        if (!store_access::owned(Record::object(), "livery", d.id)) return std::string(d.id);
    return {};
}

// The first catalogue item of the kind that every pilot owns.
template <class Items>
std::string owned_item(const char* kind, const Items& items) {
    // Takes the first match in catalogue order and gives "" when there is none, which the callers
    // assert against before using it.
    for (const auto& d : items)
        if (store_access::owned(Record::object(), kind, d.id)) return std::string(d.id);
    return {};
}

TEST(PilotSessionTest, APilotFileReadsAsACleanedCard) {
    const std::string livery = owned_item("livery", livery_catalog::ITEMS);
    const std::string sticker = owned_item("sticker", sticker_catalog::ITEMS);
    ASSERT_FALSE(livery.empty());
    ASSERT_FALSE(sticker.empty());
    // The settings are built in memory and passed straight to from_configs, so this test touches
    // no pilot file.
    ConfigFile config;
    config.set_value("driver", "name", "  Léa  ");
    config.set_value("driver", "paint", "gold");
    config.set_value("driver", "number", 42);
    config.set_value("driver", "livery", livery);
    config.set_value("driver", "sticker", sticker);
    // A catalogue id is used because an unknown badge would be dropped even when the ledger lists
    // it.
    const std::string held = records::get_text(achievements::catalog()[0], "id");
    config.set_value("identity", "badge", held);
    const Record ledger{{"xp", {{"total", 2.5e9}}}, {"unlocked", {{held, "2026-01-01"}}}};

    const Record car_look = profile_reader::from_configs("lea", config, ledger);
    const Record& card = car_look["public"];
    EXPECT_EQ(car_look["profile_id"], "lea");
    EXPECT_EQ(car_look["read_status"], "local");
    EXPECT_EQ(card["name"], "Léa");
    EXPECT_EQ(card["paint"], "pink") << "an old id reads as the paint that replaced it";
    EXPECT_EQ(card["number"], 42);
    EXPECT_EQ(card["livery"], livery) << "without truck cosmetics the car's look is shown";
    EXPECT_EQ(card["sticker"], sticker);
    EXPECT_EQ(card["marking"], "sticker") << "no marking and a sticker: the sticker";
    EXPECT_EQ(card["badge"], held);
    // The total of 2.5e9 is held to 1000000000, and the level is worked out from that limited
    // total, with its own ceiling of 1666667.
    EXPECT_EQ(car_look["progression"]["xp"]["total"], 1000000000);
    EXPECT_EQ(card["level"], std::min<std::int64_t>(experience::progress(1000000000).level, 1666667));

    // These keys are added beside the [driver] ones, which stay in place. Livery, paint and
    // marking now come from the truck section, while the sticker and number, absent there, still
    // come from the car.
    config.set_value(profile_reader::COSMETICS_SECTION, "paint", "blue");
    config.set_value(profile_reader::COSMETICS_SECTION, "livery", "plain");
    config.set_value(profile_reader::COSMETICS_SECTION, "marking", "none");
    // This ledger has a negative total, which counts as 0, and no unlocked list, so the badge
    // still named in the settings is no longer held.
    const Record truck_look = profile_reader::from_configs("lea", config, Record{{"xp", {{"total", -5}}}})["public"];
    EXPECT_EQ(truck_look["paint"], "blue");
    EXPECT_EQ(truck_look["livery"], "plain");
    EXPECT_EQ(truck_look["sticker"], sticker);
    // An explicit "none" is kept although a sticker is set; only a missing marking is filled in
    // from the sticker.
    EXPECT_EQ(truck_look["marking"], "none");
    EXPECT_EQ(truck_look["number"], 42) << "a key the truck section lacks comes from [driver]";
    EXPECT_EQ(truck_look["badge"], "") << "a badge neither unlocked nor retained is dropped";
    EXPECT_EQ(truck_look["level"], experience::progress(0).level);

    // locked_livery gives "" when every livery is owned, and that entry is skipped. "stripes" is
    // checked in any case.
    for (const std::string& locked : {std::string("stripes"), locked_livery()}) {
        if (locked.empty()) continue;
        config.set_value(profile_reader::COSMETICS_SECTION, "livery", locked);
        EXPECT_EQ(profile_reader::from_configs("lea", config, Record::object())["public"]["livery"], "plain")
            << locked << ": a cosmetic the pilot does not own is never shown";
    }
}

// A badge shows only when it is a known badge id, even one the ledger lists as unlocked: a pilot
// file (or a card) cannot make the card, the seat or the roster show a made-up badge.
TEST(PilotSessionTest, OnlyAKnownBadgeShows) {
    // The table below keeps a pointer into this string, so it must live as long as the cases.
    const std::string career = records::get_text(achievements::catalog()[0], "id");
    struct Case {
        Record badge;
        const char* shows;
    };
    // Both wins_3 and king_1 are listed as unlocked by the loop, yet only the first is a known id,
    // so only it shows.
    const Case cases[] = {
        {career, career.c_str()}, {"wins_3", "wins_3"}, {"king_1", ""}, {std::string(40, 'a'), ""}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badge.dump());
        ConfigFile config;
        config.set_value("driver", "name", "Léa");
        config.set_value("identity", "badge", c.badge);
        Record unlocked = Record::object();
        // Every badge that is not empty is put in the unlocked list, so a badge that does not show
        // was dropped for being unknown, not for being locked.
        if (c.badge.is_string() && !c.badge.get<std::string>().empty()) unlocked[c.badge.get<std::string>()] = "2026-01-01";
        const Record source = profile_reader::from_configs("lea", config, Record{{"unlocked", unlocked}});
        EXPECT_EQ(source["public"]["badge"], c.shows);

        // A member card frozen without a cleaner of its own is cleaned the same way.
        PilotSession seats;
        // freeze_public needs exactly two cards, so a second plain one fills the other seat.
        ASSERT_EQ(seats.freeze_public("m", Record::array({Record{{"name", "A"}, {"badge", c.badge}}, Record{{"name", "B"}}})),
                  Status::Ok);
        EXPECT_EQ(seats.public_pilot(0)["badge"], c.shows);
    }
}

TEST(PilotSessionTest, CosmeticsAreAppliedAndCleanedAgain) {
    const std::string sticker = owned_item("sticker", sticker_catalog::ITEMS);
    ASSERT_FALSE(sticker.empty());
    Record guest = profile_reader::guest(1);
    // Planted on the guest before dressing, to show that with_cosmetics cleans the whole card and
    // not only the fields it sets.
    guest["public"]["badge"] = "king_1";
    // One selection mixes good and bad values: 250 is out of range, "../x" is no livery id and
    // "odd" is no marking. Each bad value falls back on its own without spoiling the valid paint
    // and sticker.
    const Record dressed = profile_reader::with_cosmetics(
        guest, Record{{"paint", "green"}, {"number", 250}, {"livery", "../x"}, {"sticker", sticker}, {"marking", "odd"}, {"name", "X"}});
    const Record& card = dressed["public"];
    EXPECT_EQ(card["paint"], "green");
    EXPECT_EQ(card["number"], 1) << "a number outside 1-99 takes the default";
    EXPECT_EQ(card["livery"], "plain");
    EXPECT_EQ(card["sticker"], sticker);
    EXPECT_EQ(card["marking"], "sticker");
    EXPECT_EQ(card["name"], "P2") << "only the cosmetic fields of the selection apply";
    EXPECT_EQ(card["badge"], "") << "a guest has no badge";
    EXPECT_EQ(dressed["read_status"], "guest");

    // The freeze keeps each seat's look, cleaned against its own progression.
    PilotSession s;
    // The sticker survives this second cleaning because it is one that every pilot owns.
    ASSERT_EQ(s.freeze("m", Record::array({dressed, profile_reader::guest(1)})), Status::Ok);
    EXPECT_EQ(s.public_pilot(0)["paint"], "green");
    EXPECT_EQ(s.public_pilot(0)["sticker"], sticker);
}

TEST(PilotSessionTest, FreezePublicTakesTwoMemberCards) {
    const Record card{{"name", "Zoé"}, {"paint", "blue"}, {"livery", "checks"}};
    struct Case {
        const char* label;
        Record cards;
        Status status;
    };
    // Unlike freeze, which accepts a single source, this needs exactly two cards. Both cards must
    // also be records: one good card does not save the other.
    const Case cases[] = {
        {"one card", Record::array({card}), Status::InvalidParameter},
        {"three cards", Record::array({card, card, card}), Status::InvalidParameter},
        {"not a list", card, Status::InvalidParameter},
        {"a card that is no record", Record::array({card, 5}), Status::InvalidData},
    };
    for (const Case& c : cases) {
        PilotSession s;
        EXPECT_EQ(s.freeze_public("m", c.cards), c.status) << c.label;
        EXPECT_FALSE(s.frozen()) << c.label;
    }
    PilotSession empty_match;
    EXPECT_EQ(empty_match.freeze_public("", Record::array({card, card})), Status::InvalidParameter);

    PilotSession s;
    // The cleaner counts its calls and marks its output, which shows both that it runs and that
    // the seat keeps what it returns.
    int cleaned = 0;
    const auto clean = [&](const Record& v) {
        ++cleaned;
        Record out = v;
        out["checked"] = true;
        return out;
    };
    ASSERT_EQ(s.freeze_public("m", Record::array({card, Record{{"name", "\u202Eevil"}}}), clean), Status::Ok);
    // Once per card, with no extra call for either seat.
    EXPECT_EQ(cleaned, 2);
    EXPECT_EQ(s.public_pilot(0)["checked"], true);
    EXPECT_TRUE(s.local_binding(0).empty()) << "no member card is bound to a local profile";
    EXPECT_TRUE(s.local_binding(1).empty());
    // freeze answers AlreadyExists in this situation; callers that tell the two apart must expect
    // InvalidParameter here.
    EXPECT_EQ(s.freeze_public("m", Record::array({card, card})), Status::InvalidParameter) << "already frozen";

    // Without a cleaner the built-in cleaning applies: the old paint id "gold" becomes "pink" and
    // a name that is not text becomes "Pilote".
    PilotSession plain;
    ASSERT_EQ(plain.freeze_public("m", Record::array({card, Record{{"paint", "gold"}, {"name", 3}}})), Status::Ok);
    EXPECT_EQ(plain.public_pilot(0)["livery"], "checks") << "without a cleaner, ids are cleaned but ownership is not judged";
    EXPECT_EQ(plain.public_pilot(1)["paint"], "pink");
    EXPECT_EQ(plain.public_pilot(1)["name"], "Pilote");
}

}  // namespace
}  // namespace velkstra::game

namespace velkstra::game {
namespace {

using ProfileReaderTest = test_support::ProgressionTest;

std::string a_badge() { return records::get_text(achievements::catalog()[0], "id"); }

// Edits the pilot's existing file, so keys set by an earlier call stay. A failed ASSERT leaves
// only this helper; the calling test goes on.
void pilot_file(const std::string& id, const std::function<void(ConfigFile&)>& fill) {
    ASSERT_TRUE(ok(profiles::update_config(profiles::profile_path(id), [&](ConfigFile& f) {
        fill(f);
        return Status::Ok;
    })));
}

// Starts from an empty file, so each call replaces the whole ledger; anything the new data leaves
// out is gone.
void ledger_file(const std::string& id, const Record& data) {
    ConfigFile f;
    f.set_value("progress", "schema", 2);
    f.set_value("progress", "data", data);
    ASSERT_TRUE(ok(profiles::save_config(f, achievements::path(id))));
}

TEST_F(ProfileReaderTest, ACardShowsOnlyWhatItsPilotMayUseAndTheReaderWritesNothing) {
    const std::string id = fresh_pilot();
    const std::string badge = a_badge();
    pilot_file(id, [&](ConfigFile& f) {
        f.set_value("driver", "name", "  Léa  ");
        f.set_value("driver", "paint", "gold");
        f.set_value("driver", "number", 250);
        f.set_value("driver", "livery", "slot_season1_free_01");  // a season reward, no season runs
        f.set_value("driver", "sticker", "apex_wings");  // a pack item: every pilot owns it
        f.set_value("driver", "marking", "glitter");
        f.set_value("driver", "level", 99);  // a stored level never counts
        f.set_value("identity", "avatar", "fox");
        f.set_value("identity", "badge", badge);
    });
    ledger_file(id, {{"xp", {{"total", 2.5e9}}}, {"unlocked", {{badge, "2026-01-02"}}}, {"seasons", {{"season1", {{"xp", 5}}}}}});
    // Taken after the setup writes and before the first capture, so any later difference in the
    // bytes would come from the reader.
    const std::string pilot_bytes = bytes(profiles::profile_path(id)), ledger_bytes = bytes(achievements::path(id));

    const Record source = profile_reader::capture(id);
    EXPECT_EQ(source["read_status"], "local");
    EXPECT_EQ(source["progression"]["xp"]["total"], 1000000000);
    EXPECT_EQ(source["progression"]["seasons"]["season1"]["xp"], 5);
    // The ledger written above has no such key; it is added while reading, and the byte check
    // below shows that it is not saved.
    EXPECT_EQ(source["progression"]["season_legacy_captured"], false);
    const Record& card = source["public"];
    EXPECT_EQ(card["name"], "Léa");
    EXPECT_EQ(card["paint"], "pink") << "an older id reads as its base paint";
    // 250 lies outside 1-99, so the default number is shown.
    EXPECT_EQ(card["number"], 1);
    EXPECT_EQ(card["livery"], "plain") << "not owned";
    EXPECT_EQ(card["sticker"], "apex_wings");
    // "glitter" is not a known marking, and with a sticker set the marking falls back to it.
    EXPECT_EQ(card["marking"], "sticker");
    EXPECT_EQ(card["avatar"], "fox");
    EXPECT_EQ(card["badge"], badge);
    EXPECT_EQ(bytes(profiles::profile_path(id)), pilot_bytes);
    EXPECT_EQ(bytes(achievements::path(id)), ledger_bytes) << "migrations run in memory only";
    EXPECT_EQ(profile_reader::progression_ledger(id)["unlocked"][badge], "2026-01-02");

    // The truck's own cosmetics win over the car's, key by key; a badge no longer held is dropped.
    pilot_file(id, [](ConfigFile& f) { f.set_value("fugitive_cosmetics", "paint", "blue"); });
    // The new ledger has no unlocked list, which is why the badge disappears, and its negative
    // total counts as 0, which gives level 1.
    ledger_file(id, {{"xp", {{"total", -4}}}});
    const Record again = profile_reader::capture(id)["public"];
    EXPECT_EQ(again["paint"], "blue");
    EXPECT_EQ(again["sticker"], "apex_wings");
    EXPECT_EQ(again["badge"], "");
    EXPECT_EQ(again["level"], 1);

    // A damaged pilot file reads from its backup.
    write(profiles::profile_path(id), "\x01 [[[ not a settings file");
    // The second save of the pilot file left this backup. The name was the same in both saves, so
    // the check below holds whichever of them the backup contains.
    ASSERT_TRUE(exists(profiles::profile_path(id) + ".bak"));
    EXPECT_EQ(profile_reader::capture(id)["public"]["name"], "Léa");
    // An id that would climb out of the profile folder is not read: capture gives a guest card and
    // progression_ledger an empty record.
    EXPECT_EQ(profile_reader::capture("../" + id)["read_status"], "guest");
    EXPECT_TRUE(profile_reader::progression_ledger("../" + id).empty());
}

TEST_F(ProfileReaderTest, AForgedSeatIsCleanedAgainAtTheFreeze) {
    fresh_pilot();
    // The empty profile id makes this source a guest, so its badge goes even though the id is a
    // real one. The season livery is checked against the progression given here, which does not
    // grant it.
    const Record forged{{"profile_id", ""},
                        {"public", {{"name", "X"}, {"livery", "slot_season1_free_01"}, {"badge", a_badge()}, {"level", 1e12}}},
                        {"progression", {{"xp", {{"total", 0}}}}}};
    PilotSession session;
    ASSERT_EQ(session.freeze("m1", Record::array({forged})), Status::Ok);
    EXPECT_EQ(session.public_pilot(0)["livery"], "plain");
    EXPECT_EQ(session.public_pilot(0)["badge"], "") << "a guest's badge is always dropped";
    // The claimed 1e12 is not kept. This guest seat shows 0, where the local pilot without
    // experience in the test above shows 1.
    EXPECT_EQ(session.public_pilot(0)["level"], 0);
    // Works from the source record, not from the frozen seat, and ignores the name in the
    // selection.
    const Record chosen = profile_reader::with_cosmetics(forged, {{"paint", "blue"}, {"number", 42}, {"name", "Other"}});
    EXPECT_EQ(chosen["public"]["paint"], "blue");
    EXPECT_EQ(chosen["public"]["number"], 42);
    EXPECT_EQ(chosen["public"]["name"], "X") << "only cosmetics change";
}

}  // namespace
}  // namespace velkstra::game
