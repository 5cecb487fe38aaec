/*
 * Runs the Language node through whole starts of the program: what it reads from language.cfg,
 * when its picker opens and closes, and what a choice changes in the locale, the files and the
 * texts on screen. A test makes a TempDir first, puts files in it if it needs any, then builds a
 * Start, which adds the node to a tree and draws two frames. Two Starts over one TempDir stand for
 * two runs, the second reading what the first saved. The locale is shared by the whole process, so
 * a Start sets it back to French when it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/language/language.hpp"
#include "game/style/ui_style.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// One start of the program: a tree with its UI and the Language node.
struct Start {
    // Declared before ui, whose initializer takes it: members are built in this order and
    // destroyed in reverse, so the harness goes before its tree.
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    // Owned by the tree, which took the unique_ptr; valid as long as this Start lives.
    Language* language;
    std::vector<std::string> selected;

    explicit Start(bool has_display = true) {
        language = static_cast<Language*>(tree.add_global(std::make_unique<Language>(has_display)));
        // Connected after add_global, so a signal sent while the node is being added would not be
        // recorded. The lambda holds this, so a Start has to stay where it was built.
        language->language_selected.connect(nullptr, [this](const std::string& l) { selected.push_back(l); });
        ui.frame();
        ui.frame();
    }
    ~Start() { translation::set_locale("fr"); }

    // Asks for a visible button as well as an overlay, so a picker that exists but shows nothing
    // does not count as open.
    bool picker_open() const { return language->overlay() != nullptr && ui.is_visible("Language_fr"); }
};

}  // namespace

TEST(Language, FirstStartShowsAPickerThatOnlyAChoiceCloses) {
    test_support::TempDir dir;
    {
        // The inner block ends the first run, and with it the locale goes back to fr, so the en
        // that the next Start reports can only come from the saved file.
        Start s;
        EXPECT_EQ(s.language->current(), "fr");
        EXPECT_FALSE(s.language->chosen());
        ASSERT_TRUE(s.picker_open());
        EXPECT_EQ(s.language->overlay()->layer, Language::PICKER_LAYER);
        EXPECT_EQ(s.language->overlay()->name(), "LanguagePicker");
        EXPECT_FALSE(s.ui.exists("LanguageBack"));

        // Neither Escape nor the system Back (as a key or as the platform's request) dismisses it.
        s.ui.key(Key::Escape);
        s.ui.key(Key::Back);
        s.ui.input().notify_back_request();
        s.ui.frame();
        EXPECT_TRUE(s.picker_open());
        // The fr in use is a default and not a choice: writing it here would make the next start
        // skip the picker.
        EXPECT_FALSE(std::filesystem::exists(dir / "language.cfg"));

        ASSERT_TRUE(s.ui.tap("Language_en"));
        s.ui.frame();
        s.ui.frame();
        EXPECT_EQ(s.language->current(), "en");
        EXPECT_TRUE(s.language->chosen());
        EXPECT_EQ(translation::locale(), "en");
        EXPECT_EQ(s.selected, std::vector<std::string>{"en"});
        EXPECT_EQ(s.language->overlay(), nullptr);
        EXPECT_FALSE(s.ui.exists("LanguagePicker"));
        // The file holds the one key, and no temporary file stays behind.
        ConfigFile saved;
        ASSERT_TRUE(saved.load(dir / "language.cfg"));
        EXPECT_EQ(saved.sections(), std::vector<std::string>{"language"});
        EXPECT_EQ(saved.section_keys("language"), std::vector<std::string>{"locale"});
        EXPECT_EQ(saved.get_text("language", "locale"), "en");
        EXPECT_FALSE(std::filesystem::exists(dir / "language.cfg.tmp"));
    }
    Start next;
    EXPECT_EQ(next.language->current(), "en");
    EXPECT_TRUE(next.language->chosen());
    EXPECT_EQ(translation::locale(), "en");
    EXPECT_EQ(next.language->overlay(), nullptr);
}

TEST(Language, SavedValuesThatCountAsNoChoice) {
    const char* files[] = {"", "[language]\nlocale=\"de\"\n", "[language]\n", "[language]\nlocale=12\n", "garbage ]["};
    for (const char* text : files) {
        SCOPED_TRACE(text);
        // A new directory for each text, made before the Start and removed after it, so no file is
        // carried from one case to the next.
        test_support::TempDir dir;
        // A text with no characters writes no file and gives the plain first start. For the others
        // the stream is a temporary, closed at the end of the statement, so the text is on disk
        // before Start reads it.
        if (*text) std::ofstream(dir / "language.cfg") << text;
        Start s;
        EXPECT_FALSE(s.language->chosen());
        EXPECT_EQ(s.language->current(), "fr");
        EXPECT_EQ(translation::locale(), "fr");
        EXPECT_TRUE(s.picker_open());
        // A file that is there but holds no choice is why the picker asks: it says so.
        EXPECT_EQ(s.ui.exists("LanguageDamaged"), *text != 0);
    }
}

// A damaged file reads from its backup, which every save writes too; the picker comes back (and
// says why) only when neither holds a choice.
TEST(Language, ADamagedFileIsReadFromItsBackup) {
    const struct {
        const char* what;
        const char* main;  // nullptr: removed
        // Here nullptr means left as the first run wrote it, unlike main, where it removes the
        // file.
        const char* backup;
        bool chosen;
    } cases[] = {
        {"cut to nothing, backup good", "", nullptr, true},
        {"unreadable, backup good", "\x01[lang", nullptr, true},
        {"missing its key, backup good", "[language]\n", nullptr, true},
        {"both damaged", "garbage ][", "[lang", false},
        {"removed, backup left", nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        {
            Start first;
            // Chooses en because fr is also the default: only en can tell a choice read from the
            // backup from no choice at all.
            first.language->select_language("en");
        }
        ASSERT_TRUE(std::filesystem::exists(dir / "language.cfg.bak"));
        if (c.main) std::ofstream(dir / "language.cfg", std::ios::trunc) << c.main;
        else std::filesystem::remove(dir / "language.cfg");
        if (c.backup) std::ofstream(dir / "language.cfg.bak", std::ios::trunc) << c.backup;
        Start s;
        EXPECT_EQ(s.language->chosen(), c.chosen);
        EXPECT_EQ(s.language->current(), c.chosen ? "en" : "fr");
        EXPECT_EQ(s.picker_open(), !c.chosen);
        EXPECT_EQ(s.ui.exists("LanguageDamaged"), !c.chosen);
        // A new choice repairs both files.
        s.language->select_language("fr");
        // Asked of the class and not of the node. Up to now the backup held en or damaged text, so
        // the fr read once language.cfg is removed shows that the new save reached the backup too.
        EXPECT_EQ(Language::read_saved(), "fr");
        std::filesystem::remove(dir / "language.cfg");
        EXPECT_EQ(Language::read_saved(), "fr");
    }
}

TEST(Language, NoPickerWithoutADisplay) {
    test_support::TempDir dir;
    Start s(false);
    // Nothing is saved, which would open the picker on a start with a display; the flag alone
    // keeps it closed.
    EXPECT_FALSE(s.language->chosen());
    EXPECT_EQ(s.language->overlay(), nullptr);
    // It can still be opened on purpose, and a choice still works.
    s.language->select_language("en");
    EXPECT_EQ(s.language->current(), "en");
}

TEST(Language, PickerFromSettingsShowsBackAndTheCurrentLanguage) {
    test_support::TempDir dir;
    // With a choice stored the start opens nothing, so the overlay looked at below is the one
    // open_picker makes.
    std::ofstream(dir / "language.cfg") << "[language]\nlocale=\"en\"\n";
    Start s;
    ASSERT_EQ(s.language->overlay(), nullptr);
    s.language->open_picker();
    CanvasLayer* first = s.language->overlay();
    s.language->open_picker();  // already open: nothing happens
    EXPECT_EQ(s.language->overlay(), first);
    s.ui.frame();
    EXPECT_TRUE(s.ui.is_visible("LanguageBack"));
    auto* en = s.ui.find_as<Button>("Language_en");
    auto* fr = s.ui.find_as<Button>("Language_fr");
    ASSERT_TRUE(en && fr);
    // Orange marks the current language and paper the other one. The cast is not checked at run
    // time, so both buttons must keep a StyleBoxFlat as their normal style.
    EXPECT_EQ(std::static_pointer_cast<StyleBoxFlat>(en->style_normal)->bg_color, ui_style::ORANGE);
    EXPECT_EQ(std::static_pointer_cast<StyleBoxFlat>(fr->style_normal)->bg_color, ui_style::PAPER);
    // Bilingual texts are shown as written in either language.
    EXPECT_EQ(fr->displayed_text(), "FR\nFrançais");

    // The first-start picker ignores this same key; here a language is already chosen, so closing
    // leaves a valid one in use.
    s.ui.key(Key::Escape);
    s.ui.frame();
    EXPECT_EQ(s.language->overlay(), nullptr);

    // Once a language is chosen the system Back closes it too, and goes no further.
    s.language->open_picker();
    s.ui.frame();
    int heard = 0;
    // Counts the requests that get past the picker: the first is used up closing it and leaves 0,
    // the second finds it closed and gives 1 at once, without a frame.
    s.ui.input().back_requested.connect([&] { ++heard; });
    s.ui.input().notify_back_request();
    s.ui.frame();
    EXPECT_EQ(s.language->overlay(), nullptr);
    EXPECT_EQ(heard, 0);
    s.ui.input().notify_back_request();
    EXPECT_EQ(heard, 1) << "with the picker closed the request goes on";

    s.language->open_picker();
    s.ui.frame();
    ASSERT_TRUE(s.ui.tap("LanguageBack"));
    s.ui.frame();
    s.ui.frame();
    EXPECT_EQ(s.language->overlay(), nullptr);
    EXPECT_TRUE(s.selected.empty());
    EXPECT_EQ(s.language->current(), "en");
}

TEST(Language, ChoiceHoldsForTheRunWhenItCannotBeSaved) {
    test_support::TempDir dir;
    std::filesystem::create_directory(dir / "language.cfg");  // nothing can replace a directory
    Start s;
    // An unknown locale is dropped whole: nothing is announced and the picker stays open for a
    // real choice.
    s.language->select_language("xx");
    EXPECT_TRUE(s.selected.empty());
    EXPECT_TRUE(s.picker_open());
    s.language->select_language("en");
    EXPECT_EQ(s.selected, std::vector<std::string>{"en"});
    EXPECT_EQ(translation::locale(), "en");
    // The failed save must leave what stands at the path as it was.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "language.cfg"));
}

TEST(Language, ControlTextsFollowTheLocale) {
    test_support::TempDir dir;
    Start s;
    // The French text is also the key that translations are looked up by, so in French it shows
    // unchanged.
    auto* resume = s.tree.root()->emplace_child<Label>("Resume", "REPRENDRE");
    auto* name = s.tree.root()->emplace_child<Label>("Name", "REPRENDRE");
    name->auto_translate = false;
    s.ui.frame();
    EXPECT_EQ(resume->displayed_text(), "REPRENDRE");
    s.language->select_language("en");
    s.ui.frame();
    EXPECT_EQ(resume->displayed_text(), "RESUME");
    EXPECT_EQ(name->displayed_text(), "REPRENDRE");
    // Going back proves that the label kept its key and did not replace it with the translated
    // text.
    s.language->select_language("fr");
    s.ui.frame();
    EXPECT_EQ(resume->displayed_text(), "REPRENDRE");
}

TEST(Language, LeavingTheTreeUnregistersTheTranslations) {
    test_support::TempDir dir;
    {
        Start s;
        s.language->select_language("en");
        EXPECT_TRUE(translation::has_translation("en"));
    }
    // The translations are registered outside the tree, so the node has to take them out as the
    // tree goes, or they would still be there for the next Start.
    EXPECT_FALSE(translation::has_translation("en"));
    EXPECT_FALSE(translation::has_translation("fr"));
}
