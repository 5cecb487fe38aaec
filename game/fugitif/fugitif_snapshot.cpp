/*
 * Carries a round's state out to a plain record and back through an in-between struct. Outward,
 * capture copies the match into the struct and to_record writes it; inward, from_record checks a
 * whole record into a struct and apply writes that into a match. The field tables serve both
 * directions, so a field's key and range stand in one place. Trucks are matched by slot and
 * pursuers by their place in the list, so a snapshot only fits a round with the same number of
 * each.
 */
#include "game/fugitif/fugitif_snapshot.hpp"

#include <optional>

#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/match/snapshot_fields.hpp"

namespace velkstra::game {

namespace {

namespace cfg = fugitif_config;
namespace fields = snapshot_fields;
using Body = FugitifSnapshot::Body;
using Rig = FugitifSnapshot::Rig;
using Chaser = FugitifSnapshot::Chaser;

// Bounds a body's spin as well as its velocity in the table below.
constexpr double SPEED = FugitifSnapshot::MAX_SPEED;
constexpr double FAR = FugitifSnapshot::MAX_COORDINATE;

// A round that has begun is never idle.
std::optional<MatchPhase> round_phase(std::string_view name) {
    // An unknown name and the idle phase end the same way, with no phase, so the clock read can
    // refuse both.
    const auto phase = phase_from_name(name);
    if (!phase || *phase == MatchPhase::Idle) return std::nullopt;
    return phase;
}

// The empty reason belongs to a truck still in the round; from_record refuses a row whose reason
// and alive flag disagree.
constexpr std::string_view REASONS[] = {"", "captured", "overturned", "fall"};

// These fields sit at the top level of the record, beside the version. The frame's upper bound,
// 2^40, passes through a double without loss, since a double holds whole numbers exactly up to
// 2^53.
const fields::Field<FugitifSnapshot> CLOCK[] = {
    fields::phase("phase", &FugitifSnapshot::phase, {phase_name, round_phase}),
    fields::real("countdown", &FugitifSnapshot::countdown, 0.0, cfg::COUNTDOWN),
    fields::real("elapsed", &FugitifSnapshot::elapsed, 0.0, cfg::LIMIT_SECONDS),
    fields::whole("frame", &FugitifSnapshot::frame, 0, double(std::int64_t{1} << 40)),
};

// Packed, a body is the 13 whole numbers of a snapshot's actor row: its position in cm, its
// rotation in ten-thousandths (the quaternion as its basis gives it), its velocity in cm/s and its
// spin in thousandths.
constexpr int ROW = FugitifSnapshot::ACTOR_ROW;
// The 13 numbers are 3 for position, 4 for rotation, 3 for velocity and 3 for spin. At these
// scales a position of 12.34 m packs as 1234 and a spin of 1.5 as 1500, so anything finer than one
// unit is lost in the packed form.
const fields::Field<Body> BODY[] = {
    fields::packed_pose(ROW, 0, 100.0, 10000.0, false, fields::pose("pose", &Body::pose, FAR)),
    fields::packed(ROW, 1, 100.0, fields::vector("velocity", &Body::velocity, SPEED)),
    fields::packed(ROW, 2, 1000.0, fields::vector("spin", &Body::spin, SPEED)),
};

constexpr double ROUTE = 1.0e7;  // metres of route, far beyond any round
// Stations and the cursor may be negative, the total may not. The table checks each value alone;
// from_record adds the rule that furthest is not behind cursor.
const fields::Field<UsefulDistance> DISTANCE[] = {
    fields::flag("initialized", &UsefulDistance::initialized),
    fields::real("last_station", &UsefulDistance::last_station, -ROUTE, ROUTE),
    fields::vector("last_position", &UsefulDistance::last_position, FAR),
    fields::real("cursor", &UsefulDistance::cursor, -ROUTE, ROUTE),
    fields::real("furthest", &UsefulDistance::furthest, -ROUTE, ROUTE),
    fields::real("total", &UsefulDistance::total, 0.0, ROUTE),
};

const fields::Field<DriveInput> COMMAND[] = {
    fields::flag("gas", &DriveInput::gas),
    fields::flag("brake", &DriveInput::brake),
    fields::real("steer", &DriveInput::steer, -1.0, 1.0),
};

// Written as a list: [seconds, airborne, acquired, contact, entry_time].
constexpr double HOLD_SECONDS = 1.0e4;
// The list carries no keys, so the order of these rows is the format: moving or inserting one
// changes what each place in a written record means.
const fields::Field<DeckHold> HOLD[] = {
    fields::real("seconds", &DeckHold::seconds, 0.0, HOLD_SECONDS),
    fields::real("airborne", &DeckHold::airborne, 0.0, HOLD_SECONDS),
    fields::flag("acquired", &DeckHold::acquired),
    fields::flag("contact", &DeckHold::contact),
    fields::real("entry_time", &DeckHold::entry_time, 0.0, HOLD_SECONDS),
};

// The gauge is checked by its own restore; the holds, one per pursuer, follow the table.
const fields::Field<Rig> RIG[] = {
    fields::nested<&Rig::tractor, BODY>("tractor"),
    fields::nested<&Rig::trailer, BODY>("trailer"),
    fields::any("resources", &Rig::resources),
    fields::flag("alive", &Rig::alive),
    fields::text("reason", &Rig::reason, REASONS),
    fields::nested<&Rig::distance, DISTANCE>("distance"),
    fields::whole("ejections", &Rig::ejections, 0, 1 << 20),
    fields::real("flipped", &Rig::flipped, 0.0, 1.0e4),
    fields::real("steer", &Rig::steer, -1.0, 1.0),
    fields::real("brake_hold", &Rig::brake_hold, 0.0, 1.0e4),
    fields::flag("reverse", &Rig::reverse),
    fields::nested<&Rig::control, COMMAND>("control"),
};

// The target is a truck slot.
const fields::Field<Chaser> CHASER[] = {
    fields::nested<&Chaser::body, BODY>("body"),
    fields::whole_to_count("target", &Chaser::target, 0, -1),
    fields::real("lock", &Chaser::lock, -1.0e4, 1.0e4),
};

FugitifSnapshot::Body body_now(const VehicleBody& body) {
    return {body.global_transform(), body.linear_velocity(), body.angular_velocity()};
}

// Contact samples gathered at the old pose say nothing about the new one, so they are dropped with
// the move.
void set_body(VehicleBody& body, const FugitifSnapshot::Body& b) {
    body.set_global_transform(b.pose);
    body.set_linear_velocity(b.velocity);
    body.set_angular_velocity(b.spin);
    body.contact_samples.clear();
}

}  // namespace

std::span<const snapshot_fields::Field<FugitifSnapshot::Body>> FugitifSnapshot::body_fields() { return BODY; }

// The holds are added by hand because their number follows the pursuers, which a fixed table
// cannot express.
Record FugitifSnapshot::to_record() const {
    Record rig_list = Record::array();
    for (const Rig& r : rigs) {
        Record rig = fields::write(r, RIG);
        Record holds = Record::array();
        for (const DeckHold& h : r.holds) holds.push_back(fields::write_list(h, HOLD));
        rig["holds"] = std::move(holds);
        rig_list.push_back(std::move(rig));
    }
    Record chasers = Record::array();
    for (const Chaser& c : pursuers) chasers.push_back(fields::write(c, CHASER));
    Record out = Record::object();
    out["version"] = VERSION;
    fields::write_into(out, *this, CLOCK);
    out["rigs"] = std::move(rig_list);
    out["pursuers"] = std::move(chasers);
    return out;
}

// Builds the struct without touching a match, so a refused record has no effect. The failure text
// names the section that did not pass.
Result<FugitifSnapshot> FugitifSnapshot::from_record(const Record& record) {
    using R = Result<FugitifSnapshot>;
    if (!record.is_object()) return R::failure("not_an_object");
    // Checked ahead of the fields, so a record of another version is reported as such and not as a
    // bad clock.
    if (records::as_integer(record.value("version", Record())) != VERSION) return R::failure("version");
    FugitifSnapshot s;
    if (!fields::read(record, s, CLOCK)) return R::failure("clock");

    const Record rigs = record.value("rigs", Record());
    const Record chasers = record.value("pursuers", Record());
    if (!chasers.is_array() || chasers.size() > static_cast<std::size_t>(MAX_PURSUERS)) return R::failure("pursuers");
    if (!rigs.is_array() || rigs.empty() || rigs.size() > 2) return R::failure("rigs");
    for (const Record& row : rigs) {
        Rig r;
        // A row with alive true and reason "fall" is refused, and so is alive false with an empty
        // reason. A furthest of 120 with a cursor at 130 is refused too.
        if (!fields::read(row, r, RIG) || r.alive != r.reason.empty() || r.distance.furthest < r.distance.cursor)
            return R::failure("rigs");
        // The gauge's own check, on a scratch gauge so nothing is touched before the whole record passed.
        Resources probe;
        if (!probe.restore(r.resources).ok) return R::failure("rigs");
        const Record holds = row.value("holds", Record());
        // One hold per pursuer: with 4 pursuers each truck must bring exactly 4. apply indexes the
        // holds by pursuer and relies on this.
        if (!holds.is_array() || holds.size() != chasers.size()) return R::failure("rigs");
        for (const Record& h : holds) {
            DeckHold hold;
            if (!fields::read_list(h, hold, HOLD)) return R::failure("rigs");
            r.holds.push_back(hold);
        }
        s.rigs.push_back(std::move(r));
    }
    for (const Record& row : chasers) {
        Chaser c;
        // The truck count bounds the target: with one truck only slot 0 passes, with two 0 or 1.
        if (!fields::read(row, c, CHASER, static_cast<std::int64_t>(rigs.size()))) return R::failure("pursuers");
        s.pursuers.push_back(c);
    }
    return R::success(std::move(s));
}

FugitifSnapshot FugitifSnapshot::capture(const FugitifMatch& match) {
    FugitifSnapshot s;
    s.phase = match.phase();
    s.countdown = match.countdown();
    s.elapsed = match.elapsed();
    s.frame = match.frame();
    for (std::size_t slot = 0; slot < match.rigs().size(); ++slot) {
        const TruckRig& rig = *match.rigs()[slot];
        Rig r;
        r.tractor = body_now(*rig.tractor);
        r.trailer = body_now(*rig.trailer);
        r.resources = rig.resources.snapshot().to_record();
        r.alive = rig.alive;
        r.reason = rig.reason;
        r.distance = rig.distance_measure;
        r.ejections = rig.ejections;
        r.flipped = rig.flipped_time;
        r.steer = rig.steer_value;
        r.brake_hold = rig.brake_hold;
        r.reverse = rig.reverse_engaged;
        r.control = rig.control;
        const DeckContext& context = *match.contexts()[slot];
        for (const VehicleBody* body : match.pursuer_bodies()) {
            // A pursuer with no entry in this deck's holds gets a default one, which keeps the
            // list as long as the pursuer list and in its order.
            const auto hold = context.deck_holds.find(body->instance_id().value);
            r.holds.push_back(hold != context.deck_holds.end() ? hold->second : DeckHold());
        }
        s.rigs.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < match.pursuer_bodies().size(); ++i)
        s.pursuers.push_back({body_now(*match.pursuer_bodies()[i]), match.targets()[i], match.locks()[i]});
    return s;
}

// Every check comes before the first write, so a failure leaves the match as it was. The parallel
// lists are compared too, because the loops below index them without further tests.
Result<bool> FugitifSnapshot::apply(FugitifMatch& match) const {
    using R = Result<bool>;
    if (rigs.size() != match.rigs().size() || match.contexts().size() != match.rigs().size()) return R::failure("rig_count");
    if (pursuers.size() != match.pursuer_bodies().size() || match.targets().size() != pursuers.size() ||
        match.locks().size() != pursuers.size() || match.bots().size() != pursuers.size() || match.drives().size() != pursuers.size())
        return R::failure("pursuer_count");
    // Neither side may be over: a finished snapshot is refused, and so is a match that has
    // finished or already holds a result.
    if (phase == MatchPhase::Finished || !match.result().empty() || match.phase() == MatchPhase::Finished)
        return R::failure("finished");

    match.phase_ = phase;
    match.countdown_ = countdown;
    match.elapsed_ = elapsed;
    match.frame_ = frame;
    // Bodies are thawed before their poses and velocities are written; the freeze that suits the
    // restored phase comes back in the last call.
    match.thaw_for_restore();
    for (std::size_t slot = 0; slot < rigs.size(); ++slot) {
        const Rig& r = rigs[slot];
        TruckRig& rig = *match.rigs()[slot];
        set_body(*rig.tractor, r.tractor);
        set_body(*rig.trailer, r.trailer);
        rig.resources.restore(r.resources);  // checked in from_record
        rig.alive = r.alive;
        rig.reason = r.reason;
        rig.distance_measure = r.distance;
        // The rig keeps the total in a second place, which the snapshot does not store, so it is
        // set again from the measure.
        rig.distance = r.distance.total;
        rig.ejections = r.ejections;
        rig.flipped_time = r.flipped;
        rig.steer_value = r.steer;
        rig.brake_hold = r.brake_hold;
        rig.reverse_engaged = r.reverse;
        rig.control = r.control;
        DeckContext& context = *match.contexts()[slot];
        // Holds are keyed by the ids of this match's own bodies. The snapshot stores no ids, only
        // the order, so hold i goes to whichever body is pursuer i here.
        for (std::size_t i = 0; i < pursuers.size(); ++i)
            context.deck_holds[match.pursuer_bodies()[i]->instance_id().value] = r.holds[i];
    }
    for (std::size_t i = 0; i < pursuers.size(); ++i) {
        set_body(*match.pursuer_bodies()[i], pursuers[i].body);
        match.targets_[i] = pursuers[i].target;
        match.locks_[i] = pursuers[i].lock;
    }
    // Must stay last: it works from the phase, bodies and rigs written above.
    match.settle_after_restore();
    return R::success(true);
}

}  // namespace velkstra::game
