// The waiting-room caption, the match-found text and the bot seats' looks.
#include <gtest/gtest.h>

#include "game/dressing/bot_appearance.hpp"
#include "game/online/client_presentation.hpp"

namespace velkstra::game {
namespace {

// Each row feeds a requested and a confirmed record to waiting_settings and pins the whole
// caption, so a change in wording, part order or separator fails here.
TEST(ClientPresentation, WaitingCaption) {
    // The difficulty of 2 must not reach the caption. With public_version in either record the
    // text is the per-bot one, whereas the fugitif row with a plain difficulty of 2 reads Expert.
    const Record public_king{{"public_version", 1}, {"rounds", 2}, {"difficulty", 2}};
    struct Case {
        const char* mode;
        Record requested;
        Record confirmed;
        bool english;
        const char* caption;
        int players;
    };
    // A confirmed value wins over the requested one: promontoire with a confirmed dune gives Dune.
    // Absent keys fall back to a random track for king, Normal, 1 round, and 6 players for king or
    // 2 for fugitif. The player count comes from participants in king and from count in coliseum.
    const Case cases[] = {
        {"king", public_king, Record::object(), false,
         "Vivo za dov Orir · Circuit aléatoire · Difficulté par bot · 6 joueurs · 2 manches", 6},
        {"king", public_king, Record{{"track", 4}}, false,
         "Vivo za dov Orir · Le Glacier · Difficulté par bot · 6 joueurs · 2 manches", 6},
        {"king", public_king, Record::object(), true,
         "Vivo za dov Orir · Random track · Individual bot difficulty · 6 drivers · 2 rounds", 6},
        {"king", Record{{"track", 3}, {"participants", 3}, {"difficulty", 0}}, Record::object(), false,
         "Vivo za dov Orir · Base Sélène · Facile · 3 joueurs · 1 manche", 3},
        {"coliseum", Record{{"track", "promontoire"}, {"count", 15}, {"rounds", 3}}, Record{{"track", "dune"}}, false,
         "Coliseum · Dune · Normal · 15 joueurs · 3 manches", 15},
        {"coliseum", Record{{"track", "promontoire"}, {"count", 8}}, Record::object(), true,
         "Coliseum · Promontory · Normal · 8 drivers · 1 round", 8},
        {"fugitif", Record{{"track", 1}, {"difficulty", 2}, {"rounds", 5}}, Record::object(), true,
         "Fugitive · The Quarry · Expert · 2 drivers · 5 rounds", 2},
        {"fugitif", Record{{"track", 5}}, Record{{"public_version", 1}}, false,
         "Fugitif · La Forêt · Difficulté par bot · 2 joueurs · 1 manche", 2},
    };
    for (const Case& c : cases) {
        const auto view = client_presentation::waiting_settings(c.mode, c.requested, c.confirmed, c.english);
        EXPECT_EQ(view.caption, c.caption);
        EXPECT_EQ(view.players, c.players) << c.caption;
        EXPECT_FALSE(view.options.contains("public_version")) << "the options are the cleaned ones";
    }
}

TEST(ClientPresentation, MatchFoundText) {
    struct Case {
        const char* mode;
        Record assignment;
        Record requested;
        bool english;
        const char* text;
    };
    // In king, seats and humans are held to 1 to 6: 9 seats with 7 humans read as 6 and 0 bots,
    // and 0 seats with 3 humans as 1 and 0. The requested participants count only when seats is
    // absent, so 5 less 2 humans leaves 3 bots. Coliseum takes its total from count, 12 less 3
    // being 9 despite seats of 2, or 10 by default, and negative humans become 0. Fugitif reads
    // its bots straight from the request, 4 if absent.
    const Case cases[] = {
        {"king", Record{{"seats", 9}, {"humans", 7}}, Record::object(), false, "Partie trouvée · 6 humains et 0 bots"},
        {"king", Record{{"seats", 4}}, Record::object(), false, "Partie trouvée · 0 humains et 4 bots"},
        {"king", Record{{"seats", 0}, {"humans", 3}}, Record{{"participants", 5}}, false, "Partie trouvée · 1 humains et 0 bots"},
        {"king", Record{{"humans", 2}}, Record{{"participants", 5}}, true, "Match found · 2 humans and 3 bots"},
        {"coliseum", Record{{"humans", 3}, {"seats", 2}}, Record{{"count", 12}}, false, "Partie trouvée · 3 humains et 9 bots"},
        {"coliseum", Record{{"humans", -2}}, Record::object(), false, "Partie trouvée · 0 humains et 10 bots"},
        {"fugitif", Record{{"humans", 2}}, Record{{"bots", 6}}, false, "Duel trouvé · 2 camions et 6 poursuivants IA"},
        {"fugitif", Record::object(), Record::object(), true, "Duel found · 2 trucks and 4 AI pursuers"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client_presentation::assigned_text(c.mode, c.assignment, c.requested, c.english), c.text) << c.assignment.dump();
}

// A bot seat still in its plain look, the state in which cosmetic_roster replaces the cosmetic
// fields. The tests below change one field at a time to show what stops that.
Record bot(std::string paint = "orange") {
    return Record{{"name", "Bot"}, {"bot", true}, {"vehicle", 4}, {"number", 9}, {"paint", paint},
                  {"livery", "plain"}, {"sticker", "none"}, {"appearance_version", 0}};
}

TEST(ClientPresentation, BotSeatsTakeTheSeedsLooksInOrder) {
    const Record human{{"name", "Léa"}, {"bot", false}, {"paint", "orange"}};
    const Record seats = Record::array({human, bot("blue"), bot(), bot()});
    // Three looks for the three bot seats; the human takes none, so the bot in seat i matches
    // looks[i - 1].
    const Record looks = bot_appearance::roster("match-7", 3, {"Léa"});
    const Record dressed = client_presentation::cosmetic_roster(seats, "match-7");
    ASSERT_EQ(dressed.size(), 4u);
    // Léa's paint is the same orange as the plain bots', yet her seat must come back untouched.
    EXPECT_EQ(dressed[0], human);
    EXPECT_EQ(dressed[1], seats[1]);  // its own paint: kept, and its look used up
    // Seat 1 kept its blue but still consumed looks[0], so seats 2 and 3 get looks[1] and
    // looks[2]. Skipping the blue bot without using its look would shift both.
    for (int i : {2, 3}) {
        for (const char* key : {"paint", "avatar", "livery", "sticker", "marking"})
            EXPECT_EQ(dressed[i][key], looks[i - 1][key]) << key;
        // Dressing changes looks only: the vehicle, number and name given with the seat must
        // survive.
        for (const char* key : {"vehicle", "number", "name"}) EXPECT_EQ(dressed[i][key], seats[i][key]) << key;
    }
    EXPECT_EQ(client_presentation::cosmetic_roster(seats, "match-7"), dressed);  // the seed alone decides

    Record sixteen = Record::array();
    for (int i = 0; i < 16; ++i) sixteen.push_back(bot());
    Record with_text = seats;
    // One entry that is not a record leaves the whole list as it was, even the orange bots that
    // were dressed above.
    with_text.push_back("seat");
    Record versioned = Record::array({bot()});
    // This seat differs from a plain bot only in its version, so a non-zero version alone keeps
    // the look it came with.
    versioned[0]["appearance_version"] = 1;
    const Record unchanged[] = {sixteen, with_text, Record::array({human}), versioned, Record::object()};
    for (const Record& list : unchanged) EXPECT_EQ(client_presentation::cosmetic_roster(list, "match-7"), list);
    EXPECT_EQ(client_presentation::cosmetic_roster(seats, ""), seats);
}

}  // namespace
}  // namespace velkstra::game
