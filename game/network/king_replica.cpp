#include "game/network/king_replica.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/rigid_body3d.hpp"
#include "game/core/numbers.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/round/hold_state.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/round/king_round.hpp"
#include "game/vehicles/contact_impact.hpp"

namespace velkstra::game {

namespace {

using records::field;

// --- packed snapshots ---
// Each record's fields travel by their packing in KingSnapshot's tables; what lies beside the
// records (the version and car count, the recovery counts, the hold states) and the impact
// packets are packed here.

namespace fields = snapshot_fields;

constexpr double MILLI = 1000.0, CENTI = 100.0, TENTHS = 10.0;
// A contact-impact packet packed: its serial and remaining time, then its point and power only
// while it shows (most of the time nothing does).
constexpr std::size_t IMPACT_WIDTH = 6;
constexpr std::size_t IMPACT_IDLE = 2, IMPACT_SHOWN = 4;

// A contact-impact packet: serial, remaining (thousandths), and while it shows x, y, z
// (decimetres: where the sparks fly) and power (hundredths).
void pack_impact(fields::Packer& p, const Record& packet) {
    if (!ContactImpact::valid_state(packet)) {
        p.ok = false;
        return;
    }
    p.put(packet[0].get<double>(), 1.0);
    const bool shown = packet.size() == IMPACT_WIDTH;
    p.put(shown ? packet[5].get<double>() : 0.0, MILLI);
    if (!shown) return;
    const double scales[] = {TENTHS, TENTHS, TENTHS, CENTI};
    for (std::size_t i = 1; i < 5; ++i) p.put(packet[i].get<double>(), scales[i - 1]);
}

Record unpack_impact(fields::Unpacker& u) {
    const double serial = u.next(1.0);
    const double remaining = u.next(MILLI);
    Record packet = Record::array({serial});
    if (remaining > 0.0) {
        const double x = u.next(TENTHS), y = u.next(TENTHS), z = u.next(TENTHS), power = u.next(CENTI);
        packet = Record::array({serial, x, y, z, power, remaining});
    }
    if (u.ok && !ContactImpact::valid_state(packet)) u.ok = false;
    return packet;
}

// Each record's packed parts, in their places, and how many whole numbers a list holds.
struct PackedLayout {
    std::vector<const fields::Field<KingSnapshot>*> clock;
    std::vector<const fields::Field<TruckSnapshot>*> truck, truck_shown;
    std::vector<const fields::Field<CarSnapshot>*> car, car_shown;
    std::vector<const fields::Field<ScoreRowSnapshot>*> row;
    std::size_t head;   // version and car count, the clock, the truck
    std::size_t car_width;    // a car's record and its recovery count
    std::size_t row_width;
    std::size_t shown_width;  // what a guest shows of a car, its hold state and its idle impact
    std::size_t truck_width;  // what a guest shows of the truck
    std::size_t max_cars;
    // Without any impact showing; each showing one adds IMPACT_SHOWN.
    std::size_t length(std::size_t n) const { return head + n * (car_width + row_width + shown_width) + truck_width; }
};

// The room's schema takes lists of at most 512 values: a round with more cars than fit keeps the
// ordinary form, and a longer list is refused before it is read.
const PackedLayout& packed_layout() {
    static const PackedLayout layout = [] {
        constexpr int MOTION = KingSnapshot::PACKED_MOTION, SHOWN = KingSnapshot::PACKED_SHOWN;
        PackedLayout l;
        l.clock = fields::layout(KingSnapshot::clock_fields(), MOTION);
        l.truck = fields::layout(KingSnapshot::truck_fields(), MOTION);
        l.truck_shown = fields::layout(KingSnapshot::truck_fields(), SHOWN);
        l.car = fields::layout(KingSnapshot::car_fields(), MOTION);
        l.car_shown = fields::layout(KingSnapshot::car_fields(), SHOWN);
        l.row = fields::layout(KingSnapshot::row_fields(), MOTION);
        l.head = 2 + fields::packed_width(l.clock) + fields::packed_width(l.truck);
        l.car_width = fields::packed_width(l.car) + 1;
        l.row_width = fields::packed_width(l.row);
        l.shown_width = fields::packed_width(l.car_shown) + 1 + IMPACT_IDLE;
        l.truck_width = fields::packed_width(l.truck_shown);
        l.max_cars = (512 - l.head - l.truck_width) / (l.car_width + l.row_width + l.shown_width + IMPACT_SHOWN);
        return l;
    }();
    return layout;
}

// The keys of `from` put into `into`, after what it holds.
void merge(Record& into, const Record& from) {
    for (auto& [key, value] : from.items()) into[key] = value;
}

}  // namespace

Record KingReplica::hold_states(const KingRound& scene) {
    std::vector<const DeckHold*> trackers;
    for (RigidBody3D* body : scene.competitors()) {
        const MatchCar* car = scene.match_car(body);
        trackers.push_back(car ? &car->hold : nullptr);
    }
    return hold_state::to_record(hold_state::local_states(trackers, scene.round_score()));
}

Record KingReplica::snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick, bool full, const Record& audio_events) {
    // The match state and the award events of a realtime one follow in the auxiliary record.
    Record state = scene.to_record(full);
    Record corrections = Record::array();
    for (RigidBody3D* body : scene.competitors()) {
        const MatchCar* car = scene.match_car(body);
        corrections.push_back(car ? car->recovery.count : 0);
    }
    Record out{{"type", "snapshot"}, {"epoch", epoch},  {"tick", tick}, {"state", std::move(state)},
               {"corrections", std::move(corrections)}, {"hold_states", hold_states(scene)}};
    if (full) out["audio_events"] = audio_events.is_array() ? audio_events : Record::array();
    return out;
}

