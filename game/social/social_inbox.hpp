// SocialInbox: the unread friend notices of one cloud pilot of one account. It compares every
// friend-graph view with the lists it saw last and turns what is new into notices: a request
// received ("request") and a request of ours the other pilot accepted ("accepted"). Both the seen
// lists and the notices live in "social_notices/<binding>.json" under the per-user data folder,
// where the binding is the lower-case SHA-256 hex of "<account uid>:<cloud pilot>": the file name
// is only ever derived from that digest, never taken from what the folder holds.
//
// A damaged, foreign or oversized file is ignored as a whole (the inbox starts as for a first
// view and replaces it at the next save); write failures are silent and keep the notices in memory.
#pragma once

#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

class SocialInbox {
public:
    static constexpr std::size_t LIMIT = 30;
    static constexpr std::size_t SEEN_LIMIT = 200;
    static constexpr std::uintmax_t FILE_LIMIT = 65536;

    struct Notice {
        std::string kind;   // "request" or "accepted"
        std::string pilot;  // a cloud pilot id
        bool operator==(const Notice&) const = default;
    };

    // "p_" and 32 more characters: the inbox's looser notion of a cloud pilot id.
    static bool pilot_text(const Record& value);
    static std::string binding_of(const std::string& owner, const std::string& pilot);

    void bind(const std::string& owner, const std::string& pilot);
    // `view` is a validated friend-graph view; `action` produced it, `target` its target pilot.
    void observe(const Record& view, const std::string& action, const std::string& target);
    int count() const { return static_cast<int>(events_.size()); }
    bool unread_requests() const;
    bool mark_read(const std::string& kind);
    void clear();

    const std::string& binding() const { return binding_; }
    const std::string& path() const { return path_; }
    bool initialized() const { return initialized_; }
    const std::vector<Notice>& events() const { return events_; }

private:
    void load();
    void save() const;

    std::string binding_, path_;
    bool initialized_ = false;
    std::vector<std::string> friends_, incoming_, outgoing_;
    std::vector<Notice> events_;
};

}  // namespace velkstra::game
