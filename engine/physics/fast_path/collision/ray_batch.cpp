// The fast path's ray batches: rays cast together (a car's wheels) walk the broadphase once, for
// the box around them all, drop the bodies their shared filter refuses before any ray meets them,
// pass by a still compound none of whose parts lies near the batch, and meet a still soup through
// a window of its leaves kept for the caller (soup_ray_cache.cpp). Each ray's result is the stock
// walk's (detail/ray_walk.hpp) for that ray alone, to the bit.
#include <algorithm>
#include <cstring>

#include "engine/physics/detail/ray_walk.hpp"
#include "engine/physics/fast_path/fast_path.hpp"

namespace velkstra::physics_detail {

namespace {

// Whether a query is a ray at all (castable in detail/ray_walk.hpp), four floats at a time.
[[gnu::always_inline]] inline bool castable_lanes(const RayQuery& query) {
#ifdef VELKSTRA_RAY_LANES
    // A float is finite exactly where it less itself is zero (infinities and NaN give NaN).
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    VectorLanes from{0, 0, 0, 0}, to{0, 0, 0, 0};
    std::memcpy(&from, &query.from, sizeof(Vector3));
    std::memcpy(&to, &query.to, sizeof(Vector3));
    const VectorLanes zero{0, 0, 0, 0};
    return first_three(((from - from) == zero) & ((to - to) == zero)) && !first_three(from == to);
#else
    return castable(query);
#endif
}

// Bullet's test of two tree boxes (each axis: the first's low end at most the second's high end,
// and its high end at least the second's low end), the three axes at once where the scalar is a
// float.
[[gnu::always_inline]] inline bool boxes_meet(const btDbvtVolume& a, const btDbvtVolume& b) {
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (sizeof(btScalar) == 4 && sizeof(btVector3) == 4 * sizeof(btScalar)) {
        using Lanes = float __attribute__((vector_size(16)));
        Lanes a_low, a_high, b_low, b_high;
        std::memcpy(&a_low, &a.Mins(), sizeof a_low);
        std::memcpy(&a_high, &a.Maxs(), sizeof a_high);
        std::memcpy(&b_low, &b.Mins(), sizeof b_low);
        std::memcpy(&b_high, &b.Maxs(), sizeof b_high);
        return first_three((a_low <= b_high) & (a_high >= b_low));
    }
#endif
    return Intersect(a, b);
}

// The leaves of a tree (the broadphase's, a compound's) whose boxes meet `box`, in the order
// Bullet's ray walk of the tree reaches them: depth first, a node's second child before its first.
// A child is tested before it is stacked; the order is the same.
void collect_leaves(const btDbvt& tree, const btDbvtVolume& box, std::vector<const btDbvtNode*>& stack,
                    std::vector<const btDbvtNode*>& leaves) {
    if (!tree.m_root || !boxes_meet(tree.m_root->volume, box)) return;
    // The stack as a plain array, grown only when a deep tree fills it.
    if (stack.size() < 64) stack.resize(64);
    const btDbvtNode** top = stack.data();
    std::size_t depth = 0, room = stack.size();
    top[depth++] = tree.m_root;
    while (depth > 0) {
        const btDbvtNode* node = top[--depth];
        if (!node->isinternal()) {
            leaves.push_back(node);
            continue;
        }
        if (depth + 2 > room) {
            stack.resize(2 * room);
            top = stack.data();
            room = stack.size();
        }
        const btDbvtNode* first = node->childs[0];
        const btDbvtNode* second = node->childs[1];
        if (boxes_meet(first->volume, box)) top[depth++] = first;
        if (boxes_meet(second->volume, box)) top[depth++] = second;
    }
}

// Whether a leaf of `tree` meets `box`: the walk of collect_leaves, stopping at the first.
bool any_leaf_meets(const btDbvt& tree, const btDbvtVolume& box, std::vector<const btDbvtNode*>& stack) {
    if (!tree.m_root) return false;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        if (!Intersect(node->volume, box)) continue;
        if (!node->isinternal()) return true;
        stack.push_back(node->childs[0]);
        stack.push_back(node->childs[1]);
    }
    return false;
}

// Whether `object`, met by a ray of a batch whose box is `box` (world), is a still compound with
// no part near the box: a boundary around the whole course holds every wheel's ray in its bounds,
// far from any of its walls. Bullet's walk of such a compound's tree reaches no part for any ray
// of the batch (each ray lies in the box, with room for the rounding of either frame), so the
// rays may pass it by. A compound whose parts some ray may meet (an arena's floor) is walked by
// each ray, and asked again only after a pause that grows while its parts keep being near.
bool lies_apart(std::vector<const btDbvtNode*>& stack, const btCollisionObject& object, const btDbvtVolume& box) {
    constexpr std::uint16_t LONGEST_PAUSE = 64;
    if (!object.isStaticObject() || object.isKinematicObject()) return false;
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const btDbvt* tree = static_cast<const btCompoundShape*>(shape)->getDynamicAabbTree();
    BodyState* s = state_of(&object);
    if (!tree || !tree->m_root || !s) return false;
    if (s->rays_apart_wait > 0) {
        --s->rays_apart_wait;
        return false;
    }
    // The batch's box in the compound's frame: around the world's box turned, from its middle
    // and its half extents along the compound's axes, a little wider than the turn's rounding.
    const btTransform to_local = object.getWorldTransform().inverse();
    const btVector3 middle = to_local * box.Center();
    const btVector3 half = box.Extents();
    const btMatrix3x3& turn = to_local.getBasis();
    btVector3 reach(turn[0].absolute().dot(half), turn[1].absolute().dot(half), turn[2].absolute().dot(half));
    const btVector3 far = middle.absolute();
    const btScalar blur = btScalar(1e-4) * (btScalar(1) + std::max({far.x(), far.y(), far.z(), reach.x(), reach.y(), reach.z()}));
    reach += btVector3(blur, blur, blur);
    if (!any_leaf_meets(*tree, btDbvtVolume::FromMM(middle - reach, middle + reach), stack)) {
        s->rays_apart_pause = 0;
        return true;
    }
    s->rays_apart_pause = std::min<std::uint16_t>(LONGEST_PAUSE, std::max<std::uint16_t>(1, 2 * s->rays_apart_pause));
    s->rays_apart_wait = s->rays_apart_pause;
    return false;
}

// Whether two queries accept the same bodies.
bool same_filter(const RayQuery& a, const RayQuery& b) {
    return a.collision_mask == b.collision_mask && a.collide_with_bodies == b.collide_with_bodies && a.exclude == b.exclude;
}

}  // namespace

