// The built screens walked in English: the garage, the countdown, the race HUD, the pause, the
// results. Every text shown must read in English: no French accents, and every word one the
// English catalogues use (or a name or unit shown as it is). A French text added to a screen
// without its catalogue entry fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/regex.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/dressing/bot_names.hpp"
#include "game/account/login_choice.hpp"
#include "game/language/language.hpp"
#include "game/progression/profiles.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/menu/number_picker.hpp"
#include "game/menu/standin_pages.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/localization/english_translation.hpp"
#include "game/round/king_round_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

std::vector<std::string> words_of(const std::string& text) {
    static const Regex word = Regex::compile("[\\p{L}]{2,}").value();
    std::vector<std::string> out;
    for (const auto& m : word.search_all(text)) out.push_back(text.substr(m.begin, m.end - m.begin));
    return out;
}

bool french_letters(const std::string& text) {
    static const Regex accents = Regex::compile("[àâçéèêëîïôùûüœÀÂÇÉÈÊËÎÏÔÙÛÜŒ]").value();
    return accents.search(text).has_value();
}

// Words the English side of the catalogues uses, plus units and names shown as they are.
std::set<std::string> english_words() {
    std::set<std::string> words = {"km", "XP", "VELKSTRA"};
    // The round-end pieces pick their English when they are built, never through the catalogue.
    for (const char* w : {"VIEW", "RESULTS", "ACTION", "DETAILS", "BOARDS", "TRIES", "DEFENSES", "ABOARD", "AI", "TIME", "UP",
                          "No", "winner", "this", "round", "Time", "up", "ROUND", "OVER", "SHARED", "VICTORY", "wins", "win",
                          "the", "Hold", "confirmed", "seconds", "Overtime", "ended", "trailer", "cleared", "limit", "reached",
                          "DRIVER", "DRIVERS", "YOU", "POINTS", "WINS", "SERIES", "STANDINGS", "PENDING", "Lv", "SEASON",
                          "PASS", "RACING", "Driver"})
        words.insert(w);
    const EnglishTranslation en;
    for (const auto& [key, value] : en.entries())
        for (const std::string& w : words_of(value)) words.insert(w);
    return words;
}

void collect(Node* node, std::vector<std::pair<std::string, std::string>>& out) {
    for (const auto& child : node->children()) {
        auto* c = dynamic_cast<Control*>(child.get());
        if (c && !c->is_visible_in_tree()) continue;
        if (auto* l = dynamic_cast<Label*>(child.get())) out.emplace_back(l->path(), l->displayed_text());
        if (auto* b = dynamic_cast<Button*>(child.get())) out.emplace_back(b->path(), b->displayed_text());
        collect(child.get(), out);
    }
}

struct EnglishRound : test_support::KingRound {
    UiHarness ui{tree, {1280, 720}};
    std::set<std::string> vocabulary;
    std::set<std::string> names;
    std::size_t texts_seen = 0;

    EnglishRound() {
        std::ofstream(data.path() / "language.cfg") << "[language]\nlocale=\"en\"\n";
        tree.add_global(std::make_unique<Language>(true));
        // A player past the first-run login: the garage's screens, not the login's, are checked.
        game::profiles::prepare_installation();
        game::profiles::select(game::profiles::create_default());
        game::login_choice::choose("guest");
        vocabulary = english_words();
        // The bots' names and the pilot's are names, shown as they are in any language.
        for (const std::string_view bot : bot_names::NAMES)
            for (const std::string& w : words_of(std::string(bot_names::PREFIX) + std::string(bot))) names.insert(w);
        names.insert("Pilote");
        step();
        ui.layout();
    }
    ~EnglishRound() { translation::set_locale("fr"); }

    // Every visible text of the screen as it stands.
    void check(const std::string& stop) {
        SCOPED_TRACE(stop);
        ui.layout();
        std::vector<std::pair<std::string, std::string>> texts;
        collect(tree.root(), texts);
        for (const auto& [path, text] : texts) {
            if (text.empty()) continue;
            ++texts_seen;
            for (const std::string& w : words_of(text)) {
                if (names.count(w)) continue;
                EXPECT_FALSE(french_letters(w)) << path << ": \"" << text << "\" (" << w << ")";
                EXPECT_TRUE(vocabulary.count(w)) << path << ": \"" << text << "\" (" << w << ")";
            }
        }
    }
};

}  // namespace

TEST(ScreensInEnglish, EveryShownTextIsEnglish) {
    EnglishRound s;
    ASSERT_EQ(translation::locale(), "en");
    s.check("home");
    ASSERT_TRUE(s.ui.tap("HomeSettings"));
    s.check("settings from home");
    for (const char* key : {"garage", "profile", "settings", "rules", "store", "account", "statistics", "friends",
                            "achievements", "profiles", "online", "local-create", "weekly", "weekly_board", "updates"}) {
        static_cast<GarageMenu&>(s.scene->presentation->flow().garage()).navigate(key);
        s.check(key);
    }
    auto& garage = static_cast<GarageMenu&>(s.scene->presentation->flow().garage());
    garage.navigate("home");
    ASSERT_TRUE(s.ui.tap("HomePlay"));
    s.check("play chooser");
    ASSERT_TRUE(s.ui.tap("HomeMode_solo"));
    for (const char* mode : {"Mode_fugitive", "Mode_coliseum", "Mode_ramp"}) {
        ASSERT_TRUE(s.ui.tap(mode));
        s.check(mode);
    }
    for (CompactChoice* tile : {garage.track_select, garage.vehicle_select, garage.rounds_select}) {
        tile->open_picker();
        s.check(tile->caption);
        tile->close_picker();
    }
    ASSERT_TRUE(s.ui.tap("ModeAction"));
    s.step();
    s.check("countdown");
    ASSERT_TRUE(s.step_until([&] { return s.scene->match_info.phase == MatchPhase::Racing && s.scene->countdown_left <= 0.0; }, 600));
    s.step(90);
    s.check("racing");
    s.ui.key(Key::Escape);
    s.step();
    ASSERT_TRUE(s.ui.is_visible("PausePanel"));
    s.check("pause");
    ASSERT_TRUE(s.ui.tap("Resume"));
    s.step();
    ASSERT_TRUE(s.step_until([&] { return s.scene->match_info.phase == MatchPhase::Finished; }, 200 * 60));
    s.step(30);
    ASSERT_TRUE(s.ui.is_visible("RoundEndAnnouncement"));
    s.check("round-end announcement");
    // The announcement gives way to the results after 3.5 s.
    ASSERT_TRUE(s.step_until([&] { return s.ui.is_visible("RoundResults"); }, 4 * 60));
    s.check("results");
    EXPECT_EQ(s.ui.find_as<Button>("ResultsNext")->displayed_text(), "CONTINUE · ROUND 2 / 3  ›");
    ASSERT_TRUE(s.ui.tap("ResultsMenu"));
    s.step(2);
    s.check("garage after the round");
    garage.navigate("garage");
    garage.garage_page->number->open_picker();
    s.check("number picker");
    EXPECT_GT(s.texts_seen, 20u);
}
