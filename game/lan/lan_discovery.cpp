/*
 * Broadcasts this device's advert and keeps the list of rooms heard from others. Each frame
 * process runs step, which sends the advert when due, drains the socket through accept and then
 * drops old peers and quotas. accept charges the sender's quota before it parses anything, checks
 * the advert and its invitation, and updates peers_. Listening is tied to the access revision that
 * start records: when that changes, or the age-access observer fires, stop closes the socket and
 * clears the advertisement, peers and quotas. Rooms in forgotten_ outlive a stop.
 */
#include "game/lan/lan_discovery.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/clock.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/room/room_schema.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game {

namespace {

constexpr const char* APP = "qz-local-2";
constexpr const char* BIND_FAILED = "Détection locale indisponible. Utilise le code de secours.";
constexpr const char* LIMITED_BROADCAST = "255.255.255.255";
constexpr double QUOTA_PACKETS = 4, QUOTA_BYTES = 16384, REFILL_PACKETS = 2, REFILL_BYTES = 8192;
constexpr double QUOTA_FORGET = 10.0;
constexpr std::array<const char*, 7> PUBLIC_KEYS = {"track", "participants", "rounds", "difficulty", "duration", "count", "bots"};

// A whole number 0..6 given as a JSON number.
std::optional<int> seat_count(const Record& v) {
    if (!room_schema::integer(v, 0, 6)) return std::nullopt;
    return static_cast<int>(v.get<double>());
}

// The time stamp changes with each advert, so accept leaves it out when it compares two entries.
Record without_seen(Record entry) {
    entry.erase("seen");
    return entry;
}

}  // namespace

LanDiscovery::LanDiscovery() : Node("LanDiscovery") { set_process(true); }

LanDiscovery::~LanDiscovery() {
    // The callback captures this, so it has to be removed before the object goes away.
    if (observer_ >= 0) age_access::remove_observer(observer_);
    stop();
}

double LanDiscovery::now() const { return clock::monotonic_seconds(); }

// A changed revision makes this false even when play is allowed again, so the old socket cannot
// carry on under a new decision. The generation is -1 while stopped.
bool LanDiscovery::access_current() const {
    return access_generation_ >= 0 && lan_access::allowed() &&
           static_cast<std::int64_t>(lan_access::revision()) == access_generation_;
}

bool LanDiscovery::start(std::uint16_t port, std::vector<Destination> destinations, std::string_view bind_address) {
    if (!lan_access::allowed()) {
        error_ = lan_access::notice();
        return false;
    }
    // While the socket is open the arguments of a further start are ignored; a new port or new
    // destinations need a stop first.
    if (listening()) return access_current();
    port_ = port;
    bind_address_ = std::string(bind_address);
    if (!socket_.bind(bind_address, port, RECEIVE_BUFFER)) {
        error_ = BIND_FAILED;
        changed.emit();
        return false;
    }
    access_generation_ = static_cast<std::int64_t>(lan_access::revision());
    socket_.set_broadcast(true);
    default_destinations_ = destinations.empty();
    // Only the default destinations turn the platform's discovery switch on. stop turns it off
    // under the same condition, so the two calls stay paired.
    if (default_destinations_) {
        destinations = {{LIMITED_BROADCAST, PORT}};
        if (broadcast_addresses)
            for (const auto& a : broadcast_addresses())
                if (a != LIMITED_BROADCAST && net::UdpSocket::valid_address(a)) destinations.push_back({a, PORT});
        if (set_discovery_enabled) set_discovery_enabled(true);
    }
    destinations_ = std::move(destinations);
    advert_clock_ = ADVERT_PERIOD;  // the first advert leaves at the next update
    error_.clear();
    return true;
}

void LanDiscovery::stop() {
    // Read before the socket closes, since listening() is false afterwards.
    const bool was_listening = listening();
    socket_.close();
    advertisement = Record::object();
    quotas_.clear();
    access_generation_ = -1;
    if (was_listening && default_destinations_ && set_discovery_enabled) set_discovery_enabled(false);
    if (!peers_.empty()) {
        peers_.clear();
        changed.emit();
    }
}

