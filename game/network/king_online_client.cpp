/*
 * Drives one client through an online King match: join, hello and welcome, room, begin, go,
 * result, then the next round or leaving. Link signals enter through connected, received and
 * failed, while update, called regularly, handles every timeout and retry from now(). Messages are
 * checked and cleaned before they change the phase, seats or options, and the owner learns of them
 * through the on_ hooks. The counter generation_ makes callbacks from an earlier join harmless,
 * and session_id with epoch ties results and receipts to their round.
 */
#include "game/network/king_online_client.hpp"

#include <chrono>
#include <optional>
#include <set>

#include "game/account/online_config.hpp"
#include "game/network/room_session.hpp"
#include "game/online/progression_bridge.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"

namespace velkstra::game {

namespace {

constexpr std::size_t REASON_LIMIT = 200;
const char* const OTHER_MODE = "Le serveur a proposé un autre mode de jeu.";
const char* const UNAVAILABLE = "Le serveur de course est indisponible.";
const char* const EXPIRED = "La préparation de la course a expiré.";
const char* const LOST = "Connexion perdue. La manche en cours n’a pas de nouveau résultat confirmé.";

// A message without a mode counts as King; a mode that is not a string does not.
bool king_message(const Record& message) {
    return !message.contains("mode") || (message["mode"].is_string() && message["mode"].get<std::string>() == "king");
}

// The fallback also covers a reason that is not a string or that cleaning leaves empty, so leave
// gets a non-empty text and treats it as a failure.
std::string reason_of(const Record& message, const char* fallback) {
    const std::string reason =
        message.contains("reason") && message["reason"].is_string()
            ? room_schema::clean_text(message["reason"].get<std::string>(), REASON_LIMIT)
            : std::string();
    return reason.empty() ? std::string(fallback) : reason;
}

// A pid or session id the game server hands out: a short printable text (its form is the
// server's; the LAN's 32-hex tokens are not required).
bool server_id(const Record& value) {
    if (!room_schema::text(value, 64, false)) return false;
    const std::string& text = value.get_ref<const std::string&>();
    // An id that cleaning would alter is refused, not repaired, because ids are later compared
    // exactly.
    return room_schema::clean_text(text, 64) == text;
}

// The seats of an online "room" or "begin": every seat of the job, bots included, unique ids,
// this client's own among them. The cosmetics go through the room protocol's profile cleaning.
Record clean_seats(const Record& message, const std::string& local_pid, const Record& settings) {
    // The conditional yields a Record by value, and binding it to a const reference keeps that
    // temporary alive for the whole function.
    const Record& players = message.contains("players") ? message["players"] : Record();
    const auto seats = records::as_integer(settings.value("participants", Record()));
    // The participant count is an upper limit here: with 6 participants, 7 players are refused and
    // 5 pass. During a match room() asks for the exact count.
    if (!players.is_array() || players.empty() || !seats || static_cast<std::int64_t>(players.size()) > *seats) return {};
    Record out = Record::array();
    std::set<std::string> pids;
    bool mine = false;
    for (const Record& p : players) {
        if (!p.is_object() || !p.contains("pid") || !server_id(p["pid"])) return {};
        if (!room_schema::text(p.value("name", Record()), 18, false)) return {};
        if (!room_schema::integer(p.value("vehicle", Record()), 0, 13)) return {};
        // The flags are optional, but one that is present must be a boolean, because the value
        // calls below read it as a bool.
        for (const char* flag : {"bot", "connected", "ready"})
            if (p.contains(flag) && !p[flag].is_boolean()) return {};
        const std::string pid = p["pid"].get<std::string>();
        // insert reports false for a pid already seen, and one duplicate refuses the whole list.
        if (!pids.insert(pid).second) return {};
        mine = mine || pid == local_pid;
        // The pid and flags are written after the profile cleaning, so they hold whatever that
        // cleaning keeps. A seat that gives no flags counts as a connected human who is not ready.
        Record member = protocol::clean_profile(p);
        member["pid"] = pid;
        member["bot"] = p.value("bot", false);
        member["connected"] = p.value("connected", true);
        member["ready"] = p.value("ready", false);
        out.push_back(std::move(member));
    }
    // A list without this client's own pid is refused as a null record, which clean_room detects
    // by testing for an array.
    return mine ? out : Record();
}

// The cleaned online "room" or "begin" for this client, or an empty record.
Record clean_room(const Record& message, const std::string& local_pid) {
    const Record& given = message.contains("options") ? message["options"] : Record();
    if (!given.is_object()) return {};
    Record settings = protocol::clean_options(given);
    if (records::get_text(settings, "mode", "king") != "king") return {};
    // Copied by hand after the cleaning, and only when it is exactly 1; other values are not
    // carried over from the message.
    if (given.contains("settings_version") && records::as_integer(given["settings_version"]) == std::optional<std::int64_t>(1))
        settings["settings_version"] = 1;
    // Seats are counted against the cleaned settings, not the raw options of the message.
    Record seats = clean_seats(message, local_pid, settings);
    if (!seats.is_array()) return {};
    Record out{{"type", message["type"]}, {"players", std::move(seats)}, {"options", settings}};
    if (message["type"] == "begin") {
        if (!message.contains("session") || !server_id(message["session"])) return {};
        // A valid epoch starts at 1, so it can't equal the -1 that join sets while no round has
        // begun.
        if (!room_schema::integer(message.value("epoch", Record()), 1, 1e12)) return {};
        if (!message.contains("match") || !room_schema::match_state(message["match"], settings)) return {};
        out["session"] = message["session"];
        out["epoch"] = *records::as_integer(message["epoch"]);
        out["match"] = message["match"];
        out["mode"] = "king";
    }
    return out;
}

// The function-local static is built on first use, so a factory can be registered during static
// initialisation elsewhere without depending on the order.
ClientLinkFactory& factory_slot() {
    static ClientLinkFactory factory;
    return factory;
}

}  // namespace

void set_client_link_factory(ClientLinkFactory factory) { factory_slot() = std::move(factory); }
const ClientLinkFactory& client_link_factory() { return factory_slot(); }

KingOnlineClient::KingOnlineClient() = default;

// The flag is cleared first because a receipt sync may finish after destruction; its callback
// holds the same flag and tests it before touching any member.
KingOnlineClient::~KingOnlineClient() {
    *alive_ = false;
    detach();
}

double KingOnlineClient::now() const {
    if (clock) return clock();
    using namespace std::chrono;
    // steady_clock never goes backwards, so a change of the system time can't stretch or cut the
    // timeouts.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void KingOnlineClient::detach() {
    // Advanced even without a link: handlers and receipt callbacks that captured the old number
    // then see that they are out of date.
    ++generation_;
    if (!link) return;
    link->joined.clear();
    link->received.clear();
    link->failed.clear();
}

void KingOnlineClient::join(const Record& assignment) {
    if (!link) {
        leave(UNAVAILABLE);
        return;
    }
    detach();
    // Taken after detach has advanced the counter, so only the handlers connected below match it.
    const int generation = generation_;
    link->joined.connect([this, generation] {
        if (generation == generation_) connected();
    });
    link->received.connect([this, generation](std::string sender, Record message) {
        if (generation == generation_) received(sender, message);
    });
    link->failed.connect([this, generation](std::string reason) {
        if (generation == generation_) failed(reason);
    });
    // The state is reset and the handlers connected before link->join, so an event raised inside
    // that call finds a fresh client.
    active = true;
    in_match_ = false;
    phase = Phase::Searching;
    local_pid.clear();
    resume_token.clear();
    session_id.clear();
    epoch = -1;
    members = Record::array();
    last_result = Record::object();
    needs_resume = false;
    retry_until = retry_at = 0.0;
    syncs_.reset();
    link->join(assignment);
}

// Runs for the first connection and for every reconnection. needs_resume is left as it is, so
// after a loss the resume window keeps running until the server answers.
void KingOnlineClient::connected() {
    if (!active) return;
    if (preparation && preparation->error.size()) preparation_token = preparation->restart_from("connection");
    phase = Phase::Connecting;
    // Restarts the silence count, so the wait for a first welcome is measured from the connection
    // and not from the search.
    last_host_packet = now();
    welcomed_ = false;
    hello();
    status = "Partie trouvée · préparation de la course…";
}

void KingOnlineClient::hello() {
    // Schedules the repeat that update sends while no welcome has come.
    hello_at_ = now() + HELLO_SECONDS;
    // The resume token is empty on a first join; after a loss it carries the one from the last
    // welcome, to claim the same seat.
    link->send(Record{{"type", "hello"}, {"build", build}, {"resume", resume_token}});
}

void KingOnlineClient::received(const std::string& sender, const Record& message) {
    // Only the match server speaks to a client; frames relayed from anyone else are not its.
    if (!active || sender != SERVER || !message.is_object() || !message.contains("type") || !message["type"].is_string())
        return;
    // Any typed message from the server counts as a sign of life, even one refused further down.
    last_host_packet = now();
    const std::string type = message["type"].get<std::string>();
    if ((type == "begin" || type == "result") && !king_message(message)) {
        leave(OTHER_MODE);
        return;
    }
    if (type == "closed") {
        leave(reason_of(message, UNAVAILABLE));
    } else if (type == "reject") {
        leave(reason_of(message, UNAVAILABLE));
    } else if (type == "welcome") {
        welcome(message);
    } else if (type == "room") {
        room(message);
    } else if (type == "begin") {
        begin(message);
    } else if (type == "go") {
        const auto e = records::as_integer(message.value("epoch", Record()));
        // Accepted only while Loading and for the epoch that begin set, so a repeated go can't
        // start the round twice.
        if (!e || *e != epoch || phase != Phase::Loading) return;
        phase = Phase::Racing;
        if (preparation) preparation->complete(preparation_token, "start");
        if (on_go) on_go(message);
    } else if (type == "result") {
        result(message);
    } else if (type == "snapshot" || type == "race_aux") {
        // Realtime records are passed on only once a begin has been accepted.
        if (in_match_ && on_realtime) on_realtime(message);
    }
}

void KingOnlineClient::welcome(const Record& message) {
    if (phase != Phase::Connecting) return;
    const std::string pid = records::get_text(message, "pid");
    const std::string resume = records::get_text(message, "resume");
    // The resume token may be empty, and failed then leaves at once instead of trying to
    // reconnect.
    if (pid.empty() || pid.size() > 64 || resume.size() > 128) return;
    // A resumed seat keeps its pid; a welcome naming another one is not this client's.
    if (!local_pid.empty() && pid != local_pid) return;
    local_pid = pid;
    resume_token = resume;
    welcomed_ = true;
    needs_resume = false;
    retry_until = retry_at = 0.0;
    if (preparation) preparation->complete(preparation_token, "connection");
    status = "Connexion établie · chargement…";
}

// Needs the pid from welcome, since the seats must include this client. In a match the phase is
// untouched: a reconnected client stays in Connecting until a begin or a result arrives.
void KingOnlineClient::room(const Record& message) {
    if (local_pid.empty()) return;
    const Record cleaned = clean_room(message, local_pid);
    if (!cleaned.is_object()) return;
    if (in_match_) {
        // During the match only a whole roster replaces the seats; the client stays in its round.
        const auto seats = records::as_integer(options.value("participants", Record(6)));
        // With 6 participants, a roster of 5 leaves the current seats as they are.
        if (!seats || static_cast<std::int64_t>(cleaned["players"].size()) != *seats) return;
        members = cleaned["players"];
        return;
    }
    members = cleaned["players"];
    options = cleaned["options"];
    phase = Phase::Lobby;
}

// Accepted in any phase once a pid is known, so the same path serves the first round, the next one
// and a rejoin.
void KingOnlineClient::begin(const Record& message) {
    if (local_pid.empty()) return;
    const Record cleaned = clean_room(message, local_pid);
    if (!cleaned.is_object()) return;
    session_id = records::get_text(cleaned, "session");
    epoch = cleaned["epoch"].get<std::int64_t>();
    members = cleaned["players"];
    options = cleaned["options"];
    in_match_ = true;
    needs_resume = false;
    retry_until = retry_at = 0.0;
    phase = Phase::Loading;
    if (preparation) {
        // A preparation that already ran to its end is reopened at the loading step and gets a new
        // token, which the later complete and fail calls must use.
        if (preparation->is_complete()) preparation_token = preparation->restart_from("loading");
        preparation->complete(preparation_token, "connection");
    }
    // Called last, so the hook finds the epoch, seats and options of the new round in place.
    if (on_begin) on_begin(cleaned);
}

void KingOnlineClient::result(const Record& message) {
    if (!in_match_) return;
    const auto e = records::as_integer(message.value("epoch", Record()));
    // The epoch check drops late copies of an earlier round's result.
    if (!e || *e != epoch || !RoomSession::valid_result(message, options)) return;
    // A result ends a reconnection: a seat that rejoins a match already over gets its result
    // and nothing more, and keeps it rather than wait out the window.
    needs_resume = false;
    retry_until = retry_at = 0.0;
    // The server re-sends a round's result each second: the round ends once, a receipt may
    // still arrive with a later copy.
    if (phase != Phase::Result) {
        phase = Phase::Result;
        last_result = message;
        if (on_result) on_result(message);
    }
    take_receipt(message);
}

// Reads the receipt in one of two forms chosen by build; a result without "xp" is left alone.
void KingOnlineClient::take_receipt(const Record& message) {
    if (!message.contains("xp")) return;
    if (build == online_config::BUILD) {
        // The older King-only queue confirms a total that its own bridge keeps: no cloud sync.
        const Record& xp = message["xp"];
        // The receipt must name this very round: session "abc" in epoch 3 expects "abc:3".
        if (!xp.is_object() || records::get_text(xp, "receipt") != session_id + ":" + std::to_string(epoch)) return;
        progression_bridge::store_confirmed(xp, profile_id.empty() ? profiles::active() : profile_id, "king");
        return;
    }
    const auto receipt = XpReceipt::clean(message["xp"], pilot_id, session_id, epoch);
    // Results are sent repeatedly, so the same receipt can arrive many times; one that syncs_
    // declines to begin stops here.
    if (!receipt || !syncs_.begin(receipt->receipt)) return;
    if (!sync_receipt) {
        // With no sync hook the receipt is closed as not synced, so it doesn't stay begun.
        syncs_.finish(receipt->receipt, false);
        return;
    }
    const int generation = generation_;
    const std::string session = session_id;
    const std::int64_t round = epoch;
    // The session, round and receipt are captured by value, because the members may describe
    // another round when the answer comes.
    sync_receipt(*receipt, [this, alive = alive_, generation, session, round, taken = *receipt](bool synced) {
        if (!*alive) return;
        // Recorded even if the round has moved on; only the display below depends on it.
        syncs_.finish(taken.receipt, synced);
        // The sync may have outlived the round: show it only in the same session and round.
        if (!synced || generation != generation_ || !active || session != session_id || round != epoch) return;
        if (show_receipt) show_receipt(taken);
    });
}

bool KingOnlineClient::request_next() {
    // The phase stays at Result after the request; the server's next begin is what moves it on.
    if (!active || phase != Phase::Result || match_complete()) return false;
    link->send(Record{{"type", "next"}, {"epoch", epoch}});
    status = "MANCHE SUIVANTE…";
    return true;
}

bool KingOnlineClient::match_complete() const {
    const Record match = records::get_record(last_result, "match");
    const Record champions = match.value("champions", Record::array());
    // A non-empty champions list in the last result marks the end of the match, and request_next
    // then refuses.
    return champions.is_array() && !champions.empty();
}

void KingOnlineClient::failed(const std::string& reason) {
    // A lost link after a result is ignored, so the result stays on screen.
    if (!active || phase == Phase::Result) return;
    const std::string cleaned = room_schema::clean_text(reason, REASON_LIMIT);
    if (resume_token.empty()) {
        leave(cleaned.empty() ? std::string(UNAVAILABLE) : cleaned);
        return;
    }
    const double t = now();
    needs_resume = true;
    // Set by the first failure only, 0 meaning that no window is open. Failures at 100 and 104
    // both leave the limit at 100 + RESUME_SECONDS, while retry_at moves with each.
    if (retry_until <= 0.0) retry_until = t + RESUME_SECONDS;
    retry_at = t + FIRST_RETRY_SECONDS;
    phase = Phase::Connecting;
    link->close();
    status = "Reconnexion en cours… (15 s maximum)";
}

// While a resume is pending only the retry logic runs; the return keeps the silence and welcome
// checks below from firing on a link known to be down.
void KingOnlineClient::update() {
    if (!active) return;
    const double t = now();
    if (needs_resume) {
        if (t > retry_until) {
            leave(LOST);
            return;
        }
        if (t >= retry_at) {
            // Moved before reconnect is called, so a failure raised inside that call can set its
            // own retry time afterwards.
            retry_at = t + RETRY_SECONDS;
            link->reconnect();
        }
        return;
    }
    // Concerns a first join only, since a client that is reconnecting already has its pid.
    if (phase == Phase::Connecting && local_pid.empty() && t - last_host_packet > WELCOME_SECONDS) {
        leave(EXPIRED);
        return;
    }
    // A seated phone that hears nothing from the host has lost it, even when its link closed
    // without a word (a change of the age gate): it takes the path of a failed link.
    if (!local_pid.empty() && phase != Phase::Result && phase != Phase::Connecting &&
        t - last_host_packet > (phase == Phase::Loading ? LOADING_SECONDS : HOST_SILENT_SECONDS)) {
        failed(HOST_SILENT);
        return;
    }
    // Repeats the hello until a welcome arrives, in case one was lost or came too early.
    if (phase == Phase::Connecting && !welcomed_ && t >= hello_at_) hello();
}

std::vector<std::string> KingOnlineClient::names() const {
    std::vector<std::string> out;
    for (const Record& m : members) {
        // The 18-character limit applies before the suffix, so the suffix is never cut: "Ana",
        // disconnected in a match, becomes "Ana · BOT", or "Ana · DÉCONNECTÉ" when weekly is set.
        std::string name = room_schema::clean_text(m.value("name", std::string("Pilote")), 18);
        const bool bot = m.value("bot", false);
        if (in_match_ && !bot && !m.value("connected", true)) name += weekly ? " · DÉCONNECTÉ" : " · BOT";
        out.push_back(std::move(name));
    }
    return out;
}

// An empty reason means a departure by choice, which tells the server; any other is a failure,
// which goes to the preparation and the status line.
void KingOnlineClient::leave(const std::string& reason) {
    const bool was_active = active;
    if (was_active && link && reason.empty()) link->send(Record{{"type", "leave"}});
    if (preparation && !reason.empty()) preparation->fail(preparation_token, reason);
    if (!reason.empty()) status = reason;
    active = false;
    in_match_ = false;
    needs_resume = false;
    retry_until = retry_at = 0.0;
    phase = Phase::Closed;
    // The handlers are removed before the link closes, so closing can't come back as a failure and
    // start a reconnection.
    detach();
    if (link) link->close();
    // Runs last, on a client already closed, and only if it was active, so a second leave reports
    // nothing.
    if (was_active && on_left) on_left(reason);
}

}  // namespace velkstra::game
