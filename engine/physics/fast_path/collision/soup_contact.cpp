// Convex colliders against triangle soups, the test every car part runs against the ground many
// times a step. Bullet's answer is an iterative closest-point search per triangle; most of these
// meet a triangle face on (a tyre or a floor pan over a road), where the answer is exact in
// closed form: the convex's deepest point towards the face's plane, when it lies over the face
// and not deep in, touches the face along its normal. The other cases (an edge or a corner
// nearest, a body driven deep into a face) keep Bullet's search, and its contact conventions
// hold throughout: the normal from the triangle towards the convex, the point on the triangle,
// the depth negative where they overlap, the triangle's part and index on each point.
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <memory>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/detail/soup_triangle.hpp"
#include "engine/physics/fast_path/collision/apart_convex.hpp"
#include "engine/physics/fast_path/collision/compound_pair.hpp"
#include "engine/physics/fast_path/collision/convex_distance.hpp"
#include "engine/physics/fast_path/collision/soup_contacts.hpp"
#include "engine/physics/fast_path/collision/soup_leaf_cache.hpp"
#include "engine/physics/fast_path/collision/soup_manifold.hpp"
#include "engine/physics/fast_path/collision/soup_part_math.hpp"

namespace velkstra::physics_detail {

namespace {

// A scalar's bits, to tell a negative zero from a positive one.
using Bits = std::conditional_t<sizeof(btScalar) == 8, std::uint64_t, std::uint32_t>;
Bits bits(btScalar v) {
    Bits b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
// Whether `t` is the identity to the bit (no negative zero either).
bool unmoved(const btTransform& t) {
    const btMatrix3x3& m = t.getBasis();
    const Bits one = bits(1);
    const btVector3& o = t.getOrigin();
    return (bits(m[0].x()) ^ one) == 0 && (bits(m[1].y()) ^ one) == 0 && (bits(m[2].z()) ^ one) == 0 &&
           (bits(m[0].y()) | bits(m[0].z()) | bits(m[1].x()) | bits(m[1].z()) | bits(m[2].x()) | bits(m[2].y()) |
            bits(o.x()) | bits(o.y()) | bits(o.z())) == 0;
}
// Whether `t` holds a negative zero, or an infinity or a NaN (which a product with the
// identity would not keep either). Asked for every part every step: a row at a time.
[[gnu::always_inline]] inline bool negative_zero(const btTransform& t) {
    if constexpr (sizeof(btScalar) == 4 && sizeof(btTransform) == 16 * sizeof(btScalar)) {
        using Row = std::uint32_t __attribute__((vector_size(16)));
        const auto* at = reinterpret_cast<const unsigned char*>(&t);
        Row r0, r1, r2, r3;
        std::memcpy(&r0, at, sizeof r0);
        std::memcpy(&r1, at + 16, sizeof r1);
        std::memcpy(&r2, at + 32, sizeof r2);
        std::memcpy(&r3, at + 48, sizeof r3);
        const Row sign = {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u};
        const Row exponent = {0x7f800000u, 0x7f800000u, 0x7f800000u, 0x7f800000u};
        const auto odd = [&](const Row& r) { return (Row)((r == sign) | ((r & exponent) == exponent)); };
        const Row any = odd(r0) | odd(r1) | odd(r2) | odd(r3);
        return (any[0] | any[1] | any[2]) != 0;  // each row's fourth float is padding
    } else {
        const Bits sign = bits(btScalar(-0.0));
        const Bits exponent = bits(std::numeric_limits<btScalar>::infinity());
        const btMatrix3x3& m = t.getBasis();
        const btVector3& o = t.getOrigin();
        const auto odd = [&](btScalar e) {
            const Bits b = bits(e);
            return (b == sign) | ((b & exponent) == exponent);
        };
        return odd(m[0].x()) | odd(m[0].y()) | odd(m[0].z()) | odd(m[1].x()) | odd(m[1].y()) | odd(m[1].z()) |
               odd(m[2].x()) | odd(m[2].y()) | odd(m[2].z()) | odd(o.x()) | odd(o.y()) | odd(o.z());
    }
}

// A part's box in the world, worked out by the compound's walk just before it hands the part on:
// the part's own test, meeting the same shape at the same pose, takes it instead of a second
// computation. Per thread, as worlds may step on several.
struct KnownBox {
    const btCollisionShape* shape = nullptr;
    const btTransform* pose = nullptr;
    btVector3 low, high;
    // The soup's pose, where the walk found it the identity to the bit (once for all its parts).
    const btTransform* still_soup = nullptr;
    // The leaves of that still soup near the whole body, which the part's own take theirs from.
    SoupLeafRegion* region = nullptr;
};
thread_local KnownBox known_box;

class SoupTriangleWalk : public SoupFaceCallback {
public:
    btPersistentManifold* manifold = nullptr;
    const bool* own_search = nullptr;  // the world's choice: whether our closest-point search goes first

    void start(btScalar triangle_margin, const btDispatcherInfo& info, const btCollisionObjectWrapper* convex,
               const btCollisionObjectWrapper* soup, btManifoldResult* result, btDispatcher* dispatcher) {
        convex_ = convex;
        soup_ = soup;
        info_ = &info;
        margin_ = triangle_margin;
        result_ = result;
        dispatcher_ = dispatcher;
        prepared_ = false;
        // A soup left where it was built (the ground) changes nothing but, perhaps, a zero's sign:
        // where the part's pose has no negative zero (and is finite), it is the product's every bit.
        const btTransform& placed = convex->getWorldTransform();
        const KnownBox& known = known_box;
        const bool soup_unmoved = known.still_soup == &soup->getWorldTransform() || unmoved(soup->getWorldTransform());
        const bool as_placed = soup_unmoved && !negative_zero(placed);
        if (!as_placed) moved_ = soup->getWorldTransform().inverse() * placed;
        pose_ = as_placed ? &placed : &moved_;
        if (as_placed && known.pose == &placed && known.shape == convex->getCollisionShape()) {
            low_ = known.low;
            high_ = known.high;
        } else {
            convex->getCollisionShape()->getAabb(*pose_, low_, high_);
        }
        const btScalar extra = triangle_margin + result->m_closestPointDistanceThreshold;
        low_ -= btVector3(extra, extra, extra);
        high_ += btVector3(extra, extra, extra);
    }
    void finish() {
        convex_ = nullptr;
        soup_ = nullptr;
    }
    const btVector3& low() const { return low_; }
    const btVector3& high() const { return high_; }

    // A triangle from Bullet's walk: described, then met as a kept one is.
    void processTriangle(btVector3* triangle, int part, int index) override {
        SoupFace face;
        face.corner[0] = triangle[0];
        face.corner[1] = triangle[1];
        face.corner[2] = triangle[2];
        describe_soup_face(face);
        processFace(face, part, index);
    }

    void processFace(const SoupFace& face, int part, int index) override {
        if (!soup_face_meets(face, low_, high_)) return;
        if (!prepared_) prepare();
        // A closest-point query (no contact manifold) keeps Bullet's whole answer.
        if (result_->m_closestPointDistanceThreshold > 0) {
            search(face.corner, part, index);
            return;
        }
        // In the plane of a face met already: that face's points (flat ground cut fine).
        if (const FaceContact* met = coplanar(face)) {
            add_over(face, part, index, *met);
            return;
        }
        FaceContact contact;
        switch (face_contact(face, contact)) {
            case Face::Clear: return;
            case Face::Contact:
                add_over(face, part, index, contact);
                met_.push_back(contact);
                return;
            case Face::Unknown:
                pending_.push_back({face, part, index});
                return;
        }
    }

    // After the walk: the triangles the face test left open. One in the plane of a face already
    // met takes the points of that face's contact that lie over it, and no contact on its edges:
    // the contacts on flat ground then do not depend on how finely it is cut into triangles, and
    // none catches on the edge between two of its triangles. The others go to the closest-point
    // search, but for those the convex lies beyond an edge of, out of reach: the search would
    // add nothing there.
    void settle() {
        for (Pending& p : pending_) {
            if (const FaceContact* met = coplanar(p.face))
                add_over(p.face, p.part, p.index, *met);
            else if (!beyond_an_edge(p.face))
                search(p.face.corner, p.part, p.index);
        }
        pending_.clear();
        met_.clear();
    }

private:
    enum class Face { Clear, Contact, Unknown };

    // What the face tests start from, worked out when a first triangle meets the part's box:
    // most parts (a car's body above the road) meet none.
    void prepare() {
        prepared_ = true;
        // A hull's support point scans all its points; a box's, a tyre's or a capsule's is a few
        // sums, which the box test would not repay.
        // Our hulls (shape3d) carry Bullet's custom polyhedral type so their own support search runs.
        const btCollisionShape* shape = convex_->getCollisionShape();
        const int type = shape->getShapeType();
        boxed_ = type == CONVEX_HULL_SHAPE_PROXYTYPE || type == CUSTOM_POLYHEDRAL_SHAPE_TYPE;
        if (boxed_) {
            btVector3 box_low, box_high;
            shape->getAabb(btTransform::getIdentity(), box_low, box_high);
            box_centre_ = (box_low + box_high) * btScalar(0.5);
            box_half_ = (box_high - box_low) * btScalar(0.5);
        }
        const btTransform& convex_in_soup = *pose_;
        cylinder_axis_ = static_cast<signed char>(exact_cylinder_axis(*shape));
        capsule_axis_ = static_cast<signed char>(exact_capsule_axis(*shape));
        to_convex_ = convex_in_soup.getBasis().transpose();
        convex_origin_ = convex_in_soup.getOrigin();
        convex_basis_ = convex_in_soup.getBasis();
        breaking_ = manifold->getContactBreakingThreshold();
        // Spheres meet triangles by their own algorithm; other kinds ours does not know.
        convex_known_ = own_search && *own_search && type != SPHERE_SHAPE_PROXYTYPE &&
                        describe_core(*static_cast<const btConvexShape*>(shape), convex_->getWorldTransform(), convex_core_);
    }

    // Where the convex meets a plane: the plane's normal towards the convex (the soup's frame)
    // and up to five points on it within reach of the convex, with their depths, the deepest
    // first: the deepest point and those a slightly tilted plane would meet first (a box's four
    // bottom corners, a tyre's two edges), so a body lying flat rests on its whole face at once.
    struct FaceContact {
        btVector3 side;
        btVector3 touch[5];
        btScalar depth[5];
        int count = 0;
    };

    // The convex against the triangle's face alone, in closed form, in the soup's frame. Clear:
    // the convex (its margin included) lies farther in front of the face's plane than a contact
    // reaches. Contact: its deepest point towards the face lies over the face, which it then
    // touches along the face's normal at the points of `out` over the face. Unknown: an edge or
    // a corner of the triangle may be nearest, which the closest-point search decides.
    Face face_contact(const SoupFace& face, FaceContact& out) const {
        const btVector3* triangle = face.corner;
        const btVector3& a = triangle[0];
        if (face.flat) return Face::Unknown;  // a sliver has no trustworthy normal
        const btVector3& front = face.front;
        const btScalar twice_area = face.twice_area;
        // Both sides of a face collide: the one the convex's centre lies on.
        const btVector3 side = front.dot(convex_origin_ - a) < 0 ? -front : front;
        if (box_beyond(side, side.dot(a))) return Face::Clear;
        const btVector3 deepest = support(-side);
        const btScalar distance = side.dot(deepest - a) - margin_;
        if (distance > breaking_) return Face::Clear;
        // Deeper in, the way out may be past an edge rather than along the normal.
        if (distance < -SHALLOW) return Face::Unknown;
        const btVector3 touch = deepest - side * distance;
        if (!over_face(triangle, front, twice_area, touch)) return Face::Unknown;
        out.side = side;
        out.touch[0] = touch;
        out.depth[0] = distance;
        out.count = 1;
        btVector3 across, along;
        btPlaneSpace1(side, across, along);
        for (const btScalar u : {TILT, -TILT})
            for (const btScalar v : {TILT, -TILT}) {
                const btVector3 p = support(-side + across * u + along * v);
                const btScalar d = side.dot(p - a) - margin_;
                if (d > breaking_) continue;
                const btVector3 t = p - side * d;
                bool known = false;
                for (int k = 0; k < out.count; ++k) known = known || (t - out.touch[k]).length2() < SAME_POINT2;
                if (known) continue;
                out.touch[out.count] = t;
                out.depth[out.count] = d;
                ++out.count;
            }
        return Face::Contact;
    }

    // Adds the points of `contact` that lie over the triangle, as the triangle's. Bullet's
    // convention: the normal from the triangle towards the convex, the point on the triangle, the
    // depth negative where they overlap.
    void add_over(const SoupFace& face, int part, int index, const FaceContact& contact) {
        if (face.flat) return;
        bool over[5];
        bool any = false;
        for (int k = 0; k < contact.count; ++k) {
            over[k] = over_face(face.corner, face.front, face.twice_area, contact.touch[k]);
            any = any || over[k];
        }
        // None over this triangle (its neighbour's points): nothing to name it for.
        if (!any) return;
        const btTransform& soup = soup_->getWorldTransform();
        const btVector3 normal = soup.getBasis() * contact.side;
        as_soup(face.corner, part, index, [&](const btCollisionObjectWrapper&) {
            SoupManifoldPoints points(*result_, normal);
            for (int k = 0; k < contact.count; ++k)
                if (over[k]) points.add(soup * contact.touch[k], contact.depth[k]);
        });
    }

    // Whether the convex's own bounding box (which holds it, margin and all) lies beyond `top`
    // along the unit `axis` (the soup's frame) by more than a contact reaches: then so does the
    // convex, and its support point need not be found. The slack keeps the two ways of rounding
    // from ever disagreeing.
    bool box_beyond(const btVector3& axis, btScalar top) const {
        if (!boxed_) return false;
        const btVector3 local = to_convex_ * axis;
        const btScalar reach = btFabs(local.x()) * box_half_.x() + btFabs(local.y()) * box_half_.y() +
                               btFabs(local.z()) * box_half_.z();
        return axis.dot(convex_origin_) + local.dot(box_centre_) - reach - top - margin_ > breaking_ + SLACK;
    }
    // The same for the convex itself, its box first.
    bool beyond(const btVector3& axis, btScalar top) const {
        if (box_beyond(axis, top)) return true;
        return axis.dot(support(-axis)) - top - margin_ > breaking_ + SLACK;
    }
    // Whether the convex lies outside one of the triangle's edges, across the plane through the
    // edge and the face's normal, by more than a contact reaches. The closest-point search would
    // find it too far and add nothing; this costs a few support points instead of the search.
    bool beyond_an_edge(const SoupFace& face) const {
        if (face.flat) return false;
        const btVector3* triangle = face.corner;
        const btVector3& front = face.front;
        for (int i = 0; i < 3; ++i) {
            const btVector3& from = triangle[i];
            btVector3 out = (triangle[(i + 1) % 3] - from).cross(front);
            const btScalar length = out.length();
            if (!(length > btScalar(1e-6))) continue;
            out /= length;
            if (out.dot(triangle[(i + 2) % 3] - from) > 0) out = -out;
            // Worth asking only where the convex's centre lies beyond the edge itself.
            if (!(out.dot(convex_origin_ - from) > 0)) continue;
            if (beyond(out, out.dot(from))) return true;
            // A convex lying across the edge over a neighbouring face, which bends away: the
            // gap shows along axes leaning from the edge's outward side towards the face's.
            const btVector3 side = front.dot(convex_origin_ - from) < 0 ? -front : front;
            for (const btScalar lean : {LEAN_LOW, LEAN_HIGH}) {
                const btVector3 axis = (out + side * lean).normalized();
                if (beyond(axis, axis.dot(from))) return true;
            }
        }
        return false;
    }

    // The convex's farthest point along `direction` (the soup's frame), its margin included.
    btVector3 support(const btVector3& direction) const {
        // Bullet's `to_convex_ * direction` and `convex_basis_ * point + convex_origin_`, each
        // matrix's columns being the other's rows.
        const btVector3 local = turned_by_columns(convex_basis_, direction);
        // A tyre's or a capsule's, without the two calls through its shape's table.
        // (Bullet's own classes, exactly: their margin is the plain one.)
        const btCollisionShape* shape = convex_->getCollisionShape();
        btVector3 point;
        if (cylinder_axis_ >= 0) {
            const auto& cylinder = *static_cast<const btCylinderShape*>(shape);
            point = cylinder_support(cylinder_axis_, cylinder.getHalfExtentsWithoutMargin(),
                                     cylinder.btConvexInternalShape::getMargin(), local);
        } else if (capsule_axis_ >= 0) {
            const auto& capsule = *static_cast<const btCapsuleShape*>(shape);
            point = capsule_support(capsule_axis_, capsule.getHalfHeight(), capsule.btConvexInternalShape::getMargin(),
                                    local);
        } else {
            point = static_cast<const btConvexShape*>(shape)->localGetSupportingVertex(local);
        }
        return turned_by_columns(to_convex_, point, &convex_origin_);
    }

    // Whether a point of the triangle's plane lies over the triangle: the three triangles it makes
    // with the edges all turn the face's way, with a hair of slack so that a point on an edge
    // shared by two faces is met by one of them rather than by neither.
    static bool over_face(const btVector3* triangle, const btVector3& front, btScalar twice_area, const btVector3& p) {
        return over_triangle(triangle, front, btScalar(-1e-5) * twice_area, p);
    }

    // The tilt of the face the other points are found with (about 3°), and how close two points
    // are to be one (a tyre's rim beside its lowest line is no second point).
    static constexpr btScalar TILT = btScalar(0.05);
    static constexpr btScalar SAME_POINT2 = btScalar(0.05 * 0.05);
    // How deep a convex may be in a face for the face alone to answer: what a resting or rolling
    // body sinks in, not what a hit drives into a kerb.
    static constexpr btScalar SHALLOW = btScalar(0.05);
    // A millimetre: what separates "beyond reach" from "in reach" on the cheap tests.
    static constexpr btScalar SLACK = btScalar(0.001);
    // The axes leaning from an edge's outward side towards the face's (tan 30° and tan 60°).
    static constexpr btScalar LEAN_LOW = btScalar(0.57735);
    static constexpr btScalar LEAN_HIGH = btScalar(1.73205);

    // The contact of a face met in this walk whose plane the triangle lies in, if any.
    const FaceContact* coplanar(const SoupFace& face) const {
        if (met_.empty() || face.flat) return nullptr;
        const btVector3& front = face.front;
        for (const FaceContact& m : met_)
            if (btFabs(front.dot(m.side)) >= COPLANAR_COSINE &&
                btFabs(front.dot(m.touch[0] - face.corner[0])) <= COPLANAR_GAP)
                return &m;
        return nullptr;
    }

    // The triangle stands in for the soup while its contacts are added, so they name it.
    template <typename Body>
    void as_soup(const btVector3* triangle, int part, int index, Body&& body) {
        // One shape for every triangle of the pair, its corners set for each; apart, as the
        // leaves are, so that the dispatcher's pool of algorithms does not grow by it.
        if (!face_shape_) face_shape_ = std::make_unique<btTriangleShape>(triangle[0], triangle[1], triangle[2]);
        btTriangleShape& shape = *face_shape_;
        shape.m_vertices1[0] = triangle[0];
        shape.m_vertices1[1] = triangle[1];
        shape.m_vertices1[2] = triangle[2];
        shape.setMargin(margin_);
        btCollisionObjectWrapper face_wrap(soup_, &shape, soup_->getCollisionObject(), soup_->getWorldTransform(), part,
                                           index);
        const bool soup_first = result_->getBody0Internal() == soup_->getCollisionObject();
        const btCollisionObjectWrapper* kept = nullptr;
        if (soup_first) {
            kept = result_->getBody0Wrap();
            result_->setBody0Wrap(&face_wrap);
            result_->setShapeIdentifiersA(part, index);
        } else {
            kept = result_->getBody1Wrap();
            result_->setBody1Wrap(&face_wrap);
            result_->setShapeIdentifiersB(part, index);
        }
        body(face_wrap);
        if (soup_first)
            result_->setBody0Wrap(kept);
        else
            result_->setBody1Wrap(kept);
    }

    // The closest-point search between the convex and the triangle: ours where their cores lie
    // apart, as they do for a contact on an edge or a corner; else Bullet's.
    void search(const btVector3* triangle, int part, int index) {
        as_soup(triangle, part, index, [&](const btCollisionObjectWrapper& face_wrap) {
            if (try_own_search(face_wrap)) return;
            btCollisionAlgorithm* test =
                result_->m_closestPointDistanceThreshold > 0
                    ? dispatcher_->findAlgorithm(convex_, &face_wrap, nullptr, BT_CLOSEST_POINT_ALGORITHMS)
                    : dispatcher_->findAlgorithm(convex_, &face_wrap, manifold, BT_CONTACT_POINT_ALGORITHMS);
            test->processCollision(convex_, &face_wrap, *info_, result_);
            test->~btCollisionAlgorithm();
            dispatcher_->freeCollisionAlgorithm(test);
        });
    }

    // Our search, with the input Bullet's convex pair would give its own, the point added as it
    // adds its. False (nothing added) where Bullet's is to answer.
    bool try_own_search(const btCollisionObjectWrapper& face_wrap) {
        if (result_->m_closestPointDistanceThreshold > 0 || !convex_known_) return false;
        const auto& face = static_cast<const btConvexShape&>(*face_wrap.getCollisionShape());
        ConvexCore triangle;
        if (!describe_core(face, face_wrap.getWorldTransform(), triangle)) return false;
        const btScalar reach = convex_core_.margin + triangle.margin + breaking_;
        CoreDistance found;
        switch (core_distance_to_triangle(convex_core_, triangle, reach, found)) {
            case CoreVerdict::Apart: return true;
            case CoreVerdict::Touching: result_->addContactPoint(found.normal, found.on_b, found.distance); return true;
            case CoreVerdict::Unsure: return false;
        }
        return false;
    }

    struct Pending {
        SoupFace face;
        int part;
        int index;
    };
    // Two faces within about 1° and 2 mm of one plane count as one.
    static constexpr btScalar COPLANAR_COSINE = btScalar(0.99985);
    static constexpr btScalar COPLANAR_GAP = btScalar(0.002);
    std::vector<Pending> pending_;
    std::vector<FaceContact> met_;

    const btCollisionObjectWrapper* convex_ = nullptr;
    const btCollisionObjectWrapper* soup_ = nullptr;
    const btDispatcherInfo* info_ = nullptr;
    btManifoldResult* result_ = nullptr;
    btDispatcher* dispatcher_ = nullptr;
    btScalar margin_ = 0;
    btScalar breaking_ = 0;
    bool boxed_ = false;             // whether the box below is worth testing first
    btVector3 box_centre_{0, 0, 0};  // the convex's bounding box in its own frame
    btVector3 box_half_{0, 0, 0};
    btVector3 low_{0, 0, 0};  // the same grown by the contacts' reach
    btVector3 high_{0, 0, 0};
    bool prepared_ = false;          // whether the members below hold this call's part
    signed char cylinder_axis_ = -1;  // exact_cylinder_axis of the part
    signed char capsule_axis_ = -1;   // exact_capsule_axis of the part
    const btTransform* pose_ = nullptr;  // the part in the soup's frame: its own pose or moved_
    btTransform moved_;
    btMatrix3x3 to_convex_;
    btMatrix3x3 convex_basis_;
    btVector3 convex_origin_{0, 0, 0};
    std::unique_ptr<btTriangleShape> face_shape_;
    ConvexCore convex_core_;  // the convex as our search sees it, when it knows its kind
    bool convex_known_ = false;
};

// Bullet's convex-concave algorithm (its manifold, its cache) with the walk above.
class SoupContactAlgorithm : public btConvexConcaveCollisionAlgorithm {
public:
    SoupContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                         const btCollisionObjectWrapper* body1, bool swapped, const bool* own_search)
        : btConvexConcaveCollisionAlgorithm(ci, body0, body1, swapped), swapped_(swapped) {
        walk_.own_search = own_search;
        btManifoldArray manifolds;
        btConvexConcaveCollisionAlgorithm::getAllContactManifolds(manifolds);
        walk_.manifold = manifolds.size() > 0 ? manifolds[0] : nullptr;
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCollisionObjectWrapper* convex = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* soup = swapped_ ? body0 : body1;
        const btCollisionShape* soup_shape = soup->getCollisionShape();
        if (!walk_.manifold || !soup_shape->isConcave() || soup_shape->getShapeType() == SDF_SHAPE_PROXYTYPE ||
            !convex->getCollisionShape()->isConvex()) {
            btConvexConcaveCollisionAlgorithm::processCollision(body0, body1, info, result);
            return;
        }
        const auto* concave = static_cast<const btConcaveShape*>(soup_shape);
        result->setPersistentManifold(walk_.manifold);
        walk_.start(concave->getMargin(), info, convex, soup, result, m_dispatcher);
        walk_.manifold->setBodies(convex->getCollisionObject(), soup->getCollisionObject());
        // Every soup of ours is a tree over triangles; a contact (not a one-off closest-point
        // query, whose algorithm lives for one call) has the leaves near the part kept.
        if (soup_shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && !(result->m_closestPointDistanceThreshold > 0)) {
            if (!leaves_) leaves_ = std::make_unique<SoupLeafCache>();
            // A part of a body the compound's walk hands on shares the body's leaves.
            const KnownBox& known = known_box;
            SoupLeafRegion* region = known.pose == &convex->getWorldTransform() &&
                                             known.shape == convex->getCollisionShape()
                                         ? known.region
                                         : nullptr;
            leaves_->process_faces(*static_cast<const btBvhTriangleMeshShape*>(soup_shape), walk_, walk_.low(),
                                   walk_.high(), region);
        } else {
            concave->processAllTriangles(&walk_, walk_.low(), walk_.high());
        }
        walk_.settle();
        refresh_manifold(*result);
        walk_.finish();
    }

    // The manifold getAllContactManifolds hands on; the same for the algorithm's life.
    btPersistentManifold* manifold() const { return walk_.manifold; }
    // The leaves kept for the pair: none until its first walk, then the same for its life.
    SoupLeafCache* leaves() const { return leaves_.get(); }

    // A part of a compound, at `pose` (the world's, the soup being where it was built) with the
    // world box the compound's walk found for it: where its manifold holds no point and its box
    // meets none of the leaves kept for it, the call would add nothing, and this does what it
    // would do (the leaves note where the part went) and says true. False: make the call.
    // `extra` is what the walk grows the part's box by (the soup's margin and the result's
    // closest-point distance), the same for every part of a call. Asked with the algorithm's
    // manifold() and leaves() as its compound keeps them, so that a part passed by leaves the
    // algorithm itself unread.
    static bool passes_by(btPersistentManifold* manifold, SoupLeafCache* leaves, const btCollisionShape& part,
                          const btTransform& pose, const btVector3& box_low, const btVector3& box_high,
                          const btBvhTriangleMeshShape& soup, btScalar extra) {
        if (!leaves || !manifold || manifold->getNumContacts() != 0 || !part.isConvex()) return false;
        // The box the walk would meet the triangles with (SoupTriangleWalk::start).
        btVector3 low = box_low, high = box_high;
        low -= btVector3(extra, extra, extra);
        high += btVector3(extra, extra, extra);
        // The walk takes the compound's box only for a pose without a negative zero.
        if (!leaves->passes_over(soup, low, high) || negative_zero(pose)) return false;
        leaves->pass(low, high);
        return true;
    }

private:
    SoupTriangleWalk walk_;
    // Lives and dies with the pair, which holds both its shapes: a soup rebuilt is a new body,
    // whose pairs are new. Apart, so that the dispatcher's pool of algorithms, whose every slot
    // is as big as this algorithm, does not grow by it.
    std::unique_ptr<SoupLeafCache> leaves_;
    bool swapped_;
};

// Makes an algorithm in the dispatcher's pool, as Bullet's own create functions do.
template <class Algorithm>
struct PooledCreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(Algorithm));
        return new (memory) Algorithm(ci, body0, body1, m_swapped);
    }
};

