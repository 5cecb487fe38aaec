// Private to engine/physics: Bullet's dynamics world with a cheaper pass over the bounding boxes
// and over the islands; every step ends as Bullet's own world would end it, to the bit.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace velkstra::physics_detail {

// Bullet refreshes every object's box in the broadphase at each step, still scenery included.
// A still body whose box is the one its proxy already holds gets from that refresh only its move
// to the broadphase's current stage; that move is made here directly, without working the box
// out again. Every other box is worked out as Bullet's update works it out and handed to the
// broadphase by Bullet's own steps, but for the walk of its two trees that looks for the pairs a
// moved leaf now meets: that walk meets one box, not a tree, and is made as a plain walk of nodes
// in Bullet's order, so the broadphase ends each step as it would have, its pairs in the same
// order. A still body's colliders never change in place (a change rebuilds the body and gives it
// a new proxy); a moved one is caught by its pose.
class LeanDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    LeanDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config);
    void updateAabbs() override;
    // Bullet's updateSingleAabb, made as the pass above makes it.
    void update_box(btCollisionObject& object);
    // Bullet's islands and batches, with each manifold's island worked out once for the sort.
    void solveConstraints(btContactSolverInfo& info) override;
    // Bullet's predictive contacts, the pose prediction left out for bodies that sweep nothing.
    void createPredictiveContacts(btScalar step) override;
    // Boxes taken as kept in the last pass, for the tests.
    int kept_last_pass() const { return kept_last_pass_; }
    // The pass's own reading of a compound's box (btCompoundShape::getAabb's), for the tests.
    static void compound_box(const btCompoundShape& shape, const btTransform& pose, btVector3& low, btVector3& high);

private:
    struct KeptBox {
        int proxy_id = -1;
        const btCollisionShape* shape = nullptr;
        btTransform pose;
        btVector3 low, high;
    };
    std::vector<KeptBox> kept_;  // by the object's place in the world's list
    btDbvtBroadphase* box_tree();
    void refresh_box(btDbvtBroadphase& tree, btCollisionObject& object, btDbvtProxy* proxy);
    // btDbvtBroadphase::setAabb, step for step, with its walk of each tree against the proxy's
    // leaf made as a walk of nodes against one box (the same nodes, the same order).
    void set_box(btDbvtBroadphase& tree, btDbvtProxy* proxy, const btVector3& low, const btVector3& high);
    void meet_leaf(btDbvtBroadphase& tree, const btDbvtNode* root, const btDbvtNode* leaf);
    std::vector<const btDbvtNode*> walk_;  // meet_leaf's stack
    // The broadphase as a tree, worked out again only when the world is given another.
    const btBroadphaseInterface* cast_from_ = nullptr;
    btDbvtBroadphase* tree_ = nullptr;
    int kept_last_pass_ = 0;

    void build_islands();
    void process_islands(const btContactSolverInfo& info, btTypedConstraint** constraints, int constraint_count);
    void add_island(const btContactSolverInfo& info, btCollisionObject** bodies, int body_count, btPersistentManifold** manifolds,
                    int manifold_count, int island, btTypedConstraint** constraints, int constraint_count);
    void solve_batch(const btContactSolverInfo& info);
    // The manifolds the islands take, in the dispatcher's order, and each one's island (the
    // first island_count_ of each list; the lists only grow).
    std::vector<int> island_keys_;
    std::vector<btPersistentManifold*> island_manifolds_;
    int island_count_ = 0;
    btAlignedObjectArray<btCollisionObject*> island_bodies_;
    btAlignedObjectArray<btPersistentManifold*> island_manifold_list_;  // in island order
    btAlignedObjectArray<int> sorted_islands_;                          // their islands
    // The last sort: its keys in manifold order and, for each place, the manifold it took.
    std::vector<int> last_keys_, sorted_from_;
    struct IslandPlace {
        int island;
        int place;
    };
    btAlignedObjectArray<IslandPlace> sort_work_;
    // The batch handed to the solver once it holds enough rows (Bullet's minimum batch size).
    std::vector<btCollisionObject*> batch_bodies_;
    std::vector<btPersistentManifold*> batch_manifolds_;
    btAlignedObjectArray<btTypedConstraint*> batch_constraints_;
};

}  // namespace velkstra::physics_detail
