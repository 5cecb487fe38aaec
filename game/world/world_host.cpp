#include "game/world/world_host.hpp"

#include "engine/core/node3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/models/model_kit.hpp"

namespace velkstra::game {

namespace {
Record vec(const Vector3& v) { return Record::array({v.x, v.y, v.z}); }
}  // namespace

Record PropPlacement::to_record() const {
    const Basis& b = transform.basis;
    Record basis = Record::array({vec(b.x()), vec(b.y()), vec(b.z())});
    return Record{{"transform", Record{{"basis", basis}, {"origin", vec(transform.origin)}}}, {"size", vec(size)}};
}

MeshInstance3D* WorldHost::box(Node3D* parent, const Vector3& size, const Vector3& at, Color color, bool collision) {
    if (models == nullptr) return nullptr;
    Node3D* target = parent != nullptr ? parent : arena;
    if (target == nullptr) return nullptr;
    MeshInstance3D* mesh = models->box(target, size, at, color);
    if (collision) models->solid_box(target, size, at);
    return mesh;
}

void set_marker(WorldHost& host, const char* name, Record value) {
    if (host.arena != nullptr) host.arena->set_meta(name, std::move(value));
}

}  // namespace velkstra::game
