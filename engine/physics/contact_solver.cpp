/*
 * Builds contact and friction rows for Bullet's constraint solver and solves them, along with
 * joint and rolling rows, in place of the base solver's own loops. convertContacts turns manifolds
 * into rows: a contact row for each point near enough, and one or two friction rows linked to it
 * by index. The split-impulse pass then corrects deep overlaps through separate push velocities,
 * and solveSingleIteration sweeps the row lists, gathering velocity changes in the solver bodies.
 * Rows and solver bodies live in the base class's pools, so modes or manifolds not handled here
 * can be passed to the base solver.
 */
#include "engine/physics/detail/contact_solver.hpp"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btMinMax.h>

#include <xmmintrin.h>

// Every expression below is Bullet's own (btSequentialImpulseConstraintSolver.cpp, 3.24, scalar
// rows), term for term: the build does not contract or reorder float operations, so the same
// order gives the same bits. What changes is the cost around them: rows solved inline instead of
// through two calls each, a row's impulse applied four lanes at a time, and the side of a row
// that meets the world's fixed body skipped where its share is known to be an exact zero.

namespace velkstra::physics_detail {
namespace {

// The modes Bullet's iterations and contact set-up take another way.
constexpr int OTHER_MODES = SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS |
                            SOLVER_ENABLE_FRICTION_DIRECTION_CACHING | SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION;

// Which side of a contact or friction row is the fixed body (the solver body without an
// original). Its row vectors are exact +0 (set to zero when the row is made) and its velocity
// changes stay +0 (nothing is ever applied to it), so its dot products are +0 and its impulse a
// no-op: `delta -= 0 * jac` keeps the bits of `delta -= (+0) * jac` for every jac.
enum class Fixed { None, A, B };

// A body's share of a row's impulse: btSolverBody::internalApplyImpulse's products and sums,
// ((normal * inverse mass) * delta) * linear factor and arm * (delta * angular factor), done
// lane by lane four at a time (each lane the same single-precision operation as Bullet's), the
// fourth lane of the body's vectors left as it was.
inline __m128 lanes(const btVector3& v) { return _mm_loadu_ps(&v[0]); }

// Lanes 0 and 1 go out as a pair and movehl brings lane 2 down for the single store. A plain
// four-lane store would also write the vector's w.
inline void store_xyz(btVector3& v, __m128 x) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&v[0]), x);
    _mm_store_ss(&v[0] + 2, _mm_movehl_ps(x, x));
}

// The velocities to change are passed apart from `body`, so one routine serves both the delta
// velocities and the push and turn velocities. `arm` already contains the inverse inertia, so the
// angular part takes no mass term.
inline void apply_impulse(btVector3& linear, btVector3& angular, const btSolverBody& body, const btVector3& normal, const btVector3& arm,
                          btScalar delta) {
    const __m128 d = _mm_set1_ps(delta);
    const __m128 lin = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(lanes(normal), lanes(body.m_invMass)), d), lanes(body.m_linearFactor));
    store_xyz(linear, _mm_add_ps(lanes(linear), lin));
    const __m128 ang = _mm_mul_ps(lanes(arm), _mm_mul_ps(d, lanes(body.m_angularFactor)));
    store_xyz(angular, _mm_add_ps(lanes(angular), ang));
}

inline void apply_velocity_impulse(btSolverBody& body, const btVector3& normal, const btVector3& arm, btScalar delta) {
    if (body.m_originalBody) apply_impulse(body.m_deltaLinearVelocity, body.m_deltaAngularVelocity, body, normal, arm, delta);
}