Record KingReplica::auxiliary(const KingRound& scene, std::int64_t epoch, std::int64_t tick, const Record& audio_events) {
    return Record{{"type", "race_aux"},
                  {"epoch", epoch},
                  {"tick", tick},
                  {"match", scene.match_info().to_record()},
                  {"events", KingSnapshot::events_record(scene.round_score().events)},
                  {"audio_events", audio_events.is_array() ? audio_events : Record::array()}};
}

Record KingReplica::auxiliary_change(Record aux, Record& sent) {
    if (!sent.is_object()) sent = Record::object();
    // How many more records each field still goes in unchanged: realtime, a record may be lost,
    // and a guest that lost the one change of a field would hold the old one until the next.
    // (Kept beside the fields; `sent` is an ordered object, so no reference into it is held.)
    if (!sent.contains("copies") || !sent["copies"].is_object()) sent["copies"] = Record::object();
    // Taken, not copied: the match state alone weighs kilobytes.
    Record out = std::move(aux);
    for (const char* name : {"match", "events", "audio_events"}) {
        const auto it = out.find(name);
        if (it == out.end()) continue;
        const auto before = sent.find(name);
        if (before == sent.end() || *before != *it) {
            sent[name] = *it;
            sent["copies"][name] = AUXILIARY_COPIES - 1;
            continue;
        }
        const std::int64_t left = sent["copies"].value(name, std::int64_t{0});
        if (left > 0) sent["copies"][name] = left - 1;
        else out.erase(name);
    }
    return out;
}

Record KingReplica::packed(const Record& snapshot) {
    const Record& state = field(snapshot, "state");
    if (field(snapshot, "type") != Record("snapshot") || !state.is_object() || state.contains("match")) return snapshot;
    const Record &clock = field(state, "clock"), &truck = field(state, "truck"), &cars = field(state, "cars"), &rows = field(state, "rows");
    const Record& corrections = field(snapshot, "corrections");
    const Record& holds = field(snapshot, "hold_states");
    const PackedLayout& layout = packed_layout();
    if (!cars.is_array() || !rows.is_array() || cars.size() != rows.size() || cars.size() > layout.max_cars) return snapshot;
    if (!corrections.is_array() || corrections.size() != cars.size() || !state.contains("version")) return snapshot;
    if (!hold_state::valid_states(holds, static_cast<int>(cars.size()))) return snapshot;
    fields::Packer p;
    if (!state["version"].is_number()) return snapshot;
    p.put(state["version"].get<double>(), 1.0);
    p.put(static_cast<double>(cars.size()), 1.0);
    fields::pack(p, clock, layout.clock);
    fields::pack(p, truck, layout.truck);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        fields::pack(p, cars[i], layout.car);
        if (numbers::count_or(corrections[i], -1) < 0) return snapshot;
        p.put(corrections[i].get<double>(), 1.0);
    }
    for (const Record& row : rows) fields::pack(p, row, layout.row);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        fields::pack(p, cars[i], layout.car_shown);
        p.put(holds[i].get<double>(), 1.0);
        pack_impact(p, field(cars[i], "impact"));
    }
    fields::pack(p, truck, layout.truck_shown);
    if (!p.ok) return snapshot;
    Record out = snapshot;
    out.erase("state");
    out.erase("corrections");
    out.erase("hold_states");
    out["packed"] = std::move(p.out);
    return out;
}

Record KingReplica::packed_snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick) {
    Record out;
    packed_snapshot_into(scene, epoch, tick, out);
    return out;
}

namespace {

// Whether `message` is a packed snapshot with its keys in their order: refilled in place, it
// reads as a new one would.
bool packed_shape(const Record& message) {
    static constexpr const char* KEYS[] = {"type", "epoch", "tick", "packed"};
    if (!message.is_object() || message.size() != 4) return false;
    std::size_t i = 0;
    for (const auto& [key, value] : message.items())
        if (key != KEYS[i++]) return false;
    return message["packed"].is_array();
}

}  // namespace

