// Private to the fast path: the world's test of convex colliders against triangle soups
// (soup_contact.cpp), given to the dispatcher in place of Bullet's own convex-concave one, and
// of bodies of parts against a soup (Bullet's walk of the compound, each part's box computed once).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace velkstra::physics_detail {

class SoupContacts {
public:
    SoupContacts();
    ~SoupContacts();
    void install(btCollisionDispatcher& dispatcher);
    // The configuration a dispatcher running the fast path is made with: its pool of algorithms
    // sized for this one, the compound pairs' (compound_pair.cpp) and the convex pairs'
    // (apart_convex.cpp).
    static btDefaultCollisionConstructionInfo configuration();
    // Whether the soup's edge and corner contacts try our closest-point search before Bullet's.
    void set_own_search(bool on) { own_search_ = on; }

private:
    bool own_search_ = true;
    struct Funcs;
    std::unique_ptr<Funcs> funcs_;
};

}  // namespace velkstra::physics_detail
