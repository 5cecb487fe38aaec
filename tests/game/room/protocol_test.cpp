/*
 * Checks how room data from outside is brought into a known form: profiles, options, room
 * messages, invitations, badges and tokens. Profiles and options are repaired field by field, with
 * bad values replaced and unknown keys dropped, whereas a malformed invitation or badge is refused
 * whole and gives an empty result. The cases sit mostly at the limits, one value inside and the
 * next outside. Online invitations are built with online_endpoint, so they follow whatever public
 * host is configured.
 */
#include <gtest/gtest.h>

#include "game/room/pilot_identity.hpp"
#include "game/room/online_endpoint.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"

using namespace velkstra;
using namespace velkstra::game;

// Anything that is not a record cleans to the same defaults as an empty one. These hold no
// "number" key, although an out-of-range number given in a profile comes back as 1.
TEST(RoomProtocol, EmptyProfileGetsEveryDefault) {
    const Record p = protocol::clean_profile(Record::object());
    const Record expected = {{"name", "Pilote"}, {"vehicle", 0}, {"feel", 1}, {"paint", "orange"}, {"livery", "plain"},
                             {"sticker", "none"}, {"marking", "number"}, {"avatar", "helmet"}, {"level", 0}, {"badge", ""}};
    EXPECT_EQ(p, expected);
    EXPECT_EQ(protocol::clean_profile("not a record"), expected);
}

