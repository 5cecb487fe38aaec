// Badge cards and record cards: what a card shows for each state, the snapshot it refuses, its
// figures, grade, scope and reward, the equip request, and the record card's speed.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "game/badges/badge_card.hpp"
#include "game/badges/badge_theme.hpp"
#include "game/badges/short_tap_button.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The base row that the card tests copy and then change. It has a target of 10 and no
// display_scale, so its figures are the plain value over 10, and its tier of 2 is the one whose
// grade mark reads "Argent".
const Record VISUAL{{"id", "v2.test.badge"}, {"target", 10},        {"tier", 2},         {"reward_xp", 100},
                    {"name_fr", "Titre"},    {"name_en", "Title"},  {"modes", {"king"}}, {"art", "ramp_king"}};

// The defaults match VISUAL's id and the pilot "p1" that the tests pass to configure. A test gets
// a snapshot the card must refuse by changing just the pilot or the badge argument.
Record snapshot(const std::string& state, double value, const std::string& pilot = "p1", const std::string& badge = "v2.test.badge") {
    return Record{{"profile_id", pilot}, {"badge_id", badge}, {"state", state}, {"value", value}, {"earned_date_label", "2026-03-04"}};
}

std::string text(const BadgeCard& card, const char* name) {
    const auto* l = card.find_control_as<Label>(name);
    return l ? l->text() : "<none>";
}

}  // namespace

