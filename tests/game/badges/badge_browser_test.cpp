// The badge browser over a planted catalogue and ledger: the filters and the sort as a table,
// the chip rules, the notes, the records view, the unlock dates, and equipping a badge through
// the pilot file.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/badges/badge_browser.hpp"
#include "game/badges/badge_card.hpp"
#include "game/badges/badge_identity.hpp"
#include "game/badges/badge_scroll.hpp"
#include "game/badges/short_tap_button.hpp"
#include "game/core/settings_writer.hpp"
#include "game/hud/race_ui_fixture.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The id doubles as metric and as both names, so the ledger's values can be keyed by id. Empty
// track and vehicle lists mean no restriction of the badge's own.
Record badge(const std::string& id, const std::string& mode, const std::string& family, Record sessions, double target,
             Record tracks = Record::array(), Record vehicles = Record::array()) {
    // A weekly badge lists two ordinary modes and also carries a mode field, so it matches the
    // king filter as well as the weekly one.
    Record modes = mode == "weekly" ? Record{"king", "coliseum"} : Record{mode};
    Record b{{"id", id},           {"metric", id},         {"target", target},     {"tier", 1},
             {"reward_xp", 50},    {"name_fr", id},        {"name_en", id},        {"art", "ramp_king"},
             {"modes", modes},     {"family", family},     {"sessions", sessions}, {"tracks", tracks},
             {"vehicles", vehicles}};
    if (mode == "weekly") b["mode"] = "weekly";
    return b;
}

// Self-described records (ids "v2.") are shown as they are, whatever the visuals file says.
Record catalogue() {
    return Record{
        badge("v2.a", "king", "parcours", {"solo", "lan"}, 4),
        badge("v2.b", "king", "maitrise", {"solo"}, 10, {"Docks"}, {"Puce"}),
        badge("v2.c", "coliseum", "combat", {"lan"}, 5),
        badge("v2.d", "fugitive", "survie", {"online"}, 3),
        badge("v2.e", "weekly", "defis", {"solo"}, 1),
        badge("v2.f", "king", "parcours", {"solo"}, 2),
        badge("v2.g", "coliseum", "combat", {"solo"}, 10),
    };
}

// v2.f has reached its target of 2 but has no unlock entry, so it counts as in progress. The
// records are keyed by vehicle index and hold one good speed, one negative and one text, with
// indexes 2 and 3 absent.
Record ledger() {
    return Record{{"values", {{"v2.a", 3}, {"v2.b", 5}, {"v2.c", 5}, {"v2.d", 0}, {"v2.e", 1}, {"v2.f", 2}, {"v2.g", 5}}},
                  {"unlocked", {{"v2.c", "2026-02-01T10:00:00"}, {"v2.e", "2026-03-01T08:30:00"}}},
                  {"weekly", {{"xp", 175}}},
                  {"records", {{"0", 87.26}, {"1", -2}, {"4", "fast"}}}};
}

// Builds a browser on planted data for one test. The hooks capture this, so a Page must stay where
// it was constructed.
struct Page {
    test_support::TempDir dir;
    // The new pilot has to be selected before the next member reads the active one; members are
    // initialised in the order they are declared.
    std::string pilot_file = test_support::select_new_pilot();
    std::string pilot = profiles::active();
    SceneTree tree;
    UiHarness ui{tree, {1600, 1200}};
    BadgeBrowserOwner owner;
    BadgeBrowser* page = nullptr;
    Record planted = ledger();
    std::vector<std::string> equipped_calls;
    int identity_refreshes = 0;
    bool blocked = false;