void LanDiscovery::refresh() {
    // The settings are copied before stop and start change the members. Default destinations are
    // passed as an empty list, so start builds them anew and asks for the broadcast addresses
    // again. stop also clears the advertisement, so a host has to set it again after a refresh.
    const auto destinations = default_destinations_ ? std::vector<Destination>{} : destinations_;
    const std::uint16_t port = port_;
    const std::string bind = bind_address_;
    stop();
    error_.clear();
    start(port, destinations, bind);
    advert_clock_ = ADVERT_PERIOD;
    changed.emit();
}

Record LanDiscovery::public_options(const Record& options) {
    if (!room_schema::options(options)) return Record::object();
    // The mode is filled in when absent, so valid options never give an empty record and
    // public_packet can read an empty one as a refusal.
    Record out = {{"mode", options.contains("mode") ? options["mode"] : Record("king")}};
    for (const char* key : PUBLIC_KEYS)
        if (options.contains(key)) out[key] = options[key];
    return out;
}

std::string LanDiscovery::public_packet() const {
    if (!lan_access::allowed() || !advertisement.is_object() || advertisement.empty()) return "";
    const std::string room = records::get_text(advertisement, "room");
    const Record invitation = lan_identity::parse(room);
    // An invitation that carries a key is refused, not stripped. parse also returns nothing for an
    // expired one, so the adverts end with the invitation.
    if (invitation.empty() || invitation["key"] != "") return "";
    const Record options = public_options(records::get_record(advertisement, "options"));
    if (options.empty()) return "";
    const Record advert = {{"app", APP},
                           {"build", lan_identity::wire_build()},
                           {"room", room},
                           {"players", records::get_int(advertisement, "players", 0)},
                           {"capacity", records::get_int(advertisement, "capacity", 6)},
                           {"options", options}};
    std::string text = records::to_json(advert);
    return text.size() > MAX_PACKET ? std::string() : text;
}

bool LanDiscovery::quota_accepts(const std::string& address, std::size_t size) {
    if (size < 1 || size > MAX_PACKET || !net::UdpSocket::valid_address(address)) return false;
    const double t = now();
    auto it = quotas_.find(address);
    if (it == quotas_.end()) {
        if (quotas_.size() >= MAX_SOURCES) {
            // The table is full, so the sender heard least recently gives up its place; the serial
            // number settles equal times.
            const auto oldest = std::min_element(quotas_.begin(), quotas_.end(), [](const auto& a, const auto& b) {
                return a.second.at < b.second.at || (a.second.at == b.second.at && a.second.order < b.second.order);
            });
            quotas_.erase(oldest);
        }
        it = quotas_.emplace(address, Quota{t, QUOTA_PACKETS, QUOTA_BYTES, ++quota_serial_}).first;
    }
    Quota& q = it->second;
    const double elapsed = std::max(0.0, t - q.at);
    q.packets = std::min(QUOTA_PACKETS, q.packets + elapsed * REFILL_PACKETS);
    q.bytes = std::min(QUOTA_BYTES, q.bytes + elapsed * REFILL_BYTES);
    // The time moves on even when the packet is refused, because the refill above is already
    // added. After four packets at once a fifth is refused, and half a second later 0.5 * 2 gives
    // one packet again.
    q.at = t;
    const double bytes = static_cast<double>(size);
    if (q.packets + 1e-9 < 1.0 || q.bytes + 1e-9 < bytes) return false;
    q.packets -= 1.0;
    q.bytes -= bytes;
    return true;
}