void KingReplica::packed_snapshot_into(const KingRound& scene, std::int64_t epoch, std::int64_t tick, Record& into) {
    // The ordinary form, then packed: what every case this one does not take gives.
    const auto through_record = [&] { into = packed(snapshot(scene, epoch, tick, false, Record())); };
    const KingSnapshot s = KingSnapshot::capture(scene, false);
    const PackedLayout& layout = packed_layout();
    const std::vector<RigidBody3D*>& bodies = scene.competitors();
    if (!s.match.is_null() || s.cars.size() != s.rows.size() || s.cars.size() > layout.max_cars || bodies.size() != s.cars.size())
        return through_record();
    const Record holds = hold_states(scene);
    if (!hold_state::valid_states(holds, static_cast<int>(s.cars.size()))) return through_record();
    // Each snapshot's list is some hundreds of numbers: made anew, it is allocated and then
    // torn down element by element at every send.
    if (!packed_shape(into)) into = Record{{"type", "snapshot"}, {"epoch", 0}, {"tick", 0}, {"packed", Record::array()}};
    fields::Packer p;
    p.out.swap(into["packed"]);
    p.out.get_ref<Record::array_t&>().clear();
    p.out.get_ref<Record::array_t&>().reserve(layout.length(s.cars.size()) + s.cars.size() * IMPACT_SHOWN);
    p.put(double(KingSnapshot::VERSION), 1.0);
    p.put(static_cast<double>(s.cars.size()), 1.0);
    fields::pack_written(p, s, layout.clock);
    fields::pack_written(p, s.truck, layout.truck);
    for (std::size_t i = 0; i < s.cars.size(); ++i) {
        fields::pack_written(p, s.cars[i], layout.car);
        const MatchCar* car = scene.match_car(bodies[i]);
        const double correction = car ? car->recovery.count : 0;
        if (numbers::count_or(Record(correction), -1) < 0) return through_record();
        p.put(correction, 1.0);
    }
    for (const ScoreRowSnapshot& row : s.rows) fields::pack_written(p, row, layout.row);
    for (std::size_t i = 0; i < s.cars.size(); ++i) {
        fields::pack_written(p, s.cars[i], layout.car_shown);
        p.put(holds[i].get<double>(), 1.0);
        pack_impact(p, s.cars[i].impact);
    }
    fields::pack_written(p, s.truck, layout.truck_shown);
    if (!p.ok) return through_record();
    into["epoch"] = epoch;
    into["tick"] = tick;
    into["packed"].swap(p.out);
}

KingWire KingReplica::wire(bool packed_form) {
    KingWire out;
    out.snapshot = &KingReplica::snapshot;
    out.auxiliary = &KingReplica::auxiliary;
    if (packed_form) {
        out.pack = &KingReplica::packed;
        out.packed_snapshot = &KingReplica::packed_snapshot_into;
        out.change = &KingReplica::auxiliary_change;
    }
    return out;
}

Record KingReplica::unpacked(const Record& message) {
    if (!message.is_object() || !message.contains("packed")) return message;
    const Record& list = message["packed"];
    const PackedLayout& layout = packed_layout();
    if (message.contains("state") || message.contains("corrections") || message.contains("hold_states") || !list.is_array() ||
        list.size() < layout.head)
        return Record();
    const double count = list[1].is_number() ? list[1].get<double>() : -1.0;
    if (!(count >= 0 && count <= double(layout.max_cars)) || std::trunc(count) != count) return Record();
    const std::size_t n = static_cast<std::size_t>(count);
    fields::Unpacker u(list, layout.length(n), layout.length(n) + n * IMPACT_SHOWN);
    Record state = Record::object();
    state["version"] = u.whole();
    u.next(1.0);  // the count, read above
    Record clock = fields::unpack(u, layout.clock);
    Record truck = fields::unpack(u, layout.truck);
    Record cars = Record::array(), rows = Record::array(), corrections = Record::array();
    for (std::size_t i = 0; i < n; ++i) {
        cars.push_back(fields::unpack(u, layout.car));
        corrections.push_back(u.whole());
    }
    for (std::size_t i = 0; i < n; ++i) rows.push_back(fields::unpack(u, layout.row));
    Record holds = Record::array();
    for (std::size_t i = 0; i < n; ++i) {
        merge(cars[i], fields::unpack(u, layout.car_shown));
        holds.push_back(u.whole());
        cars[i]["impact"] = unpack_impact(u);
    }
    merge(truck, fields::unpack(u, layout.truck_shown));
    if (!u.done() || !hold_state::valid_states(holds, static_cast<int>(n))) return Record();
    state["clock"] = std::move(clock);
    state["truck"] = std::move(truck);
    state["cars"] = std::move(cars);
    state["rows"] = std::move(rows);
    Record out = message;
    out.erase("packed");
    out["state"] = std::move(state);
    out["corrections"] = std::move(corrections);
    out["hold_states"] = std::move(holds);
    return out;
}

namespace {

class PackedKingForm final : public KingForm {
public:
    Record plain(const Record& message) const override { return KingReplica::unpacked(message); }
};

}  // namespace

const KingForm& KingReplica::packed_form() {
    static const PackedKingForm form;
    return form;
}

}  // namespace velkstra::game