    explicit Page(bool english = false) {
        // The locale is global, so it is set before any text is built and the destructor puts
        // French back for the tests that follow.
        translation::set_locale(english ? "en" : "fr");
        page = tree.root()->emplace_child<BadgeBrowser>();
        page->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        page->catalog = [] { return catalogue(); };
        // Reads planted at each call, so a test can change the ledger after construction and
        // refresh the page.
        page->ledger_of = [this](const std::string&) { return planted; };
        page->metric = [](const Record& l, std::string_view key) {
            return l["values"].value(std::string(key), Record(0)).get<double>();
        };
        page->objective_sentence = [](const Record&, const std::string&, bool en) { return std::string(en ? "Win" : "Gagne"); };
        owner.blocked = [this] { return blocked; };
        owner.refresh_identity = [this] { ++identity_refreshes; };
        // The hooks are in place by now, so setup and the refresh below read only planted data.
        page->setup(owner);
        ui.layout();
        page->refresh();
        ui.frame();
    }
    ~Page() { translation::set_locale("fr"); }

    std::string order() const {
        std::string out;
        // Drops the "v2." prefix, leaving one letter per badge for the order strings.
        for (const auto& row : page->rows()) out += row.definition["id"].get<std::string>().substr(3);
        return out;
    }
    std::string text(const char* name) const {
        auto* l = page->find_control_as<Label>(name);
        // A missing label and an invisible one read alike, and both differ from a visible label
        // with empty text.
        return l && l->is_visible() ? l->text() : "<hidden>";
    }
};

}  // namespace

TEST(BadgeBrowser, FiltersAndSortOverAPlantedLedger) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> choices;
        const char* order;
    };
    // Without filters, badges in progress come first by share of the target: f 2/2, a 3/4, then b
    // and g at 5/10. Unlocked ones follow, newest first, so e from March precedes c from February.
    // The untouched d is last. A badge with no tracks of its own is matched through its modes:
    // Docks keeps the king badges and Terre the coliseum ones, while Glacier drops only b, which
    // is tied to Docks.
    const Case cases[] = {
        {{}, "fabgecd"},
        {{{"state", "in_progress"}}, "fabg"},
        {{{"state", "obtained"}}, "ec"},
        {{{"mode", "king"}}, "fabe"},
        {{{"mode", "weekly"}}, "e"},
        {{{"family", "combat"}}, "gc"},
        {{{"family", "parcours"}}, "fa"},
        {{{"session", "lan"}}, "ac"},
        {{{"track", "Docks"}}, "fabe"},
        {{{"track", "Glacier"}}, "fagecd"},
        {{{"track", "Terre"}}, "gec"},
        {{{"vehicle", "Bélier"}}, "fagecd"},
        {{{"mode", "coliseum"}, {"family", "combat"}}, "gc"},
        {{{"state", "obtained"}, {"mode", "fugitive"}}, ""},
    };
    for (const Case& c : cases) {
        // Choices stay in force on a page, so each row starts with a new one.
        Page p;
        std::string what;
        for (const auto& [key, value] : c.choices) {
            p.page->select_filter(key, value);
            what += std::string(key) + "=" + value + " ";
        }
        EXPECT_EQ(p.order(), c.order) << what;
        EXPECT_EQ(p.page->grid->children().size(), std::string(c.order).size()) << what;
    }
}

TEST(BadgeBrowser, TheCountLineAndTheEmptyText) {
    Page p;
    EXPECT_EQ(p.text("BadgeCount"), "TES RÉUSSITES · 7 fiches · 2 obtenues · 0 indisponibles");
    EXPECT_EQ(p.text("BadgeEmpty"), "<hidden>");
    // The two choices combine: both unlocked badges belong to other modes. The count line then
    // describes the filtered cards and not the whole catalogue.
    p.page->select_filter("state", "obtained");
    p.page->select_filter("mode", "fugitive");
    EXPECT_EQ(p.text("BadgeCount"), "TES RÉUSSITES · 0 fiches · 0 obtenues · 0 indisponibles");
    EXPECT_EQ(p.text("BadgeEmpty"),
              "Aucune réussite disponible pour ces filtres. Change de sélection pour retrouver tes objectifs.");
}

