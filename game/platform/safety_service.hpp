// SafetyService: the client of the game server's safety RPC "qz_safety" for one account. It reads
// the safety status (service on, community rules accepted, an account-deletion request), prepares,
// submits and cancels a deletion request, accepts the rules, lists blocked and recently met
// players, and sends reports, blocks and unblocks. One command runs at a time; a reply that
// arrives after the account changed is dropped (the change has already reset the state).
//
// Player rows from the server are cleaned before they are kept: a uid of at most 128 characters,
// a name cut to 18 characters without control characters ("Pilote" when missing), an encounter
// reference of at most 128 characters; at most 20 recent and 200 blocked rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"

namespace velkstra::game {

class AccountService;

class SafetyService : public Node {
public:
    using Done = std::function<void(Record)>;
    static constexpr const char* RULES_VERSION = "2026-10-19";
    static constexpr std::size_t RECENT_LIMIT = 20;
    static constexpr std::size_t BLOCKED_LIMIT = 200;

    SafetyService() : Node("SafetyService") {}

    void setup(AccountService* account);
    std::string uid() const;
    bool enabled() const;
    bool accepted() const;
    Record request() const;
    bool pending() const;

    void command(const std::string& action, Record extra = Record::object(), Done done = {});
    void refresh(std::function<void(bool)> done = {});
    void prepare_deletion();
    void confirm_deletion(const std::string& expected_uid, bool acknowledged, std::function<void(bool)> done = {});
    void cancel_deletion();
    void accept_rules();
    void load_blocks();
    void load_recent();
    void player_action(const std::string& action, const std::string& target, const std::string& reason = "",
                       const std::string& encounter = "");
    void open_policy(bool deletion = false);

    static std::string txt(const std::string& fr, const std::string& en);
    static std::string error_text(const std::string& reason);
    // The browser: true when the page was handed to it. The desktop's opener unless replaced;
    // an empty one means no browser.
    static void set_browser(std::function<bool(const std::string& url)> open);
    // A player row as kept, or an empty record when it is unusable.
    static Record clean_player(const Record& row, bool recent);

    Signal<> changed;
    Record data = Record::object();
    Record blocked = Record::array();
    Record recent = Record::array();
    bool busy = false;
    std::string message;
    std::string token;
    std::int64_t generation = 0;
    std::string bound_uid;

private:
    void account_changed();
    Handle<AccountService> account_;
};

}  // namespace velkstra::game
