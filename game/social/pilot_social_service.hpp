// PilotSocialService: the friend graph of the selected pilot as the game server keeps it, the
// node "PilotSocial" under the scene root (made once by `shared`). It sends the graph actions on
// "qz_pilot_social" through its own account service's gateway, checks every answer whole before
// taking it (a single bad row refuses the answer), refreshes the graph in the background every
// 15 s (failures back off 2, 4, ... 60 s) and feeds the social inbox.
//
// Every awaited step checks the binding (age access, the selected pilot, the account, the
// generation and the operation counter), so an answer for an older pilot or account is dropped.
// Names shown come from rows cut to 18 characters with control characters removed. A "lookup" by
// pilot code lands in `search_result` as a one-row result, so the friends page finds a pilot by
// name or by code the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "game/social/pilot_social_face.hpp"
#include "game/social/social_inbox.hpp"

namespace velkstra {
class SceneTree;
}

namespace velkstra::game {

class AccountService;

class PilotSocialService : public PilotSocialFace {
public:
    using Done = std::function<void(Record)>;
    static constexpr std::size_t LIST_LIMIT = 200;
    static constexpr std::size_t RECENT_LIMIT = 20;
    static constexpr std::int64_t REFRESH_MS = 15000;
    static constexpr std::int64_t FIRST_BACKOFF_MS = 2000;
    static constexpr std::int64_t MAX_BACKOFF_MS = 60000;

    PilotSocialService();
    ~PilotSocialService() override;

    // The root's "PilotSocial", or a new one added at the end of the frame.
    static PilotSocialService* shared(SceneTree& tree);

    void start_background(AccountService* source = nullptr);
    std::string uid() const override;
    bool enabled() const;
    bool recent_available() const;
    // One graph action; `done` gets the answer or {ok false, reason}. Never throws.
    void command(const std::string& action, Record extra = Record::object(), Done done = {});
    void load_friends(Done done = {}) { command("view", Record::object(), std::move(done)); }
    int notification_count() const override;
    std::string notification_tab() const;
    void mark_notifications_read(const std::string& tab);
    void invalidate() { clear_binding(false); }
    void age_access_changed();

    static bool valid_code(std::string_view text);
    static bool valid_pilot(std::string_view text);
    static std::string error_text(const std::string& reason);
    // The PilotSocialView rules (the common fields are checked apart).
    bool valid_view(const Record& view) const;

    AccountService* account = nullptr;
    Record capabilities = Record::object();
    Record friend_rows = Record::array();  // SocialPilotRow: {pilot, name, avatar, online}
    Record incoming = Record::array();
    Record outgoing = Record::array();
    Record blocked = Record::array();
    Record recent = Record::array();
    Record search_result = Record::object();
    std::string message;
    std::string own_code;  // the pilot code of the bound pilot, from its last view
    bool busy = false;
    SocialInbox inbox;
    // Monotonic milliseconds; the engine's clock unless a test sets one.
    std::function<std::int64_t()> clock_ms;
    // Background refresh state, read by tests.
    std::int64_t background_delay = FIRST_BACKOFF_MS;
    std::int64_t background_due = 0;

protected:
    void ready() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    struct Op;
    bool binding_holds(const Op& op) const;
    void clear_binding(bool initial);
    void account_changed();
    void fail(const Op& op, const std::string& reason, const Done& done);
    void stale(const Op& op, const Done& done);
    void after_auth(std::shared_ptr<Op> op, bool authenticated, Done done);
    void after_probe(std::shared_ptr<Op> op, Done done);
    void after_sync(std::shared_ptr<Op> op, Done done);
    void send(std::shared_ptr<Op> op, Done done);
    void answered(std::shared_ptr<Op> op, const Record& reply, Done done);
    std::string check_answer(const Op& op, const Record& value) const;
    void apply_view(const Record& view, const std::string& action, const std::string& target);
    void background_step();
    void light_snapshot();
    std::int64_t now_ms() const;

    bool started_ = false;
    std::vector<std::function<void()>> waiting_start_;
    std::string bound_account_;
    std::int64_t operation_ = 0;
    std::int64_t initial_operation_ = 0;
    bool background_on_ = false;
    std::string background_binding_;
    std::int64_t background_epoch_ = 0;
    bool background_running_ = false;
    Handle<AccountService> source_;
    int age_watch_ = -1;
};

}  // namespace velkstra::game