// The windows of the still soups among a batch's broadphase leaves (per leaf, null for none),
// kept per caller: the body its rays pass through (a car's wheels leave their own car), or for a
// batch that names none, by where it is. `ray_cast_[i]`: whether query i is a ray at all; the windows
// number the rays among those that are, whose `rays` lines (`as_tree`: see set_up_ray_line) are
// given when there are few enough for windows (a car's few rays), else none.
void FastPath::prepare_soup_windows(const RayQuery* queries, std::size_t count, const RayLine* lines, const bool* as_tree,
                                    std::size_t rays) {
    ray_windows_.assign(ray_leaves_.size(), nullptr);
    if (!lines) return;
    // Most batches over an arena's floor meet no soup at all: find out first.
    const auto soup = [](const btDbvtNode* leaf) {
        return SoupRayCache::serves(*static_cast<const btCollisionObject*>(
            static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject));
    };
    if (std::none_of(ray_leaves_.begin(), ray_leaves_.end(), soup)) return;
    ObjectId caller;
    for (std::size_t i = 0; i < count && !caller.is_valid(); ++i)
        if (ray_cast_[i] && !queries[i].exclude.empty()) caller = queries[i].exclude.front();
    for (std::size_t j = 0; j < ray_leaves_.size(); ++j) {
        const btDbvtNode* leaf = ray_leaves_[j];
        if (!soup(leaf)) continue;
        const auto* object = static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
        const BodyState* s = state_of(object);
        if (!s) continue;
        ray_windows_[j] = soup_rays.window(caller, *object, s->build, lines, as_tree, rays);
    }
}

