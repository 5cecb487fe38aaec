// OnlineFriends: the friends groups service, the node "OnlineFriends" under the scene root (made
// once by `shared`). Up to six pilots who are friends on the game server gather in a group,
// follow its state and start online matches together, all through the RPC "qz_party" of its own
// account service. It acts for the selected pilot only: its state is bound to one account and one
// local pilot (whose cloud pilot id is its identity in the group); a change of either clears it.
//
// At most one request is in flight; background requests ("view", "heartbeat", "launch_ack") give
// up with "busy" rather than queue. When the group is "preparing", the device acknowledges the
// launch id with a race profile frozen at the first attempt, so retries repeat it unchanged; a
// launch meant for this pilot is announced once (`launch_ready`) however many replies repeat it.
// Texts from the server are bounded and cleaned before they are kept: member names and profiles
// through the public identity and name rules, at most 6 members, 6 join requests, 200 friends and
// 20 invitations; a sync answer without a pilot is a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/online/search_group.hpp"

namespace velkstra {
class SceneTree;
}

namespace velkstra::game {

namespace group_results {
struct Group;
}
class AccountService;

class OnlineFriends : public Node, public SearchGroup {
public:
    using Done = std::function<void(Record)>;
    static constexpr const char* NODE_NAME = "OnlineFriends";
    static constexpr std::size_t MEMBER_LIMIT = 6;
    static constexpr std::size_t FRIEND_LIMIT = 200;
    static constexpr std::size_t INVITATION_LIMIT = 20;

    OnlineFriends();
    ~OnlineFriends() override;
    static OnlineFriends* shared(SceneTree& tree);

    void configure(const Record& capabilities, std::function<Record()> source);
    bool enabled() const;
    bool has_group() const override;
    bool is_leader() const;
    bool simple_group() const;
    /// The pilot's group is the server-driven group `party_id` (a match launched for it is live).
    bool runs_group(const std::string& party_id) const;
    /// What a group match's results need of the group.
    group_results::Group results_group() const;
    std::string own_id() const;
    bool pilot_is_current() const;
    Record launch() const override;
    std::string group_pilot() const override { return pilot_id; }
    std::string group_profile() const override { return profile_id; }
    AccountService* group_account() const override { return account; }
    // A request is in flight (a background one included).
    bool requesting() const { return in_flight_; }
    void command(const std::string& action, Record extra = Record::object(), Done done = {});
    void replay();
    void leave_group();
    /// `done` gets the reply (a failure record when the server or the service refused it).
    void cancel_group_launch(Done done = {});
    void recover_group_launch(const std::string& reason);
    static std::string message(const std::string& reason);
    // How long the acknowledgement of an invitation or a join request stays in `notice`.
    static constexpr double ACKNOWLEDGEMENT_SECONDS = 6.0;
    static std::string stable_key(const Record& value);
    void age_access_changed();
    // The window is closing or the application goes to the background.
    void application_leaving();
    // The window is closing: the tree's service, when one was made, leaves its group.
    static void window_closing(SceneTree& tree);

    // Cleaning of what the server sends, applied before a reply is taken.
    static Record clean_party(const Record& party);
    static Record clean_friend(const Record& row);
    static Record clean_invitation(const Record& row);

    Signal<> changed;
    Signal<Record> launch_ready;
    Signal<> request_finished;

    AccountService* account = nullptr;
    Record capabilities = Record::object();
    Record party = Record::object();
    Record friends = Record::array();
    Record invitations = Record::array();
    std::string cursor;
    std::string error;
    std::string notice;
    bool busy = false;
    bool fresh = false;
    bool active = false;
    bool showing = false;
    std::string profile_id, pilot_id;
    std::int64_t generation = 0;
    bool departing = false;
    std::string launched;
    std::function<void()> race_release;
    std::function<void()> group_return;
    // Monotonic seconds of polling gathered since the last request.
    double poll_clock = 0;
    const Object* latest_overlay = nullptr;

protected:
    void ready() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    struct Op;
    Record race_profile(const Record& extra) const;
    void release_race();
    void clear_binding(bool initial);
    void account_changed();
    void finish();
    void stale(const Op& op, const Done& done);
    void run(std::shared_ptr<Op> op, Done done);
    void after_auth(std::shared_ptr<Op> op, bool ok, Done done);
    void send(std::shared_ptr<Op> op, Done done);
    void apply(const Op& op, const Record& reply);
    void acknowledge();
    std::string view_signature() const;
    bool still(const Op& op) const;

    // Why the group's last launch failed before its match: it stays the error through the
    // background refreshes that follow, until the player acts or the group is gone.
    std::string launch_failure_;
    // Seconds the acknowledgement of the player's own invitation or join request has stood.
    double acknowledgement_age_ = -1;

    bool started_ = false;
    std::vector<std::function<void()>> waiting_start_;
    std::string bound_account_;
    std::int64_t operation_ = 0;
    std::int64_t initial_operation_ = 0;
    bool in_flight_ = false;
    std::vector<Done> waiting_flight_;
    std::map<std::string, Record> launch_snapshots_;
    std::string acknowledged_;
    std::function<Record()> source_;
    int age_watch_ = -1;
    bool ack_scheduled_ = false;
};

}  // namespace velkstra::game
