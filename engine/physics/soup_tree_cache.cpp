// Trees of merged ground meshes, kept by their triangles. Building the tree of a track's ground is
// most of a match's physics set-up; the next match on the same track (a server hosting one round
// after another, a player replaying) gets the same tree back instead of building it again. The
// tree holds only triangle numbers and quantised boxes, never the vertices, so one tree serves
// every mesh with the same triangles in the same order.
#include <cstdint>
#include <cstring>
#include <mutex>

#include "engine/physics/detail/bullet_state.hpp"

namespace velkstra::physics_detail {
namespace {

// A few tracks' trees at most: a phone plays one track at a time, a server a handful.
constexpr std::size_t KEPT_TREES = 4;

// One step of the two independent 64-bit mixes keys are made of.
void mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t word) {
    a = (a ^ word) * 0x100000001b3ull;
    a ^= a >> 29;
    b = (b + word) * 0xff51afd7ed558ccdull;
    b ^= b >> 32;
}

void mix_float(std::uint64_t& a, std::uint64_t& b, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    mix(a, b, bits);
}

void mix_vector(std::uint64_t& a, std::uint64_t& b, const Vector3& v) {
    mix_float(a, b, v.x);
    mix_float(a, b, v.y);
    mix_float(a, b, v.z);
}

// Where every key's two lanes start.
constexpr std::uint64_t SEED_FIRST = 0x9e3779b97f4a7c15ull, SEED_SECOND = 0xc2b2ae3d27d4eb4full;

struct KeptTree {
    SoupKey key;
    std::shared_ptr<btOptimizedBvh> tree;
};

struct TreeShelf {
    std::mutex lock;
    std::vector<KeptTree> kept;  // oldest first
    std::size_t built = 0;
};

TreeShelf& shelf() {
    static TreeShelf s;
    return s;
}

}  // namespace

void add_to_merged_key(SoupKey& merged, const SoupKey& soup, const Transform3D& placement) {
    if (merged.triangles == 0 && merged.first == 0 && merged.second == 0) {
        merged.first = SEED_FIRST;
        merged.second = SEED_SECOND;
    }
    mix(merged.first, merged.second, soup.first);
    mix(merged.first, merged.second, soup.second);
    mix(merged.first, merged.second, soup.triangles);
    for (const Vector3& row : placement.basis.rows) mix_vector(merged.first, merged.second, row);
    mix_vector(merged.first, merged.second, placement.origin);
    merged.triangles += soup.triangles;
}

std::shared_ptr<btOptimizedBvh> give_soup_tree(btBvhTriangleMeshShape& shape, const SoupKey& key) {
    TreeShelf& s = shelf();
    std::shared_ptr<btOptimizedBvh> tree;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        for (const KeptTree& k : s.kept)
            if (k.key == key) tree = k.tree;
    }
    if (!tree) {
        // Built as Bullet builds a shape's own tree, so a fresh build and a kept one are the same.
        tree = std::make_shared<btOptimizedBvh>();
        tree->build(shape.getMeshInterface(), shape.usesQuantizedAabbCompression(), shape.getLocalAabbMin(),
                    shape.getLocalAabbMax());
        std::lock_guard<std::mutex> hold(s.lock);
        ++s.built;
        if (s.kept.size() >= KEPT_TREES) s.kept.erase(s.kept.begin());
        s.kept.push_back({key, tree});
    }
    shape.setOptimizedBvh(tree.get());
    return tree;
}

namespace {

// About two tracks' soups (the King ground is ~28 k triangles, the docks ~44 k; ~130 bytes
// each with tree and edge table), so a phone keeps a few MB at most; older soups go first and
// live bodies keep theirs.
constexpr std::size_t KEPT_SOUP_TRIANGLES = 100000;

struct KeptSoup {
    SoupKey key;
    std::shared_ptr<BuiltShape> soup;
};

struct SoupShelf {
    std::mutex lock;
    std::vector<KeptSoup> kept;  // oldest first
    std::size_t triangles = 0;
};

SoupShelf& soups() {
    static SoupShelf s;
    return s;
}

}  // namespace

SoupKey soup_key(const std::vector<Vector3>& faces, bool backface_collision) {
    SoupKey key;
    key.triangles = faces.size() / 3;
    key.backface_collision = backface_collision;
    std::uint64_t a = SEED_FIRST, b = SEED_SECOND;
    for (const Vector3& p : faces) mix_vector(a, b, p);
    key.first = a;
    key.second = b;
    return key;
}

std::shared_ptr<BuiltShape> kept_soup(const SoupKey& key) {
    SoupShelf& s = soups();
    std::lock_guard<std::mutex> hold(s.lock);
    for (const KeptSoup& k : s.kept)
        if (k.key == key) return k.soup;
    return nullptr;
}

void keep_soup(const SoupKey& key, const std::shared_ptr<BuiltShape>& soup) {
    if (!soup || key.triangles > KEPT_SOUP_TRIANGLES) return;
    SoupShelf& s = soups();
    std::lock_guard<std::mutex> hold(s.lock);
    for (const KeptSoup& k : s.kept)
        if (k.key == key) return;
    while (!s.kept.empty() && s.triangles + key.triangles > KEPT_SOUP_TRIANGLES) {
        s.triangles -= s.kept.front().key.triangles;
        s.kept.erase(s.kept.begin());
    }
    s.kept.push_back({key, soup});
    s.triangles += key.triangles;
}

std::mutex& soup_lock() {
    static std::mutex lock;
    return lock;
}

std::size_t soup_trees_built() {
    std::lock_guard<std::mutex> hold(shelf().lock);
    return shelf().built;
}

}  // namespace velkstra::physics_detail