void LanDiscovery::accept(const net::Datagram& d) {
    // The quota comes before parsing, so a flood from one address costs little more than a lookup
    // per packet.
    if (!lan_access::allowed() || !quota_accepts(d.address, d.bytes.size())) return;
    const auto parsed = records::parse_json(d.bytes, MAX_PACKET);
    // Six entries here and the six key checks below together mean that no other key is present.
    if (!parsed || !parsed->is_object() || parsed->size() != 6) return;
    const Record& a = *parsed;
    if (!a.contains("app") || a["app"] != APP) return;
    for (const char* key : {"build", "room", "players", "capacity", "options"})
        if (!a.contains(key)) return;
    const auto players = seat_count(a["players"]);
    const auto capacity = seat_count(a["capacity"]);
    if (!players || !capacity || *capacity < 2 || *players > *capacity) return;
    if (!a["room"].is_string() || !a["options"].is_object() || !room_schema::text(a["build"], 80)) return;
    if (!room_schema::options(a["options"])) return;
    const Record invitation = lan_identity::parse(a["room"].get<std::string>());
    if (invitation.empty() || invitation["key"] != "") return;
    const std::string id = invitation["room"];
    if (const auto f = forgotten_.find(id); f != forgotten_.end() && now() < f->second) return;
    for (const auto& p : peers_)
        if (p["id"] == id && p["address"] != d.address) return;  // the first address keeps the id
    // A host that opens a new room replaces its former one. This must run before the search below,
    // since erasing invalidates iterators into the vector.
    std::erase_if(peers_, [&](const Record& p) { return p["address"] == d.address && p["id"] != id; });
    auto existing = std::find_if(peers_.begin(), peers_.end(), [&](const Record& p) { return p["id"] == id; });
    if (existing == peers_.end() && peers_.size() >= MAX_ROOMS) {
        const auto oldest = std::min_element(peers_.begin(), peers_.end(), [](const Record& x, const Record& y) {
            return x["seen"].get<double>() < y["seen"].get<double>();
        });
        peers_.erase(oldest);
        // Erasing also moved the end of the vector, so the old end iterator can no longer be
        // compared.
        existing = peers_.end();
    }
    // parse accepts only ids of 32 hex digits, so four are there: an id starting with "9f3a" is
    // named "Salon 9F3A".
    std::string upper = id.substr(0, 4);
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Record moved = invitation;
    const std::string endpoint = d.address + ":" + std::to_string(invitation["port"].get<int>());
    const Record entry = {{"id", id},
                          {"address", d.address},
                          {"name", "Salon " + upper},
                          {"invitation", lan_identity::invitation(endpoint, moved, false)},
                          {"players", *players},
                          {"capacity", *capacity},
                          {"compatible", a["build"] == lan_identity::wire_build()},
                          {"seen", now()},
                          {"options", public_options(a["options"])}};
    if (existing != peers_.end()) {
        // Compared before the entry is overwritten. A repeated advert renews the time stamp
        // without a signal, so listeners are not woken every second.
        const bool differs = without_seen(*existing) != without_seen(entry);
        *existing = entry;
        if (differs) changed.emit();
        return;
    }
    peers_.push_back(entry);
    changed.emit();
}

void LanDiscovery::step(double delta) {
    if (!listening()) return;
    if (!access_current()) {
        stop();
        return;
    }
    advert_clock_ += std::max(0.0, delta);
    if (advert_clock_ >= ADVERT_PERIOD) {
        // Set to zero instead of reduced by the period, so a long stall is followed by one advert
        // and not by a burst.
        advert_clock_ = 0.0;
        const std::string packet = public_packet();
        if (!packet.empty())
            for (const auto& d : destinations_) socket_.send_to(d.address, d.port, packet);
    }
    // The cap bounds the work of one frame. listening() is tested again each time because accept
    // emits changed, and a handler may call stop.
    for (int i = 0; i < MAX_DRAIN && listening(); ++i) {
        auto d = socket_.receive();
        if (!d) break;
        accept(*d);
    }
    const double t = now();
    const auto before = peers_.size();
    std::erase_if(peers_, [&](const Record& p) { return t - p["seen"].get<double>() > TTL; });
    // A quota refills fully in 2 s, so one dropped after 10 s of silence gives its sender nothing
    // it did not already have.
    std::erase_if(quotas_, [&](const auto& q) { return t - q.second.at > QUOTA_FORGET; });
    if (peers_.size() != before) changed.emit();
}

void LanDiscovery::forget_room(const std::string& id) {
    if (id.empty()) return;
    const double t = now();
    // Lapsed entries are purged here only, which keeps the map small; accept compares the times
    // itself.
    std::erase_if(forgotten_, [&](const auto& f) { return t >= f.second; });
    forgotten_[id] = t + TTL;
    const auto before = peers_.size();
    std::erase_if(peers_, [&](const Record& p) { return p["id"] == id; });
    if (peers_.size() != before) changed.emit();
}

void LanDiscovery::process(double delta) { step(delta); }

// The id guards against a second registration, and exit_tree resets it so that a node put back
// into the tree registers again.
void LanDiscovery::enter_tree() {
    // Any age-access change (another pilot, a declaration, the app paused) stops listening.
    if (observer_ < 0) observer_ = age_access::add_observer([this] { stop(); });
}

void LanDiscovery::exit_tree() {
    if (observer_ >= 0) age_access::remove_observer(observer_);
    observer_ = -1;
    stop();
}

}  // namespace velkstra::game
