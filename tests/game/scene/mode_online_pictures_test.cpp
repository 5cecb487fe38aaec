// Pictures of a phone's online match drawn headless ("online_mode_pictures/*.png"): the joined
// Coliseum arena and the Fugitif duel while racing, then their results with the XP the server
// credited (after the round's end announcement), at 1280 × 720 and at a phone's 844 × 390, in French and in English;
// the last results of a public match and of a friends group's match (its leader's buttons).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/translation.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/account/account_service.hpp"
#include "game/localization/english_translation.hpp"
#include "game/social/online_friends.hpp"
#include "mode_online_rig.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

using namespace mode_online_rig;

Button* find_button(Node& node, const std::string& caption) {
    if (auto* b = dynamic_cast<Button*>(&node))
        if (b->text().find(caption) == 0 && b->is_visible_in_tree()) return b;
    for (const auto& child : node.children())
        if (Button* found = find_button(*child, caption)) return found;
    return nullptr;
}

enum class Last { none, public_match, group };

// `last`: a single round whose results offer a new search (a public match) or the group's next
// game (a friends group's match, seen by its leader).
void shoot(const std::string& mode, int w, int h, bool english, Last last = Last::none) {
    const bool public_last = last != Last::none;
    std::string why;
    auto renderer = test_support::headless_renderer(w, h, &why);
    if (!renderer) VELKSTRA_GL_UNAVAILABLE(why);
    test_support::TempDir data;
    // The program's English catalogue, as its language setting registers it.
    struct Catalogue {
        std::shared_ptr<EnglishTranslation> english = std::make_shared<EnglishTranslation>();
        Catalogue() { translation::add(english); }
        ~Catalogue() { translation::remove(english.get()); }
    } catalogue;
    translation::set_locale(english ? "en" : "fr");
    const bool coliseum = mode == "coliseum";
    Record options = coliseum ? Record{{"count", 6}, {"track", "earth"}, {"seed", 1000}, {"settings_version", 1}, {"rounds", 2}}
                              : Record{{"seed", 4}, {"track", 0}, {"bots", 4}, {"settings_version", 1}, {"rounds", 2}};
    if (public_last) options["rounds"] = 1;
    if (last == Last::public_match) options["public_version"] = 1;
    // The group's account names this pilot its leader; it outlives the phones' trees.
    AccountService account;
    account.session = net::GameServerSession{};
    account.session->user_id = "leader";
    const auto group = [&](Phone& phone) {
        if (last != Last::group) return;
        auto made = std::make_unique<OnlineFriends>();
        made->account = &account;
        made->party = Record{{"id", "grp-1"}, {"flow", 2}, {"leader", "leader"}, {"phase", "racing"}, {"mode", mode}};
        phone.tree.root()->add_child(std::move(made));
        phone.play->group_reservation = Record{{"party", "grp-1"}, {"mode", mode}};
    };
    Match match(job(mode, coliseum ? 6 : 2, coliseum ? 1 : 2, options), coliseum ? 1 : 2, group);
    // Drawn from the race on: drawing every frame of the countdown would only cost time.
    match.run(5.5);
    attach_ui(match.phones[0]->tree, *renderer);
    match.run(0.5);
    const std::string tag = std::to_string(w) + "x" + std::to_string(h) + (english ? "_en" : "_fr");
    const auto save = [&](const std::string& name) {
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        const auto path = test_support::picture_path("online_mode_pictures", mode + "_" + name + "_" + tag + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
        EXPECT_GT(test_support::spread(*frame), 8.0) << "the screen draws more than a flat colour";
    };
    ASSERT_TRUE(match.play(0).client()->racing);
    if (!public_last) {
        save("racing");
        // A lost link: the locked pause panel counts the reconnect window down until the rejoin.
        auto* link = static_cast<PhoneLink*>(match.play(0).link());
        link->open = false;
        match.relay.worker_joined = false;
        link->on_failed("socket");
        match.run(0.5);
        save("reconnecting");
        match.relay.worker_joined = true;
        ASSERT_TRUE(match.run_until([&] { return !match.play(0).client()->recovering; }, 6.0));
        match.run(0.3);
    }
    if (coliseum) {
        // The local pilot is the last one standing.
        Combat& combat = match.host->arena()->mirror_combat();
        for (int car = 1; car < combat.count(); ++car) {
            combat.health[static_cast<std::size_t>(car)] = 0.0;
            combat.eliminated.push_back(car);
        }
        combat.kills[0] = 3;
        combat.winner = 0;
        combat.finish_reason = "last_survivor";
        match.host->arena()->finished.emit(0);
    } else {
        Record result = match.host->fugitif()->result().is_object() ? match.host->fugitif()->result() : Record::object();
        result["status"] = "finished";
        result["winner_slot"] = 0;
        result["players"] = Record::array({Record{{"slot", 0}, {"survival_seconds", 61.0}, {"distance_m", 410.25}},
                                           Record{{"slot", 1}, {"survival_seconds", 40.5}, {"distance_m", 300.0}}});
        match.host->fugitif()->finish(result);
    }
    match.run(2.5);
    ASSERT_TRUE(match.play(0).results_shown);
    EXPECT_EQ(match.play(0).reward.value("persisted", false), true);
    // The level line under the gain reads the ledger the sync brought the credited XP into.
    EXPECT_EQ(match.play(0).reward["after"].value("total", 0), SERVER_TOTAL);
    if (!public_last) save("round_end");
    // The round's end gives way to the results on the player's tap.
    Node* game = coliseum ? static_cast<Node*>(match.play(0).arena()) : static_cast<Node*>(match.play(0).fugitif());
    Button* more = find_button(*game, english ? "VIEW RESULTS" : "VOIR LE BILAN");
    ASSERT_NE(more, nullptr);
    more->pressed.emit();
    match.run(1.0);
    // On a phone's screen only one column shows; its switch names the credited XP.
    if (h < 650) {
        EXPECT_NE(find_button(*game, "+140 XP"), nullptr) << "the compact summary shows the credited XP";
    }
    if (last == Last::group) {
        Button* again = find_button(*game, english ? "PLAY TOGETHER AGAIN" : "REJOUER ENSEMBLE");
        ASSERT_NE(again, nullptr) << "the leader plays again with the group";
        EXPECT_FALSE(again->disabled());
        EXPECT_NE(find_button(*game, english ? "CHANGE GAME" : "MODIFIER LA PARTIE"), nullptr);
    }
    save(last == Last::group ? "results_group" : public_last ? "results_public" : "results");
    translation::set_locale("fr");
}

TEST(ModeOnlinePictures, TheJoinedArenaAndItsResults) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{844, 390}})
        for (const bool english : {false, true}) shoot("coliseum", w, h, english);
}

TEST(ModeOnlinePictures, TheJoinedDuelAndItsResults) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{844, 390}})
        for (const bool english : {false, true}) shoot("fugitif", w, h, english);
}

TEST(ModeOnlinePictures, APublicMatchsLastResultsOfferANewSearch) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{844, 390}})
        for (const bool english : {false, true}) shoot("coliseum", w, h, english, Last::public_match);
}

TEST(ModeOnlinePictures, AFriendsGroupsLastResultsOfferItsLeaderTheGroupsNextGame) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{844, 390}})
        for (const bool english : {false, true}) {
            shoot("coliseum", w, h, english, Last::group);
            shoot("fugitif", w, h, english, Last::group);
        }
}

}  // namespace
}  // namespace velkstra::game
