#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>

#include "engine/core/files.hpp"
#include "game/localization/english_translation.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

const Record CATALOGUE = {
    {"MANCHE %d / %d", "ROUND %d / %d"},
    {"CONTINUER · MANCHE %d / %d  ›", "CONTINUE · ROUND %d / %d  ›"},
    {"Vitesse %.1f km/h", "Speed %.1f km/h"},
    {"%s contre %s", "%s versus %s"},
    {"%s gagne", "%s wins"},
    {"Niv. %d", "Lvl %d"},
    {"Chargé %d%%", "Loaded %d%%"},
    {"Victoire", "Victory"},
    {"Bonjour ", "Hello "},
    {"Retour", "Back"},
    {"Retour au garage", "Back to the garage"},
    {"· ", "- "},
};

EnglishTranslation make(const Record& main = CATALOGUE) { return EnglishTranslation::from_records({main}); }

}  // namespace

TEST(EnglishTranslation, ExactTemplatesAndFragments) {
    const EnglishTranslation en = make();
    ASSERT_TRUE(en.valid());
    struct Case {
        const char* french;
        const char* english;
    };
    const Case cases[] = {
        {"MANCHE 2 / 3", "ROUND 2 / 3"},
        // The longer key is tried first and takes the whole text.
        {"CONTINUER · MANCHE 3 / 3  ›", "CONTINUE · ROUND 3 / 3  ›"},
        // A decimal comma is no whole number: no template, the fragment pass leaves it.
        {"MANCHE 2,5 / 3", "MANCHE 2,5 / 3"},
        {"MANCHE -1 / +4", "ROUND -1 / +4"},
        // An f slot takes a comma or a point and inserts the digits as captured.
        {"Vitesse 3,25 km/h", "Speed 3,25 km/h"},
        {"Vitesse 12 km/h", "Speed 12 km/h"},
        // The first s slot captures as little as lets the rest match.
        {"Ana contre Bo contre Cy", "Ana versus Bo contre Cy"},
        // A captured value that is itself a key is inserted in English.
        {"Victoire gagne", "Victory wins"},
        {"Max gagne", "Max wins"},
        // The format itself is an exact entry.
        {"Niv. %d", "Lvl %d"},
        {"Niv. 7", "Lvl 7"},
        {"Chargé 50%", "Loaded 50%"},
        // Fragments never match inside a longer word; one ending in a space needs no boundary there.
        {"Victoires", "Victoires"},
        {"Victoire !", "Victory !"},
        {"Bonjour Max", "Hello Max"},
        {"xBonjour Max", "xBonjour Max"},
        // Leftmost match first, the longest key at a position.
        {"Retour au garage · Retour", "Back to the garage - Back"},
        {"Retour au garage", "Back to the garage"},
        {"Rien à voir", "Rien à voir"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(en.message(c.french), c.english) << c.french;
}

TEST(EnglishTranslation, ComposedTextsAreCachedAndTheCacheEmptiesPast512) {
    const EnglishTranslation en = make();
    en.message("Victoire");  // exact: not cached
    EXPECT_EQ(en.cache_size(), 0u);
    en.message("Nothing covers this");
    en.message("MANCHE 1 / 2");
    EXPECT_EQ(en.cache_size(), 2u);
    en.message("MANCHE 1 / 2");
    EXPECT_EQ(en.cache_size(), 2u);
    for (int i = 0; en.cache_size() < 512; ++i) en.message("texte " + std::to_string(i));
    en.message("one more");
    EXPECT_EQ(en.cache_size(), 513u);
    // The next new text empties the cache first, then is stored alone; the answer is unchanged.
    EXPECT_EQ(en.message("MANCHE 4 / 5"), "ROUND 4 / 5");
    EXPECT_EQ(en.cache_size(), 1u);
    EXPECT_EQ(en.message("MANCHE 1 / 2"), "ROUND 1 / 2");
}

TEST(EnglishTranslation, CataloguesMergeInOrderAndDamagedOnesAreSkipped) {
    test_support::TempDir dir;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    };
    const auto main = write("en.json", R"({"Victoire": "Victory", "Défaite": "Defeat", "Retour": "Back"})");
    const auto titan = write("en_titan.json", R"(["not", "an", "object"])");
    const auto shop = write("en_shop.json", R"({"Victoire": "Win", "Boutique": "Shop"})");
    const EnglishTranslation en(std::vector<std::filesystem::path>{main, titan, dir / "en_auth.json", shop});
    ASSERT_TRUE(en.valid());
    EXPECT_EQ(en.message("Victoire"), "Win");
    EXPECT_EQ(en.message("Défaite"), "Defeat");
    EXPECT_EQ(en.message("Boutique"), "Shop");
    EXPECT_EQ(en.entries().size(), 4u);

    // Without the main catalogue nothing is translated, whatever the others hold.
    const auto broken = write("broken.json", "{\"Victoire\": ");
    for (const auto& first : {broken, dir / "absent.json", titan}) {
        const EnglishTranslation none(std::vector<std::filesystem::path>{first, shop});
        EXPECT_FALSE(none.valid());
        EXPECT_EQ(none.message("Boutique"), "Boutique");
    }
}

TEST(EnglishTranslation, TheShippedCataloguesCompile) {
    const EnglishTranslation en;
    ASSERT_TRUE(en.valid());
    // Every template compiled, and its value holds no more value placeholders than its key.
    const Regex tokens = Regex::compile(EnglishTranslation::PLACEHOLDER).value();
    std::size_t templates = 0;
    for (const auto& [key, value] : en.entries()) {
        auto values = [&](const std::string& s) {
            int n = 0;
            for (const auto& m : tokens.search_all(s)) n += s[m.end - 1] != '%';
            return n;
        };
        if (values(key) > 0 || !tokens.search_all(key).empty()) ++templates;
        EXPECT_LE(values(value), values(key)) << key;
    }
    EXPECT_EQ(en.template_count(), templates);
    EXPECT_EQ(en.message("CONTINUER · MANCHE 2 / 3  ›"), "CONTINUE · ROUND 2 / 3  ›");
}

// The room's composed lines, as the shipped catalogues give them.
TEST(EnglishTranslation, TheRoomsComposedLinesReadInEnglish) {
    const EnglishTranslation en;
    ASSERT_TRUE(en.valid());
    const struct {
        const char* french;
        const char* english;
    } cases[] = {
        {"Progression non enregistrée · disk", "Progress not saved · disk"},
        {"Préparation de la manche 2 · attente des téléphones…", "Preparing round 2 · waiting for the phones…"},
        {"Invitée X se reconnecte…", "Invitée X is reconnecting…"},
    };
    for (const auto& c : cases) EXPECT_EQ(en.message(c.french), c.english) << c.french;
}

// A catalogue far larger than one pattern takes still translates every fragment, and a longer key
// kept in another pattern still wins at its place.
TEST(EnglishTranslation, ALargeCatalogueKeepsItsFragments) {
    Record big = CATALOGUE;
    for (int i = 0; i < 1500; ++i) {
        const std::string n = std::to_string(i);
        big["Une phrase assez longue pour peser dans le motif, numéro " + n + "."] = "A sentence long enough, number " + n + ".";
    }
    const EnglishTranslation en = make(big);
    EXPECT_EQ(en.message("Retour au garage · Victoire"), "Back to the garage - Victory");
    EXPECT_EQ(en.message("Une phrase assez longue pour peser dans le motif, numéro 7.\nRetour"),
              "A sentence long enough, number 7.\nBack");
    EXPECT_EQ(en.message("Une phrase assez longue pour peser dans le motif, numéro 1499. Retour au garage"),
              "A sentence long enough, number 1499. Back to the garage");
}

// One thing shown under two captions reads alike in English: the track picker names a track in
// capitals and the setup tile beside it in lower case; the home page and the store name the pass.
TEST(EnglishTranslation, OneThingHasOneEnglishNameWhereverItIsCaptioned) {
    const EnglishTranslation en;
    ASSERT_TRUE(en.valid());
    const std::pair<const char*, const char*> tracks[] = {
        {"LES DOCKS", "Les Docks"},   {"LA CARRIÈRE", "La Carrière"}, {"LE CANYON", "Le Canyon"},
        {"BASE SÉLÈNE", "Base Sélène"}, {"LE GLACIER", "Le Glacier"},   {"LA FORÊT", "La Forêt"},
    };
    for (const auto& [capitals, lower] : tracks) {
        std::string shown = en.message(lower);
        for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(en.message(capitals), shown) << capitals;
    }
    // The home page's pass tile and the store's tab name the pass alike.
    EXPECT_EQ(en.message("PASS SAISON 1  ›"), en.message("PASS SAISON 1") + "  ›");
}

// A pilote is a driver in English, on every page: the pilots page once read "MY DRIVERS" over
// "1 / 3 pilots on this device". Only the texts written out as they stand in both languages keep
// "pilot".
TEST(EnglishTranslation, APiloteIsADriverInEnglish) {
    const EnglishTranslation en;
    ASSERT_TRUE(en.valid());
    const std::set<std::string> written_out{"Pilot backup unavailable."};
    const Regex pilot = Regex::compile("(?i)\\bpilots?\\b").value();
    for (const auto& [key, value] : en.entries()) {
        if (!written_out.count(value)) {
            EXPECT_TRUE(pilot.search_all(value).empty()) << key << " -> " << value;
        }
    }
}
