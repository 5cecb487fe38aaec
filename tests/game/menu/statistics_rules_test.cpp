// The statistics view's numbers and sentences, the statistics page over a planted ledger, and
// the rules page, whose every number must be the rule constant it states.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/menu/rules_page.hpp"
#include "game/menu/statistics_page.hpp"
#include "game/menu/statistics_view.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/round/round_score.hpp"
#include "game/trailer/deck_hold.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/round_boost.hpp"
#include "game/vehicles/slipstream.hpp"
#include "menu_fixture.hpp"

namespace velkstra::game {
namespace {

namespace view = statistics_view;

// Every label text under a control, in tree order.
void texts_under(const Node& node, std::vector<std::string>& out) {
    // Labels hidden by themselves or by a parent are skipped, so the list holds what the page
    // currently shows. A label is added before its children, which gives parent-first order.
    if (const auto* l = dynamic_cast<const Label*>(&node); l && l->is_visible_in_tree()) out.push_back(l->text());
    for (const auto& child : node.children()) texts_under(*child, out);
}
// The match is on a label's entire text, not a part of it, so any change in wording or punctuation
// makes the check fail.
bool shows(const Node& node, const std::string& text) {
    std::vector<std::string> all;
    texts_under(node, all);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// The locale is global. Tying it to a scope returns it to French even when a check fails inside,
// which the French expectations of later tests need.
struct English {
    English() { translation::set_locale("en"); }
    ~English() { translation::set_locale("fr"); }
};

TEST(StatisticsView, FiguresInEitherLanguage) {
    struct Case {
        std::optional<double> value;
        int decimals;
        const char* suffix;
        const char *fr, *en;
    };
    // Halves round away from zero: 12.5 gives 13 and -12.5 gives -13. A small negative such as
    // -0.2 becomes "0" without a minus sign. A missing value is a dash without its suffix, and
    // thousands are not separated.
    for (const Case& c : {Case{std::nullopt, 1, " m", "—", "—"}, Case{12.5, 0, "", "13", "13"}, Case{-12.5, 0, "", "-13", "-13"},
                          Case{7.0 / 3.0, 1, "", "2,3", "2.3"}, Case{37.5, 0, " %", "38 %", "38 %"},
                          Case{-0.2, 0, "", "0", "0"}, Case{1234.25, 2, " s", "1234,25 s", "1234.25 s"}}) {
        EXPECT_EQ(view::figure(c.value, c.decimals, c.suffix), c.fr);
        // The French check has to come first: this object switches the locale until the end of the
        // iteration, when French returns for the next case.
        English en;
        EXPECT_EQ(view::figure(c.value, c.decimals, c.suffix), c.en);
    }
}

TEST(StatisticsView, NamesOfTracksSourcesAndFilters) {
    // A track may be given by index or by string id. An unknown id is shown as it stands, so old
    // or foreign records still get a readable line.
    EXPECT_EQ(view::track_name(Record(3)), "Base Sélène");
    EXPECT_EQ(view::track_name(Record("promontoire")), "Promontoire");
    EXPECT_EQ(view::track_name(Record("elsewhere")), "elsewhere");
    EXPECT_EQ(view::track_name(Record("")), "");
    EXPECT_EQ(view::source_name("server"), "En ligne");
    EXPECT_EQ(view::source_name(""), "Toutes les parties");
    // The same difficulty index has a different name in each mode, so the mode has to be passed
    // along. Index 7 has no name and falls back to its number.
    EXPECT_EQ(view::filter_name("difficulty", Record(0), "fugitive"), "DÉBUTANT");
    EXPECT_EQ(view::filter_name("difficulty", Record(0), "ramp"), "FACILE");
    EXPECT_EQ(view::filter_name("difficulty", Record(7), "ramp"), "7");
    EXPECT_EQ(view::filter_name("vehicle", Record(99), "ramp"), "Véhicule 99");
    English en;
    EXPECT_EQ(view::track_name(Record("moon")), "Lunar Base");
    // An unknown source reads like the empty one, as all games, instead of showing its raw id.
    EXPECT_EQ(view::source_name("bogus"), "All games");
}

TEST(StatisticsView, RecentStatesAndMeasures) {
    struct Case {
        Record event;
        const char* state;
    };
    // The base event is a resolved solo Fugitif round without an escape, which reads as a capture.
    // Each case merges in only the fields that differ, overriding the base where the keys match.
    const auto event = [](Record extra) {
        Record e{{"mode", "fugitive"}, {"variant", "solo"}, {"status", "resolved"}};
        if (extra.is_object()) e.update(extra);
        return e;
    };
    for (const Case& c : {Case{event({{"escaped", true}}), "Évasion"}, Case{event(Record::object()), "Capture"},
                          Case{event({{"variant", "duel"}}), "Défaite"}, Case{event({{"status", "interrupted"}}), "Interruption"},
                          Case{event({{"status", "abandoned"}}), "Abandon"}, Case{event({{"draw", true}}), "Égalité"}})
        EXPECT_EQ(view::recent_state(c.event), c.state) << c.event.dump();
    // Seconds are shown without decimals, so 12.4 becomes 12. A round without metrics gives a dash
    // in the next check, not zeros that would look measured.
    EXPECT_EQ(view::recent_measure(Record{{"mode", "ramp"}, {"metrics", {{"occupied", 12.4}, {"defenses", 3}}}}),
              "12 s à bord · 3 défenses");
    EXPECT_EQ(view::recent_measure(Record{{"mode", "coliseum"}, {"metrics", Record::object()}}), "—");
    EXPECT_EQ(view::backup_status(Record{{"backup", {{"state", "conflict"}}}}),
              "Deux sauvegardes diffèrent. Les deux copies sont conservées.");
    // A backup field that is not an object must not break the page; it gives the plain sentence
    // about this device.
    EXPECT_EQ(view::backup_status(Record{{"backup", "broken"}}), "Enregistrées sur cet appareil.");
}

// The number n becomes part of the round's id, so rounds planted for one pilot need different
// values. The date is the same for all of them and cannot be used to tell them apart.
Record king_round(const std::string& pilot, int n, bool won, Record metrics = Record::object(), std::string status = "resolved") {
    return Record{{"pilot_id", pilot}, {"id", "solo:ramp:" + std::to_string(n)}, {"kind", "round"}, {"mode", "ramp"},
                  {"source", "solo"}, {"variant", "standard"}, {"status", status}, {"won", won}, {"escaped", false},
                  {"draw", false}, {"trial", false}, {"complete", false}, {"context", {{"track", "docks"}}},
                  {"metrics", metrics}, {"at", "2026-12-31T10:00:00"}};
}

void plant(const std::string& pilot, const std::vector<Record>& events) {
    for (const Record& e : events) {
        // The ledger is read again for each event, so every commit builds on the one before it. A
        // failed ASSERT here leaves plant only; the calling test carries on with an incomplete
        // ledger.
        const Record done = player_statistics::commit(pilot, e, player_statistics::data(pilot));
        ASSERT_TRUE(records::get_bool(done, "ok")) << done.dump();
    }
}

TEST(StatisticsPage, ThreeWinsInEightKingRounds) {
    test_support::MenuFixture s;
    const std::string pilot = profiles::active();
    std::vector<Record> rounds;
    // Rounds 0 to 2 are wins, and rounds 0 and 1 alone carry a defence count, 3 and 4. The
    // remaining six have empty metrics, which separates "not measured" from zero.
    for (int i = 0; i < 8; ++i)
        rounds.push_back(king_round(pilot, i, i < 3, i < 2 ? Record{{"defenses", 3 + i}} : Record::object()));
    rounds.push_back(king_round(pilot, 9, false, Record::object(), "interrupted"));
    // The events are committed before the page is opened, so its first display already has them to
    // read.
    plant(pilot, rounds);
    s.garage->navigate("statistics");
    s.ui.frame();
    EXPECT_EQ(s.ui.text_of("OwnCard0Value"), "8") << "an interrupted round is no round";
    EXPECT_EQ(s.ui.text_of("OwnCard0Detail"), "Échantillon de moins de 10 manches");
    EXPECT_EQ(s.ui.text_of("OwnCard1Label"), "VICTOIRES");
    EXPECT_EQ(s.ui.text_of("OwnCard1Value"), "3");
    // 3 wins in 8 rounds is 37.5 %, rounded to 38. Counting the interrupted round would give 3 in
    // 9, or 33 %.
    EXPECT_EQ(s.ui.text_of("OwnCard1Detail"), "38 % de réussite");
    // The average is (3 + 4) / 2 = 3.5. Dividing by all eight rounds would give 0.875 and treat
    // unmeasured rounds as zero.
    EXPECT_EQ(s.ui.text_of("OwnCard3Value"), "3,5") << "defences average over the rounds that measured them";
    const Node& page = *s.garage->statistics_page;
    EXPECT_TRUE(shows(page, "3 réussites / 8 manches"));
    EXPECT_TRUE(shows(page, "Abandons : 0 · interruptions techniques : 1 · parties terminées : 0"));
    EXPECT_TRUE(shows(page, "Docks · Interruption · Solo")) << "the interrupted round is listed";
    EXPECT_TRUE(shows(page, "Statistiques de " + profiles::title(pilot) + " · Enregistrées sur cet appareil."));

    // Another source with nothing in it: the empty notes and dashes.
    auto& stats = static_cast<StatisticsPage&>(*s.garage->statistics_page);
    // All planted rounds have the source "solo", so this selection is empty. With no rounds there
    // is nothing to divide by, and the rate and the average become dashes while the count stays a
    // real 0.
    stats.select_source("server");
    EXPECT_EQ(s.ui.text_of("OwnCard0Value"), "0");
    EXPECT_EQ(s.ui.text_of("OwnCard1Detail"), "— de réussite");
    EXPECT_EQ(s.ui.text_of("OwnCard3Value"), "—");
    EXPECT_TRUE(shows(page, "Aucune manche enregistrée dans cette sélection. Joue une partie pour enrichir tes statistiques."));
    EXPECT_TRUE(shows(page, "Seuls les résultats confirmés par le serveur sont affichés."));
    EXPECT_TRUE(shows(page, "Aucune manche récente dans cette sélection."));
}

TEST(StatisticsPage, FiltersClearWithTheSourceAndModeAndStayWithTheFilters) {
    test_support::MenuFixture s;
    const std::string pilot = profiles::active();
    plant(pilot, {king_round(pilot, 1, true)});
    auto& stats = static_cast<StatisticsPage&>(*s.garage->statistics_page);
    s.garage->navigate("statistics");
    stats.toggle_filters();
    EXPECT_TRUE(s.ui.is_visible("Filter_track"));
    EXPECT_FALSE(s.ui.is_disabled("Filter_track"));
    // The planted context holds a track and nothing else, so the other filter is offered but has
    // no value to choose.
    EXPECT_TRUE(s.ui.is_disabled("Filter_humans")) << "no value recorded for it";
    stats.set_filter("track", Record("docks"));
    // The first call closes the filters and the second opens them again; the context has to
    // survive both.
    stats.toggle_filters();
    stats.toggle_filters();
    EXPECT_EQ(stats.context, Record({{"track", "docks"}})) << "opening and closing the filters keeps them";
    // Changing the source drops the filters, since a value chosen for one set of rounds may not
    // occur in another. The filter is then set again so that the mode change is tested from a
    // non-empty context.
    stats.select_source("solo");
    EXPECT_TRUE(stats.context.empty());
    stats.set_filter("track", Record("docks"));
    stats.select_mode("fugitive");
    EXPECT_TRUE(stats.context.empty());
    EXPECT_TRUE(s.ui.is_visible("Variant_duel"));
    EXPECT_FALSE(s.ui.exists("Filter_vehicle")) << "Fugitif has no vehicle filter";
    EXPECT_EQ(s.ui.text_of("OwnCard1Label"), "ÉVASIONS");
    stats.select_variant("duel");
    // The second card's label follows the variant as well as the mode: solo Fugitif counts
    // escapes, while a duel counts wins.
    EXPECT_EQ(s.ui.text_of("OwnCard1Label"), "VICTOIRES");
}

TEST(StatisticsPage, AComparisonNeedsAValidBinding) {
    test_support::MenuFixture s;
    auto& stats = static_cast<StatisticsPage&>(*s.garage->statistics_page);
    s.garage->navigate("statistics");
    // No social node in the tree: nothing to compare with.
    EXPECT_FALSE(stats.show_comparison("p_0123456789abcdef0123456789abcdef", "Ami", Record::object()));
    EXPECT_FALSE(stats.comparing());
    EXPECT_EQ(s.ui.text_of("Compare"), "COMPARER");
}

// Where `number` stands as a whole number in `text` from `from` on (a blank before it, no
// further digit after it), or npos.
std::size_t standalone(const std::string& text, const std::string& number, std::size_t from) {
    // The cast matters because the texts are UTF-8: bytes of accented letters can be negative as
    // char, and std::isdigit is undefined for those.
    const auto digit = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    for (std::size_t at = text.find(number, from); at != std::string::npos; at = text.find(number, at + 1)) {
        const std::size_t end = at + number.size();
        // For "5", a text with " 50" fails on the digit that follows, and " 5,5" fails on the
        // decimal comma. In " 5, puis" the comma is punctuation, so that one counts. A number at
        // the very start of the text is not accepted, because no blank precedes it.
        if (at > 0 && text[at - 1] == ' ' && !digit(end) && !(end < text.size() && text[end] == ',' && digit(end + 1))) return at;
    }
    return std::string::npos;
}

TEST(RulesPage, EveryNumberIsTheConstantItStates) {
    using N = std::vector<double>;
    struct Case {
        const char* tab;
        int card;
        N numbers;
    };
    // Each row lists its constants in the order the card's sentence states them. When a rule
    // constant changes, the expected text changes with it and the card's wording has to follow.
    const std::vector<Case> cases = {
        {"King", 0, N{RoundScore::HOLD_SECONDS, DeckHold::AIR_GRACE}},
        {"King", 1, N{RoundScore::OVERTIME_SECONDS}},
        {"King", 2, N{RoundBoost::DURATION}},
        {"King", 3, N{Slipstream::CHARGE_SECONDS, Slipstream::BOOST_SECONDS, Slipstream::COOLDOWN_SECONDS}},
        {"Coliseum", 0, N{coliseum_config::KILL_RECOVERY}},
        {"Coliseum", 2, N{RoundBoost::DURATION}},
        {"Coliseum", 3, N{coliseum_config::MATCH_SECONDS, coliseum_config::OVERTIME_SECONDS, coliseum_config::OVERTIME_DAMAGE_MULTIPLIER}},
        {"Fugitif", 0, N{fugitif_config::LIMIT_SECONDS, fugitif_config::HEAD_START, fugitif_config::CAPTURE_SECONDS}},
        {"Fugitif", 1, N{fugitif_config::defense("brake")->cost}},
        {"Fugitif", 2, N{fugitif_config::defense("boost")->duration, fugitif_config::defense("boost")->cost}},
        {"Fugitif", 3, N{fugitif_config::MAX_ENERGY, fugitif_config::REGEN_DELAY, fugitif_config::REGEN}},
        {"XP & Badges", 1, N{Recovery::IDLE_SECONDS}},
    };
    for (const Case& c : cases) {
        const std::string body = RulesPage::cards(c.tab).at(c.card).body;
        std::size_t at = 0;
        for (double n : c.numbers) {
            const std::string written = RulesPage::number(n);
            const std::size_t found = standalone(body, written, at);
            EXPECT_NE(found, std::string::npos) << c.tab << " " << c.card << ": " << written << " in " << body;
            // Searching resumes after the number just found, so the order counts, and two equal
            // constants need two separate mentions. If a number is missing the position stays put,
            // and the remaining ones are still checked.
            if (found != std::string::npos) at = found + written.size();
        }
    }
    // Numbers are written with a decimal comma and without trailing zeros, so 120.0 reads "120".
    // The search above depends on this exact form.
    EXPECT_EQ(RulesPage::number(1.1), "1,1");
    EXPECT_EQ(RulesPage::number(0.65), "0,65");
    EXPECT_EQ(RulesPage::number(120.0), "120");
    for (const char* tab : RulesPage::ORDER) EXPECT_EQ(RulesPage::cards(tab).size(), 4u) << tab;
}

TEST(RulesPage, ItReturnsWhereItWasOpenedAndKeepsItsTab) {
    test_support::MenuFixture s;
    // Settings is opened first so there is a page other than the starting one to return to.
    s.garage->navigate("settings");
    s.garage->navigate("rules");
    s.ui.frame();
    EXPECT_EQ(s.ui.text_of("RulesStatus"), "SOLO · LOCAL · EN LIGNE");
    ASSERT_TRUE(s.ui.tap("RulesTab_XP & Badges"));
    EXPECT_EQ(s.ui.text_of("RulesStatus"), "PROGRESSION COMMUNE");
    ASSERT_TRUE(s.ui.tap("RulesTab_Fugitif"));
    EXPECT_EQ(s.ui.text_of("CardTitle"), "ÉCHAPPER AUX POURSUIVANTS");
    ASSERT_TRUE(s.ui.tap("RulesDone"));
    EXPECT_EQ(s.garage->page, "settings");
    s.garage->navigate("rules");
    // The tab chosen before leaving is still set when the page is opened again, so it lives on the
    // page object and is not reset by navigation.
    EXPECT_EQ(static_cast<RulesPage&>(*s.garage->pages["rules"]).tab, "Fugitif");
    // Going back has to lead to the same place as the page's own done button, including on this
    // second visit.
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "settings");
}

}  // namespace
}  // namespace velkstra::game