// Bullet's compound algorithm for a body of parts against a soup, the same walk of the compound's
// tree in the same order, with the same child algorithms, manifolds and results; what it does
// again for every part is done once a call instead: the soup's box (Bullet asks it for each part,
// twice) and each part's box, which Bullet works out a second time to drop the algorithms of parts
// no longer near the soup. Anything off that road (a closest-point query, a compound changed or
// without its tree, a pair callback, boxes drawn) is Bullet's own call.
class SoupCompoundAlgorithm : public btCompoundCollisionAlgorithm {
public:
    using btCompoundCollisionAlgorithm::btCompoundCollisionAlgorithm;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCollisionObjectWrapper* whole = m_isSwapped ? body1 : body0;
        const btCollisionObjectWrapper* other = m_isSwapped ? body0 : body1;
        const auto* compound = static_cast<const btCompoundShape*>(whole->getCollisionShape());
        const btDbvt* tree = compound->getDynamicAabbTree();
        if (compound->getUpdateRevision() != m_compoundShapeRevision || !tree || gCompoundChildShapePairCallback ||
            result->m_closestPointDistanceThreshold > 0 || info.m_debugDraw) {
            // Bullet's call may free and remake the parts' algorithms.
            soup_children_.clear();
            part_boxes_.clear();
            btCompoundCollisionAlgorithm::processCollision(body0, body1, info, result);
            return;
        }
        const int count = m_childCollisionAlgorithms.size();
        if (count == 0) return;
        // What is kept for each part, sized once a call rather than asked at every look-up.
        if (soup_children_.size() != count) soup_children_.resize(count, SoupChild{});
        if (part_boxes_.size() != count) part_boxes_.resize(count, PartBox{});
        // The points kept from the last step follow their bodies first, as Bullet does.
        for (int i = 0; i < count; ++i) {
            if (!m_childCollisionAlgorithms[i]) continue;
            // Our soup contact's one manifold, without asking for a list of it.
            if (const SoupChild& child = soup_child(i); child.soup) {
                if (btPersistentManifold* manifold = child.manifold; manifold && manifold->getNumContacts()) {
                    result->setPersistentManifold(manifold);
                    refresh_manifold(*result);
                    result->setPersistentManifold(nullptr);
                }
                continue;
            }
            manifolds_.resize(0);
            m_childCollisionAlgorithms[i]->getAllContactManifolds(manifolds_);
            for (int m = 0; m < manifolds_.size(); ++m)
                if (manifolds_[m]->getNumContacts()) {
                    result->setPersistentManifold(manifolds_[m]);
                    refresh_manifold(*result);
                    result->setPersistentManifold(nullptr);
                }
        }
        manifolds_.resize(0);
        boxes_.resize(count);
        // The boxes the walk finds this call are those of its mark.
        if (++mark_ == 0) {
            for (int i = 0; i < count; ++i) boxes_[i].mark = 0;
            mark_ = 1;
        }

