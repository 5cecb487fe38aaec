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

struct TreeKey {
    std::uint64_t first = 0, second = 0;
    std::int64_t triangles = 0;
    bool operator==(const TreeKey& o) const { return first == o.first && second == o.second && triangles == o.triangles; }
};

// Two independent 64-bit mixes over every triangle's part, corners and their coordinates' bits:
// a tree built for other triangles would silently lose contacts, so a match must be exact.
TreeKey key_of(const btStridingMeshInterface& mesh) {
    TreeKey key;
    std::uint64_t a = 0x9e3779b97f4a7c15ull, b = 0xc2b2ae3d27d4eb4full;
    const auto mix = [&](std::uint64_t word) {
        a = (a ^ word) * 0x100000001b3ull;
        a ^= a >> 29;
        b = (b + word) * 0xff51afd7ed558ccdull;
        b ^= b >> 32;
    };
    for (int sub = 0; sub < mesh.getNumSubParts(); ++sub) {
        const unsigned char* vertices = nullptr;
        const unsigned char* indices = nullptr;
        int vertex_count = 0, vertex_stride = 0, index_stride = 0, faces = 0;
        PHY_ScalarType vertex_type = PHY_FLOAT, index_type = PHY_INTEGER;
        mesh.getLockedReadOnlyVertexIndexBase(&vertices, vertex_count, vertex_type, vertex_stride, &indices,
                                              index_stride, faces, index_type, sub);
        mix((static_cast<std::uint64_t>(sub) << 32) | static_cast<std::uint32_t>(faces));
        mix((static_cast<std::uint64_t>(vertex_type) << 8) | static_cast<std::uint64_t>(index_type));
        for (int t = 0; t < faces; ++t) {
            const unsigned char* row = indices + static_cast<std::size_t>(t) * static_cast<std::size_t>(index_stride);
            for (int corner = 0; corner < 3; ++corner) {
                std::uint32_t index = 0;
                switch (index_type) {
                    case PHY_SHORT: {
                        std::uint16_t s = 0;
                        std::memcpy(&s, row + corner * sizeof(std::uint16_t), sizeof(s));
                        index = s;
                        break;
                    }
                    case PHY_UCHAR: index = row[corner]; break;
                    default: std::memcpy(&index, row + corner * sizeof(std::uint32_t), sizeof(index)); break;
                }
                if (index >= static_cast<std::uint32_t>(vertex_count)) {
                    mix(0xffffffffffffffffull);  // an out-of-range corner still keys the mesh apart
                    continue;
                }
                const unsigned char* at = vertices + static_cast<std::size_t>(index) * static_cast<std::size_t>(vertex_stride);
                const std::size_t bytes = vertex_type == PHY_DOUBLE ? 3 * sizeof(double) : 3 * sizeof(float);
                std::uint64_t words[3] = {0, 0, 0};
                std::memcpy(words, at, bytes);
                mix(words[0]);
                mix(words[1]);
                mix(words[2]);
            }
        }
        const_cast<btStridingMeshInterface&>(mesh).unLockReadOnlyVertexBase(sub);
        key.triangles += faces;
    }
    key.first = a;
    key.second = b;
    return key;
}

struct KeptTree {
    TreeKey key;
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

std::shared_ptr<btOptimizedBvh> give_soup_tree(btBvhTriangleMeshShape& shape) {
    const TreeKey key = key_of(*shape.getMeshInterface());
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
    std::uint64_t a = 0x9e3779b97f4a7c15ull, b = 0xc2b2ae3d27d4eb4full;
    for (const Vector3& p : faces) {
        std::uint32_t bits[3];
        std::memcpy(&bits[0], &p.x, sizeof(float));
        std::memcpy(&bits[1], &p.y, sizeof(float));
        std::memcpy(&bits[2], &p.z, sizeof(float));
        for (const std::uint32_t word : bits) {
            a = (a ^ word) * 0x100000001b3ull;
            a ^= a >> 29;
            b = (b + word) * 0xff51afd7ed558ccdull;
            b ^= b >> 32;
        }
    }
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
