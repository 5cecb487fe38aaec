#include "engine/physics/fast_path/dynamics/contact_solver.hpp"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btMinMax.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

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

inline void store_xyz(btVector3& v, __m128 x) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&v[0]), x);
    _mm_store_ss(&v[0] + 2, _mm_movehl_ps(x, x));
}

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

// The row's accumulated impulse held within its limits (a contact's lower one only): the
// change this iteration may make, in Bullet's order.
template <bool LowerOnly>
inline btScalar clamp_impulse(btSolverConstraint& c, btScalar delta) {
    const btScalar sum = btScalar(c.m_appliedImpulse) + delta;
    if (sum < c.m_lowerLimit) {
        delta = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (!LowerOnly && sum > c.m_upperLimit) {
        delta = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    return delta;
}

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
    delta = clamp_impulse<LowerOnly>(c, delta);
    if constexpr (F != Fixed::A) apply_velocity_impulse(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    if constexpr (F != Fixed::B) apply_velocity_impulse(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    return delta * (1. / c.m_jacDiagABInv);
}

// A contact or friction row, by which of its sides is fixed.
template <bool LowerOnly>
inline btScalar solve_contact_row(btSolverBody& a, btSolverBody& b, btSolverConstraint& c) {
    if (!a.m_originalBody) return solve_row<Fixed::A, LowerOnly>(a, b, c);
    if (!b.m_originalBody) return solve_row<Fixed::B, LowerOnly>(a, b, c);
    return solve_row<Fixed::None, LowerOnly>(a, b, c);
}

inline btScalar solve_push_row(btSolverBody& a, btSolverBody& b, btSolverConstraint& c) {
    btScalar delta = 0.f;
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

// What a contact row and its friction rows look up in their iterations besides the rows
// themselves, found once a group: their two solver bodies (the same for all of them), which of
// them is the fixed one and whether the moving sides' linear and angular factors are all exactly
// one (a product by one keeps every bit, so it is left out), where the friction rows lie in their
// own list, and Bullet's `1. / m_jacDiagABInv` of each row for its residual (the same double at
// every iteration).
struct SolverRowLink {
    btSolverBody* a;
    btSolverBody* b;
    int kind;  // a Side, plus UNIT where the moving sides' factors are all one
    int friction_begin = 0, friction_count = 0;
    double inverse[3];  // the contact row's, then its friction rows'
    enum Side { NONE, A, B, BOTH };
    static constexpr int UNIT = 4;
    // A row whose diagonal is not finite: its fixed side's product by zero is not an exact zero,
    // so it takes the plain row solve.
    static constexpr int PLAIN = 8;
    // A contact row's, the pool of solver bodies at `pool`.
    SolverRowLink(btSolverBody* pool, const btSolverConstraint& c, int side_and_unit)
        : a(pool + c.m_solverBodyIdA), b(pool + c.m_solverBodyIdB), kind(side_and_unit), inverse{1. / c.m_jacDiagABInv, 0., 0.} {}
    SolverRowLink() = default;
};

namespace {

inline bool unit_factors(const btSolverBody& body) {
    const btVector3& l = body.m_linearFactor;
    const btVector3& r = body.m_angularFactor;
    return l.x() == 1 && l.y() == 1 && l.z() == 1 && r.x() == 1 && r.y() == 1 && r.z() == 1;
}

SolverRowLink link_row(btSolverBody* pool, const btSolverConstraint& c) {
    SolverRowLink link(pool, c, SolverRowLink::NONE);
    const bool moving_a = link.a->m_originalBody != nullptr, moving_b = link.b->m_originalBody != nullptr;
    link.kind = !moving_a ? (moving_b ? SolverRowLink::A : SolverRowLink::BOTH) : !moving_b ? SolverRowLink::B : SolverRowLink::NONE;
    if ((moving_a || moving_b) && (!moving_a || unit_factors(*link.a)) && (!moving_b || unit_factors(*link.b))) link.kind |= SolverRowLink::UNIT;
    if (!std::isfinite(c.m_jacDiagABInv)) link.kind = SolverRowLink::PLAIN;
    return link;
}

}  // namespace

bool contact_rows_handle(const btContactSolverInfo& info) { return (info.m_solverMode & OTHER_MODES) == 0; }


void ContactRowSolver::convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) {
    if (!contact_rows_handle(info)) {
        btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);
        return;
    }
    ++group_;
    contact_links_.clear();
    linked_frictions_ = 0;
    link_base_ = m_tmpSolverBodyPool.size() ? &m_tmpSolverBodyPool[0] : nullptr;
    frictions_follow_contacts_ = true;
    for (int i = 0; i < count; ++i) {
        btPersistentManifold& m = *manifolds[i];
        // Most of a step's manifolds hold no point: of them only the two look-ups count, and a
        // body already given its solver body needs none (the common case, answered here).
        if (m.getNumContacts() == 0) {
            if (m.getBody0()->getCompanionId() < 0) solver_body(*const_cast<btCollisionObject*>(m.getBody0()), info.m_timeStep);
            if (m.getBody1()->getCompanionId() < 0) solver_body(*const_cast<btCollisionObject*>(m.getBody1()), info.m_timeStep);
            continue;
        }
        // Rolling friction and anisotropic friction keep Bullet's own set-up.
        bool plain = !anisotropic(m.getBody0()) && !anisotropic(m.getBody1());
        for (int j = 0; plain && j < m.getNumContacts(); ++j) plain = !(m.getContactPoint(j).m_combinedRollingFriction > 0.f);
        if (plain) {
            convert_manifold(m, info);
        } else {
            btSequentialImpulseConstraintSolver::convertContact(&m, info);
            link_made_rows();
        }
    }
}

void ContactRowSolver::rebase_links() {
    btSolverBody* base = m_tmpSolverBodyPool.size() ? &m_tmpSolverBodyPool[0] : nullptr;
    if (base == link_base_) return;
    for (SolverRowLink& link : contact_links_) {
        link.a = base + (link.a - link_base_);
        link.b = base + (link.b - link_base_);
    }
    link_base_ = base;
}

void ContactRowSolver::link_made_rows() {
    rebase_links();
    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    const int first_contact = static_cast<int>(contact_links_.size());
    for (int j = first_contact; j < contacts; ++j) contact_links_.push_back(link_row(link_base_, m_tmpSolverContactConstraintPool[j]));
    // Each contact's friction rows (two at most, on the contact's bodies) one run, in contact
    // order, or the friction list is walked as Bullet walks it.
    for (int j = linked_frictions_; j < frictions; ++j) {
        const btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[j];
        const int contact = c.m_frictionIndex;
        if (contact < first_contact || contact >= contacts || (j > 0 && contact < m_tmpSolverContactFrictionConstraintPool[j - 1].m_frictionIndex)) {
            frictions_follow_contacts_ = false;
            continue;
        }
        SolverRowLink& owner = contact_links_[static_cast<std::size_t>(contact)];
        if (owner.friction_count == 0) owner.friction_begin = j;
        if (owner.friction_count == 2 || owner.friction_begin + owner.friction_count != j ||
            c.m_solverBodyIdA != m_tmpSolverContactConstraintPool[contact].m_solverBodyIdA ||
            c.m_solverBodyIdB != m_tmpSolverContactConstraintPool[contact].m_solverBodyIdB) {
            frictions_follow_contacts_ = false;
            continue;
        }
        owner.inverse[1 + owner.friction_count++] = 1. / c.m_jacDiagABInv;
        if (!std::isfinite(c.m_jacDiagABInv)) owner.kind = SolverRowLink::PLAIN;
    }
    linked_frictions_ = frictions;
}

int ContactRowSolver::solver_body(btCollisionObject& body, btScalar step) {
    // A body already given its solver body this group names it by its companion id, as Bullet's
    // look-up finds it; a still body of no mass, once the group has its fixed body, is that fixed
    // body (Bullet's look-up answers so for it); any other takes Bullet's look-up.
    const int id = body.getCompanionId();
    if (id >= 0) return id;
    if (m_fixedBodyId >= 0 && body.isStaticObject() && !body.isKinematicObject()) {
        const btRigidBody* rb = btRigidBody::upcast(&body);
        if (!rb || rb->getInvMass() == btScalar(0)) return m_fixedBodyId;
    }
    return getOrInitSolverBody(body, step);
}

namespace {

// Lane-wise forms of Bullet's scalar vector arithmetic: each lane is the single-precision
// operation Bullet's scalar code does for that component, in Bullet's order (a dot product sums
// x, then y, then z), so results keep Bullet's bits. Vectors Bullet builds from three components
// carry a zero fourth lane, and so do these when stored.
inline __m128 xyz(__m128 x) { return _mm_and_ps(x, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))); }
inline void store_row_vector(btVector3& v, __m128 x) { _mm_storeu_ps(&v[0], xyz(x)); }
inline __m128 negated(__m128 x) { return _mm_xor_ps(x, _mm_set1_ps(-0.f)); }

inline __m128 cross(__m128 a, __m128 b) {
    const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 a_zxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b_zxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(a_zxy, b_yzx));
}