// Takes one Gauss-Seidel step on a row. The right-hand side, less the softness term and less what
// the bodies' velocity changes so far already achieve along the row, gives the change of impulse;
// it is clamped, stored and applied at once, so the next row sees it. The result is that change
// expressed as a velocity, which callers square for the residual.
template <Fixed F, bool LowerOnly>
inline btScalar solve_row(btSolverBody& a, btSolverBody& b, btSolverConstraint& c) {
    btScalar delta = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
    if constexpr (F == Fixed::A) {
        const btScalar dv2 = c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                             c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
        delta -= btScalar(0) * c.m_jacDiagABInv;
        delta -= dv2 * c.m_jacDiagABInv;
    } else if constexpr (F == Fixed::B) {
        const btScalar dv1 = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                             c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity());
        delta -= dv1 * c.m_jacDiagABInv;
        delta -= btScalar(0) * c.m_jacDiagABInv;
    } else {
        const btScalar dv1 = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                             c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity());
        const btScalar dv2 = c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                             c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
        delta -= dv1 * c.m_jacDiagABInv;
        delta -= dv2 * c.m_jacDiagABInv;
    }
    // The limits hold for the total impulse, not for this change, so a sweep can take back part of
    // what an earlier one gave. With a total of 0.5, a change of -1 and a lower limit of 0, the
    // total becomes 0 and the applied change is -0.5.
    const btScalar sum = btScalar(c.m_appliedImpulse) + delta;
    if (sum < c.m_lowerLimit) {
        delta = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (!LowerOnly && sum > c.m_upperLimit) {
        // Contact rows come with LowerOnly set and skip this test; friction and joint rows need
        // both limits.
        delta = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    if constexpr (F != Fixed::A) apply_velocity_impulse(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    if constexpr (F != Fixed::B) apply_velocity_impulse(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    // The literal is a double, so the division and product run in double precision and only the
    // result is rounded to float; a float literal could change the bits.
    return delta * (1. / c.m_jacDiagABInv);
}

// A contact or friction row, by which of its sides is fixed.
template <bool LowerOnly>
inline btScalar solve_contact_row(btSolverBody& a, btSolverBody& b, btSolverConstraint& c) {
    // The fixed side is known at run time only, so each test picks a solve_row compiled without
    // that side's work. convert_manifold makes no row between two massless bodies, so its rows
    // have at most one fixed side.
    if (!a.m_originalBody) return solve_row<Fixed::A, LowerOnly>(a, b, c);
    if (!b.m_originalBody) return solve_row<Fixed::B, LowerOnly>(a, b, c);
    return solve_row<Fixed::None, LowerOnly>(a, b, c);
}

// Same step as solve_row, but on the push and turn velocities, which move the body out of an
// overlap without adding to its real velocity. Only the lower limit is tested, and the push
// impulse is totalled apart from the contact's.
inline btScalar solve_push_row(btSolverBody& a, btSolverBody& b, btSolverConstraint& c) {
    btScalar delta = 0.f;
    // Zero means that this row's correction, if any, is already in m_rhs; the row is then left
    // alone and reports no residual.
    if (c.m_rhsPenetration) {
        delta = c.m_rhsPenetration - btScalar(c.m_appliedPushImpulse) * c.m_cfm;
        const btScalar dv1 = c.m_contactNormal1.dot(a.internalGetPushVelocity()) + c.m_relpos1CrossNormal.dot(a.internalGetTurnVelocity());
        const btScalar dv2 = c.m_contactNormal2.dot(b.internalGetPushVelocity()) + c.m_relpos2CrossNormal.dot(b.internalGetTurnVelocity());
        delta -= dv1 * c.m_jacDiagABInv;
        delta -= dv2 * c.m_jacDiagABInv;
        const btScalar sum = btScalar(c.m_appliedPushImpulse) + delta;
        if (sum < c.m_lowerLimit) {
            delta = c.m_lowerLimit - c.m_appliedPushImpulse;
            c.m_appliedPushImpulse = c.m_lowerLimit;
        } else {
            c.m_appliedPushImpulse = sum;
        }
        if (a.m_originalBody) apply_impulse(a.m_pushVelocity, a.m_turnVelocity, a, c.m_contactNormal1, c.m_angularComponentA, delta);
        if (b.m_originalBody) apply_impulse(b.m_pushVelocity, b.m_turnVelocity, b, c.m_contactNormal2, c.m_angularComponentB, delta);
    }
    return delta * (1. / c.m_jacDiagABInv);
}

inline bool anisotropic(const btCollisionObject* o) {
    return o->hasAnisotropicFriction(btCollisionObject::CF_ANISOTROPIC_FRICTION | btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
}

}  // namespace

// The overrides each ask this with the solver info they are given, so the set-up and the
// iterations of one solve go the same way only while the mode stays unchanged.
bool contact_rows_handle(const btContactSolverInfo& info) { return (info.m_solverMode & OTHER_MODES) == 0; }

void ContactRowSolver::convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) {
    if (!contact_rows_handle(info)) {
        btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);
        return;
    }
    // Pool order is solve order and so affects the result: manifolds are converted in the order
    // given, whichever of the two ways each one takes.
    for (int i = 0; i < count; ++i) {
        btPersistentManifold& m = *manifolds[i];
        // Rolling friction and anisotropic friction keep Bullet's own set-up.
        bool plain = !anisotropic(m.getBody0()) && !anisotropic(m.getBody1());
        for (int j = 0; plain && j < m.getNumContacts(); ++j) plain = !(m.getContactPoint(j).m_combinedRollingFriction > 0.f);
        if (plain)
            convert_manifold(m, info);
        else
            btSequentialImpulseConstraintSolver::convertContact(&m, info);
    }
}

int ContactRowSolver::solver_body(btCollisionObject& body, btScalar step) {
    // A body already given its solver body this group names it by its companion id, as Bullet's
    // look-up finds it; any other takes Bullet's look-up.
    const int id = body.getCompanionId();
    return id >= 0 ? id : getOrInitSolverBody(body, step);
}

void ContactRowSolver::convert_manifold(btPersistentManifold& manifold, const btContactSolverInfo& info) {
    auto* colObj0 = const_cast<btCollisionObject*>(manifold.getBody0());
    auto* colObj1 = const_cast<btCollisionObject*>(manifold.getBody1());
    const int idA = solver_body(*colObj0, info.m_timeStep);
    const int idB = solver_body(*colObj1, info.m_timeStep);
    // A manifold without points makes no row (its bodies have their solver bodies all the same).
    if (manifold.getNumContacts() == 0) return;
    // Taken only after both ids are known: the second look-up can add a solver body and move the
    // pool, which would leave an earlier pointer dangling.
    btSolverBody* bodyA = &m_tmpSolverBodyPool[idA];
    btSolverBody* bodyB = &m_tmpSolverBodyPool[idB];
    // Two bodies that never move answer each other nothing.
    if (bodyA->m_invMass.fuzzyZero() && bodyB->m_invMass.fuzzyZero()) return;
    btRigidBody* rb0 = bodyA->m_originalBody;
    btRigidBody* rb1 = bodyB->m_originalBody;
    const bool two_directions = (info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) != 0;

    for (int j = 0; j < manifold.getNumContacts(); ++j) {
        btManifoldPoint& cp = manifold.getContactPoint(j);
        // Written as a negated <=, so a NaN distance is skipped along with points beyond the
        // threshold.
        if (!(cp.getDistance() <= manifold.getContactProcessingThreshold())) continue;

        const int contact = m_tmpSolverContactConstraintPool.size();
        // The new row is raw memory, so fields the solver reads have to be set below. The
        // reference stays valid for the rest of the loop body because the friction rows go into
        // another pool.
        btSolverConstraint& sc = m_tmpSolverContactConstraintPool.expandNonInitializing();
        sc.m_solverBodyIdA = idA;
        sc.m_solverBodyIdB = idB;
        sc.m_originalContactPoint = &cp;

        const btVector3 rel_pos1 = cp.getPositionWorldOnA() - colObj0->getWorldTransform().getOrigin();
        const btVector3 rel_pos2 = cp.getPositionWorldOnB() - colObj1->getWorldTransform().getOrigin();
        btVector3 vel1, vel2;
        bodyA->getVelocityInLocalPointNoDelta(rel_pos1, vel1);
        bodyB->getVelocityInLocalPointNoDelta(rel_pos2, vel2);
        const btVector3 vel = vel1 - vel2;
        const btScalar rel_vel = cp.m_normalWorldOnB.dot(vel);

        // The contact row.
        const btScalar relaxation = info.m_sor;
        const btScalar invTimeStep = btScalar(1) / info.m_timeStep;
        btScalar cfm = info.m_globalCfm;
        btScalar erp = info.m_erp2;
        if ((cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_CFM) || (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_ERP)) {
            // The two flags are independent: a contact that sets one keeps the solver's global
            // value for the other.
            if (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_CFM) cfm = cp.m_contactCFM;
            if (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_ERP) erp = cp.m_contactERP;
        } else if (cp.m_contactPointFlags & BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING) {
            // Turns a spring and damper into solver terms. With a step of 0.01, stiffness 1000 and
            // damping 10, denom is 20, so cfm is 0.05 and erp 0.5; the scaling by the inverse step
            // then makes cfm 5. The floor covers a contact with both values zero.
            btScalar denom = (info.m_timeStep * cp.m_combinedContactStiffness1 + cp.m_combinedContactDamping1);
            if (denom < SIMD_EPSILON) denom = SIMD_EPSILON;
            cfm = btScalar(1) / denom;
            erp = (info.m_timeStep * cp.m_combinedContactStiffness1) / denom;
        }
        cfm *= invTimeStep;

        const btVector3 torqueAxis0 = rel_pos1.cross(cp.m_normalWorldOnB);
        sc.m_angularComponentA = rb0 ? rb0->getInvInertiaTensorWorld() * torqueAxis0 * rb0->getAngularFactor() : btVector3(0, 0, 0);
        const btVector3 torqueAxis1 = rel_pos2.cross(cp.m_normalWorldOnB);
        sc.m_angularComponentB = rb1 ? rb1->getInvInertiaTensorWorld() * -torqueAxis1 * rb1->getAngularFactor() : btVector3(0, 0, 0);
        {
            btScalar denom0 = 0.f;
            btScalar denom1 = 0.f;
            if (rb0) {
                const btVector3 vec = (sc.m_angularComponentA).cross(rel_pos1);
                denom0 = rb0->getInvMass() + cp.m_normalWorldOnB.dot(vec);
            }
            if (rb1) {
                const btVector3 vec = (-sc.m_angularComponentB).cross(rel_pos2);
                denom1 = rb1->getInvMass() + cp.m_normalWorldOnB.dot(vec);
            }
            // Inverse of the velocity change along the normal for a unit impulse. Two bodies of
            // mass 2 that meet through their centres give 0.5 + 0.5, so with cfm 0 and relaxation
            // 1 the factor is 1.
            sc.m_jacDiagABInv = relaxation / (denom0 + denom1 + cfm);
        }
        if (rb0) {
            sc.m_contactNormal1 = cp.m_normalWorldOnB;
            sc.m_relpos1CrossNormal = torqueAxis0;
        } else {
            sc.m_contactNormal1.setZero();
            sc.m_relpos1CrossNormal.setZero();
        }
        if (rb1) {
            sc.m_contactNormal2 = -cp.m_normalWorldOnB;
            sc.m_relpos2CrossNormal = -torqueAxis1;
        } else {
            sc.m_contactNormal2.setZero();
            sc.m_relpos2CrossNormal.setZero();
        }

        // The sign is that of a distance: negative is an overlap deeper than the slop, positive a
        // gap or an overlap within it.
        const btScalar penetration = cp.getDistance() + info.m_linearSlop;
        btScalar restitution = 0.f;
        {
            // Read from the rigid bodies, not the solver bodies, so the speed gained from this
            // step's external forces doesn't count as an impact.
            const btVector3 v1 = rb0 ? rb0->getVelocityInLocalPoint(rel_pos1) : btVector3(0, 0, 0);
            const btVector3 v2 = rb1 ? rb1->getVelocityInLocalPoint(rel_pos2) : btVector3(0, 0, 0);
            const btVector3 v = v1 - v2;
            const btScalar normal_vel = cp.m_normalWorldOnB.dot(v);
            sc.m_friction = cp.m_combinedFriction;
            // Meeting at 4 m/s with a combined restitution of 0.5 asks for 2 m/s outwards.
            // Contacts slower than the threshold get none, and bodies already parting yield a
            // negative value that the next line sets to zero.
            restitution = btFabs(normal_vel) < info.m_restitutionVelocityThreshold ? btScalar(0.) : cp.m_combinedRestitution * -normal_vel;
            if (restitution <= btScalar(0.)) restitution = 0.f;
        }

        // Starts from the impulse kept in the contact point. It is applied to the solver bodies as
        // well as stored, or the row would count an impulse that no velocity shows. For side B the
        // negated normal, component and impulse cancel out to the stored direction.
        if (info.m_solverMode & SOLVER_USE_WARMSTARTING) {
            sc.m_appliedImpulse = cp.m_appliedImpulse * info.m_warmstartingFactor;
            if (rb0) bodyA->internalApplyImpulse(sc.m_contactNormal1 * bodyA->internalGetInvMass(), sc.m_angularComponentA, sc.m_appliedImpulse);
            if (rb1)
                bodyB->internalApplyImpulse(-sc.m_contactNormal2 * bodyB->internalGetInvMass(), -sc.m_angularComponentB,
                                            -(btScalar)sc.m_appliedImpulse);
        } else {
            sc.m_appliedImpulse = 0.f;
        }
        sc.m_appliedPushImpulse = 0.f;

        {
            const btVector3 externalForceImpulseA = bodyA->m_originalBody ? bodyA->m_externalForceImpulse : btVector3(0, 0, 0);
            const btVector3 externalTorqueImpulseA = bodyA->m_originalBody ? bodyA->m_externalTorqueImpulse : btVector3(0, 0, 0);
            const btVector3 externalForceImpulseB = bodyB->m_originalBody ? bodyB->m_externalForceImpulse : btVector3(0, 0, 0);
            const btVector3 externalTorqueImpulseB = bodyB->m_originalBody ? bodyB->m_externalTorqueImpulse : btVector3(0, 0, 0);
            const btScalar vel1Dotn = sc.m_contactNormal1.dot(bodyA->m_linearVelocity + externalForceImpulseA) +
                                      sc.m_relpos1CrossNormal.dot(bodyA->m_angularVelocity + externalTorqueImpulseA);
            const btScalar vel2Dotn = sc.m_contactNormal2.dot(bodyB->m_linearVelocity + externalForceImpulseB) +
                                      sc.m_relpos2CrossNormal.dot(bodyB->m_angularVelocity + externalTorqueImpulseB);
            const btScalar row_vel = vel1Dotn + vel2Dotn;
            btScalar positionalError = 0.f;
            btScalar velocityError = restitution - row_vel;
            // A gap may close within the step. At 0.02 m and a step of 0.01 s, 2 m/s of approach
            // is allowed, so a body coming in at 5 m/s loses only 3.
            if (penetration > 0) {
                positionalError = 0;
                velocityError -= penetration * invTimeStep;
            } else {
                // Part of the overlap is undone per step: 0.02 m with erp 0.2 and a step of 0.01 s
                // asks for 0.4 m/s.
                positionalError = -penetration * erp * invTimeStep;
            }
            const btScalar penetrationImpulse = positionalError * sc.m_jacDiagABInv;
            const btScalar velocityImpulse = velocityError * sc.m_jacDiagABInv;
            // With split impulse on and a threshold of -0.04, an overlap of 0.02 is corrected in
            // the velocity row, while one of 0.05 is left to solve_push_row, so that the recovery
            // from a deep overlap does not become real speed.
            if (!info.m_splitImpulse || (penetration > info.m_splitImpulsePenetrationThreshold)) {
                sc.m_rhs = penetrationImpulse + velocityImpulse;
                sc.m_rhsPenetration = 0.f;
            } else {
                sc.m_rhs = velocityImpulse;
                sc.m_rhsPenetration = penetrationImpulse;
            }
            sc.m_cfm = cfm * sc.m_jacDiagABInv;
            sc.m_lowerLimit = 0;
            sc.m_upperLimit = 1e10f;
        }

        // Its friction rows: along the sliding direction when there is one, else two axes
        // across the normal.
        sc.m_frictionIndex = m_tmpSolverContactFrictionConstraintPool.size();
        // The sliding velocity is the relative velocity without its normal part: (3, -1, 0) on
        // normal (0, 1, 0) leaves (3, 0, 0), which becomes the axis (1, 0, 0).
        cp.m_lateralFrictionDir1 = vel - cp.m_normalWorldOnB * rel_vel;
        const btScalar lat_rel_vel = cp.m_lateralFrictionDir1.length2();
        // With next to no sliding, the division below would magnify rounding noise or divide by
        // zero, so there the axes come from the normal alone.
        if (lat_rel_vel > SIMD_EPSILON) {
            cp.m_lateralFrictionDir1 *= 1.f / btSqrt(lat_rel_vel);
            add_friction_row(cp.m_lateralFrictionDir1, idA, idB, contact, cp, rel_pos1, rel_pos2, relaxation, info);
            if (two_directions) {
                cp.m_lateralFrictionDir2 = cp.m_lateralFrictionDir1.cross(cp.m_normalWorldOnB);
                cp.m_lateralFrictionDir2.normalize();
                add_friction_row(cp.m_lateralFrictionDir2, idA, idB, contact, cp, rel_pos1, rel_pos2, relaxation, info);
            }
        } else {
            btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
            add_friction_row(cp.m_lateralFrictionDir1, idA, idB, contact, cp, rel_pos1, rel_pos2, relaxation, info);
            if (two_directions) add_friction_row(cp.m_lateralFrictionDir2, idA, idB, contact, cp, rel_pos1, rel_pos2, relaxation, info);
        }
        // Friction is never warm-started.
        m_tmpSolverContactFrictionConstraintPool[sc.m_frictionIndex].m_appliedImpulse = 0.f;
        // The second row directly follows the first, as both were just added, so its index is one
        // higher.
        if (two_directions) m_tmpSolverContactFrictionConstraintPool[sc.m_frictionIndex + 1].m_appliedImpulse = 0.f;
    }
}

// Adds one friction row along `normalAxis`, tied to its contact row by `contact`. m_frictionIndex
// runs both ways: in a contact row it names the first friction row, in a friction row the contact.
void ContactRowSolver::add_friction_row(const btVector3& normalAxis, int idA, int idB, int contact, const btManifoldPoint& cp,
                                        const btVector3& rel_pos1, const btVector3& rel_pos2, btScalar relaxation,
                                        const btContactSolverInfo& info) {
    btSolverConstraint& sc = m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
    sc.m_frictionIndex = contact;
    const btSolverBody& solverBodyA = m_tmpSolverBodyPool[idA];
    const btSolverBody& solverBodyB = m_tmpSolverBodyPool[idB];
    // The names are uneven: `body0` is the rigid body on side A and `bodyA` the one on side B.
    // Either is null for the fixed body.
    const btRigidBody* body0 = solverBodyA.m_originalBody;
    const btRigidBody* bodyA = solverBodyB.m_originalBody;
    sc.m_solverBodyIdA = idA;
    sc.m_solverBodyIdB = idB;
    sc.m_friction = cp.m_combinedFriction;
    sc.m_originalContactPoint = nullptr;
    sc.m_appliedImpulse = 0.f;
    sc.m_appliedPushImpulse = 0.f;

    if (body0) {
        sc.m_contactNormal1 = normalAxis;
        const btVector3 ftorqueAxis1 = rel_pos1.cross(sc.m_contactNormal1);
        sc.m_relpos1CrossNormal = ftorqueAxis1;
        sc.m_angularComponentA = body0->getInvInertiaTensorWorld() * ftorqueAxis1 * body0->getAngularFactor();
    } else {
        sc.m_contactNormal1.setZero();
        sc.m_relpos1CrossNormal.setZero();
        sc.m_angularComponentA.setZero();
    }
    if (bodyA) {
        sc.m_contactNormal2 = -normalAxis;
        const btVector3 ftorqueAxis1 = rel_pos2.cross(sc.m_contactNormal2);
        sc.m_relpos2CrossNormal = ftorqueAxis1;
        sc.m_angularComponentB = bodyA->getInvInertiaTensorWorld() * ftorqueAxis1 * bodyA->getAngularFactor();
    } else {
        sc.m_contactNormal2.setZero();
        sc.m_relpos2CrossNormal.setZero();
        sc.m_angularComponentB.setZero();
    }
    {
        btScalar denom0 = 0.f;
        btScalar denom1 = 0.f;
        if (body0) {
            const btVector3 vec = (sc.m_angularComponentA).cross(rel_pos1);
            denom0 = body0->getInvMass() + normalAxis.dot(vec);
        }
        if (bodyA) {
            const btVector3 vec = (-sc.m_angularComponentB).cross(rel_pos2);
            denom1 = bodyA->getInvMass() + normalAxis.dot(vec);
        }
        sc.m_jacDiagABInv = relaxation / (denom0 + denom1);
    }
    {
        // The force impulse counts here but the torque impulse does not, unlike in the contact
        // row; adding it would make the result differ from Bullet's.
        const btScalar vel1Dotn =
            sc.m_contactNormal1.dot(body0 ? solverBodyA.m_linearVelocity + solverBodyA.m_externalForceImpulse : btVector3(0, 0, 0)) +
            sc.m_relpos1CrossNormal.dot(body0 ? solverBodyA.m_angularVelocity : btVector3(0, 0, 0));
        const btScalar vel2Dotn =
            sc.m_contactNormal2.dot(bodyA ? solverBodyB.m_linearVelocity + solverBodyB.m_externalForceImpulse : btVector3(0, 0, 0)) +
            sc.m_relpos2CrossNormal.dot(bodyA ? solverBodyB.m_angularVelocity : btVector3(0, 0, 0));
        const btScalar rel_vel = vel1Dotn + vel2Dotn;
        const btScalar desiredVelocity = 0.;
        const btScalar velocityError = desiredVelocity - rel_vel;
        const btScalar velocityImpulse = velocityError * sc.m_jacDiagABInv;
        btScalar penetrationImpulse = btScalar(0);
        if (cp.m_contactPointFlags & BT_CONTACT_FLAG_FRICTION_ANCHOR) {
            // An anchored contact is also pulled back by the distance it has slid: 0.01 m along
            // the axis with m_frictionERP 0.2 and a step of 0.01 s asks for -0.2 m/s.
            const btScalar distance = (cp.getPositionWorldOnA() - cp.getPositionWorldOnB()).dot(normalAxis);
            const btScalar positionalError = -distance * info.m_frictionERP / info.m_timeStep;
            penetrationImpulse = positionalError * sc.m_jacDiagABInv;
        }
        sc.m_rhs = penetrationImpulse + velocityImpulse;
        sc.m_rhsPenetration = 0.f;
        sc.m_cfm = 0.;
        // Starting limits only: solveSingleIteration replaces them with ones scaled by the
        // contact's impulse before it solves the row.
        sc.m_lowerLimit = -sc.m_friction;
        sc.m_upperLimit = sc.m_friction;
    }
}

// Runs the push rows by themselves, apart from the velocity sweeps. The loop ends early once the
// largest squared residual is small enough; despite its name, residual_sum holds a maximum.
void ContactRowSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int body_count,
                                                                      btPersistentManifold** manifolds, int manifold_count,
                                                                      btTypedConstraint** constraints, int constraint_count,
                                                                      const btContactSolverInfo& info, btIDebugDraw* debug) {
    if (!contact_rows_handle(info)) {
        btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(bodies, body_count, manifolds, manifold_count,
                                                                                            constraints, constraint_count, info, debug);
        return;
    }
    const int rows = m_tmpSolverContactConstraintPool.size();
    if (!info.m_splitImpulse || rows == 0) return;
    btSolverBody* pool = &m_tmpSolverBodyPool[0];
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        btScalar residual_sum = 0.f;
        for (int j = 0; j < rows; ++j) {
            btSolverConstraint& c = m_tmpSolverContactConstraintPool[j];
            const btScalar residual = solve_push_row(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
            residual_sum = btMax(residual_sum, residual * residual);
        }
        if (residual_sum <= info.m_leastSquaresResidualThreshold || iteration >= (info.m_numIterations - 1)) break;
    }
}

