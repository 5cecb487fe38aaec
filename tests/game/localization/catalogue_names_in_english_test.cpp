// Every name a catalogue shows a player has an English entry of its own in the install's
// catalogues: a French name without one would show through untouched on an English screen (the
// translation hands an unknown text back as it is), which no screen test notices for the items it
// does not open.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/badges/badge_catalogue.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/cosmetics/avatar_catalog.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/garage/identity.hpp"
#include "game/localization/english_translation.hpp"
#include "game/menu/statistics_view.hpp"
#include "game/online/tip_rotation.hpp"
#include "game/progression/achievements.hpp"
#include "game/weekly/catalogue_data.hpp"

namespace velkstra::test_support {
namespace {

using namespace velkstra::game;

const EnglishTranslation& english() {
    static const EnglishTranslation t;
    return t;
}

struct Names {
    const char* kind;
    std::vector<std::string> names;
};

std::vector<Names> catalogue_names() {
    std::vector<Names> out;
    auto add = [&](const char* kind) -> std::vector<std::string>& { return out.emplace_back(Names{kind, {}}).names; };

    auto& cosmetics = add("cosmetic item");
    for (const auto& it : catalog_v2::ITEMS) cosmetics.emplace_back(it.name);
    // Where an item comes from, as the store and the garage's chooser label it.
    auto& sources = add("item source");
    for (const auto& it : catalog_v2::ITEMS)
        if (const std::string source = store_catalog::source_label(it.id); !source.empty()) sources.push_back(source);
    auto& packs = add("pack");
    for (const auto& p : catalog_v2::PACKS) packs.emplace_back(p.name);
    auto& avatars = add("avatar");
    for (const auto& a : avatar_catalog::ENTRIES) avatars.emplace_back(a.name);
    for (const auto& a : identity::NAMES) avatars.emplace_back(a);
    auto& stickers = add("sticker");
    for (const auto& s : sticker_catalog::ITEMS) stickers.emplace_back(s.name);
    auto& themes = add("sticker theme");
    for (const auto& [id, title] : sticker_catalog::THEMES) themes.emplace_back(title);
    auto& liveries = add("livery");
    for (const auto& l : livery_catalog::ITEMS) liveries.emplace_back(l.name);
    auto& vehicles = add("vehicle");
    for (const auto& n : vehicle_catalog::NAMES) vehicles.emplace_back(n);
    for (const auto& d : vehicle_catalog::DESCRIPTIONS) vehicles.emplace_back(d);
    auto& ratings = add("vehicle rating");
    for (const auto& c : vehicle_catalog::CATEGORIES) ratings.emplace_back(c);
    auto& tracks = add("King track");
    for (const auto& t : statistics_view::TRACKS) tracks.emplace_back(t);
    return out;
}

TEST(CatalogueNamesInEnglish, EveryVisibleCatalogueNameHasAnEnglishEntry) {
    ASSERT_TRUE(english().valid());
    const auto& entries = english().entries();
    for (const Names& group : catalogue_names()) {
        SCOPED_TRACE(group.kind);
        ASSERT_FALSE(group.names.empty());
        const std::set<std::string> names(group.names.begin(), group.names.end());
        for (const std::string& name : names) {
            ASSERT_FALSE(name.empty());
            const auto found = entries.find(name);
            EXPECT_TRUE(found != entries.end() && !found->second.empty()) << "no English entry for \"" << name << "\"";
        }
    }
}

// Badges, weekly challenges and tips carry both languages in their own records; an English text
// missing there falls back to translating the French one, which then needs its entry.
TEST(CatalogueNamesInEnglish, BadgesChallengesAndTipsHaveEnglishTexts) {
    const auto& entries = english().entries();
    // The English text a record carries, else the entry of its French one.
    auto has_english = [&](const Record& r, const char* en, const char* fr) {
        return !records::get_text(r, en).empty() || entries.contains(records::get_text(r, fr));
    };

    const Record badges = achievements::catalog();
    ASSERT_TRUE(badges.is_array());
    ASSERT_FALSE(badges.empty());
    for (const Record& badge : badges) {
        const Record visual = badge_catalogue::visual(badge);
        const std::string name = records::get_text(visual, "name_fr");
        EXPECT_FALSE(name.empty()) << records::to_json(badge);
        EXPECT_TRUE(has_english(visual, "name_en", "name_fr")) << "badge \"" << name << "\"";
        if (!records::get_text(visual, "condition_fr").empty()) {
            EXPECT_TRUE(has_english(visual, "condition_en", "condition_fr")) << "condition of badge \"" << name << "\"";
        }
    }

    for (int i = 0; i < catalogue_data::ENTRY_COUNT; ++i) {
        const std::string fr = catalogue_data::title(i, false), en = catalogue_data::title(i, true);
        EXPECT_FALSE(fr.empty()) << i;
        EXPECT_FALSE(en.empty()) << "weekly challenge \"" << fr << "\"";
    }

    const Record tips = records::get_list(TipRotation::catalogue(), "tips");
    ASSERT_FALSE(tips.empty());
    for (const Record& tip : tips)
        for (const char* field : {"title", "text"}) {
            const Record text = records::get_record(tip, field);
            EXPECT_FALSE(records::get_text(text, "fr").empty()) << records::get_text(tip, "id") << " " << field;
            EXPECT_FALSE(records::get_text(text, "en").empty()) << records::get_text(tip, "id") << " " << field;
        }
}

}  // namespace
}  // namespace velkstra::test_support