// Bad values are not all treated alike: vehicle 14 falls back to the default 0, while feel 7 is
// clamped to 2. Marking and sticker are settled together: an unknown marking follows the sticker,
// and the marking "number" clears it.
TEST(RoomProtocol, ProfileFieldsAreCleaned) {
    const struct {
        Record in;
        const char* key;
        Record out;
    } cases[] = {
        {{{"name", "abcdefghijklmnopqrst"}}, "name", "abcdefghijklmnopqr"},
        {{{"name", "  Léa\tMax  "}}, "name", "Léa Max"},
        {{{"name", "     "}}, "name", "Pilote"},
        {{{"name", 12}}, "name", "Pilote"},
        {{{"vehicle", 14}}, "vehicle", 0},
        {{{"vehicle", -1}}, "vehicle", 0},
        {{{"vehicle", "13"}}, "vehicle", 13},
        {{{"vehicle", 3.9}}, "vehicle", 3},
        {{{"feel", 7}}, "feel", 2},
        {{{"feel", true}}, "feel", 1},
        {{{"paint", "gold"}}, "paint", "pink"},
        {{{"paint", "chrome"}}, "paint", "orange"},
        {{{"marking", "stripes"}, {"sticker", "flame"}}, "marking", "sticker"},
        {{{"marking", "stripes"}, {"sticker", "none"}}, "marking", "number"},
        {{{"marking", "number"}, {"sticker", "flame"}}, "sticker", "none"},
        {{{"marking", "sticker"}, {"sticker", "flame"}}, "sticker", "flame"},
        {{{"number", 150}}, "number", 1},
        {{{"level", 1666668}}, "level", 0},
        {{{"level", 12.9}}, "level", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(protocol::clean_profile(c.in)[c.key], c.out) << c.in.dump();
}

TEST(RoomProtocol, OptionsFollowTheirModeColumn) {
    // Unset options take the mode's own defaults, and the count of 9 is clamped to 8.
    const Record coliseum = protocol::clean_options({{"mode", "coliseum"}, {"count", 9}});
    EXPECT_EQ(coliseum, (Record{{"mode", "coliseum"}, {"track", "earth"}, {"participants", 6}, {"difficulty", 1},
                                {"rounds", 1}, {"duration", 90}, {"count", 8}, {"seed", 0}}));
    const Record fugitif = protocol::clean_options({{"mode", "fugitif"}, {"participants", 5}, {"bots", 5}, {"extra", 1}});
    EXPECT_EQ(fugitif["participants"], 2);
    EXPECT_EQ(fugitif["bots"], 4);
    EXPECT_FALSE(fugitif.contains("extra"));
    // An unknown mode becomes "king" and the other options then follow that mode's limits: track 9
    // becomes 5, duration 75 becomes 60, and the seed is dropped.
    const Record other = protocol::clean_options({{"mode", "drift"}, {"duration", 75}, {"seed", 5}, {"track", 9}});
    EXPECT_EQ(other["mode"], "king");
    EXPECT_EQ(other["duration"], 60);
    EXPECT_EQ(other["track"], 5);
    EXPECT_FALSE(other.contains("seed"));
}

TEST(RoomProtocol, VehicleRule) {
    EXPECT_FALSE(protocol::vehicle_allowed(10, "king"));
    EXPECT_TRUE(protocol::vehicle_allowed(10, "coliseum"));
    EXPECT_TRUE(protocol::vehicle_allowed(13, "king"));
    EXPECT_FALSE(protocol::vehicle_allowed(14, "coliseum"));
    // Stricter than clean_profile, which turns the text "13" into vehicle 13: here a string is
    // refused.
    EXPECT_FALSE(protocol::vehicle_allowed("3", "king"));
}

// The list must have exactly the given length, a boolean does not count as a number, and the
// bounds of one million either way are inclusive.
TEST(RoomProtocol, FiniteNumbers) {
    EXPECT_FALSE(protocol::finite_numbers({1, 2}, 3));
    EXPECT_FALSE(protocol::finite_numbers({1, true, 3}, 3));
    EXPECT_TRUE(protocol::finite_numbers({0, -1000000, 1000000}, 3));
    EXPECT_FALSE(protocol::finite_numbers({0, -1000000, 1000000.5}, 3));
}

TEST(RoomProtocol, Summaries) {
    EXPECT_EQ(protocol::room_summary({{"mode", "coliseum"}, {"track", "dune"}, {"rounds", 3}}),
              "COLISEUM · 3 manches\nARÈNE : DUNE");
    EXPECT_EQ(protocol::room_summary(Record::object()), "VIVO ZA DOV ORIR · 1 manche\nCIRCUIT : LES DOCKS");
}

TEST(RoomProtocol, OnlineInvitations) {
    const std::string key(32, 'a');
    const std::string endpoint = online_endpoint::invitation_endpoint("m1", "s1");
    const std::string text = protocol::invitation(endpoint, key);
    EXPECT_EQ(text, "QZ13@" + endpoint + "#" + key);
    // Spaces and line breaks around a pasted invitation are ignored.
    EXPECT_EQ(protocol::parse_invitation("  " + text + "\n")["kind"], "online");
    EXPECT_TRUE(protocol::parse_invitation("QZ13@" + endpoint + "#" + std::string(31, 'a')).empty());
    EXPECT_TRUE(protocol::parse_invitation(text + "#x").empty());
    EXPECT_TRUE(protocol::parse_invitation("QZ13@" + online_endpoint::invitation_endpoint("m1", std::string(65, 's')) + "#" + key).empty())
        << "a host session id is at most 64 characters";
    EXPECT_TRUE(protocol::parse_invitation("QZ13@/qz-match/m1/s1#" + key).empty()) << "the match path names its endpoint";
    // An invitation is not built for an endpoint that could not be read back; the result is an
    // empty string.
    EXPECT_EQ(protocol::invitation("/elsewhere", key), "");
}

TEST(RoomProtocol, RoomMessageKeepsOnlyCleanedFields) {
    const std::string guest = "0123456789abcdef0123456789abcdef";
    Record options = {{"mode", "king"}, {"track", 1}, {"participants", 2}, {"difficulty", 1}, {"rounds", 1}, {"duration", 60}, {"seed", 77}, {"secret", 1}};
    Record player = {{"pid", guest}, {"name", "Léa"}, {"vehicle", 1}, {"feel", 1}, {"ready", true}, {"connected", true}, {"paint", "gold"}, {"spy", 1}};
    const Record room = protocol::room_message({{"type", "room"}, {"players", {player}}, {"options", options}, {"x", 1}}, guest);
    // Stops here if the message was refused, since the checks below index into it.
    ASSERT_FALSE(room.empty());
    // The seed survives in a "king" room message, although clean_options drops it for that mode.
    EXPECT_EQ(room["options"]["seed"], 77);
    EXPECT_FALSE(room["options"].contains("secret"));
    EXPECT_FALSE(room.contains("x"));
    EXPECT_EQ(room["players"][0]["paint"], "pink");
    EXPECT_FALSE(room["players"][0].contains("spy"));
    EXPECT_EQ(room["players"][0]["pid"], guest);
}

TEST(PilotIdentity, Clean) {
    EXPECT_EQ(pilot_identity::clean(Record::object()), (Record{{"avatar", "helmet"}, {"level", 0}, {"badge", ""}}));
    const struct {
        Record level;
        int expected;
    } levels[] = {{1666667, 1666667}, {1666668, 0}, {0.5, 0}, {12.9, 12}, {"12", 0}, {true, 0}};
    // Fractions are truncated, so 0.5 gives 0 and 12.9 gives 12; text and booleans give 0, even
    // "12".
    for (const auto& c : levels) EXPECT_EQ(pilot_identity::clean({{"level", c.level}})["level"], c.expected) << c.level.dump();
    EXPECT_EQ(pilot_identity::clean({{"avatar", 3}})["avatar"], "helmet");
    EXPECT_EQ(pilot_identity::clean({{"avatar", "wolf"}, {"extra", 1}}), (Record{{"avatar", "wolf"}, {"level", 0}, {"badge", ""}}));
}

TEST(PilotIdentity, Badges) {
    int valid = 0;
    // Probes tiers 0 to 5 of each family, so a family that gained or lost a tier within that range
    // would change the total.
    for (const auto& [family, tiers] : pilot_identity::BADGE_COUNTS)
        for (int t = 0; t < 6; ++t)
            valid += !pilot_identity::badge(std::string(family) + "_" + std::to_string(t)).empty();
    int speed = 0;
    // Probes past both limits: the 15 valid badges are 5 values of the first index by 3 of the
    // second, as the refused speed_5_0 and speed_0_3 confirm.
    for (int m = 0; m < 7; ++m)
        for (int t = 0; t < 5; ++t)
            speed += !pilot_identity::badge("speed_" + std::to_string(m) + "_" + std::to_string(t)).empty();
    EXPECT_EQ(valid, 46);
    EXPECT_EQ(speed, 15);
    for (const char* bad : {"wins_4", "parties_5", "speed_5_0", "speed_0_3", "Wins_1", "wins_", "wins_01"})
        EXPECT_EQ(pilot_identity::badge(bad), "") << bad;
    EXPECT_EQ(pilot_identity::badge("wins_3"), "wins_3");
    EXPECT_EQ(pilot_identity::badge(std::string(33, 'a')), "");
}

TEST(RoomProtocol, TokensAreSecretAndWellFormed) {
    const std::string a = protocol::token();
    EXPECT_TRUE(room_schema::token(a));
    EXPECT_NE(a, protocol::token());
    EXPECT_TRUE(protocol::same_token(a, a));
    EXPECT_FALSE(protocol::same_token(a, protocol::token()));
    // Equality is not enough: two empty strings match each other but are not well-formed tokens.
    EXPECT_FALSE(protocol::same_token("", ""));
    std::string upper = a;
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(protocol::same_token(upper, upper));
}