TEST(BadgeBrowser, ChipRulesAndTheOwnersStateLabel) {
    Page p;
    p.page->select_filter("state", "obtained");
    // Selecting the same state twice must not clear it, unlike the other filters, because the page
    // always needs a state to show.
    p.page->select_filter("state", "obtained");
    EXPECT_EQ(p.page->filters.state, "obtained") << "the active state chip stays";
    // The owner keeps a display label in place of the internal state name, which is why labels are
    // translated back further down.
    EXPECT_EQ(p.owner.filter, "Débloquées");
    p.page->select_filter("family", "combat");
    p.page->select_filter("family", "combat");
    EXPECT_EQ(p.page->filters.family, "all") << "a second tap clears a filter";

    p.page->more_open = true;
    p.page->select_filter("track", "Docks");
    p.page->select_filter("vehicle", "Puce");
    // Choosing the challenges closes the extra rows and resets both choices made in them, so no
    // hidden filter narrows the weekly list.
    p.page->select_filter("mode", "weekly");
    EXPECT_FALSE(p.page->more_open);
    EXPECT_EQ(p.page->filters.track, "all");
    EXPECT_EQ(p.page->filters.vehicle, "all");
    EXPECT_FALSE(p.ui.is_visible("FilterRowFamily")) << "the family row hides under the challenges";
    p.page->select_filter("mode", "king");
    EXPECT_EQ(p.page->filters.family, "all");

    // Labels the owner keeps read back; unknown ones read as every badge.
    for (const auto& [label, state] : std::vector<std::pair<const char*, const char*>>{
             {"Obtenues", "obtained"}, {"Débloquées", "obtained"}, {"En cours", "in_progress"}, {"Records", "records"}, {"???", "all"}}) {
        // Written straight into the owner, as if kept from an earlier visit; refresh turns it into
        // a state. Two different labels lead to obtained.
        p.owner.filter = label;
        p.page->refresh();
        EXPECT_EQ(p.page->filters.state, state) << label;
    }
}

TEST(BadgeBrowser, TheToggleOpensTheExtraRowsAndKeepsTheirChoices) {
    Page p;
    // The chips of the extra rows do not exist until the rows are opened, hence the check for
    // existence and not for visibility.
    EXPECT_FALSE(p.ui.exists("Chip_session_lan"));
    ASSERT_TRUE(p.ui.tap("FiltersToggle"));
    // A frame runs after each tap so the page is up to date before it is inspected.
    p.ui.frame();
    EXPECT_TRUE(p.page->more_open);
    ASSERT_TRUE(p.ui.is_visible("Chip_session_lan"));
    ASSERT_TRUE(p.ui.tap("Chip_session_lan"));
    p.ui.frame();
    EXPECT_EQ(p.order(), "ac");
    ASSERT_TRUE(p.ui.tap("FiltersToggle"));
    p.ui.frame();
    EXPECT_FALSE(p.ui.exists("Chip_session_lan"));
    EXPECT_EQ(p.order(), "ac") << "closed rows keep their choices in force";
}

TEST(BadgeBrowser, NotesFollowTheModeAndState) {
    Page p;
    EXPECT_EQ(p.text("BadgeObjective"), "PROCHAIN OBJECTIF · Gagne");
    EXPECT_EQ(p.text("BadgeWeekly"), "<hidden>");
    // The weekly mode swaps one note for the other. The 175 XP in the text comes from the planted
    // ledger.
    p.page->select_filter("mode", "weekly");
    EXPECT_EQ(p.text("BadgeObjective"), "<hidden>");
    EXPECT_EQ(p.text("BadgeWeekly"), "Badges : +25 / +50 / +100 XP · Podium final : +300 / +200 / +100 XP\n"
                                     "175 XP de défis déjà intégrés à ta progression.");
    // The mode is still weekly here, so it is the records state that hides the weekly note.
    p.page->select_filter("state", "records");
    EXPECT_EQ(p.text("BadgeObjective"), "<hidden>");
    EXPECT_EQ(p.text("BadgeWeekly"), "<hidden>");
}