// One sweep over joint, contact, friction and rolling rows, returning the largest squared
// residual, from which the caller can decide to stop. Friction comes after contacts because its
// limits depend on the contact impulses of this sweep.
btScalar ContactRowSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int body_count, btPersistentManifold** manifolds,
                                                int manifold_count, btTypedConstraint** constraints, int constraint_count,
                                                const btContactSolverInfo& info, btIDebugDraw* debug) {
    if (!contact_rows_handle(info))
        return btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, body_count, manifolds, manifold_count,
                                                                          constraints, constraint_count, info, debug);
    // Without a random order every row list is solved in its own order.
    btScalar residual_sum = 0.f;
    btSolverBody* pool = m_tmpSolverBodyPool.size() ? &m_tmpSolverBodyPool[0] : nullptr;

    const int joint_rows = m_tmpSolverNonContactConstraintPool.size();
    for (int j = 0; j < joint_rows; ++j) {
        btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[j];
        // A joint can ask for its own number of sweeps. With 10 set globally and 20 on a joint,
        // sweeps 10 to 19 solve that joint's rows and then leave at the return below.
        if (iteration < c.m_overrideNumSolverIterations) {
            // Joint rows carry no promise of exact zeros on the fixed side, so both sides are
            // computed.
            const btScalar residual = solve_row<Fixed::None, false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
            residual_sum = btMax(residual_sum, residual * residual);
        }
    }
    if (iteration >= info.m_numIterations) return residual_sum;

    for (int j = 0; j < constraint_count; ++j) {
        if (!constraints[j]->isEnabled()) continue;
        const int a = solver_body(constraints[j]->getRigidBodyA(), info.m_timeStep);
        const int b = solver_body(constraints[j]->getRigidBodyB(), info.m_timeStep);
        // solver_body may have moved the pool, so the pointer is read again before use.
        pool = &m_tmpSolverBodyPool[0];
        constraints[j]->solveConstraintObsolete(pool[a], pool[b], info.m_timeStep);
    }

    const int contact_rows = m_tmpSolverContactConstraintPool.size();
    for (int j = 0; j < contact_rows; ++j) {
        btSolverConstraint& c = m_tmpSolverContactConstraintPool[j];
        const btScalar residual = solve_contact_row<true>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
        residual_sum = btMax(residual_sum, residual * residual);
    }

    const int friction_rows = m_tmpSolverContactFrictionConstraintPool.size();
    for (int j = 0; j < friction_rows; ++j) {
        btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[j];
        const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (total > btScalar(0)) {
            // Coulomb's limit, renewed in each sweep: friction 0.5 under a contact impulse of 10
            // allows -5 to 5.
            c.m_lowerLimit = -(c.m_friction * total);
            c.m_upperLimit = c.m_friction * total;
            const btScalar residual = solve_contact_row<false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
            residual_sum = btMax(residual_sum, residual * residual);
        }
    }

    // convert_manifold makes no such rows; those here come from manifolds given to Bullet's own
    // set-up.
    const int rolling_rows = m_tmpSolverContactRollingFrictionConstraintPool.size();
    for (int j = 0; j < rolling_rows; ++j) {
        btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
        const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (total > btScalar(0)) {
            btScalar magnitude = c.m_friction * total;
            // The coefficient itself is the cap: with 0.1, an impulse of 0.5 gives 0.05, and one
            // of 5 gives 0.1 rather than 0.5.
            if (magnitude > c.m_friction) magnitude = c.m_friction;
            c.m_lowerLimit = -magnitude;
            c.m_upperLimit = magnitude;
            const btScalar residual = solve_row<Fixed::None, false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
            residual_sum = btMax(residual_sum, residual * residual);
        }
    }
    return residual_sum;
}

}  // namespace velkstra::physics_detail
