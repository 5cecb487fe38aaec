/*
 * Carries a weekly attempt from admission to its recorded statistics, with the outbox entry's kind
 * as the state machine. admit stores a request and turns it into a ready ticket, capture replaces
 * that with the result, and release cancels a ticket that was not played. Meanwhile step, run each
 * frame, picks one due entry at a time and flush sends it, moving it on to confirmed and then out
 * of the queue. The busy flag allows one server exchange at a time, and next_try and retries_
 * space them out. The disk is written before each state is acted on, so a restart resumes from the
 * stored kind.
 */
#include "game/weekly_local/local_session.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/account/account_service.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/online/modes.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/server_statistics.hpp"
#include "game/account/access_gate.hpp"
#include "game/weekly/catalogue_data.hpp"
#include "game/weekly/contract.hpp"
#include "game/weekly_local/local_result.hpp"

namespace velkstra::game {
namespace {

std::uint64_t now_ms() { return clock::monotonic_msec(); }

bool network() { return access_gate().allows("network"); }

// Submissions and cancellations rebuild these fields with the running program's values, while a
// repeated admission sends the payload stored when it was first made.
Record base_payload(const std::string& action, const std::string& pilot) {
    return {{"action", action},
            {"pilot", pilot},
            {"catalogue_revision", catalogue_data::REVISION},
            {"local_version", WeeklyLocal::VERSION},
            {"simulation", WeeklyLocal::SIMULATION}};
}

Record state_only(const char* state) { return {{"state", state}}; }

std::string ticket_id(const Record& entry) {
    return records::get_text(records::get_record(entry, "ticket"), "ticket");
}

// What the Coliseum launch asks of the weekly session (its scene replaces the main scene, so it
// reaches the session through this interface rather than through the scene).
class ColiseumSide : public coliseum_launch::WeeklyService {
public:
    // Holds the session by reference and relays its changed signal, so it has to be destroyed
    // while the session's signal still exists; its destructor disconnects from it.
    explicit ColiseumSide(WeeklyLocal& local) : local_(local) {
        relay_ = local_.changed.connect(&local_, [this] { changed.emit(); });
    }
    ~ColiseumSide() override { local_.changed.disconnect(relay_); }
    // Answers null rather than an empty object when no attempt is active; report below does the
    // same when it has nothing.
    Record active_ticket() const override {
        return local_.active.empty() ? Record() : records::get_record(local_.active, "ticket");
    }
    bool accepts_local(const Record& ticket) const override {
        return contract::accepts_local(ticket, records::get_text(local_.active, "pilot"));
    }
    void hand_result(const Record& result) override { local_.capture(local_result::submitted(result)); }
    void release() override { local_.release(); }
    Record report(const Record& ticket) const override {
        const Record r = local_.report(ticket);
        return r.empty() ? Record() : r;
    }

private:
    WeeklyLocal& local_;
    ConnectionId relay_ = 0;
};

std::unique_ptr<ColiseumSide> coliseum_side;

}  // namespace

// The three functions are defaults that can be replaced. flush tests binding and pilot_ids before
// calling them but calls pilot_sync directly, so that one must stay set.
WeeklyLocal::WeeklyLocal() : Node("WeeklyLocal"), build(modes::BUILD) {
    set_process(true);
    pilot_sync = [](AccountService& account, const std::string& profile, Answer done) {
        pilot_cloud_sync::sync(account, profile, std::move(done));
    };
    pilot_ids = [] {
        Record ids = Record::array();
        for (const auto& id : profiles::ids()) ids.push_back(id);
        return ids;
    };
    binding = [](const std::string& profile) { return cloud_binding::state(profile); };
}

// Unregisters the service before destroying it, so the launch code is not left with a dangling
// pointer. It happens in the destructor's body because the members, the changed signal among them,
// are still alive there.
WeeklyLocal::~WeeklyLocal() {
    if (coliseum_side && coliseum_launch::weekly_service() == coliseum_side.get()) {
        coliseum_launch::set_weekly_service(nullptr);
        coliseum_side.reset();
    }
}

WeeklyLocal* WeeklyLocal::shared(SceneTree* tree) { return tree ? tree->global_as<WeeklyLocal>("WeeklyLocal") : nullptr; }

std::string WeeklyLocal::request_key() { return random::secure_hex(16); }

// The delay doubles with each failure: 1 gives 10 s, 2 gives 20 s, 3 gives 40 s, up to 320 s at 6,
// unless BACKOFF_MAX_MS cuts it shorter. The clamp also keeps the shift in range for any count.
std::uint64_t WeeklyLocal::backoff_ms(int failures) {
    const int f = std::clamp(failures, 1, 6);
    return std::min<std::uint64_t>(BACKOFF_MAX_MS, 5000ull << f);
}

// The outbox is loaded before the Coliseum side is registered, so a launch that asks for a report
// finds the stored receipts.
void WeeklyLocal::ready() {
    outbox.load_file();
    disk_error = !outbox.healthy;
    coliseum_side = std::make_unique<ColiseumSide>(*this);
    coliseum_launch::set_weekly_service(coliseum_side.get());
}

// Clearing next_try lets the next step look at the queue at once instead of waiting out the idle
// delay.
void WeeklyLocal::bind(AccountService* account) {
    bound_ = account;
    next_try = 0;
}

// Once an admission has created the retained account it is preferred over the bound one, also for
// entries left from earlier runs.
AccountService* WeeklyLocal::sender() const {
    if (AccountService* own = retained_.get()) return own;
    return bound_.get();
}

// Asked again after each reply, because the player may sign out, change account or lose network
// permission while a call is in flight.
bool WeeklyLocal::account_is(const std::string& owner) const {
    const AccountService* a = sender();
    return a && a->session && a->session->user_id == owner && network();
}

void WeeklyLocal::write_failed() {
    disk_error = true;
    changed.emit();
}

void WeeklyLocal::admit(AccountService* account, const std::string& local_profile, const std::string& cloud_pilot,
                        const Record& window, Answer done) {
    auto answer = [this, done](Record value) {
        // Every answer comes after a wait, never from inside the call.
        if (SceneTree* t = tree())
            t->call_deferred(this, [done, value] { done(value); });
        else
            done(value);
    };
    if (busy || !active.empty()) return answer(state_only("busy"));
    if (!account || !account->session || !network()) return answer(state_only("unavailable"));
    const std::string owner = account->session->user_id;
    // The same key names the outbox entry and travels as the request id, so a repeated admission
    // carries the id of the first.
    const std::string key = request_key();
    Record payload = base_payload("weekly_local_admit", cloud_pilot);
    payload["request"] = key;
    payload["occurrence"] = records::get_text(window, "occurrence");
    payload["build"] = build;
    Record entry = {{"account", owner},
                    {"pilot", cloud_pilot},
                    {"local_profile", local_profile},
                    {"kind", "admission"},
                    {"request", payload}};
    // On disk before anything is sent: a run killed while the request is in flight finds it again.
    if (!ok(outbox.put(key, entry))) {
        write_failed();
        return answer(state_only("disk"));
    }
    busy = true;
    Handle<WeeklyLocal> self(this);
    Handle<AccountService> via(account);
    account->call_rpc("qz_online", payload, [self, via, key, entry, owner, cloud_pilot, done](Record reply) mutable {
        WeeklyLocal* me = self.get();
        if (!me) return;
        me->busy = false;
        const AccountService* a = via.get();
        // The entry stays an admission here. step passes over it until its own account is signed
        // in again, then flush repeats the request and cancels a ticket that comes back.
        if (!a || !a->session || a->session->user_id != owner || !network()) return done(state_only("identity_changed"));
        if (!records::get_bool(reply, "ok")) {
            // The entry is still queued and busy is already false, so without this delay the next
            // step could resend the request at once.
            me->next_try = now_ms() + FAILED_ADMISSION_MS;
            return done(state_only("unavailable"));
        }
        const Record value = records::get_record(reply, "value");
        // Any state but ready means no ticket was granted: the entry is removed, and the server's
        // own answer goes to the caller.
        if (records::get_text(value, "state") != "ready") {
            if (!ok(me->outbox.finish(key))) me->write_failed();
            return done(value);
        }
        if (!contract::accepts_local(value, cloud_pilot)) return done(state_only("incompatible"));
        // The kind and the ticket have to change together, since valid_entry requires a ticket for
        // every kind but admission. If this write fails, the stored entry is still an admission
        // and the attempt does not start.
        entry["kind"] = "ready";
        entry["ticket"] = value;
        entry.erase("request");
        if (!ok(me->outbox.put(key, entry))) {
            me->write_failed();
            return done(state_only("disk"));
        }
        // The copy in active also carries the outbox key. While it is set, step leaves the ready
        // entry alone; after a restart active is empty, so the same entry is sent as a
        // cancellation.
        me->active = entry;
        me->active["key"] = key;
        if (!me->retained_) {
            // It carries the garage's session on, through scenes without the garage: it never
            // resumes a saved one itself.
            auto retained = std::make_unique<AccountService>();
            retained->resume_at_start = false;
            auto* own = static_cast<AccountService*>(me->add_child(std::move(retained)));
            own->set_name("WeeklyAccount");
            me->retained_ = own;
        }
        done(value);
    });
}

void WeeklyLocal::release() {
    // The stored entry still says ready while a result waits to be written. Clearing active now
    // would let step cancel an attempt that was played.
    if (!pending_write_.empty()) return;  // its later success releases the attempt
    if (!active.empty()) {
        const std::string key = records::get_text(active, "key");
        Record entry = outbox.entry(key);
        // A result already captured is left as it is. If writing the cancel fails, the entry stays
        // ready, but with active cleared flush sends it as a cancellation all the same.
        if (records::get_text(entry, "kind") == "ready") {
            entry["kind"] = "cancel";
            if (!ok(outbox.put(key, entry))) disk_error = true;
        }
    }
    active = Record::object();
    next_try = 0;
    changed.emit();
}

// Moves the active entry from ready to result and leaves active set; release clears it later. An
// entry that is neither ready nor already past this step gives InvalidData.
Status WeeklyLocal::capture(const Record& result) {
    if (active.empty()) return Status::Unavailable;
    const std::string key = records::get_text(active, "key");
    const Record entry = outbox.entry(key);
    const std::string kind = records::get_text(entry, "kind");
    if (kind == "result" || kind == "confirmed") return Status::Ok;  // the first result stands
    if (kind != "ready") return Status::InvalidData;
    Record next = entry;
    next["kind"] = "result";
    next["result_json"] = records::canonical_json(result);
    const Status s = outbox.put(key, next);
    disk_error = !ok(s);
    if (ok(s)) {
        next_try = 0;
        pending_write_ = Record::object();
    } else {
        // Keeps the complete new entry in memory, and a zero pending_next_ makes the next step
        // retry the write at once; later tries are PENDING_WRITE_MS apart.
        pending_write_ = {{"key", key}, {"entry", next}};
        pending_next_ = 0;
    }
    changed.emit();
    return s;
}

void WeeklyLocal::process(double) { step(); }

// An unwritten result comes first and holds back all sending until it is on disk. After that, one
// entry is flushed per pass, or the next look is scheduled when none is due.
void WeeklyLocal::step() {
    const std::uint64_t now = now_ms();
    if (!pending_write_.empty()) {
        if (now < pending_next_) return;
        pending_next_ = now + PENDING_WRITE_MS;
        if (ok(outbox.put(records::get_text(pending_write_, "key"), pending_write_["entry"]))) {
            // Has to be cleared before release, which returns early while a write is pending.
            pending_write_ = Record::object();
            disk_error = false;
            release();
        }
        return;
    }
    if (busy || now < next_try || !bound_ || !network()) return;
    AccountService* via = sender();
    if (!via || !via->session) return;
    const std::string user = via->session->user_id;
    const std::string active_key = records::get_text(active, "key");
    // Goes through the queue in stored order. Entries of other accounts stay for when that account
    // signs in, and one in back-off is skipped, so it does not hold up those behind it.
    for (const auto& [key, entry] : outbox.entries.items()) {
        if (records::get_text(entry, "account") != user) continue;
        if (const auto r = retries_.find(key); r != retries_.end() && now < r->second.at) continue;
        // This attempt is still being played. Once its kind is result it may be sent, even if
        // active has not been released yet.
        if (key == active_key && records::get_text(entry, "kind") == "ready") continue;
        flush(key, entry);
        return;
    }
    // Looked at again after 10 s, or as soon as an entry's back-off ends if that comes first.
    std::uint64_t next = now + IDLE_MS;
    for (const auto& [key, retry] : retries_)
        if (retry.at > now && outbox.entries.contains(key)) next = std::min(next, retry.at);
    next_try = next;
}

// Sets busy, which flushed clears again, so each path that ends while the session lives must reach
// flushed or the queue stops. A confirmed entry is settled through the pilot sync and the local
// statistics; the other kinds are sent to the server.
void WeeklyLocal::flush(const std::string& key, Record entry) {
    busy = true;
    const std::string owner = records::get_text(entry, "account");
    const std::string kind = records::get_text(entry, "kind");
    Handle<WeeklyLocal> self(this);
    AccountService* via = sender();
    if (kind == "confirmed") {
        const std::string profile = records::get_text(entry, "local_profile");
        const Record bound = binding ? binding(profile) : Record::object();
        const Record receipt = records::get_record(entry, "receipt");
        const std::string pilot = records::get_text(entry, "pilot");
        // The statistics go to the local profile only while it is still bound to the account and
        // pilot that played the attempt.
        if (records::get_text(bound, "account") == owner && records::get_text(bound, "pilot") == pilot) {
            pilot_sync(*via, profile, [self, key, receipt, owner, profile, pilot](Record result) {
                WeeklyLocal* me = self.get();
                if (!me) return;
                // A sync that names no pilot has bound nothing: a failure, never an empty binding.
                const bool synced = records::get_bool(result, "ok") && !records::get_text(result, "pilot").empty();
                // The account is checked again because the sync took time. A failure leaves the
                // entry confirmed, and the whole step is repeated after the back-off.
                if (!synced || !me->account_is(owner)) return me->flushed(key, false);
                // The attempt's statistics come from the server's receipt, recorded once by its
                // id: a run killed before the entry is cleared records nothing twice on resume.
                const Record recorded = player_statistics::record_receipts(
                    profile, pilot, Record::array({records::get_record(receipt, "progression")}));
                if (!records::get_bool(recorded, "ok")) return me->flushed(key, false);
                const bool written = ok(me->outbox.finish(key, receipt));
                me->disk_error = !written;
                me->flushed(key, written);
            });
            return;
        }
        bool exists = false;
        if (pilot_ids)
            for (const auto& id : pilot_ids()) exists = exists || (id.is_string() && id.get<std::string>() == profile);
        // The local profile is gone, so there is nowhere to record statistics: the receipt is kept
        // and the entry closed. A profile that exists but is bound elsewhere is tried again later
        // instead.
        if (!exists) {
            const bool written = ok(outbox.finish(key, receipt));
            disk_error = !written;
            return flushed(key, written);
        }
        return flushed(key, false);
    }
    if (!account_is(owner)) return flushed(key, false);
    Record payload;
    if (kind == "admission") {
        payload = records::get_record(entry, "request");
    } else {
        // A ready entry takes the cancel branch too, because one that reaches this point belongs
        // to no active attempt.
        payload = base_payload(kind == "result" ? "weekly_local_submit" : "weekly_local_cancel", records::get_text(entry, "pilot"));
        payload["ticket"] = ticket_id(entry);
        if (kind == "result") payload["result_json"] = records::get_text(entry, "result_json");
    }
    via->call_rpc("qz_online", payload, [self, key, entry, owner, kind](Record reply) mutable {
        WeeklyLocal* me = self.get();
        if (!me) return;
        // A reply for another account, or an unanswered call, leaves the entry as it was.
        if (!me->account_is(owner) || !records::get_bool(reply, "ok")) return me->flushed(key, false);
        const Record value = records::get_record(reply, "value");
        const std::string state = records::get_text(value, "state");
        // Success means the server's answer is also on disk. If that write fails, the old entry
        // stays and is sent again after its back-off.
        auto write = [&](Status s) {
            me->disk_error = !ok(s);
            me->flushed(key, ok(s));
        };
        if (kind == "admission") {
            if (state == "ready" && contract::accepts_local(value, records::get_text(entry, "pilot"))) {
                // Admitted while its first reply was lost: the attempt is no longer wanted.
                entry["kind"] = "cancel";
                entry["ticket"] = value;
                entry.erase("request");
                return write(me->outbox.put(key, entry));
            }
            // These three answers leave no ticket to cancel, so the entry can go. Any other state
            // counts as a failure and is retried.
            if (state == "rejected" || state == "unavailable" || state == "busy") return write(me->outbox.finish(key));
            return me->flushed(key, false);
        }
        // A cancellation can get this answer too, and its entry has no result_json. valid_entry
        // demands that field in a confirmed entry, so it is added before the write.
        if (state == "committed" && value.contains("progression") && value["progression"].is_object()) {
            entry["kind"] = "confirmed";
            entry["receipt"] = value;
            if (!entry.contains("result_json")) entry["result_json"] = "";
            return write(me->outbox.put(key, entry));
        }
        // The answer is kept as the pair's receipt, where latest can return it, and it replaces
        // the one kept before.
        if (state == "cancelled" || state == "rejected") return write(me->outbox.finish(key, value));
        me->flushed(key, false);
    });
}

// Ends every flush. Success forgets the entry's failures, so its next kind starts without a delay
// of its own. A failure adds 0 to 2000 ms of random delay to the back-off: the first waits 10 to
// 12 s if the maximum allows it.
void WeeklyLocal::flushed(const std::string& key, bool success) {
    busy = false;
    const std::uint64_t now = now_ms();
    if (success) {
        retries_.erase(key);
    } else {
        Retry& r = retries_[key];
        r.failures = std::min(6, r.failures + 1);
        r.at = now + backoff_ms(r.failures) + random::secure_u64() % 2001;
    }
    // Spaces out passes after successes and failures alike, so a full queue is not sent in one
    // burst.
    next_try = now + PASS_MS;
    changed.emit();
}

// A queued attempt comes before the stored receipts, so a result still waiting reads as pending
// instead of showing the previous attempt's receipt. The first match in stored order wins, and an
// empty object means nothing is known for the pair.
Record WeeklyLocal::latest(const std::string& user_id, const std::string& cloud_pilot) const {
    for (const auto& [key, entry] : outbox.entries.items()) {
        const std::string kind = records::get_text(entry, "kind");
        if (records::get_text(entry, "account") != user_id || records::get_text(entry, "pilot") != cloud_pilot) continue;
        if (kind != "result" && kind != "confirmed") continue;
        const Record receipt = records::get_record(entry, "receipt");
        return receipt.empty() ? state_only("pending") : receipt;
    }
    const auto it = outbox.receipts.find(user_id + ":" + cloud_pilot);
    return it == outbox.receipts.end() ? Record::object() : *it;
}

// Looks for the ticket among the queued entries first, then among the kept receipts, because
// finish moves a receipt from one to the other. Anything but a committed receipt with its
// progression gives an empty object.
Record WeeklyLocal::report(const Record& ticket) const {
    const std::string id = records::get_text(ticket, "ticket");
    if (id.empty()) return Record::object();
    Record receipt = Record::object();
    bool found = false;
    for (const auto& [key, entry] : outbox.entries.items()) {
        if (ticket_id(entry) != id) continue;
        receipt = records::get_record(entry, "receipt");
        found = !receipt.empty();
        break;
    }
    if (!found)
        for (const auto& [key, kept] : outbox.receipts.items())
            if (records::get_text(kept, "ticket") == id) {
                receipt = kept;
                break;
            }
    if (records::get_text(receipt, "state") != "committed") return Record::object();
    const auto p = receipt.find("progression");
    if (p == receipt.end() || !p->is_object()) return Record::object();
    // Works on a copy, so the stored receipt keeps the server's fields. The level progress is
    // computed here from the total, and a total that is missing or not an integer counts as 0.
    Record out = *p;
    const auto total = records::as_integer(out.value("total", Record()));
    out["after"] = experience::progress(total.value_or(0)).to_record();
    out["persisted"] = true;
    return out;
}

}  // namespace velkstra::game
