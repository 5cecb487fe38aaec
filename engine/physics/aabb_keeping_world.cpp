/*
 * Updates the collision boxes of a Bullet world, sparing static bodies that have not changed since
 * their last update. For each object slot it remembers the proxy, shape, pose and box; when all
 * match, it only moves the proxy to the broadphase's current stage list, otherwise it runs the
 * normal update and records the result.
 */
#include "engine/physics/detail/aabb_keeping_world.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstring>

namespace velkstra::physics_detail {
namespace {

// The broadphase's own stage lists (btDbvtBroadphase.cpp), linked the same way.
void list_append(btDbvtProxy* item, btDbvtProxy*& list) {
    // links[0] is the previous item and links[1] the next; new items go in at the head.
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) list->links[0] = item;
    list = item;
}

void list_remove(btDbvtProxy* item, btDbvtProxy*& list) {
    // No previous item means this one is the head, so the list itself must move on. The item's own
    // links are left stale until list_append rewrites them.
    if (item->links[0])
        item->links[0]->links[1] = item->links[1];
    else
        list = item->links[1];
    if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

// Exact bits are stricter than numeric equality: 0.0 and -0.0 differ, which costs one needless
// update but never skips one.
bool same_bits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

}  // namespace

AabbKeepingWorld::AabbKeepingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                                   btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {}

void AabbKeepingWorld::updateAabbs() {
    auto* tree = dynamic_cast<btDbvtBroadphase*>(m_broadphasePairCache);
    if (!tree) {
        // The shortcut relies on the stage lists of btDbvtBroadphase, so another broadphase gets
        // Bullet's normal pass.
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    const int count = m_collisionObjects.size();
    // Records go by position in the object array, not by object. If removal puts another body in a
    // slot, its proxy id differs from the kept one and forces a full update.
    if (static_cast<int>(kept_.size()) < count) kept_.resize(static_cast<std::size_t>(count));
    kept_last_pass_ = 0;
    for (int i = 0; i < count; ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        if (!(m_forceUpdateAllAabbs || object->isActive())) continue;
        auto* proxy = static_cast<btDbvtProxy*>(object->getBroadphaseHandle());
        KeptBox& kept = kept_[static_cast<std::size_t>(i)];
        // A still body, in the dynamic set, at the pose and with the box of its last update: the
        // update would find the box inside its leaf and only restage the proxy.
        if (proxy && object->isStaticObject() && proxy->stage != btDbvtBroadphase::STAGECOUNT && kept.proxy_id == proxy->m_uniqueId &&
            kept.shape == object->getCollisionShape() && same_bits(&kept.pose, &object->getWorldTransform(), sizeof(btTransform)) &&
            same_bits(&kept.low, &proxy->m_aabbMin, sizeof(btVector3)) && same_bits(&kept.high, &proxy->m_aabbMax, sizeof(btVector3))) {
            ++tree->m_updates_call;
            // Unlinking needs the old stage, so it comes before the stage is overwritten.
            // Restaging keeps the proxy from ageing into the fixed set.
            list_remove(proxy, tree->m_stageRoots[proxy->stage]);
            proxy->stage = tree->m_stageCurrent;
            list_append(proxy, tree->m_stageRoots[tree->m_stageCurrent]);
            ++kept_last_pass_;
            continue;
        }
        updateSingleAabb(object);
        if (proxy && object->isStaticObject()) {
            // Recorded after the update, so the box is the one the proxy now holds.
            kept.proxy_id = proxy->m_uniqueId;
            kept.shape = object->getCollisionShape();
            kept.pose = object->getWorldTransform();
            kept.low = proxy->m_aabbMin;
            kept.high = proxy->m_aabbMax;
        } else {
            // No live proxy has this id, so the slot cannot match on the next pass.
            kept.proxy_id = -1;
        }
    }
}

}  // namespace velkstra::physics_detail
