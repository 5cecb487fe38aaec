// A convex collider against one triangle of a soup, the test every car part runs against the
// ground many times a step. Bullet's general answer is an iterative closest-point search per
// triangle; most of these meet the triangle face on (a tyre or a floor pan above a road), where
// the answer is exact in closed form: the convex's deepest point below the face's plane, when it
// lies over the face, touches the face along its normal. Only the other cases (an edge or a
// corner nearest, a face seen edge-on) go on to Bullet's search.
#include "engine/physics/detail/bullet_state.hpp"

#include <cmath>

#include <BulletCollision/CollisionShapes/btTriangleShape.h>

namespace velkstra::physics_detail {

namespace {
class TriangleFaceAlgorithm : public btCollisionAlgorithm {
public:
    TriangleFaceAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, btCollisionAlgorithmCreateFunc* general,
                          bool swapped)
        : btCollisionAlgorithm(ci), manifold_(ci.m_manifold), general_(general), swapped_(swapped) {}

    ~TriangleFaceAlgorithm() override {
        if (fallback_) {
            fallback_->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(fallback_);
        }
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCollisionObjectWrapper* convex_wrap = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* triangle_wrap = swapped_ ? body0 : body1;
        if (!face_contact(convex_wrap, triangle_wrap, result)) general(body0, body1, info, result);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.0f;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (fallback_) fallback_->getAllContactManifolds(manifolds);
    }

private:
    // True when the face answers alone: a contact added, or the convex clear of the face's plane.
    bool face_contact(const btCollisionObjectWrapper* convex_wrap, const btCollisionObjectWrapper* triangle_wrap,
                      btManifoldResult* result) const {
        if (!manifold_ || !result) return false;
        const auto* convex = static_cast<const btConvexShape*>(convex_wrap->getCollisionShape());
        const auto* triangle = static_cast<const btTriangleShape*>(triangle_wrap->getCollisionShape());
        const btTransform& at = triangle_wrap->getWorldTransform();
        const btVector3 a = at * triangle->m_vertices1[0];
        const btVector3 b = at * triangle->m_vertices1[1];
        const btVector3 c = at * triangle->m_vertices1[2];
        const btVector3 face = (b - a).cross(c - a);
        const btScalar area2 = face.length2();
        if (!(area2 > btScalar(1e-12))) return false;  // a sliver: no trustworthy normal
        const btScalar twice_area = std::sqrt(area2);
        const btVector3 front = face / twice_area;
        // Both faces collide: the one the convex's centre lies in front of.
        const btTransform& pose = convex_wrap->getWorldTransform();
        const btVector3 normal = front.dot(pose.getOrigin() - a) < 0 ? -front : front;

        // The convex's deepest point towards the face (its margin included).
        const btVector3 deepest = pose * convex->localGetSupportingVertex(-normal * pose.getBasis());
        const btScalar distance = normal.dot(deepest - a) - triangle->getMargin();
        if (distance > manifold_->getContactBreakingThreshold()) return true;  // clear of the plane

        // Over the face? The three sub-triangles the point makes with the edges all turn the
        // face's way, with a hair of slack so a point on a shared edge is met by one of the two
        // faces rather than by neither.
        const btVector3 touch = deepest - normal * distance;
        const btScalar slack = btScalar(-1e-5) * twice_area;
        const btVector3 pa = a - touch, pb = b - touch, pc = c - touch;
        const btScalar turns[3] = {pa.cross(pb).dot(front), pb.cross(pc).dot(front), pc.cross(pa).dot(front)};
        int outside = -1;
        for (int k = 0; k < 3; ++k) {
            if (turns[k] >= slack) continue;
            if (outside >= 0) return false;  // beyond a corner: Bullet's search
            outside = k;
        }
        // Beyond one edge, over the face across it in nearly the same plane: that face is what
        // the convex meets there, so its plane gives the contact (the neighbour's own test may add
        // the same point; the manifold keeps one). Off by the convex's curvature over the small
        // angle between the faces at most: a millimetre for a tyre.
        btVector3 contact_normal = normal, contact_point = touch;
        btScalar depth = distance;
        if (outside >= 0) {
            if (!over_flat_neighbour(triangle_wrap, outside, at, deepest, normal, contact_normal, contact_point, depth))
                return false;
            depth -= triangle->getMargin();
            if (depth > manifold_->getContactBreakingThreshold()) return true;
        }

        // The face's contact: normal from the triangle towards the convex, point on the face.
        if (swapped_) {
            result->addContactPoint(-contact_normal, contact_point + contact_normal * depth, depth);
        } else {
            result->addContactPoint(contact_normal, contact_point, depth);
        }
        return true;
    }

