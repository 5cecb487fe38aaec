// Two phones of one room in one process, each a headless King scene with its room session, over
// the real secure link on loopback. Time is a fake clock advanced one fixed step per iteration,
// so the silence limits run without waiting; every loop is also bounded in real time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/room_transport.hpp"
#include "game/match/slot_input.hpp"
#include "game/network/room_session.hpp"
#include "game/scene/game_shell.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game::test_support_room {

struct Phone {
    SceneTree tree;
    GameShell* scene = nullptr;
    RoomSession* session = nullptr;
    SlotInput controls;
    std::vector<std::string> exits;
    std::vector<Record> received;

    // `presented`: the scene draws its screens, the menu and the friends lobby among them.
    Phone(const std::filesystem::path& results, const std::string& pilot, bool presented = false) {
        auto made = std::make_unique<GameShell>();
        made->run_profile.display = presented ? RunProfile::Display::Window : RunProfile::Display::Headless;
        scene = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
        session = scene->room_session;
        session->discovery_enabled = false;  // no broadcasts from a test
        session->results_path = results.string();
        session->local_input = std::make_unique<ScriptedInput>([this](std::uint64_t) { return controls; });
        session->commit_exit = [this](const std::string&, const std::string& key) { exits.push_back(key); };
        session->transport->guest_address = "127.0.0.1";
        session->transport->received.connect([this](std::string, Record m) { received.push_back(m); });
        (void)pilot;
    }
    bool got(const std::string& type) const {
        for (const auto& m : received)
            if (m.value("type", "") == type) return true;
        return false;
    }
};

inline Record profile(const std::string& name, int vehicle = 1) { return {{"name", name}, {"vehicle", vehicle}}; }
inline Record settings(int participants = 3) { return {{"mode", "king"}, {"participants", participants}, {"track", 0}, {"rounds", 1}}; }

struct RoomPhones {
    test_support::TempDir data;
    clock::FakeClock fake{clock::monotonic_usec(), clock::unix_time()};
    lan_access::Override access{[] { return true; }, [] { return std::uint64_t{7}; }};
    Phone host{data / "host_results.json", "hostpilot"};
    Phone guest{data / "guest_results.json", "guestpilot"};

    // Runs both phones (or those given) one fixed step per iteration until `done` or the fake
    // seconds run out; false when `done` never held.
    bool run(double seconds, const std::function<bool()>& done, std::vector<Phone*> phones = {}) {
        if (phones.empty()) phones = {&host, &guest};
        const auto real_end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const int steps = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < steps && std::chrono::steady_clock::now() < real_end; ++i) {
            if (done()) return true;
            fake.advance_seconds(SceneTree::PHYSICS_DELTA);
            for (Phone* p : phones) p->tree.iteration(SceneTree::PHYSICS_DELTA);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }

    std::string pending_peer() const { return host.session->host().requests().empty() ? "" : host.session->host().requests().begin()->first; }

    // Host creates, the guest joins with the full invitation, the host admits it.
    void pair(int participants = 3) {
        host.session->create_room(profile("Hôte"), settings(participants), "127.0.0.1", 0);
        ASSERT_EQ(host.session->phase_text(), "lobby") << host.session->status;
        ASSERT_FALSE(host.session->invitation.empty());
        guest.session->join_room(host.session->invitation, profile("Invitée\tX", 2));
        EXPECT_EQ(guest.session->phase_text(), "connecting");
        ASSERT_TRUE(run(10, [&] { return !pending_peer().empty(); })) << guest.session->status;
        EXPECT_EQ(host.session->host().requests().begin()->second.profile["name"], "Invitée X");
        host.session->admit(pending_peer());
        ASSERT_TRUE(run(10, [&] { return guest.session->phase_text() == "lobby" && !guest.session->local_pid.empty(); }));
        EXPECT_EQ(guest.session->members().size(), 2u);
        EXPECT_EQ(guest.session->local_slot(), 1);
    }

    // Pairs, readies the guest and starts a round; returns once both phones race.
    void race() {
        pair();
        EXPECT_FALSE(host.session->can_start()) << "the guest is not ready yet";
        guest.session->ready(true);
        ASSERT_TRUE(run(5, [&] { return host.session->can_start(); }));
        host.session->start_match();
        ASSERT_TRUE(run(10, [&] { return host.session->phase_text() == "racing" && guest.session->phase_text() == "racing"; }))
            << host.session->phase_text() << " / " << guest.session->phase_text() << " " << host.session->status;
    }
};


}  // namespace velkstra::game::test_support_room