inline btScalar dot(__m128 a, __m128 b) {
    const __m128 p = _mm_mul_ps(a, b);
    const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(p, p)));
}

}  // namespace

namespace {

template <int X, int Y, int Z, int W>
inline __m128 swizzle(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X)); }

// quatRotate(r, v) (btQuaternion.h), lane by lane: t = r * v, then t * r.inverse(), each lane's
// products and sums in Bullet's order. `r` holds x y z w.
inline __m128 quat_rotate(__m128 r, __m128 v) {
    const __m128 sign_w = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, 0, 0));
    // t.xyz = (r.w v + r.yzx v.zxy) - r.zxy v.yzx;  t.w = (-r.x v.x - r.y v.y) - r.z v.z
    const __m128 first = _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 3, 3, 3)), sign_w), swizzle<0, 1, 2, 0>(v));
    const __m128 second = _mm_mul_ps(swizzle<1, 2, 0, 1>(r), swizzle<2, 0, 1, 1>(v));
    const __m128 third = _mm_mul_ps(swizzle<2, 0, 1, 2>(r), swizzle<1, 2, 0, 2>(v));
    const __m128 t = _mm_sub_ps(_mm_add_ps(first, _mm_xor_ps(second, sign_w)), third);
    // (t * inverse(r)).xyz, inverse(r) = (-r.x, -r.y, -r.z, r.w):
    // ((t.w q.xyz + t.xyz q.w) + t.yzx q.zxy) - t.zxy q.yzx
    const __m128 q = _mm_xor_ps(r, _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, INT32_MIN, INT32_MIN)));
    const __m128 a = _mm_mul_ps(swizzle<3, 3, 3, 3>(t), q);
    const __m128 b = _mm_mul_ps(t, swizzle<3, 3, 3, 3>(q));
    const __m128 c = _mm_mul_ps(swizzle<1, 2, 0, 3>(t), swizzle<2, 0, 1, 3>(q));
    const __m128 d = _mm_mul_ps(swizzle<2, 0, 1, 3>(t), swizzle<1, 2, 0, 3>(q));
    return _mm_sub_ps(_mm_add_ps(_mm_add_ps(a, b), c), d);
}