TEST(BadgeBrowser, TheRecordsView) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> choices;
        std::vector<const char*> cards;
    };
    // Each of the five vehicles gets a card, even when its record is missing or unusable. A
    // vehicle choice narrows the cards and the maitrise family leaves them all, whereas the mode,
    // track, session and combat choices listed here empty the view.
    const Case cases[] = {
        {{}, {"Record_PUCE", "Record_BÉLIER", "Record_GECKO", "Record_FUSÉE", "Record_BISON"}},
        {{{"vehicle", "Bélier"}}, {"Record_BÉLIER"}},
        {{{"family", "maitrise"}}, {"Record_PUCE", "Record_BÉLIER", "Record_GECKO", "Record_FUSÉE", "Record_BISON"}},
        {{{"mode", "coliseum"}}, {}},
        {{{"family", "combat"}}, {}},
        {{{"session", "solo"}}, {}},
        {{{"track", "Docks"}}, {}},
    };
    for (const Case& c : cases) {
        Page p;
        for (const auto& [key, value] : c.choices) p.page->select_filter(key, value);
        // Selected last, so the choices made before it have to carry over into the records view.
        p.page->select_filter("state", "records");
        std::vector<std::string> names;
        for (const auto& child : p.page->grid->children()) names.push_back(child->name());
        EXPECT_EQ(names, std::vector<std::string>(c.cards.begin(), c.cards.end()));
        EXPECT_EQ(p.text("BadgeCount"), "TES RECORDS · " + std::to_string(c.cards.size()) + " véhicules");
        // The empty text shows exactly when there are no cards.
        EXPECT_EQ(p.text("BadgeEmpty") != "<hidden>", c.cards.empty());
    }
}

TEST(BadgeBrowser, RecordsUseTheLocalesDecimalSeparator) {
    for (const bool english : {false, true}) {
        Page p(english);
        p.page->select_filter("state", "records");
        auto speed = [&](const char* card) { return p.page->grid->find_control(card)->find_control_as<Label>("RecordSpeed")->text(); };
        // 87.26 is rounded to one decimal, 87.3, and only the separator follows the language.
        EXPECT_EQ(speed("Record_PUCE"), english ? "87.3 km/h" : "87,3 km/h");
        EXPECT_EQ(speed("Record_BÉLIER"), "—") << "a negative record";
        EXPECT_EQ(speed("Record_BISON"), "—") << "a record that is no number";
        EXPECT_EQ(speed("Record_GECKO"), "—") << "no record";
        EXPECT_EQ(p.text("BadgeCount"), english ? "YOUR RECORDS · 5 vehicles" : "TES RECORDS · 5 véhicules");
    }
}

