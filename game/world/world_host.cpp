/*
 * Turns obstacle footprints into nested records and stores named values as arena metadata.
 */
#include "game/world/world_host.hpp"

#include "engine/core/node3d.hpp"

namespace velkstra::game {

namespace {
Record vec(const Vector3& v) { return Record::array({v.x, v.y, v.z}); }
}  // namespace

Record PropPlacement::to_record() const {
    const Basis& b = transform.basis;
    // Three arrays of three numbers: the basis's x, y and z vectors, in that order.
    Record basis = Record::array({vec(b.x()), vec(b.y()), vec(b.z())});
    return Record{{"transform", Record{{"basis", basis}, {"origin", vec(transform.origin)}}}, {"size", vec(size)}};
}

void set_marker(WorldHost& host, const char* name, Record value) {
    if (host.arena != nullptr) host.arena->set_meta(name, std::move(value));
}

}  // namespace velkstra::game