    // Where the convex's deepest point lies over ground joined to the triangle across `edge` in
    // nearly one plane (a few faces on at most, as a long thin strip needs), the contact of the
    // face below it: its normal on the convex's side, the point below the deepest point on its
    // plane, and the depth.
    static bool over_flat_neighbour(const btCollisionObjectWrapper* triangle_wrap, int edge, const btTransform& at,
                                    const btVector3& deepest, const btVector3& side, btVector3& normal,
                                    btVector3& point, btScalar& depth) {
        const BodyState* s = state_of(triangle_wrap->getCollisionObject());
        if (!s || !s->merged || !triangle_wrap->m_parent ||
            triangle_wrap->m_parent->getCollisionShape() != s->merged->shape.get())
            return false;
        const MergedSoup& merged = *s->merged;
        int from = merged.triangle_number(triangle_wrap->m_partId, triangle_wrap->m_index);
        if (from < 0) return false;
        int across = merged.flat_neighbour[static_cast<std::size_t>(from)][static_cast<std::size_t>(edge)];
        for (int hop = 0; hop < MAX_HOPS && across >= 0; ++hop) {
            btVector3 v[3];
            merged.corners(across, v);
            for (btVector3& corner : v) corner = at * corner;
            const btVector3 face = (v[1] - v[0]).cross(v[2] - v[0]);
            const btScalar area2 = face.length2();
            if (!(area2 > btScalar(1e-12))) return false;
            normal = face / std::sqrt(area2);
            if (normal.dot(side) < 0) normal = -normal;
            if (normal.dot(side) < FLAT_REACH_COSINE) return false;  // the ground bent too far on the way
            depth = normal.dot(deepest - v[0]);
            point = deepest - normal * depth;
            // The same slack as above, measured against the unnormalised face: |face|² for |face|.
            const btScalar slack = btScalar(-1e-5) * area2;
            const btVector3 pa = v[0] - point, pb = v[1] - point, pc = v[2] - point;
            const btScalar turns[3] = {pa.cross(pb).dot(face), pb.cross(pc).dot(face), pc.cross(pa).dot(face)};
            int out = -1;
            for (int k = 0; k < 3; ++k) {
                if (turns[k] >= slack) continue;
                if (out >= 0) return false;
                out = k;
            }
            if (out < 0) return true;
            const int next = merged.flat_neighbour[static_cast<std::size_t>(across)][static_cast<std::size_t>(out)];
            if (next == from) return false;  // back where it came from: the point is on no face
            from = across;
            across = next;
        }
        return false;
    }

    static constexpr int MAX_HOPS = 4;
    // How far the ground may have turned from the first face on the way (about 8°).
    static constexpr btScalar FLAT_REACH_COSINE = btScalar(0.990);

    void general(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                 const btDispatcherInfo& info, btManifoldResult* result) {
        if (!fallback_) {
            btCollisionAlgorithmConstructionInfo ci(m_dispatcher, 0);
            ci.m_manifold = manifold_;
            fallback_ = general_->CreateCollisionAlgorithm(ci, body0, body1);
        }
        if (fallback_) fallback_->processCollision(body0, body1, info, result);
    }

    btPersistentManifold* manifold_;
    btCollisionAlgorithmCreateFunc* general_;
    btCollisionAlgorithm* fallback_ = nullptr;
    bool swapped_;
};

struct TriangleFaceCreateFunc : btCollisionAlgorithmCreateFunc {
    explicit TriangleFaceCreateFunc(btCollisionAlgorithmCreateFunc* general_func) : general(general_func) {}

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper*,
                                                   const btCollisionObjectWrapper*) override {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriangleFaceAlgorithm));
        return new (memory) TriangleFaceAlgorithm(ci, general, m_swapped);
    }

    btCollisionAlgorithmCreateFunc* general;
};

}  // namespace

struct TriangleContacts::Funcs {
    std::vector<std::unique_ptr<TriangleFaceCreateFunc>> made;
};

TriangleContacts::TriangleContacts() : funcs_(std::make_unique<Funcs>()) {}
TriangleContacts::~TriangleContacts() = default;

void TriangleContacts::install(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config) {
    // The convex colliders cars and props are made of; spheres keep Bullet's own sphere test.
    for (const int convex : {BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE,
                             CAPSULE_SHAPE_PROXYTYPE}) {
        for (const bool swapped : {false, true}) {
            const int first = swapped ? TRIANGLE_SHAPE_PROXYTYPE : convex;
            const int second = swapped ? convex : TRIANGLE_SHAPE_PROXYTYPE;
            btCollisionAlgorithmCreateFunc* general = config.getCollisionAlgorithmCreateFunc(first, second);
            if (!general) continue;
            auto func = std::make_unique<TriangleFaceCreateFunc>(general);
            func->m_swapped = swapped;
            dispatcher.registerCollisionCreateFunc(first, second, func.get());
            funcs_->made.push_back(std::move(func));
        }
    }
}

}  // namespace velkstra::physics_detail