void FastPath::cast_rays(WorldImpl& impl, const RayQuery* queries, RayResult* results, std::size_t count, bool through_windows) {
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    std::vector<char>& cast = ray_cast_;
    cast.assign(count, 0);
    // The first rays' lines, set up once for the broadphase's walk and the windows alike.
    constexpr std::size_t KEPT_LINES = 8;
    RayLine lines[KEPT_LINES];
    bool as_tree[KEPT_LINES];
    std::size_t rays = 0;
    // A car's wheels share one filter: the bodies it refuses (the car itself) leave the batch
    // before any ray meets their boxes, and the rays need not ask again.
    const RayQuery* first = nullptr;
    bool shared = true;
    for (std::size_t i = 0; i < count; ++i) {
        // A ray's result is written once it is cast.
        if (!castable_lanes(queries[i])) {
            results[i] = RayResult{};
            continue;
        }
        cast[i] = 1;
        if (!first) first = &queries[i];
        else if (shared) shared = same_filter(*first, queries[i]);
        const btVector3 from = to_bt(queries[i].from), to = to_bt(queries[i].to);
        if (rays < KEPT_LINES) as_tree[rays] = set_up_ray_line(from, to, lines[rays]);
        ++rays;
        lower_to(low, from);
        lower_to(low, to);
        raise_to(high, from);
        raise_to(high, to);
    }
    if (rays == 0) return;
    // Bullet's ray test of a box rounds; a leaf it lets a ray touch lies within far less than
    // this of the ray, so the walk below never leaves out a leaf the ray walk would meet.
    const btVector3 near = low.absolute(), far = high.absolute();
    const btScalar reach = std::max({near.x(), near.y(), near.z(), far.x(), far.y(), far.z()});
    const btScalar margin = btScalar(0.1) + reach * btScalar(1e-4);
    const btVector3 slack(margin, margin, margin);
    const btDbvtVolume box = btDbvtVolume::FromMM(low - slack, high + slack);
    std::vector<const btDbvtNode*>& leaves = ray_leaves_;
    leaves.clear();
    // Bullet's broadphase walks its moving set, then its resting one.
    collect_leaves(impl.broadphase.m_sets[0], box, ray_stack_, leaves);
    collect_leaves(impl.broadphase.m_sets[1], box, ray_stack_, leaves);
    if (shared) {
        std::erase_if(leaves, [first](const btDbvtNode* leaf) {
            const auto* object = static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
            return !query_accepts(object, first->collision_mask, first->exclude, first->collide_with_bodies);
        });
    }
    prepare_soup_windows(queries, count, through_windows && rays <= KEPT_LINES ? lines : nullptr, as_tree, rays);
    const std::vector<const SoupRayWindow*>& windows = ray_windows_;
    std::vector<char>& apart = ray_apart_;  // per leaf: 0 not asked yet, 1 apart, 2 walked
    apart.assign(leaves.size(), 0);
    std::size_t ray = 0;  // among the queries that are rays, as the windows number them
    const std::size_t met = leaves.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!cast[i]) continue;
        RayCallback cb(queries[i]);
        RayLine own;
        if (ray >= KEPT_LINES) set_up_ray_line(cb.m_rayFromWorld, cb.m_rayToWorld, own);
        const RayLine& line = ray < KEPT_LINES ? lines[ray] : own;
        RayWalk walk(line.from, line.to, line.inverse, line.sign, line.lambda_max, cb);
        // A leaf the ray's own test passes is one Bullet's walk reaches: every node above it
        // holds its box, and the test passes for any box holding one it passes for.
        for (std::size_t j = 0; j < met; ++j) {
            if (cb.m_closestHitFraction == btScalar(0)) break;  // nothing can come nearer
            const btDbvtNode* leaf = leaves[j];
            // From inside the box (most rays, in a boundary's or the ground's), the slab test
            // passes: each axis enters behind the start and leaves ahead of it.
            if (!(walk.m_lambda_max > btScalar(0) &&
                  strictly_inside(cb.m_rayFromWorld, leaf->volume.Mins(), leaf->volume.Maxs()))) {
                const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
                btScalar tmin = 1;
                if (!btRayAabb2(cb.m_rayFromWorld, walk.m_rayDirectionInverse, walk.m_signs, bounds, tmin, 0,
                                walk.m_lambda_max))
                    continue;
            }
            auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (!shared && !cb.needsCollision(proxy)) continue;
            if (windows[j] && soup_rays.cast(*windows[j], ray, *object, cb)) continue;
            if (apart[j] == 0) apart[j] = lies_apart(ray_stack_, *object, box) ? 1 : 2;
            if (apart[j] == 1) continue;  // no part of it near any ray of the batch
            walk.meet(object);
        }
        results[i] = ray_result(cb);
        ++ray;
    }
}

}  // namespace velkstra::physics_detail
