// Private to engine/physics: the world's test of two bodies of several parts against each other
// (compound_pair.cpp), given to the dispatcher in place of Bullet's own compound-compound one.
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>

namespace velkstra::physics_detail {

class CompoundPairs {
public:
    CompoundPairs();
    ~CompoundPairs();
    // For contacts (the closest-point queries keep Bullet's own).
    void install(btCollisionDispatcher& dispatcher);
    // The room the algorithm takes in the dispatcher's pool of algorithms.
    static int algorithm_size();
    // What install registers, for a dispatcher that should run it for closest-point queries too.
    btCollisionAlgorithmCreateFunc* create_func();

private:
    struct Func;
    std::unique_ptr<Func> func_;
};

}  // namespace velkstra::physics_detail
