// The pilot's shown avatar and badge, and equipping them through the shared writer.
#include "game/garage/identity.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/config_file.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/style/ui_style.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/profiles.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

namespace fs = std::filesystem;

// Checks which avatar and badge a pilot is shown, against a profile file written to a temporary
// directory. The constructor's calls run in order: state is reset and the installation prepared
// before a profile is created and selected, and the directory, a member, exists before any of
// them. Tests then plant raw values with `store` or go through `equip`, and read the outcome back
// by lookup or as file bytes. The last test needs no profile: it lays out a button in a UI harness
// and reads its text.
struct Pilot {
    test_support::TempDir dir;
    std::string id;
    Pilot() {
        profiles::reset_state();
        profiles::prepare_installation();
        id = profiles::create("Testeur");
        profiles::select(id);
    }
    // Writes straight into the identity section, without the ownership check that `equip` makes,
    // so a test can plant values the pilot does not own. A failed assertion leaves this function
    // only; the calling test goes on.
    void store(const char* key, Record value) {
        ASSERT_EQ(profiles::update_config(profiles::profile_path(id), [&](ConfigFile& f) {
            f.set_value("identity", key, value);
            return Status::Ok;
        }), Status::Ok);
    }
    // Reads in binary so that two snapshots compare byte for byte. A file that cannot be opened
    // gives an empty string.
    std::string bytes() const {
        std::ifstream in(dir / profiles::profile_path(id), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST(Identity, TheShownAvatarIsTheStoredOneWhenOwned) {
    Pilot p;
    EXPECT_EQ(identity::avatar(p.id), "helmet") << "no identity section";
    const struct {
        Record stored;
        const char* shown;
    } cases[] = {
        {"avatar01_skater", "avatar01_skater"},  // a pack avatar: owned by every pilot
        {"slot_explore_01", "slot_explore_01"},  // known though never offered
        {"gold", "helmet"},                      // a season reward not earned (the season is off)
        {"no_such_avatar", "helmet"},
        {7, "helmet"},
    };
    // One pilot serves all rows, each overwriting the last. "gold" follows a valid id and still
    // gives "helmet", so a refused value falls back to the default and not to the previous avatar.
    for (const auto& c : cases) {
        p.store("avatar", c.stored);
        EXPECT_EQ(identity::avatar(p.id), c.shown) << c.stored.dump();
    }
    EXPECT_EQ(identity::AVATARS.size(), identity::NAMES.size());
    // Ids starting with "slot_" stay out of the offered list, although a stored one is accepted
    // above.
    for (const auto id : identity::AVATARS) EXPECT_FALSE(id.starts_with("slot_"));
}

TEST(Identity, EquipRefusesWhatIsNotOwnedAndNeverReplacesAnUnreadableFile) {
    Pilot p;
    // Snapshot taken before the refusals: an equip that is turned down must leave the file
    // untouched.
    const std::string before = p.bytes();
    EXPECT_EQ(identity::equip("avatar", "gold", p.id), Status::Unauthorized);
    EXPECT_EQ(identity::equip("badge", "v2_ramp_rounds_1", p.id), Status::Unauthorized);
    EXPECT_EQ(p.bytes(), before);
    EXPECT_EQ(identity::equip("avatar", "fox", p.id), Status::Ok);
    EXPECT_EQ(identity::avatar(p.id), "fox");

    const fs::path file = p.dir / profiles::profile_path(p.id);
    // Each temporary stream closes at the end of its statement, so the text is on disk before the
    // next read. The section header lacks its closing bracket, and the .bak beside it is spoiled
    // too, leaving neither copy parseable.
    std::ofstream(file, std::ios::trunc) << "[identity\navatar=";
    std::ofstream(fs::path(file.string() + ".bak"), std::ios::trunc) << "garbage {";
    const std::string damaged = p.bytes();
    EXPECT_EQ(identity::equip("avatar", "robot", p.id), Status::CantRead);
    EXPECT_EQ(p.bytes(), damaged);
    EXPECT_EQ(identity::avatar(p.id), "helmet") << "an unreadable file reads as empty";
}

TEST(Identity, ABadgeIsWornOnlyWhileTheLedgerHoldsIt) {
    Pilot p;
    p.store("badge", "v2_ramp_rounds_1");
    EXPECT_TRUE(identity::badge(Record::object(), p.id).empty());
    // The unlocked part is empty, so an entry under retained_badges is enough by itself for the
    // badge to be worn.
    const Record retained{{"unlocked", Record::object()}, {"retained_badges", {{"v2_ramp_rounds_1", Record::object()}}}};
    EXPECT_EQ(identity::badge(retained, p.id).value("id", std::string()), "v2_ramp_rounds_1");
    p.store("badge", "no_such_badge");
    EXPECT_TRUE(identity::badge(retained, p.id).empty());
}

TEST(Identity, PicturesOfEveryOfferedAvatar) {
    for (const auto id : identity::AVATARS) EXPECT_NE(identity::texture(id), nullptr) << id;
    EXPECT_NE(identity::texture("unknown"), nullptr) << "falls back to the helmet file";
    const TextureRef helmet = identity::texture("helmet");
    ASSERT_NE(helmet, nullptr);
    EXPECT_EQ(helmet->width(), 256) << "one cell of the icon sheet";
}

}  // namespace
}  // namespace velkstra::game

// The header badge reads "01 / <name> · Niv. <level>": too narrow a badge cuts the name and keeps
// the level; a wide one shows the whole line.
TEST(Identity, ANarrowBadgeCutsTheNameAndKeepsTheLevel) {
    velkstra::SceneTree tree;
    velkstra::UiHarness ui(tree, {800, 200});
    auto made = velkstra::game::ui_style::button("", false, 20);
    auto* badge = tree.root()->add_child(std::move(made));
    auto* button = static_cast<velkstra::Button*>(badge);
    button->clip_text = true;
    button->set_offsets(0, 0, 220, 60);
    ui.layout();
    // With 1 and an empty record the full line is "01 / Zoé la Rapide Zoro · Niv. 1", too long for
    // the 220 wide button.
    velkstra::game::identity::refresh_button(*button, "Zoé la Rapide Zoro", 1, velkstra::Record::object());
    const std::string shown = button->displayed_text();
    EXPECT_TRUE(shown.starts_with("01 / Zo")) << shown;
    EXPECT_TRUE(shown.ends_with(" · Niv. 1")) << shown;
    // These bytes are the UTF-8 ellipsis that marks the cut in the name.
    EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;
    // The button is widened without another `refresh_button`, so the displayed text must follow
    // the current layout and the full name must have been kept.
    button->set_offsets(0, 0, 790, 60);
    ui.layout();
    EXPECT_EQ(button->displayed_text(), "01 / Zoé la Rapide Zoro · Niv. 1");
}