TEST(BadgeBrowser, UnlockDatesAreRangeChecked) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Record value;
        const char* text;
    };
    // Numbers are milliseconds since 1970. Parts of a second are dropped, so 999 ms more gives the
    // same text, and -1000 is one second before 1970. The last second of year 9999 is accepted and
    // the next one gives an empty text. NaN and 1e300 must be caught before any conversion to an
    // integer, which C++ leaves undefined for them. Text passes through unchanged, even when it is
    // not a date.
    const Case cases[] = {
        {Record(1767225600000.0), "2026-01-01T00:00:00"},
        {Record(1767225600999.0), "2026-01-01T00:00:00"},
        {Record(-1000.0), "1969-12-31T23:59:59"},
        {Record(253402300799000.0), "9999-12-31T23:59:59"},
        {Record(253402300800000.0), ""},
        {Record(1e300), ""},
        {Record(NaN), ""},
        {Record("2026-02-01T10:00:00"), "2026-02-01T10:00:00"},
        {Record("evt_7"), "evt_7"},
        {Record(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BadgeBrowser::earned_date(c.value), c.text) << c.value.dump();
}

TEST(BadgeBrowser, EquippingWritesThePilotFileAndShowsTheCardEquipped) {
    Page p;
    p.planted["unlocked"]["v2.c"] = "2026-02-01T10:00:00";
    auto* card = p.page->grid->find_control_as<BadgeCard>("Badge_v2.c");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->equip_button(), nullptr);
    ASSERT_TRUE(p.ui.tap("EquipButton")) << "the first earned card's button, through the tap-safe scroll";
    p.ui.frame();
    // Read back from disk, so the check covers the saved file and not just what the page holds in
    // memory.
    const auto loaded = profiles::load_config(p.pilot_file);
    // Cards are in sort order: v2.e (the most recent) comes first.
    EXPECT_EQ(loaded.config.get_value("identity", "badge"), Record("v2.e"));
    EXPECT_EQ(p.identity_refreshes, 1);
    auto* equipped = p.page->grid->find_control_as<BadgeCard>("Badge_v2.e");
    ASSERT_NE(equipped, nullptr);
    EXPECT_EQ(equipped->state(), "equipped");

    // Refused: a blocked identity, or a badge the ledger does not hold; nothing changes.
    p.blocked = true;
    // Emitting the signal directly bypasses the tap itself, so the refusal has to come from the
    // code that handles the signal.
    p.page->grid->find_control_as<BadgeCard>("Badge_v2.c")->equip_button()->short_tapped.emit();
    p.ui.frame();
    EXPECT_EQ(profiles::load_config(p.pilot_file).config.get_value("identity", "badge"), Record("v2.e"));
    EXPECT_EQ(badge_identity::equip("v2.d", p.pilot, p.planted), Status::InvalidParameter);
    // v2.c is unlocked in the ledger, so only the unknown pilot can cause this refusal.
    EXPECT_EQ(badge_identity::equip("v2.c", "0123456789abcdef", p.planted), Status::InvalidParameter) << "an unlisted pilot";
}

TEST(BadgeBrowser, AnEquippedBadgeOnlyRetainedSortsWithTheLockedOnes) {
    Page p;
    // Being listed as retained is enough to equip v2.d without an unlock entry; with the plain
    // ledger the same call is refused.
    p.planted["retained_badges"] = Record{"v2.d"};
    ASSERT_EQ(badge_identity::equip("v2.d", p.pilot, p.planted), Status::Ok);
    p.page->refresh();
    EXPECT_EQ(p.order(), "fabgecd");
    EXPECT_EQ(p.text("BadgeCount"), "TES RÉUSSITES · 7 fiches · 2 obtenues · 0 indisponibles");
    // The card reads equipped although the badge is neither counted nor filtered as obtained, so
    // state and ownership are separate questions.
    EXPECT_EQ(p.page->grid->find_control_as<BadgeCard>("Badge_v2.d")->state(), "equipped");
    p.page->select_filter("state", "obtained");
    EXPECT_EQ(p.order(), "ec");
}

TEST(BadgeBrowser, TheProposedBadgesReason) {
    Page p;
    struct Case {
        Record visual;
        const char* reason;
    };
    // A reason appears only for the proposal_v2 origin. Sessions holding just online get the
    // online text, but adding solo falls through to the general one. The two vehicle ids have
    // texts of their own without listing any session.
    const Case cases[] = {
        {Record{{"id", "x"}}, ""},
        {Record{{"id", "x"}, {"origin", "proposal_v2"}, {"sessions", {"online"}}}, "Disponible après activation des résultats en ligne."},
        {Record{{"id", "vehicle_newcomer_mastery"}, {"origin", "proposal_v2"}}, "Disponible avec un nouveau véhicule homologué."},
        {Record{{"id", "vehicle_mastery_5"}, {"origin", "proposal_v2"}}, "Condition en cours de rapprochement avec les réussites existantes."},
        {Record{{"id", "x"}, {"origin", "proposal_v2"}, {"sessions", {"online", "solo"}}}, "Disponible après activation de la progression de ce mode."},
    };
    for (const Case& c : cases) EXPECT_EQ(p.page->upcoming_reason(c.visual), c.reason) << c.visual.dump();
}
