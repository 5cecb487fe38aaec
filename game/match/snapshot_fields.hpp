// The record form of the vectors and poses a mode's snapshot carries: a vector is [x, y, z], a
// pose is 12 numbers (the basis rows, then the origin). Floats widen to doubles exactly, so a
// record read back gives the same bits.
#pragma once

#include "engine/core/record.hpp"
#include "engine/math/transform3d.hpp"

namespace velkstra::game::snapshot_fields {

inline Record vector_record(const Vector3& v) { return Record::array({double(v.x), double(v.y), double(v.z)}); }

inline Record pose_record(const Transform3D& t) {
    Record out = Record::array();
    for (const Vector3& row : t.basis.rows)
        for (float c : {row.x, row.y, row.z}) out.push_back(double(c));
    for (float c : {t.origin.x, t.origin.y, t.origin.z}) out.push_back(double(c));
    return out;
}

}  // namespace velkstra::game::snapshot_fields
