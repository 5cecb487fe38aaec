// WeeklyLocal: the one node, under the scene root for the whole run, that carries a weekly
// attempt from its admission by the game server to the server's receipt of its result.
//
// Order of every step: the outbox entry is written to disk first (local_outbox), then the request
// leaves; a reply is applied only while the account that sent it is still signed in and "network"
// is still allowed. The admission is written as kind "admission" before `weekly_local_admit`
// leaves, becomes "ready" (the one active attempt) when the server's ticket is accepted, "result"
// when the round's result is captured, and then goes to the server one entry per pass, with
// back-off, as `weekly_local_submit` / `weekly_local_cancel`; a "committed" receipt turns it into
// "confirmed", which a cloud sync of the pilot (bringing the credited XP) and the receipt's entry
// in the pilot's statistics then clear. A run killed at any point resumes
// from the file: an admission is sent again with its same request key (a ticket the server
// admitted meanwhile is cancelled), a "ready" left from the previous run is cancelled, and a
// "result" is submitted again with the same attempt id, which the server takes once.
//
// Time: only the monotonic clock, for cadences (a pass at most every 250 ms, an idle queue looked
// at again after 10 s, back-off 10 s doubling to 300 s plus up to 2 s drawn). The week and every
// deadline are the server's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/core/status.hpp"
#include "game/weekly_local/local_outbox.hpp"

namespace velkstra::game {

class AccountService;

class WeeklyLocal : public Node {
public:
    static constexpr int VERSION = 1;
    static constexpr const char* SIMULATION = "weekly-local-1";
    static constexpr std::uint64_t PASS_MS = 250;
    static constexpr std::uint64_t IDLE_MS = 10000;
    static constexpr std::uint64_t FAILED_ADMISSION_MS = 10000;
    static constexpr std::uint64_t PENDING_WRITE_MS = 5000;
    static constexpr std::uint64_t BACKOFF_MAX_MS = 300000;

    using Answer = std::function<void(Record)>;
    // The cloud sync of a local pilot with its cloud copy (CloudSyncResult); tests install one.
    using PilotSync = std::function<void(AccountService& account, const std::string& profile, Answer done)>;
    // The local pilots that exist (`ids` of the registry).
    using PilotIds = std::function<Record()>;
    // The cloud binding of a local pilot ({account, pilot}); empty when never synchronised.
    using Binding = std::function<Record(const std::string& profile)>;

    WeeklyLocal();
    ~WeeklyLocal() override;

    // The global node, or null.
    static WeeklyLocal* shared(SceneTree* tree);

    Signal<> changed;
    // The active attempt: empty, or the admitted entry with `key` added.
    Record active = Record::object();
    bool disk_error = false;
    bool busy = false;
    std::uint64_t next_try = 0;
    LocalOutbox outbox;

    void bind(AccountService* account);
    void admit(AccountService* account, const std::string& local_profile, const std::string& cloud_pilot,
               const Record& window, Answer done);
    void release();
    Status capture(const Record& result);
    Record latest(const std::string& user_id, const std::string& cloud_pilot) const;
    Record report(const Record& ticket) const;

    // The build tag sent with an admission.
    std::string build;
    // Seams (tests); defaults: the account's pilot cloud sync, the registry, the cloud binding file.
    PilotSync pilot_sync;
    PilotIds pilot_ids;
    Binding binding;

    // A request key: 32 lower-case hex from 16 secure random bytes.
    static std::string request_key();
    // Back-off after `failures` (1..6) failed flushes, without the drawn part.
    static std::uint64_t backoff_ms(int failures);

protected:
    void ready() override;
    void process(double delta) override;

private:
    struct Retry {
        int failures = 0;
        std::uint64_t at = 0;
    };
    AccountService* sender() const;
    bool account_is(const std::string& owner) const;
    void step();
    void flush(const std::string& key, Record entry);
    void flushed(const std::string& key, bool success);
    void write_failed();

    Handle<AccountService> bound_;
    Handle<AccountService> retained_;
    std::map<std::string, Retry> retries_;
    Record pending_write_ = Record::object();  // {key, entry} of a capture whose write failed
    std::uint64_t pending_next_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace velkstra::game
