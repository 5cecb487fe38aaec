/*
 * Turns the contact rows of a car into impact cues and, where relay is on, into the ring of events
 * other machines replay. `capture_network_impacts` or `observe_body` feeds a car through
 * `contacts_of` into `observe_impacts`, which grades each pair, picks a variant, then plays and
 * queues it. The memory between steps is `pair_times`, measured against `clock`; nothing here
 * advances that clock, so the owner must, or successive samples all read as one contact.
 * `clean_audio_event` is the receiving side, reducing a peer's record to bounded values.
 */
#include "game/audio/impact_audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/audio/audio_catalog.hpp"

namespace velkstra::game {
namespace {

// Indexed by the result of `impact_level`; level 0 is skipped before the lookup, so its empty
// entry only keeps the indices aligned.
constexpr const char* PREFIXES[] = {"", "impact_light", "impact_medium", "impact_heavy"};
// Largest sequence number accepted from a peer: every such integer is exact in a double.
constexpr double MAX_EVENT_ID = 9007199254740992.0;

std::string identity_text(const Object& o) { return std::to_string(o.instance_id().value); }

}  // namespace

Record AudioEvent::to_record() const { return Record{{"id", id}, {"driver", driver}, {"cue", cue}}; }

// A bad id rejects the whole record, while a bad driver or cue only leaves that field at its
// default.
std::optional<AudioEvent> clean_audio_event(const Record& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_number()) return std::nullopt;
    const double seq = id->get<double>();
    // The range is tested before the cast below, because converting a NaN or an oversized double
    // to an integer is undefined. An id of 5.9 passes and becomes 5; -0.5 is refused.
    if (!std::isfinite(seq) || seq < 0.0 || seq > MAX_EVENT_ID) return std::nullopt;
    AudioEvent e;
    e.id = static_cast<std::int64_t>(std::floor(seq));
    if (const auto d = entry.find("driver"); d != entry.end() && d->is_number()) {
        const double slot = d->get<double>();
        // The fraction is cut off after the test, so 2.7 reads as slot 2 while 63.5 exceeds
        // MAX_SLOT and stays -1.
        if (std::isfinite(slot) && slot >= 0.0 && slot <= ImpactAudio::MAX_SLOT) e.driver = static_cast<int>(slot);
    }
    if (const auto c = entry.find("cue"); c != entry.end() && c->is_string()) {
        const auto& text = c->get_ref<const std::string&>();
        if (text.size() <= ImpactAudio::MAX_CUE_LENGTH) e.cue = text;
    }
    return e;
}

ImpactAudio::ImpactAudio(std::string name) : Node(std::move(name)) {}

int ImpactAudio::local_slot() const { return local_slot_source ? local_slot_source() : 0; }

bool ImpactAudio::play_sound(std::string_view, double) { return false; }

// Dividing by mass turns N·s into m/s, so 2000 N·s is medium on a 1000 kg car (2.0) and light on a
// 2000 kg one (1.0). The light bound is inclusive, the two upper ones are not.
int ImpactAudio::impact_level(double impulse, double mass) {
    if (!std::isfinite(mass) || mass <= 0.0 || !std::isfinite(impulse)) return 0;
    const double strength = std::abs(impulse) / mass;
    if (strength > HEAVY) return 3;
    if (strength > MEDIUM) return 2;
    if (strength >= LIGHT) return 1;
    return 0;
}

void ImpactAudio::observe_impacts(std::string_view car, double mass, const std::vector<ImpactContact>& contacts, int slot,
                                  bool relay) {
    // The strongest sample of each pair in this step, pairs in order of first appearance.
    std::vector<std::pair<std::string, double>> pairs;
    for (const ImpactContact& c : contacts) {
        // One infinite or NaN sample would win or spoil the maximum taken below, so it is dropped
        // here, as is a row whose other body is gone.
        if (!c.other_alive || !std::isfinite(c.impulse)) continue;
        std::string key = std::string(car) + ":" + c.other;
        auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == key; });
        if (it == pairs.end()) pairs.emplace_back(std::move(key), std::abs(c.impulse));
        else it->second = std::max(it->second, std::abs(c.impulse));
    }
    for (const auto& [key, impulse] : pairs) {
        const int level = impact_level(impulse, mass);
        PairTime& record = pair_times[key];
        // Copied before the record is overwritten, since freshness and growth are both judged
        // against the previous step.
        const PairTime before = record;
        const bool fresh = clock - before.seen > FRESH_SECONDS;
        record.seen = clock;
        // Within one contact the level only rises. At 1000 kg, 500 N·s cues light; 2000 N·s 0.05 s
        // later cues medium; 700 N·s after that keeps medium and stays silent. The time is stamped
        // even at level 0, so a car resting on something counts as one continuing contact.
        record.level = fresh ? level : std::max(level, before.level);
        if (level <= 0 || !(fresh || level > before.level)) continue;
        const std::string prefix = PREFIXES[level];
        int n = rng.randi_range(1, 3);
        // A repeated draw moves to the next number, wrapping round: 2 becomes 3, and 3 becomes 1.
        if (const auto v = variants.find(prefix); v != variants.end() && v->second == n) n = n % 3 + 1;
        variants[prefix] = n;
        char cue[32];
        std::snprintf(cue, sizeof cue, "%s_%02d", prefix.c_str(), n);
        if (slot == local_slot()) play_sound(cue);
        if (relay) {
            // The sequence is incremented first, so ids start at 1. Relaying does not depend on
            // the slot: a remote car's impact is queued although it is not played here.
            network_events.push_back(AudioEvent{++network_event_seq, slot, cue});
            while (network_events.size() > RING) network_events.pop_front();
            ++network_events_version;
        }
    }
    for (auto it = pair_times.begin(); it != pair_times.end();) {
        if (clock - it->second.seen > FORGET_SECONDS) it = pair_times.erase(it);
        else ++it;
    }
}

std::vector<ImpactContact> ImpactAudio::contacts_of(const RigidBody3D& car) {
    std::vector<ImpactContact> out;
    for (const BodyContact& row : car.contacts()) {
        const double impulse = row.impulse.length();
        // Written as a negated comparison so that a NaN length is dropped too.
        if (!(impulse >= MIN_SAMPLED_IMPULSE)) continue;
        const CollisionObject3D* other = row.other.get();
        if (!other) continue;
        out.push_back({identity_text(*other), impulse, true});
    }
    return out;
}

void ImpactAudio::observe_body(const RigidBody3D& car, int slot, bool relay) {
    observe_impacts(identity_text(car), car.mass(), contacts_of(car), slot, relay);
}

void ImpactAudio::capture_network_impacts(const std::vector<const RigidBody3D*>& competitors, bool is_host) {
    if (!is_host) return;
    // Empty places are skipped but still counted, so a car's index stays its slot number.
    for (std::size_t slot = 0; slot < competitors.size(); ++slot)
        if (competitors[slot]) observe_body(*competitors[slot], static_cast<int>(slot), true);
}

Record ImpactAudio::network_events_record() const {
    Record list = Record::array();
    for (const AudioEvent& e : network_events) list.push_back(e.to_record());
    return list;
}

// Ids restart at 1 after this, while the version still moves forward, so a reader comparing
// versions notices the emptied ring. `variants` is kept, so the no-repeat rule carries over.
void ImpactAudio::clear_impacts() {
    pair_times.clear();
    network_events.clear();
    network_event_seq = 0;
    ++network_events_version;
}

}  // namespace velkstra::game
