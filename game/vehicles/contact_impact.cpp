/*
 * Reduces the contact rows of each physics step to at most one new hit and carries that hit
 * between machines as a small record. `capture` keeps a memory per touched body in `pairs`, which
 * separates a new blow from contact that merely continues. `packet` writes the current hit, and
 * `accept` loads a received one after the validators have checked its shape and ranges. Both sides
 * share the serial and power limits, so a change to them affects sending and receiving alike.
 */
#include "game/vehicles/contact_impact.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/math/mathf.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game {

namespace {

constexpr double FRESH_SECONDS = 0.16;
constexpr double FORGET_SECONDS = 1.0;
// Extra velocity change in m/s that a continuing contact needs before it counts as another hit.
constexpr double GROWTH = 1.5;
constexpr double VERTICAL_WEIGHT = 0.28;
constexpr double SERIAL_MAX = 2147483646.0;
constexpr double COORDINATE_MAX = 100000.0;

double rounded(double v, double unit) { return std::round(v / unit) * unit; }

std::optional<double> finite_number(const Record& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

void ContactImpact::capture(VehicleBody& body, const std::vector<ContactSample>& samples, double dt) {
    const double mass = body.mass();
    const double step = std::isfinite(dt) ? std::max(0.0, dt) : 0.0;
    clock += step;
    remaining = std::max(0.0, remaining - step);
    // Fades on every step, from 1 to 0 in one LIFETIME, whether or not there is contact.
    reaction = std::max(0.0, reaction - step / LIFETIME);

    // The strongest row per other collider, in first-appearance order.
    struct Kept {
        ObjectId other;
        Vector3 point;
        double power = 0.0;
        double planar = 0.0;
    };
    std::vector<Kept> kept;
    // Dividing the impulse by mass gives a velocity change; the floor of 1 also covers a zero or
    // non-finite mass.
    const double divisor = std::max(std::isfinite(mass) ? mass : 1.0, 1.0);
    for (const ContactSample& row : samples) {
        const Vector3 change = row.impulse / static_cast<float>(divisor);
        const double planar = std::hypot(static_cast<double>(change.x), static_cast<double>(change.z));
        // Vertical hits are weighted down so that landings rarely count: a 3 m/s drop gives 0.84
        // and stays below MIN_POWER, while 3 m/s sideways passes.
        const double amount = std::max(planar, std::abs(static_cast<double>(change.y)) * VERTICAL_WEIGHT);
        // Most rows are a resting wheel's: the other body is looked up only for a hit.
        if (!(amount >= MIN_POWER) || !row.other) continue;
        const ObjectId id = row.other.id();
        auto it = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.other == id; });
        if (it == kept.end()) {
            kept.push_back({id, row.point, amount, planar});
        } else if (amount > it->power) {
            it->point = row.point;
            it->power = amount;
            it->planar = planar;
        }
    }

    const Kept* winner = nullptr;
    for (const Kept& k : kept) {
        auto found = pairs.find(k.other);
        const Pair before = found == pairs.end() ? Pair{} : found->second;
        // A pair never seen starts at -100, so its first contact is fresh. Later rows refresh
        // `seen`, and pressing without a break longer than 0.16 s stays one contact.
        const bool fresh = clock - before.seen > FRESH_SECONDS;
        Pair after;
        after.seen = clock;
        // The peak is kept even when no cue fires, so slow growth does not retrigger: after 3 and
        // then 4, the next hit has to exceed 5.5.
        after.power = fresh ? k.power : std::max(before.power, k.power);
        pairs[k.other] = after;
        const bool candidate = fresh || k.power > before.power + GROWTH;
        if (candidate && (!winner || k.power > winner->power)) winner = &k;
    }
    for (auto it = pairs.begin(); it != pairs.end();) {
        // Dropping old pairs bounds the map. They are already past the fresh limit, so forgetting
        // them changes no later decision.
        if (clock - it->second.seen > FORGET_SECONDS) it = pairs.erase(it);
        else ++it;
    }

    if (winner) {
        serial = std::min<std::int64_t>(serial + 1, static_cast<std::int64_t>(SERIAL_MAX));
        remaining = LIFETIME;
        point = winner->point;
        power = math::clamp(winner->power, MIN_POWER, MAX_POWER);
        // Only the horizontal part loosens the car: 4 m/s or more gives the full reaction, about
        // 2.4 gives half. Taking the maximum keeps a weak hit from shortening a strong one.
        reaction = std::max(reaction, math::smoothstep(MIN_POWER, 4.0, winner->planar));
    }
    // Written on steps without a hit as well, or the body would never see the reaction fade.
    body.play.impact_reaction = reaction;
}

// Leaves `serial` and `clock` alone, so the next hit still gets a higher number than those already
// sent.
void ContactImpact::clear() {
    remaining = 0.0;
    power = 0.0;
    reaction = 0.0;
    pairs.clear();
}

Record ContactImpact::packet() const {
    if (remaining <= 0.0) return Record::array({serial});
    return Record::array({serial, rounded(point.x, 0.01), rounded(point.y, 0.01), rounded(point.z, 0.01),
                          rounded(power, 0.01), rounded(remaining, 0.001)});
}

bool ContactImpact::valid_state(const Record& entry) {
    // The size check comes first because the loop below fills a fixed array of six numbers.
    if (!entry.is_array() || (entry.size() != 1 && entry.size() != 6)) return false;
    double n[6] = {};
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const auto v = finite_number(entry[i]);
        if (!v) return false;
        n[i] = *v;
    }
    if (n[0] < 0.0 || n[0] > SERIAL_MAX || std::floor(n[0]) != n[0]) return false;
    if (entry.size() == 6) {
        // `capture` raises the serial before it shows a hit, so a full packet numbered 0 cannot be
        // genuine.
        if (n[0] == 0.0) return false;
        if (n[4] < MIN_POWER || n[4] > MAX_POWER) return false;
        // Zero is allowed because a remaining time under half a millisecond rounds down to it in
        // `packet`.
        if (n[5] < 0.0 || n[5] > LIFETIME) return false;
        for (int i = 1; i <= 3; ++i)
            if (std::abs(n[i]) > COORDINATE_MAX) return false;
    }
    return true;
}

bool ContactImpact::valid_states(const Record& states, int count) {
    // A negative count is refused before the cast, which would turn it into a huge unsigned size.
    if (!states.is_array() || count < 0 || states.size() != static_cast<std::size_t>(count)) return false;
    for (const Record& entry : states)
        if (!valid_state(entry)) return false;
    return true;
}

void ContactImpact::accept(VehicleBody& body, const Record& state, bool baseline) {
    // Only packets that passed valid_states arrive here; anything else is dropped defensively.
    if (!valid_state(state)) return;
    serial = static_cast<std::int64_t>(state[0].get<double>());
    if (state.size() == 6) {
        point = Vector3(state[1].get<float>(), state[2].get<float>(), state[3].get<float>());
        power = state[4].get<double>();
        remaining = state[5].get<double>();
    } else {
        // The short form only ends the display; the old `point` and `power` stay behind unused.
        remaining = 0.0;
    }
    if (baseline) body.play.impact_seen = serial;
}

}  // namespace velkstra::game