TEST(BadgeCard, FiguresAreScaledClampedAndCutTowardZero) {
    struct Case {
        Record visual;
        Record value;
        const char* figures;
    };
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // The value and the target are both divided by the scale, then cut: 1999 / 1000 is 1.999 and
    // shows 1, over 5000 / 1000 = 5. A value past the target stops at the target, and NaN or a
    // negative value counts as 0. A scale of 0.25 changes nothing, since dividing by it would give
    // 48 / 160 and not 12 / 40. A missing or NaN target becomes 1, so a value of 3 is then clamped
    // to 1.
    const Case cases[] = {
        {Record{{"target", 5000}, {"display_scale", 1000}}, Record(1999), "1 / 5"},
        {Record{{"target", 5}}, Record(7), "5 / 5"},
        {Record{{"target", 5}}, Record(NaN), "0 / 5"},
        {Record{{"target", 5}}, Record(-3), "0 / 5"},
        {Record::object(), Record(0.4), "0 / 1"},
        {Record{{"target", 40}, {"display_scale", 0.25}}, Record(12), "12 / 40"},
        {Record{{"target", NaN}}, Record(3), "1 / 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(BadgeCard::figures(c.visual, c.value), c.figures) << c.visual.dump() << " " << c.value.dump();
}

TEST(BadgeCard, ASnapshotForAnotherPilotOrBadgeShowsTheBadgeLocked) {
    // One snapshot each for another pilot, another badge and an empty pilot. Two of them claim an
    // earned state with a full value, so a card that read state or value before checking the ids
    // would show an earned badge here.
    for (const Record& s : {snapshot("obtained", 10, "p2"), snapshot("equipped", 10, "p1", "other"), snapshot("new", 4, "")}) {
        BadgeCard card;
        card.configure(VISUAL, s, "p1");
        EXPECT_FALSE(card.allowed()) << s.dump();
        EXPECT_EQ(card.state(), "locked");
        EXPECT_EQ(text(card, "BadgeStatus"), "VERROUILLÉ");
        EXPECT_EQ(text(card, "BadgeFigures"), "0 / 10");
        EXPECT_EQ(card.equip_button(), nullptr);
        // The reward comes from the visual and not from the refused snapshot, so it stays, with
        // the plus sign of a reward still to be won.
        EXPECT_EQ(text(card, "BadgeReward"), "+100 XP");
    }
}

TEST(BadgeCard, EachStateShowsItsRibbonStatusRewardAndButton) {
    struct Case {
        const char* state;
        const char* status;
        const char* ribbon;  // "" for none
        const char* reward;
        const char* button;  // "" for none
        bool button_enabled;
    };
    // The value is 4 of 10 in all the rows, so the state alone decides what is shown: "obtained"
    // counts as earned even below the target. "new" has its own status but shares the ribbon,
    // reward and button of "obtained", and an unknown state falls back to "locked".
    const Case cases[] = {
        {"locked", "VERROUILLÉ", "", "+100 XP", "", false},
        {"in_progress", "EN COURS", "", "+100 XP", "", false},
        {"obtained", "OBTENU", "✓ OBTENU", "100 XP", "Équiper ce badge", true},
        {"equipped", "ÉQUIPÉ", "✓ ÉQUIPÉ", "100 XP", "Équipé", false},
        {"new", "NOUVEAU", "✓ OBTENU", "100 XP", "Équiper ce badge", true},
        {"upcoming", "INDISPONIBLE", "", "<none>", "", false},
        {"bogus", "VERROUILLÉ", "", "+100 XP", "", false},
    };
    for (const Case& c : cases) {
        BadgeCard card;
        card.configure(VISUAL, snapshot(c.state, 4), "p1");
        SCOPED_TRACE(c.state);
        EXPECT_EQ(text(card, "BadgeStatus"), c.status);
        EXPECT_EQ(card.find_control("BadgeRibbon") ? text(card, "BadgeRibbonText") : std::string(), c.ribbon);
        EXPECT_EQ(text(card, "BadgeReward"), c.reward);
        ShortTapButton* button = card.equip_button();
        EXPECT_EQ(button ? button->text() : std::string(), c.button);
        if (button) {
            EXPECT_EQ(!button->disabled(), c.button_enabled);
        }
        // An upcoming badge has no figures label at all, just as it has no reward label.
        EXPECT_EQ(card.find_control("BadgeFigures") != nullptr, std::string(c.state) != "upcoming");
    }
}

TEST(BadgeCard, AnEquippedCardIsCyanAndAnEarnedOneOrange) {
    BadgeCard equipped;
    equipped.configure(VISUAL, snapshot("equipped", 10), "p1");
    // The edge is looked up from the state the card settled on, not from the string in the
    // snapshot, so a refused snapshot would show up here as the wrong colour.
    EXPECT_EQ(badge_theme::card_edge(equipped.state()), badge_theme::CYAN);
    EXPECT_EQ(badge_theme::card_edge_width(equipped.state()), 5.0f);
    auto* bar = equipped.find_control_as<ProgressBar>("BadgeBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->value(), 10.0);
    EXPECT_EQ(text(equipped, "BadgeDate"), "Obtenu le 2026-03-04");
    BadgeCard obtained;
    obtained.configure(VISUAL, snapshot("obtained", 10), "p1");
    EXPECT_EQ(badge_theme::card_edge(obtained.state()), badge_theme::ORANGE);
    EXPECT_EQ(badge_theme::card_edge_width("locked"), 1.0f);
}

TEST(BadgeCard, GradeMarkAndScopeLine) {
    struct Grade {
        Record tier;
        const char* tooltip;  // "" for no mark
    };
    // A null tier stands for a row without the key, which is erased below. Tier 4 lies past the
    // known grades and gives no mark, rather than the mark of the nearest grade.
    for (const Grade& g : {Grade{Record(), ""}, Grade{Record(4), ""}, Grade{Record(2), "Argent"}, Grade{Record(3), "Or"}}) {
        Record v = VISUAL;
        if (g.tier.is_null()) v.erase("tier");
        else v["tier"] = g.tier;
        BadgeCard card;
        card.configure(v, snapshot("locked", 0), "p1");
        const Control* mark = card.find_control("BadgeGrade");
        EXPECT_EQ(mark ? mark->tooltip_text : std::string(), g.tooltip) << g.tier.dump();
    }
    struct Scope {
        Record changes;
        const char* fr;
        const char* en;
    };
    // A single mode gives its own name, while several modes or an empty list give the multimode
    // wording. In the last row "mode" outranks "modes": the update leaves VISUAL's {"king"} in
    // place, yet the line names both King and Coliseum.
    const Scope scopes[] = {
        {Record{{"modes", {"king"}}}, "King", "King"},
        {Record{{"modes", {"fugitive"}}}, "Fugitif", "Fugitive"},
        {Record{{"modes", {"king", "coliseum"}}}, "Multimode", "Multi-mode"},
        {Record{{"modes", Record::array()}}, "Multimode", "Multi-mode"},
        {Record{{"mode", "weekly"}, {"level", 2}}, "Défis · King / Coliseum · Palier 2", "Challenges · King / Coliseum · Milestone 2"},
    };
    for (const Scope& s : scopes) {
        Record v = VISUAL;
        v.update(s.changes);
        BadgeCard fr, en;
        fr.configure(v, snapshot("locked", 0), "p1", "fr");
        en.configure(v, snapshot("locked", 0), "p1", "en");
        EXPECT_EQ(text(fr, "BadgeScope"), s.fr);
        EXPECT_EQ(text(en, "BadgeScope"), s.en);
        EXPECT_EQ(text(en, "BadgeTitle"), "Title");
    }
}

TEST(BadgeCard, TheEquipButtonAsksOnceAndOnlyForAnEarnedBadge) {
    SceneTree tree;
    auto* card = tree.root()->emplace_child<BadgeCard>();
    std::vector<std::pair<std::string, std::string>> asked;
    card->equip_requested.connect([&](std::string p, std::string b) { asked.emplace_back(p, b); });
    card->configure(VISUAL, snapshot("obtained", 10), "p1");
    ASSERT_NE(card->equip_button(), nullptr);
    // Raising the signal directly skips the tap's distance and time rules, so this checks just the
    // card's own reaction to it.
    card->equip_button()->short_tapped.emit();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("p1"), std::string("v2.test.badge")));
    // The same card is configured again with its listener still connected. The button is asked for
    // anew afterwards, so the test does not count on the earlier pointer.
    card->configure(VISUAL, snapshot("equipped", 10), "p1");
    card->equip_button()->short_tapped.emit();  // even if something raised it, an equipped badge asks nothing
    EXPECT_EQ(asked.size(), 1u);
}

TEST(BadgeCard, AProposedBadgeShowsItsAvailability) {
    Record v = VISUAL;
    v["origin"] = "proposal_v2";
    BadgeCard given, missing;
    Record s = snapshot("locked", 0);
    s["availability_label"] = "Bientôt";
    given.configure(v, s, "p1");
    // Without a label in the snapshot the card falls back to its own wording in the card's
    // language, here English.
    missing.configure(v, snapshot("locked", 0), "p1", "en");
    EXPECT_EQ(text(given, "BadgeAvailability"), "Bientôt");
    EXPECT_EQ(text(missing, "BadgeAvailability"), "Achievement unavailable");
    Record no_reward = VISUAL;
    // A missing reward is said in words, so it cannot be mistaken for a reward of 0 XP.
    no_reward.erase("reward_xp");
    BadgeCard card;
    card.configure(no_reward, snapshot("locked", 0), "p1");
    EXPECT_EQ(text(card, "BadgeReward"), "XP indisponibles");
}

TEST(RecordCard, SpeedsWithOneDecimalAndTheLocalesSeparator) {
    struct Case {
        double speed;
        const char* fr;
        const char* en;
    };
    // Speeds are rounded, unlike the badge figures, which are cut: 87.26 gives 87.3. Zero,
    // negative and non-finite speeds all count as no record and show a dash without a unit.
    const Case cases[] = {{87.26, "87,3 km/h", "87.3 km/h"}, {120.0, "120,0 km/h", "120.0 km/h"}, {0.0, "—", "—"},
                          {-4.0, "—", "—"}, {std::numeric_limits<double>::quiet_NaN(), "—", "—"},
                          {std::numeric_limits<double>::infinity(), "—", "—"}};
    for (const Case& c : cases) {
        EXPECT_EQ(RecordCard::speed_text(c.speed, false), c.fr) << c.speed;
        EXPECT_EQ(RecordCard::speed_text(c.speed, true), c.en) << c.speed;
    }
    RecordCard none;
    // A speed of 0 also changes the detail line, and the model name becomes part of the node's
    // name.
    none.configure("PUCE", 0.0);
    EXPECT_EQ(none.name(), "Record_PUCE");
    EXPECT_EQ(none.find_control_as<Label>("RecordDetail")->text(), "Pas encore de record");
    RecordCard some;
    some.configure("BISON", 91.0);
    EXPECT_EQ(some.find_control_as<Label>("RecordDetail")->text(), "Vitesse soutenue sur 1 seconde");
    EXPECT_TRUE(some.find_control_as<TextureRect>("RecordArt")->texture) << "the speed-limit artwork";
}
