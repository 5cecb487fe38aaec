// Private to engine/physics: the world's constraint solver. Bullet's sequential-impulse solver
// with its contact rows built and solved here, inline: the same float operations in the same
// order, so every body ends each step with the very bits Bullet's own solver gives it.
#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <vector>

class btRigidBody;

namespace velkstra::physics_detail {

struct SolverRowBody;
struct SolverRowLink;

class ContactRowSolver : public btSequentialImpulseConstraintSolver {
public:
    ContactRowSolver();
    ~ContactRowSolver() override;

protected:
    void convertBodies(btCollisionObject** bodies, int count, const btContactSolverInfo& info) override;
    void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int body_count, btPersistentManifold** manifolds,
                                                       int manifold_count, btTypedConstraint** constraints, int constraint_count,
                                                       const btContactSolverInfo& info, btIDebugDraw* debug) override;
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int body_count, btPersistentManifold** manifolds,
                                  int manifold_count, btTypedConstraint** constraints, int constraint_count,
                                  const btContactSolverInfo& info, btIDebugDraw* debug) override;

private:
    int solver_body(btCollisionObject& body, btScalar step);
    void convert_manifold(btPersistentManifold& manifold, const btContactSolverInfo& info);
    // The rows of a manifold's points, by whether each side is a moving body or the fixed one.
    template <bool HasA, bool HasB>
    void convert_points(btPersistentManifold& manifold, int body_a, int body_b, const SolverRowBody* a, const SolverRowBody* b,
                        const btContactSolverInfo& info);
    // What the rows read of a solver body, read once a group: none of it changes while the
    // group's rows are made (warm starting moves only the velocity changes).
    const SolverRowBody& row_body(int id);
    std::vector<SolverRowBody> row_bodies_;  // by solver body
    std::vector<unsigned> row_body_group_;   // the group each was read for
    unsigned group_ = 0;
    // Each contact row's bodies and what else its and its friction rows' iterations look up, made
    // with the rows, in the contact pool's order; their bodies are pointers into the pool at
    // link_base_. The friction rows up to linked_frictions_ are accounted for.
    std::vector<SolverRowLink> contact_links_;
    btSolverBody* link_base_ = nullptr;
    int linked_frictions_ = 0;
    bool frictions_follow_contacts_ = true;  // each contact's friction rows in one run, in contact order
    // Moves every link onto the pool where it now lies.
    void rebase_links();
    std::vector<btRigidBody*> gyroscopic_;  // the group's bodies that take the body-frame gyroscopic term
    // Links for the rows Bullet's own set-up just added.
    void link_made_rows();
};

// btRigidBody::computeGyroscopicImpulseImplicit_Body to the bit, for a step of `step` seconds.
btVector3 gyroscopic_body_impulse(const btRigidBody& body, btScalar step);

// Whether the solver takes its own rows for these settings; with any other it is Bullet's.
bool contact_rows_handle(const btContactSolverInfo& info);

}  // namespace velkstra::physics_detail