        Children walk(*this, *compound, whole, other, info, result);
        const btTransform other_in_whole = whole->getWorldTransform().inverse() * other->getWorldTransform();
        btVector3 local_low, local_high;
        other->getCollisionShape()->getAabb(other_in_whole, local_low, local_high);
        const btDbvtVolume bounds = btDbvtVolume::FromMM(local_low, local_high);
        if (compound->getNumChildShapes() <= MOST_WALKED_PARTS)
            walk_parts(tree->m_root, bounds, walk);
        else
            tree->collideTVNoStackAlloc(tree->m_root, bounds, stack_, walk);
        if (walk.region) walk.region->set_body(nullptr);

        // The algorithms of parts whose box no longer meets the soup's go, after the walk (which
        // found whether it does for the parts it met).
        for (int i = 0; i < count; ++i) {
            if (!m_childCollisionAlgorithms[i]) continue;
            Box& box = boxes_[i];
            if (box.mark != mark_) {
                const btTransform pose = whole->getWorldTransform() * compound->getChildTransform(i);
                compound->getChildShape(i)->getAabb(pose, box.low, box.high);
                box.meets = TestAabbAgainstAabb2(box.low, box.high, walk.other_low, walk.other_high);
            }
            if (!box.meets) {
                if (i < soup_children_.size()) soup_children_[i] = SoupChild{};
                m_childCollisionAlgorithms[i]->~btCollisionAlgorithm();
                m_dispatcher->freeCollisionAlgorithm(m_childCollisionAlgorithms[i]);
                m_childCollisionAlgorithms[i] = nullptr;
            }
        }
    }

