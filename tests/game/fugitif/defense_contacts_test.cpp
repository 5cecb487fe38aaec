// Which contacts count as an outside push on a pursuer or a rig: the other body's kind, the allowed
// bodies, the trucks-only rule, and the size of the push against the body's mass.
#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/fugitif/defense_contacts.hpp"

namespace velkstra::game {
namespace {

using defense_contacts::Contact;

// Leaves `exists` and `allowed` at their defaults, so a case that needs either one sets it by hand
// afterwards.
Contact contact(bool rigid, bool obstacle, bool rig, float impulse) {
    Contact c;
    c.rigid = rigid;
    c.obstacle = obstacle;
    c.rig = rig;
    c.impulse = Vector3(impulse, 0.0f, 0.0f);
    return c;
}

TEST(FugitifDefenseContacts, WhichPushesCount) {
    struct Case {
        const char* name;
        Contact c;
        double mass;
        bool trucks_only;
        bool expected;
    };
    // At 500 on 1200 kg the push is far above the limit, so only the cleared `exists` can turn the
    // answer to false. The `own` contact below works the same way with `allowed`.
    Contact gone = contact(true, false, false, 500.0f);
    gone.exists = false;
    Contact own = contact(true, false, true, 500.0f);
    own.allowed = true;
    // The push is judged as impulse over mass, and the limit lies between 140/1200 = 0.117,
    // refused, and 400/2600 = 0.154, counted. The 300 kg body shows the mass floor: 75/300 = 0.25
    // would count, but 75/650 = 0.115 does not.
    const Case cases[] = {
        {"another car, hard", contact(true, false, false, 200.0f), 1200.0, false, true},
        {"another car, a nudge", contact(true, false, false, 140.0f), 1200.0, false, false},
        {"light bodies are judged at 650 kg", contact(true, false, false, 75.0f), 300.0, false, false},
        {"a course obstacle", contact(false, true, false, 400.0f), 2600.0, false, true},
        {"plain static scenery", contact(false, false, false, 4000.0f), 2600.0, false, false},
        {"a body already freed", gone, 1200.0, false, false},
        {"this rig itself", own, 1200.0, false, false},
        {"trucks only: a pursuer is ignored", contact(true, false, false, 4000.0f), 2600.0, true, false},
        {"trucks only: the other truck", contact(true, false, true, 400.0f), 2600.0, true, true},
        {"trucks only: an obstacle", contact(false, true, false, 400.0f), 2600.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defense_contacts::external({c.c}, c.mass, c.trucks_only), c.expected);
    }
}

TEST(FugitifDefenseContacts, ReadsTheOtherBodyOfEachRow) {
    auto trailer = std::make_unique<RigidBody3D>("Trailer");
    auto other_truck = std::make_unique<RigidBody3D>("OtherTractor");
    // This metadata is what makes the body a rig: the trucks-only check below accepts it, though
    // it is a rigid body just like a pursuer.
    other_truck->set_meta("rig_slot", 1);
    auto crate = std::make_unique<StaticBody3D>("Crate");
    crate->set_meta("fugitif_obstacle", true);
    auto ground = std::make_unique<StaticBody3D>("Ground");

    auto row = [](CollisionObject3D* other, float impulse) {
        ContactSample s;
        s.other = other;
        s.impulse = Vector3(0.0f, 0.0f, impulse);
        return s;
    };
    const std::vector<const CollisionObject3D*> allowed{trailer.get(), ground.get()};
    EXPECT_FALSE(defense_contacts::external({row(trailer.get(), 900.0f), row(ground.get(), 9000.0f)}, 1200.0, allowed, false));
    // One counting row is enough. The ground comes first and is ignored however hard it presses,
    // then the crate counts with 400/1200 = 0.33.
    EXPECT_TRUE(defense_contacts::external({row(ground.get(), 9000.0f), row(crate.get(), 400.0f)}, 1200.0, allowed, false));
    EXPECT_TRUE(defense_contacts::external({row(other_truck.get(), 400.0f)}, 2600.0, allowed, true));
    CollisionObject3D* freed = other_truck.get();
    // The row has to be built while the tractor still exists. After the reset its impulse would
    // still be large enough, 4000/2600 = 1.54, so the false result can only come from noticing
    // that the body is gone.
    const ContactSample stale = row(freed, 4000.0f);
    other_truck.reset();
    EXPECT_FALSE(defense_contacts::external({stale}, 2600.0, allowed, true));
}

}  // namespace
}  // namespace velkstra::game