// m * v for a matrix given by its columns: lane r is (m[r][0] v.x + m[r][1] v.y) + m[r][2] v.z.
inline __m128 times(__m128 column0, __m128 column1, __m128 column2, __m128 v) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(column0, swizzle<0, 0, 0, 0>(v)), _mm_mul_ps(column1, swizzle<1, 1, 1, 1>(v))),
                      _mm_mul_ps(column2, swizzle<2, 2, 2, 2>(v)));
}

}  // namespace

btVector3 gyroscopic_body_impulse(const btRigidBody& body, btScalar step) {
    // btRigidBody::computeGyroscopicImpulseImplicit_Body, its local inertia as getLocalInertia
    // gives it, and Bullet's scalar vector, matrix and quaternion sums done lane by lane in their
    // order: each lane is the very operation Bullet does for it.
    const __m128 zero = _mm_setzero_ps();
    const __m128 inverse = xyz(lanes(body.getInvInertiaDiagLocal()));
    const __m128 idl = _mm_andnot_ps(_mm_cmpeq_ps(inverse, zero), _mm_div_ps(_mm_set1_ps(1.0f), inverse));
    const __m128 omega1 = lanes(body.getAngularVelocity());
    btQuaternion rotation;
    body.getWorldTransform().getBasis().getRotation(rotation);
    const __m128 q = _mm_loadu_ps(&rotation[0]);
    const __m128 q_inverse = _mm_xor_ps(q, _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, INT32_MIN, INT32_MIN)));
    const __m128 omegab = quat_rotate(q_inverse, omega1);
    // Ib: the diagonal of idl, its other entries +0; by rows (and columns) ib0, ib1, ib2.
    const __m128 ib0 = _mm_move_ss(zero, idl);
    const __m128 ib1 = _mm_and_ps(idl, _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, 0)));
    const __m128 ib2 = _mm_and_ps(idl, _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, 0)));
    const __m128 ibo = times(ib0, ib1, ib2, omegab);  // Ib * omegab, also `om`
    const __m128 steps = _mm_set1_ps(step);
    const __m128 f = _mm_mul_ps(cross(omegab, ibo), steps);
    // skew(v) by rows: (0, -z, y), (z, 0, -x), (-y, x, 0).
    auto skew = [zero](__m128 v, __m128& row0, __m128& row1, __m128& row2) {
        const __m128 minus = negated(v);
        row0 = _mm_shuffle_ps(_mm_unpacklo_ps(zero, _mm_movehl_ps(minus, minus)), v, _MM_SHUFFLE(3, 1, 1, 0));  // 0 -z y
        row1 = _mm_shuffle_ps(_mm_unpackhi_ps(v, zero), minus, _MM_SHUFFLE(3, 0, 1, 0));                         // z 0 -x
        row2 = _mm_shuffle_ps(_mm_unpacklo_ps(minus, v), zero, _MM_SHUFFLE(0, 0, 1, 2));                         // -y x 0
        row0 = xyz(row0);
        row1 = xyz(row1);
        row2 = xyz(row2);
    };
    __m128 s0, s1, s2, k0, k1, k2;
    skew(omegab, s0, s1, s2);
    skew(ibo, k0, k1, k2);
    // (skew0 * Ib) row r, lane c: (Ib[0][c] s[r].x + Ib[1][c] s[r].y) + Ib[2][c] s[r].z; then
    // J = Ib + (that - skew1) * step.
    auto row_of_j = [&](__m128 ib, __m128 s, __m128 k) {
        return _mm_add_ps(ib, _mm_mul_ps(_mm_sub_ps(times(ib0, ib1, ib2, s), k), steps));
    };
    __m128 j0 = row_of_j(ib0, s0, k0), j1 = row_of_j(ib1, s1, k1), j2 = row_of_j(ib2, s2, k2), j3 = zero;
    // solve33: J's columns.
    _MM_TRANSPOSE4_PS(j0, j1, j2, j3);
    const __m128 c23 = cross(j1, j2);
    btScalar det = dot(j0, c23);
    if (btFabs(det) > SIMD_EPSILON) det = 1.0f / det;
    const btScalar x0 = det * dot(f, c23);
    const btScalar x1 = det * dot(j0, cross(f, j2));
    const btScalar x2 = det * dot(j0, cross(j1, f));
    const __m128 omega_div = _mm_setr_ps(x0, x1, x2, 0.0f);
    const __m128 omega2 = quat_rotate(q, _mm_sub_ps(omegab, omega_div));
    btVector3 out;
    store_row_vector(out, _mm_sub_ps(omega2, omega1));
    return out;
}