private:
    struct Box {
        btVector3 low, high;
        unsigned mark = 0;   // the call that found it
        bool meets = false;  // whether it meets the soup's
    };
    // Bodies of more parts than this have their tree walked by Bullet's own walk.
    static constexpr int MOST_WALKED_PARTS = 64;

    // Bullet's walk of the compound's tree (collideTVNoStackAlloc): the same test of each node's
    // box against `bounds`, the nodes taken from the same stack in the same order, each part met
    // handed straight to `walk`. A tree of no more than MOST_WALKED_PARTS leaves is no deeper, so
    // its stack never holds more than one node more than that.
    template <class Walk>
    static void walk_parts(const btDbvtNode* root, const btDbvtVolume& bounds, Walk& walk) {
        if (!root) return;
        const btDbvtNode* stack[MOST_WALKED_PARTS + 2];
        int size = 0;
        stack[size++] = root;
        do {
            const btDbvtNode* node = stack[--size];
            if (!Intersect(node->volume, bounds)) continue;
            if (node->isinternal()) {
                stack[size++] = node->childs[0];
                stack[size++] = node->childs[1];
            } else {
                walk.Process(node);
            }
        } while (size > 0);
    }
    // A part's algorithm and, where it is our soup contact, the same typed, with its manifold
    // and its leaves: looked up once per algorithm made, not per call, and kept side by side for
    // all the parts, so that a step reads the algorithms of the parts that meet the soup only.
    struct SoupChild {
        const btCollisionAlgorithm* algorithm = nullptr;
        SoupContactAlgorithm* soup = nullptr;
        btPersistentManifold* manifold = nullptr;
        SoupLeafCache* leaves = nullptr;  // null until the algorithm's first walk makes them
    };
    // How part `index` (now `shape`) has its box found, looked up once per shape. (The parts'
    // lists are sized at the start of each call.)
    PartBoxKind part_box_kind_of(int index, const btCollisionShape& shape) {
        PartBox& part = part_boxes_[index];
        if (part.shape != &shape) {
            part.shape = &shape;
            part.kind = part_box_kind(shape);
        }
        return part.kind;
    }
    struct PartBox {
        const btCollisionShape* shape = nullptr;
        PartBoxKind kind = PartBoxKind::Ask;
    };

    SoupChild& soup_child(int index) {
        SoupChild& child = soup_children_[index];
        btCollisionAlgorithm* algorithm = m_childCollisionAlgorithms[index];
        if (child.algorithm != algorithm) {
            child.algorithm = algorithm;
            child.soup = algorithm ? dynamic_cast<SoupContactAlgorithm*>(algorithm) : nullptr;
            child.manifold = child.soup ? child.soup->manifold() : nullptr;
            child.leaves = nullptr;
        }
        if (child.soup && !child.leaves) child.leaves = child.soup->leaves();
        return child;
    }

    // One part of the compound met in the tree's walk: Bullet's test and call for it.
    struct Children final : btDbvt::ICollide {
        Children(SoupCompoundAlgorithm& owner, const btCompoundShape& compound, const btCollisionObjectWrapper* whole,
                 const btCollisionObjectWrapper* other, const btDispatcherInfo& info, btManifoldResult* result)
            : owner(owner), compound(compound), whole(whole), other(other), info(info), result(result) {
            other->getCollisionShape()->getAabb(other->getWorldTransform(), other_low, other_high);
            if (unmoved(other->getWorldTransform())) still_soup = &other->getWorldTransform();
            if (still_soup && other->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
                if (!owner.region_) owner.region_ = std::make_unique<SoupLeafRegion>();
                region = owner.region_.get();
                region->set_body(whole);
                // What a part's pass by asks of the soup and the result, once for all the parts.
                if (!(result->m_closestPointDistanceThreshold > 0)) {
                    passing_soup = static_cast<const btBvhTriangleMeshShape*>(other->getCollisionShape());
                    passing_extra = passing_soup->getMargin() + result->m_closestPointDistanceThreshold;
                }
            }
        }
        void Process(const btDbvtNode* leaf) override {
            const int index = leaf->dataAsInt;
            const btCollisionShape* child = compound.getChildShape(index);
            const btTransform& placed = compound.getChildTransform(index);
            const btTransform pose = soup_part_pose(whole->getWorldTransform(), placed);
            Box& box = owner.boxes_[index];
            soup_part_box(owner.part_box_kind_of(index, *child), *child, pose, box.low, box.high);
            box.mark = owner.mark_;
            box.meets = TestAabbAgainstAabb2(box.low, box.high, other_low, other_high);
            if (!box.meets) return;
            btCollisionAlgorithm*& algorithm = owner.m_childCollisionAlgorithms[index];
            // Most parts (a car's body above the road) meet no triangle near the ground: passed by
            // before their wrapper is set up. (An algorithm just made keeps no leaves to pass by.)
            if (algorithm && passing_soup)
                if (const SoupChild& kept = owner.soup_child(index); kept.soup)
                    if (SoupContactAlgorithm::passes_by(kept.manifold, kept.leaves, *child, pose, box.low, box.high,
                                                        *passing_soup, passing_extra))
                        return;
            btTransform before = placed;
            if (whole->m_preTransform) before = before * *whole->m_preTransform;
            btCollisionObjectWrapper part(whole, child, whole->getCollisionObject(), pose, before, -1, index);
            if (!algorithm)
                algorithm = owner.m_dispatcher->findAlgorithm(&part, other, owner.m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
            const bool first = result->getBody0Internal() == whole->getCollisionObject();
            const btCollisionObjectWrapper* kept = nullptr;
            if (first) {
                kept = result->getBody0Wrap();
                result->setBody0Wrap(&part);
                result->setShapeIdentifiersA(-1, index);
            } else {
                kept = result->getBody1Wrap();
                result->setBody1Wrap(&part);
                result->setShapeIdentifiersB(-1, index);
            }
            known_box = {child, &pose, box.low, box.high, still_soup, region};
            algorithm->processCollision(&part, other, info, result);
            known_box = KnownBox{};
            if (result->getBody0Internal() == whole->getCollisionObject())
                result->setBody0Wrap(kept);
            else
                result->setBody1Wrap(kept);
        }

        SoupCompoundAlgorithm& owner;
        const btCompoundShape& compound;
        const btCollisionObjectWrapper* whole;
        const btCollisionObjectWrapper* other;
        const btDispatcherInfo& info;
        btManifoldResult* result;
        btVector3 other_low, other_high;  // the soup's box, the same for every part
        const btTransform* still_soup = nullptr;  // the soup's pose where it is the identity
        SoupLeafRegion* region = nullptr;         // the body's leaves of that still soup
        const btBvhTriangleMeshShape* passing_soup = nullptr;  // that soup, where parts may pass it by
        btScalar passing_extra = 0;  // what the parts' walks grow their boxes by
    };

    btAlignedObjectArray<Box> boxes_;
    btAlignedObjectArray<SoupChild> soup_children_;
    btAlignedObjectArray<PartBox> part_boxes_;
    btManifoldArray manifolds_;
    btNodeStack stack_;
    unsigned mark_ = 0;  // counts the calls, for the boxes' marks
    // Apart, as a part's leaves are, so that the dispatcher's pool of algorithms does not grow by it.
    std::unique_ptr<SoupLeafRegion> region_;
};

}  // namespace

