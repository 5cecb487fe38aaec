/*
 * Stores per-instance transforms and colours in two arrays that set_instance_count keeps at equal
 * length. The setters then write in place, and each write to the arrays raises revision_, so a
 * reader can compare revisions to tell whether its copy is stale.
 */
#include "engine/render/multimesh.hpp"

#include <algorithm>

namespace velkstra {

void MultiMesh::set_instance_count(int count) {
    // A negative count becomes 0 and the upper limit is 4194304 instances.
    count = std::clamp(count, 0, 1 << 22);
    transforms_.assign(static_cast<std::size_t>(count), Transform3D());
    colors_.assign(static_cast<std::size_t>(count), Color(1, 1, 1, 1));
    ++revision_;
}

int MultiMesh::drawn_instance_count() const {
    // With 4 instances, a visible count of 10 gives 4 and -1 also gives 4.
    if (visible_instance_count < 0) return instance_count();
    return std::min(visible_instance_count, instance_count());
}

void MultiMesh::set_instance_transform(int i, const Transform3D& t) {
    // An index out of range leaves revision_ alone too.
    if (i < 0 || i >= instance_count()) return;
    transforms_[static_cast<std::size_t>(i)] = t;
    ++revision_;
}

Transform3D MultiMesh::get_instance_transform(int i) const {
    if (i < 0 || i >= instance_count()) return {};
    return transforms_[static_cast<std::size_t>(i)];
}

void MultiMesh::set_instance_color(int i, const Color& c) {
    if (i < 0 || i >= instance_count()) return;
    colors_[static_cast<std::size_t>(i)] = c;
    ++revision_;
}

Color MultiMesh::get_instance_color(int i) const {
    if (i < 0 || i >= instance_count()) return Color(1, 1, 1, 1);
    return colors_[static_cast<std::size_t>(i)];
}

}  // namespace velkstra
