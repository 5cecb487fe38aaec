// Private to engine/physics: Bullet's dynamics world with a cheaper pass over the bounding boxes.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace velkstra::physics_detail {

// Bullet refreshes every object's box in the broadphase at each step, still scenery included.
// A still body whose box is the one its proxy already holds gets from that refresh only its move
// to the broadphase's current stage; that move is made here directly, without working the box
// out again. Everything else takes Bullet's own update, so the broadphase ends each step as it
// would have. A still body's colliders never change in place (a change rebuilds the body and
// gives it a new proxy); a moved one is caught by its pose.
class AabbKeepingWorld : public btDiscreteDynamicsWorld {
public:
    AabbKeepingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config);
    void updateAabbs() override;
    // Boxes taken as kept in the last pass, for the tests.
    int kept_last_pass() const { return kept_last_pass_; }

private:
    struct KeptBox {
        int proxy_id = -1;
        const btCollisionShape* shape = nullptr;
        btTransform pose;
        btVector3 low, high;
    };
    std::vector<KeptBox> kept_;  // by the object's place in the world's list
    int kept_last_pass_ = 0;
};

}  // namespace velkstra::physics_detail