void ContactRowSolver::convertBodies(btCollisionObject** bodies, int count, const btContactSolverInfo& info) {
    // Bullet's own conversion, but for the body-frame gyroscopic term, the last it adds to a
    // body's torque impulse, which is added here after it: the bodies that take it lose the flag
    // for Bullet's pass and get it back at once.
    gyroscopic_.clear();
    for (int i = 0; i < count; ++i) {
        btRigidBody* body = btRigidBody::upcast(bodies[i]);
        if (body && body->getInvMass() && (body->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)) {
            gyroscopic_.push_back(body);
            body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        }
    }
    btSequentialImpulseConstraintSolver::convertBodies(bodies, count, info);
    for (btRigidBody* body : gyroscopic_) {
        body->setFlags(body->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        m_tmpSolverBodyPool[body->getCompanionId()].m_externalTorqueImpulse += gyroscopic_body_impulse(*body, info.m_timeStep);
    }
}

// What a row's set-up reads of one of its bodies, read once for all the rows of a manifold:
// its world inverse inertia by columns (matrix times vector as three column sums, each lane the
// row's own dot product), its factors and the velocities the rows are measured against.
struct SolverRowBody {
    __m128 inertia0, inertia1, inertia2;
    __m128 angular_factor;             // the rigid body's, as the rows take it
    __m128 linear_factor, inv_mass;    // the solver body's (inv_mass by axis)
    __m128 pushed_linear;              // velocity + the step's external force impulse
    __m128 pushed_angular;             // angular velocity + external torque impulse
    __m128 solver_angular;             // the solver body's angular velocity
    __m128 body_linear, body_angular;  // the rigid body's own
    btScalar body_inv_mass = 0;
    btSolverBody* solver = nullptr;
    bool unit = false;  // its linear and angular factors all exactly one

    SolverRowBody() = default;
    SolverRowBody(btSolverBody& s, const btRigidBody& rb) : solver(&s) {
        const btMatrix3x3& m = rb.getInvInertiaTensorWorld();
        __m128 r0 = lanes(m[0]), r1 = lanes(m[1]), r2 = lanes(m[2]), r3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        inertia0 = r0;
        inertia1 = r1;
        inertia2 = r2;
        angular_factor = lanes(rb.getAngularFactor());
        linear_factor = lanes(s.m_linearFactor);
        inv_mass = lanes(s.m_invMass);
        pushed_linear = _mm_add_ps(lanes(s.m_linearVelocity), lanes(s.m_externalForceImpulse));
        pushed_angular = _mm_add_ps(lanes(s.m_angularVelocity), lanes(s.m_externalTorqueImpulse));
        solver_angular = lanes(s.m_angularVelocity);
        body_linear = lanes(rb.getLinearVelocity());
        body_angular = lanes(rb.getAngularVelocity());
        body_inv_mass = rb.getInvMass();
        const btVector3& l = s.m_linearFactor;
        const btVector3& r = s.m_angularFactor;
        unit = l.x() == 1 && l.y() == 1 && l.z() == 1 && r.x() == 1 && r.y() == 1 && r.z() == 1;
    }
    // (inverse inertia * v) * angular factor.
    __m128 turned(__m128 v) const {
        const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 product = _mm_add_ps(_mm_add_ps(_mm_mul_ps(inertia0, x), _mm_mul_ps(inertia1, y)), _mm_mul_ps(inertia2, z));
        return _mm_mul_ps(product, angular_factor);
    }
    // btSolverBody::internalApplyImpulse on the velocity changes.
    void apply(__m128 linear_component, __m128 angular_component, btScalar magnitude) const {
        const __m128 d = _mm_set1_ps(magnitude);
        store_xyz(solver->m_deltaLinearVelocity,
                  _mm_add_ps(lanes(solver->m_deltaLinearVelocity), _mm_mul_ps(_mm_mul_ps(linear_component, d), linear_factor)));
        store_xyz(solver->m_deltaAngularVelocity,
                  _mm_add_ps(lanes(solver->m_deltaAngularVelocity), _mm_mul_ps(angular_component, _mm_mul_ps(d, lanes(solver->m_angularFactor)))));
    }
};


namespace {

// One friction row along `axis`, its bodies' kinds known: Bullet's setupFrictionConstraint.
template <bool HasA, bool HasB>
__attribute__((always_inline)) inline void set_friction_row(btSolverConstraint& sc, __m128 axis, const SolverRowBody* a, const SolverRowBody* b, __m128 rel_pos1, __m128 rel_pos2,
                             btScalar relaxation, const btManifoldPoint& cp, const btContactSolverInfo& info) {
    btScalar denom0 = 0.f, denom1 = 0.f;
    btScalar vel1Dotn = 0.f, vel2Dotn = 0.f;
    if constexpr (HasA) {
        const __m128 torque = cross(rel_pos1, axis);
        const __m128 angular = a->turned(torque);
        _mm_storeu_ps(&sc.m_contactNormal1[0], axis);
        store_row_vector(sc.m_relpos1CrossNormal, torque);
        store_row_vector(sc.m_angularComponentA, angular);
        denom0 = a->body_inv_mass + dot(axis, cross(angular, rel_pos1));
        vel1Dotn = dot(axis, a->pushed_linear) + dot(torque, a->solver_angular);
    } else {
        sc.m_contactNormal1.setZero();
        sc.m_relpos1CrossNormal.setZero();
        sc.m_angularComponentA.setZero();
    }
    if constexpr (HasB) {
        const __m128 normal = negated(axis);
        const __m128 torque = cross(rel_pos2, normal);
        const __m128 angular = b->turned(torque);
        store_row_vector(sc.m_contactNormal2, normal);
        store_row_vector(sc.m_relpos2CrossNormal, torque);
        store_row_vector(sc.m_angularComponentB, angular);
        denom1 = b->body_inv_mass + dot(axis, cross(negated(angular), rel_pos2));
        vel2Dotn = dot(normal, b->pushed_linear) + dot(torque, b->solver_angular);
    } else {
        sc.m_contactNormal2.setZero();
        sc.m_relpos2CrossNormal.setZero();
        sc.m_angularComponentB.setZero();
    }
    sc.m_jacDiagABInv = relaxation / (denom0 + denom1);
    const btScalar rel_vel = vel1Dotn + vel2Dotn;
    const btScalar velocityError = btScalar(0) - rel_vel;
    const btScalar velocityImpulse = velocityError * sc.m_jacDiagABInv;
    btScalar penetrationImpulse = btScalar(0);
    if (cp.m_contactPointFlags & BT_CONTACT_FLAG_FRICTION_ANCHOR) {
        btVector3 normalAxis;
        _mm_storeu_ps(&normalAxis[0], axis);
        const btScalar distance = (cp.getPositionWorldOnA() - cp.getPositionWorldOnB()).dot(normalAxis);
        const btScalar positionalError = -distance * info.m_frictionERP / info.m_timeStep;
        penetrationImpulse = positionalError * sc.m_jacDiagABInv;
    }
    sc.m_rhs = penetrationImpulse + velocityImpulse;
    sc.m_rhsPenetration = 0.f;
    sc.m_cfm = 0.;
    sc.m_friction = cp.m_combinedFriction;
    sc.m_lowerLimit = -sc.m_friction;
    sc.m_upperLimit = sc.m_friction;
    sc.m_originalContactPoint = nullptr;
    sc.m_appliedImpulse = 0.f;
    sc.m_appliedPushImpulse = 0.f;
}

}  // namespace

void ContactRowSolver::convert_manifold(btPersistentManifold& manifold, const btContactSolverInfo& info) {
    auto* colObj0 = const_cast<btCollisionObject*>(manifold.getBody0());
    auto* colObj1 = const_cast<btCollisionObject*>(manifold.getBody1());
    const int idA = solver_body(*colObj0, info.m_timeStep);
    const int idB = solver_body(*colObj1, info.m_timeStep);
    // A manifold without points makes no row (its bodies have their solver bodies all the same).
    if (manifold.getNumContacts() == 0) return;
    btSolverBody& bodyA = m_tmpSolverBodyPool[idA];
    btSolverBody& bodyB = m_tmpSolverBodyPool[idB];
    // Two bodies that never move answer each other nothing.
    if (bodyA.m_invMass.fuzzyZero() && bodyB.m_invMass.fuzzyZero()) return;
    rebase_links();  // the look-ups may have moved the pool
    // Room for every solver body first, so that reading one body cannot move the other's read.
    const auto bodies = static_cast<std::size_t>(m_tmpSolverBodyPool.size());
    if (row_body_group_.size() < bodies) {
        row_bodies_.resize(bodies);
        row_body_group_.resize(bodies, group_ - 1);
    }
    // A side without a rigid body is the fixed body: its row vectors are zeros, its share none.
    if (bodyA.m_originalBody && bodyB.m_originalBody) {
        const SolverRowBody& a = row_body(idA);
        convert_points<true, true>(manifold, idA, idB, &a, &row_body(idB), info);
    } else if (bodyA.m_originalBody) {
        convert_points<true, false>(manifold, idA, idB, &row_body(idA), nullptr, info);
    } else {
        convert_points<false, true>(manifold, idA, idB, nullptr, &row_body(idB), info);
    }
}

ContactRowSolver::ContactRowSolver() = default;
ContactRowSolver::~ContactRowSolver() = default;

const SolverRowBody& ContactRowSolver::row_body(int id) {
    const auto at = static_cast<std::size_t>(id);  // within the room convert_manifold made
    SolverRowBody& read = row_bodies_[at];
    btSolverBody& body = m_tmpSolverBodyPool[id];
    if (row_body_group_[at] != group_) {
        read = SolverRowBody(body, *body.m_originalBody);
        row_body_group_[at] = group_;
    }
    read.solver = &body;  // the pool may have grown since
    return read;
}

template <bool HasA, bool HasB>
void ContactRowSolver::convert_points(btPersistentManifold& manifold, int idA, int idB, const SolverRowBody* a, const SolverRowBody* b,
                                      const btContactSolverInfo& info) {
    const __m128 originA = lanes(manifold.getBody0()->getWorldTransform().getOrigin());
    const __m128 originB = lanes(manifold.getBody1()->getWorldTransform().getOrigin());
    const bool two_directions = (info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) != 0;
    const bool warm = (info.m_solverMode & SOLVER_USE_WARMSTARTING) != 0;
    const btScalar relaxation = info.m_sor;
    const btScalar invTimeStep = btScalar(1) / info.m_timeStep;
    const __m128 zero = _mm_setzero_ps();
    // The rows' links: which side is fixed follows from the bodies' kinds.
    const int kind = (HasA && HasB ? SolverRowLink::NONE : HasA ? SolverRowLink::B : SolverRowLink::A) |
                     ((!HasA || a->unit) && (!HasB || b->unit) ? SolverRowLink::UNIT : 0);

    for (int j = 0; j < manifold.getNumContacts(); ++j) {
        btManifoldPoint& cp = manifold.getContactPoint(j);
        if (!(cp.getDistance() <= manifold.getContactProcessingThreshold())) continue;

        const int contact = m_tmpSolverContactConstraintPool.size();
        btSolverConstraint& sc = m_tmpSolverContactConstraintPool.expandNonInitializing();
        sc.m_solverBodyIdA = idA;
        sc.m_solverBodyIdB = idB;
        sc.m_originalContactPoint = &cp;

        const __m128 n = lanes(cp.m_normalWorldOnB);
        const __m128 rel_pos1 = _mm_sub_ps(lanes(cp.getPositionWorldOnA()), originA);
        const __m128 rel_pos2 = _mm_sub_ps(lanes(cp.getPositionWorldOnB()), originB);
        // The solver bodies' velocities at the point, and the rigid bodies' own.
        __m128 vel1 = zero, vel2 = zero, v1 = zero, v2 = zero;
        if constexpr (HasA) {
            vel1 = _mm_add_ps(a->pushed_linear, cross(a->pushed_angular, rel_pos1));
            v1 = _mm_add_ps(a->body_linear, cross(a->body_angular, rel_pos1));
        }
        if constexpr (HasB) {
            vel2 = _mm_add_ps(b->pushed_linear, cross(b->pushed_angular, rel_pos2));
            v2 = _mm_add_ps(b->body_linear, cross(b->body_angular, rel_pos2));
        }
        const __m128 vel = _mm_sub_ps(vel1, vel2);
        const btScalar rel_vel = dot(n, vel);

        // The contact row.
        btScalar cfm = info.m_globalCfm;
        btScalar erp = info.m_erp2;
        if ((cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_CFM) || (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_ERP)) {
            if (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_CFM) cfm = cp.m_contactCFM;
            if (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_ERP) erp = cp.m_contactERP;
        } else if (cp.m_contactPointFlags & BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING) {
            btScalar denom = (info.m_timeStep * cp.m_combinedContactStiffness1 + cp.m_combinedContactDamping1);
            if (denom < SIMD_EPSILON) denom = SIMD_EPSILON;
            cfm = btScalar(1) / denom;
            erp = (info.m_timeStep * cp.m_combinedContactStiffness1) / denom;
        }
        cfm *= invTimeStep;

        btScalar denom0 = 0.f, denom1 = 0.f;
        btScalar vel1Dotn = 0.f, vel2Dotn = 0.f;
        __m128 angularA = zero, angularB = zero;
        if constexpr (HasA) {
            const __m128 torque = cross(rel_pos1, n);
            angularA = a->turned(torque);
            store_row_vector(sc.m_angularComponentA, angularA);
            denom0 = a->body_inv_mass + dot(n, cross(angularA, rel_pos1));
            sc.m_contactNormal1 = cp.m_normalWorldOnB;
            store_row_vector(sc.m_relpos1CrossNormal, torque);
            vel1Dotn = dot(n, a->pushed_linear) + dot(torque, a->pushed_angular);
        } else {
            sc.m_angularComponentA.setZero();
            sc.m_contactNormal1.setZero();
            sc.m_relpos1CrossNormal.setZero();
        }
        if constexpr (HasB) {
            const __m128 torque = negated(cross(rel_pos2, n));
            angularB = b->turned(torque);
            store_row_vector(sc.m_angularComponentB, angularB);
            denom1 = b->body_inv_mass + dot(n, cross(negated(angularB), rel_pos2));
            const __m128 normal = negated(n);
            store_row_vector(sc.m_contactNormal2, normal);
            store_row_vector(sc.m_relpos2CrossNormal, torque);
            vel2Dotn = dot(normal, b->pushed_linear) + dot(torque, b->pushed_angular);
        } else {
            sc.m_angularComponentB.setZero();
            sc.m_contactNormal2.setZero();
            sc.m_relpos2CrossNormal.setZero();
        }
        sc.m_jacDiagABInv = relaxation / (denom0 + denom1 + cfm);

        const btScalar penetration = cp.getDistance() + info.m_linearSlop;
        sc.m_friction = cp.m_combinedFriction;
        const btScalar normal_vel = dot(n, _mm_sub_ps(v1, v2));
        btScalar restitution =
            btFabs(normal_vel) < info.m_restitutionVelocityThreshold ? btScalar(0.) : cp.m_combinedRestitution * -normal_vel;
        if (restitution <= btScalar(0.)) restitution = 0.f;

        if (warm) {
            sc.m_appliedImpulse = cp.m_appliedImpulse * info.m_warmstartingFactor;
            if constexpr (HasA) a->apply(_mm_mul_ps(n, a->inv_mass), angularA, sc.m_appliedImpulse);
            if constexpr (HasB) b->apply(_mm_mul_ps(n, b->inv_mass), negated(angularB), -(btScalar)sc.m_appliedImpulse);
        } else {
            sc.m_appliedImpulse = 0.f;
        }
        sc.m_appliedPushImpulse = 0.f;

        {
            const btScalar row_vel = vel1Dotn + vel2Dotn;
            btScalar positionalError = 0.f;
            btScalar velocityError = restitution - row_vel;
            if (penetration > 0) {
                positionalError = 0;
                velocityError -= penetration * invTimeStep;
            } else {
                positionalError = -penetration * erp * invTimeStep;
            }
            const btScalar penetrationImpulse = positionalError * sc.m_jacDiagABInv;
            const btScalar velocityImpulse = velocityError * sc.m_jacDiagABInv;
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

        // Its friction rows, both made at once: along the sliding direction when there is one,
        // else two axes across the normal. Friction is never warm-started.
        const int first = m_tmpSolverContactFrictionConstraintPool.size();
        sc.m_frictionIndex = first;
        btVector3 lateral;
        store_row_vector(lateral, _mm_sub_ps(vel, _mm_mul_ps(n, _mm_set1_ps(rel_vel))));
        cp.m_lateralFrictionDir1 = lateral;
        const btScalar lat_rel_vel = cp.m_lateralFrictionDir1.length2();
        if (lat_rel_vel > SIMD_EPSILON) {
            cp.m_lateralFrictionDir1 *= 1.f / btSqrt(lat_rel_vel);
            if (two_directions) {
                cp.m_lateralFrictionDir2 = cp.m_lateralFrictionDir1.cross(cp.m_normalWorldOnB);
                cp.m_lateralFrictionDir2.normalize();
            }
        } else {
            btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
        }
        m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
        if (two_directions) m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
        btSolverConstraint* rows = &m_tmpSolverContactFrictionConstraintPool[first];
        for (int k = 0; k < (two_directions ? 2 : 1); ++k) {
            rows[k].m_solverBodyIdA = idA;
            rows[k].m_solverBodyIdB = idB;
            rows[k].m_frictionIndex = contact;
        }
        set_friction_row<HasA, HasB>(rows[0], lanes(cp.m_lateralFrictionDir1), a, b, rel_pos1, rel_pos2, relaxation, cp, info);
        if (two_directions)
            set_friction_row<HasA, HasB>(rows[1], lanes(cp.m_lateralFrictionDir2), a, b, rel_pos1, rel_pos2, relaxation, cp, info);
        SolverRowLink& link = contact_links_.emplace_back(link_base_, sc, kind);
        link.friction_begin = first;
        link.friction_count = two_directions ? 2 : 1;
        link.inverse[1] = 1. / rows[0].m_jacDiagABInv;
        if (two_directions) link.inverse[2] = 1. / rows[1].m_jacDiagABInv;
        if (!std::isfinite(sc.m_jacDiagABInv) || !std::isfinite(rows[0].m_jacDiagABInv) ||
            (two_directions && !std::isfinite(rows[1].m_jacDiagABInv)))
            link.kind = SolverRowLink::PLAIN;
        linked_frictions_ = first + link.friction_count;
    }
}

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

namespace {

// Two dot products and their sum, as a row's side is measured: (x + y) + z for each, each lane the
// product Bullet's scalar dot takes, then the first plus the second.
inline btScalar two_dots(__m128 n, __m128 v, __m128 c, __m128 w) {
    const __m128 p = _mm_mul_ps(n, v);
    const __m128 q = _mm_mul_ps(c, w);
    const __m128 low = _mm_unpacklo_ps(p, q);   // px qx py qy
    const __m128 high = _mm_unpackhi_ps(p, q);  // pz qz
    const __m128 sums = _mm_add_ps(_mm_add_ps(low, _mm_movehl_ps(low, low)), high);
    return _mm_cvtss_f32(_mm_add_ss(sums, _mm_shuffle_ps(sums, sums, _MM_SHUFFLE(1, 1, 1, 1))));
}

inline btScalar side_velocity(const btVector3& normal, const btVector3& arm, const btSolverBody& body) {
    return two_dots(lanes(normal), lanes(body.m_deltaLinearVelocity), lanes(arm), lanes(body.m_deltaAngularVelocity));
}

// apply_impulse on a moving body; with unit factors their products are left out.
template <bool Unit>
inline void apply_moving(btSolverBody& body, const btVector3& normal, const btVector3& arm, btScalar delta) {
    if constexpr (Unit) {
        // The velocity changes' fourth lanes are +0 from the solver body's making on (Bullet's
        // setValue) and only ever get +0 added here, which keeps them +0: all four stored at once.
        const __m128 d = _mm_set1_ps(delta);
        _mm_storeu_ps(&body.m_deltaLinearVelocity[0],
                      _mm_add_ps(lanes(body.m_deltaLinearVelocity), xyz(_mm_mul_ps(_mm_mul_ps(lanes(normal), lanes(body.m_invMass)), d))));
        _mm_storeu_ps(&body.m_deltaAngularVelocity[0], _mm_add_ps(lanes(body.m_deltaAngularVelocity), xyz(_mm_mul_ps(lanes(arm), d))));
    } else {
        apply_impulse(body.m_deltaLinearVelocity, body.m_deltaAngularVelocity, body, normal, arm, delta);
    }
}

// solve_row with the row's bodies and kinds looked up already; a fixed side is never applied to,
// and its share, `delta -= 0 * diagonal` with a finite diagonal, leaves delta's bits as they are.
template <int Side, bool Unit, bool LowerOnly>
inline btScalar solve_linked_row(btSolverConstraint& c, const SolverRowLink& link, double inverse) {
    btScalar delta = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
    if constexpr (Side == SolverRowLink::A) {
        const btScalar dv2 = side_velocity(c.m_contactNormal2, c.m_relpos2CrossNormal, *link.b);
        delta -= dv2 * c.m_jacDiagABInv;
    } else if constexpr (Side == SolverRowLink::B) {
        const btScalar dv1 = side_velocity(c.m_contactNormal1, c.m_relpos1CrossNormal, *link.a);
        delta -= dv1 * c.m_jacDiagABInv;
    } else {
        const btScalar dv1 = side_velocity(c.m_contactNormal1, c.m_relpos1CrossNormal, *link.a);
        const btScalar dv2 = side_velocity(c.m_contactNormal2, c.m_relpos2CrossNormal, *link.b);
        delta -= dv1 * c.m_jacDiagABInv;
        delta -= dv2 * c.m_jacDiagABInv;
    }
    delta = clamp_impulse<LowerOnly>(c, delta);
    if constexpr (Side != SolverRowLink::A) apply_moving<Unit>(*link.a, c.m_contactNormal1, c.m_angularComponentA, delta);
    if constexpr (Side != SolverRowLink::B) apply_moving<Unit>(*link.b, c.m_contactNormal2, c.m_angularComponentB, delta);
    return delta * inverse;
}

template <bool LowerOnly>
inline btScalar solve_linked(btSolverConstraint& c, const SolverRowLink& link, double inverse) {
    constexpr int UNIT = SolverRowLink::UNIT;
    switch (link.kind) {
        case SolverRowLink::B | UNIT: return solve_linked_row<SolverRowLink::B, true, LowerOnly>(c, link, inverse);
        case SolverRowLink::A | UNIT: return solve_linked_row<SolverRowLink::A, true, LowerOnly>(c, link, inverse);
        case SolverRowLink::NONE | UNIT: return solve_linked_row<SolverRowLink::NONE, true, LowerOnly>(c, link, inverse);
        case SolverRowLink::B: return solve_linked_row<SolverRowLink::B, false, LowerOnly>(c, link, inverse);
        case SolverRowLink::A: return solve_linked_row<SolverRowLink::A, false, LowerOnly>(c, link, inverse);
        case SolverRowLink::NONE: return solve_linked_row<SolverRowLink::NONE, false, LowerOnly>(c, link, inverse);
        default: return solve_contact_row<LowerOnly>(*link.a, *link.b, c);  // PLAIN, or both fixed
    }
}

}  // namespace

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
        if (iteration < c.m_overrideNumSolverIterations) {
            const btScalar residual = solve_row<Fixed::None, false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
            residual_sum = btMax(residual_sum, residual * residual);
        }
    }
    if (iteration >= info.m_numIterations) return residual_sum;

    for (int j = 0; j < constraint_count; ++j) {
        if (!constraints[j]->isEnabled()) continue;
        const int a = solver_body(constraints[j]->getRigidBodyA(), info.m_timeStep);
        const int b = solver_body(constraints[j]->getRigidBodyB(), info.m_timeStep);
        pool = &m_tmpSolverBodyPool[0];
        constraints[j]->solveConstraintObsolete(pool[a], pool[b], info.m_timeStep);
    }

    // The rows' links were made with the rows; the joints' look-ups may have moved the pool since.
    rebase_links();
    const int contact_rows = m_tmpSolverContactConstraintPool.size();
    if (contact_links_.size() != static_cast<std::size_t>(contact_rows)) {
        contact_links_.clear();  // rows made some other way: all linked afresh
        linked_frictions_ = 0;
        frictions_follow_contacts_ = true;
        link_made_rows();
    }

    // The pools read through locals: the lane stores into the bodies may alias anything, and
    // would have the pools' addresses read again for every row.
    btSolverConstraint* const contact = contact_rows ? &m_tmpSolverContactConstraintPool[0] : nullptr;
    const SolverRowLink* const link = contact_links_.data();
    for (int k = 0; k < contact_rows; ++k) {
        const btScalar residual = solve_linked<true>(contact[k], link[k], link[k].inverse[0]);
        residual_sum = btMax(residual_sum, residual * residual);
    }

    const int friction_rows = m_tmpSolverContactFrictionConstraintPool.size();
    btSolverConstraint* const friction = friction_rows ? &m_tmpSolverContactFrictionConstraintPool[0] : nullptr;
    if (frictions_follow_contacts_) {
        // Each contact's friction rows from it, in their list's order; a contact's impulse stays
        // as it is while they are solved.
        for (int k = 0; k < contact_rows; ++k) {
            const btScalar total = contact[k].m_appliedImpulse;
            if (!(total > btScalar(0))) continue;
            for (int f = 0; f < link[k].friction_count; ++f) {
                btSolverConstraint& c = friction[link[k].friction_begin + f];
                c.m_lowerLimit = -(c.m_friction * total);
                c.m_upperLimit = c.m_friction * total;
                const btScalar residual = solve_linked<false>(c, link[k], link[k].inverse[1 + f]);
                residual_sum = btMax(residual_sum, residual * residual);
            }
        }
    } else {
        for (int j = 0; j < friction_rows; ++j) {
            btSolverConstraint& c = friction[j];
            const btScalar total = contact[c.m_frictionIndex].m_appliedImpulse;
            if (total > btScalar(0)) {
                c.m_lowerLimit = -(c.m_friction * total);
                c.m_upperLimit = c.m_friction * total;
                const btScalar residual = solve_contact_row<false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
                residual_sum = btMax(residual_sum, residual * residual);
            }
        }
    }

    const int rolling_rows = m_tmpSolverContactRollingFrictionConstraintPool.size();
    for (int j = 0; j < rolling_rows; ++j) {
        btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
        const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (total > btScalar(0)) {
            btScalar magnitude = c.m_friction * total;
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
