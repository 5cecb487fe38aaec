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
        if (pa.cross(pb).dot(front) < slack || pb.cross(pc).dot(front) < slack || pc.cross(pa).dot(front) < slack)
            return false;

        // The face's contact: normal from the triangle towards the convex, point on the face.
        if (swapped_) {
            result->addContactPoint(-normal, deepest, distance);
        } else {
            result->addContactPoint(normal, touch, distance);
        }
        return true;
    }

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