// The same for the convex-soup algorithm, which is told the world's choice of search.
struct SoupContactCreateFunc : btCollisionAlgorithmCreateFunc {
    const bool* own_search = nullptr;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SoupContactAlgorithm));
        return new (memory) SoupContactAlgorithm(ci, body0, body1, m_swapped, own_search);
    }
};

struct SoupContacts::Funcs {
    SoupContactCreateFunc direct;
    SoupContactCreateFunc swapped;
    PooledCreateFunc<SoupCompoundAlgorithm> compound;
    PooledCreateFunc<SoupCompoundAlgorithm> compound_swapped;
};

SoupContacts::SoupContacts() : funcs_(std::make_unique<Funcs>()) {
    funcs_->direct.own_search = &own_search_;
    funcs_->swapped.own_search = &own_search_;
    funcs_->swapped.m_swapped = true;
    funcs_->compound_swapped.m_swapped = true;
}
SoupContacts::~SoupContacts() = default;

btDefaultCollisionConstructionInfo SoupContacts::configuration() {
    btDefaultCollisionConstructionInfo info;
    // Bullet's pools of 4096 each touch 6 MB at every world's start; a six-car round peaks near
    // 160 of each. Past the pool, Bullet allocates one by one, as it does anyway.
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    info.m_customCollisionAlgorithmMaxElementSize =
        std::max({static_cast<int>(sizeof(SoupContactAlgorithm)), static_cast<int>(sizeof(SoupCompoundAlgorithm)),
                  CompoundPairs::algorithm_size(), ApartConvexPairs::algorithm_size()});
    return info;
}

void SoupContacts::install(btCollisionDispatcher& dispatcher) {
    for (int convex = 0; convex < CONCAVE_SHAPES_START_HERE; ++convex) {
        if (convex == COMPOUND_SHAPE_PROXYTYPE) continue;
        dispatcher.registerCollisionCreateFunc(convex, TRIANGLE_MESH_SHAPE_PROXYTYPE, &funcs_->direct);
        dispatcher.registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, convex, &funcs_->swapped);
    }
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, TRIANGLE_MESH_SHAPE_PROXYTYPE, &funcs_->compound);
    dispatcher.registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &funcs_->compound_swapped);
}

}  // namespace velkstra::physics_detail
