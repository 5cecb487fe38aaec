// The friends groups service under test: configured from the double's own capabilities, offering
// `race` as the device's race profile, with the launches it announced kept in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/online/modes.hpp"
#include "game/social/online_friends.hpp"
#include "social_fixture.hpp"

namespace velkstra::test_support {

class GroupsTest : public SocialTest {
protected:
    void SetUp() override {
        SocialTest::SetUp();
        groups = static_cast<game::OnlineFriends*>(tree->root()->add_child(std::make_unique<game::OnlineFriends>()));
        groups->launch_ready.connect([this](Record l) { launches.push_back(std::move(l)); });
        std::optional<Record> caps;
        svc->call_rpc("qz_online", Record{{"action", "capabilities"}, {"build", std::string(game::modes::BUILD)}},
                      [&](Record r) { caps = records::get_record(r, "value"); });
        ASSERT_TRUE(run_until([&] { return caps.has_value(); }));
        capabilities = *caps;
        groups->configure(capabilities, [this] { return race; });
        ASSERT_TRUE(groups->enabled());
    }
    // One command, its reply, and what it set off: a launch's acknowledgement runs at the end of
    // the frame and may itself be in flight.
    Record run(const std::string& action, Record extra = Record::object()) {
        std::optional<Record> reply;
        groups->command(action, std::move(extra), [&](Record r) { reply = std::move(r); });
        EXPECT_TRUE(run_until([&] { return reply.has_value(); }, 20));
        for (int i = 0; i < 2; ++i) {
            run_frames(2);
            EXPECT_TRUE(run_until([&] { return !groups->requesting(); }, 20));
        }
        return reply.value_or(Record::object());
    }

    game::OnlineFriends* groups = nullptr;
    Record capabilities;
    Record race{{"name", "Alice"}, {"vehicle", 1}, {"paint", "orange"}};
    std::vector<Record> launches;
    std::string me;
};

}  // namespace velkstra::test_support
