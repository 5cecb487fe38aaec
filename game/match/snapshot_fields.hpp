// The record form of the vectors and poses a mode's snapshot carries: a vector is [x, y, z], a
// pose is 12 numbers (the basis rows, then the origin). Floats widen to doubles exactly, so a
// record read back gives the same bits. The readers give nothing for a missing key, a wrong type
// or a value out of its range, so a snapshot is refused whole before anything changes.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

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

inline std::optional<double> real(const Record& r, const char* key, double lo, double hi) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_number()) return std::nullopt;
    const double d = r[key].get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) return std::nullopt;
    return d;
}

inline std::optional<std::int64_t> whole(const Record& r, const char* key, std::int64_t lo, std::int64_t hi) {
    if (!r.is_object() || !r.contains(key)) return std::nullopt;
    const auto n = records::as_integer(r[key]);
    if (!n || *n < lo || *n > hi) return std::nullopt;
    return n;
}

inline std::optional<bool> flag(const Record& r, const char* key) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_boolean()) return std::nullopt;
    return r[key].get<bool>();
}

// `count` finite numbers within ±`limit`, narrowed into `out`.
inline bool numbers(const Record& list, std::size_t count, double limit, float* out) {
    if (!list.is_array() || list.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!list[i].is_number()) return false;
        const double d = list[i].get<double>();
        if (!std::isfinite(d) || std::abs(d) > limit) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

inline bool numbers(const Record& r, const char* key, std::size_t count, double limit, float* out) {
    return r.is_object() && r.contains(key) && numbers(r[key], count, limit, out);
}

}  // namespace velkstra::game::snapshot_fields
