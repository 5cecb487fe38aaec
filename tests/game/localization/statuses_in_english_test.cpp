// The status lines, refusals and failure sentences the room, the links and the servers hand a
// player read in English: each is written in French where it is made and reaches a label that
// translates it, so a sentence without an entry (or whose French was reworded after its entry was
// written) shows through in French on an English screen, on paths no screen walk opens.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "english_screens_support.hpp"
#include "game/badges/badge_browser.hpp"
#include "game/garage/garage_page.hpp"
#include "game/localization/english_translation.hpp"
#include "game/session/king_guest_replica.hpp"
#include "game/online/mode_client.hpp"
#include "game/online/private_room_transport.hpp"
#include "game/online/realtime_match_link.hpp"
#include "game/room/protocol.hpp"
#include "game/screens/round_results.hpp"
#include "game/server/mode_host.hpp"
#include "game/services/mobile_policy.hpp"

namespace velkstra::test_support {
namespace {

using namespace velkstra::game;

const EnglishTranslation& english() {
    static const EnglishTranslation t;
    return t;
}

// The sentences the code names, each an entry of its own.
TEST(StatusesInEnglish, EveryNamedFailureSentenceHasItsOwnEntry) {
    ASSERT_TRUE(english().valid());
    const std::vector<std::string_view> named = {
        PrivateRoomTransport::BAD_INVITATION, PrivateRoomTransport::NO_DEVICE,   PrivateRoomTransport::SERVER_DOWN,
        PrivateRoomTransport::INTERRUPTED,    PrivateRoomTransport::NO_ROOM,     PrivateRoomTransport::HOST_LEFT,
        PrivateRoomTransport::SATURATED,      PrivateRoomTransport::ACCOUNT_CHANGED,
        RealtimeMatchLink::NO_IDENTITY,       RealtimeMatchLink::NO_AUTHENTICATION, RealtimeMatchLink::NO_CONNECTION,
        RealtimeMatchLink::SEAT_GONE,         RealtimeMatchLink::INTERRUPTED,    RealtimeMatchLink::SATURATED,
        RealtimeMatchLink::ACCOUNT_CHANGED,
        ModeHost::PREPARATION_ABORTED,        ModeHost::DRIVER_LEFT,             ModeHost::MATCH_INTERRUPTED,
        ModeHost::FUGITIF_INTERRUPTED,
        ModeClient::CONNECTION_LOST,          ModeClient::RECONNECT_EXPIRED,     ModeClient::RECONNECT_EXPIRED_NO_RESULT,
        KingGuestReplica::STALL_LINE,         GaragePage::TITAN_UNAVAILABLE,
    };
    EnglishWords words;
    for (const std::string_view sentence : named) {
        const std::string french(sentence);
        const auto found = english().entries().find(french);
        ASSERT_TRUE(found != english().entries().end()) << "no English entry for \"" << french << "\"";
        words.check_text(french, found->second);
    }
}

// Lines as the room and the rounds compose them: a refusal the host sends, a status of the guest,
// sentences built around a player's name, the room's summary, an award's measure, a draw.
TEST(StatusesInEnglish, ComposedStatusesReadInEnglish) {
    ASSERT_TRUE(english().valid());
    const Record coliseum = {{"mode", "coliseum"}, {"participants", 4}, {"track", "glacier"}, {"rounds", 3}};
    const Record king = {{"mode", "king"}, {"participants", 3}, {"track", 0}, {"rounds", 1}};
    const struct {
        std::string french;
        const char* english;
    } cases[] = {
        {"Invitation incorrecte ou expirée.", "Invalid or expired invitation."},
        {"Trop de demandes. Réessaie dans un instant.", "Too many requests. Try again in a moment."},
        {"Reconnexion à ta place…", "Reconnecting to your seat…"},
        {"Invitée X a quitté la partie.", "Invitée X left the game."},
        {"Max n’a pas pu se reconnecter. Manche interrompue, sans nouveau résultat.",
         "Max could not reconnect. Round stopped, with no new result."},
        {"Alex · DÉCONNECTÉ", "Alex · DISCONNECTED"},
        {protocol::room_summary(coliseum), "COLISEUM · 3 rounds\nARENA: GLACIER"},
        {protocol::room_summary(king), "VIVO ZA DOV ORIR · 1 round\nTRACK: THE DOCKS"},
        {"87.5 % du potentiel", "87.5 % of potential"},
        {"2 intervention(s)", "2 intervention(s)"},
        {RoundResults::heading_for({0, 1}, 0), "DRAW"},
        {BadgeBrowser::state_label("obtained"), "Unlocked"},
        {mobile_policy::update_message("iOS"), "iPhone updates come through TestFlight or the App Store."},
    };
    for (const auto& c : cases) EXPECT_EQ(english().message(c.french), c.english) << c.french;
}

}  // namespace
}  // namespace velkstra::test_support
