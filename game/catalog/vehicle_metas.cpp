/*
 * Reads typed values out of a car's metadata without trusting their presence or kind. The readers
 * share `find`, which yields null for a missing key; numbers then fall back to the caller's
 * default, and point lists to no value.
 */
#include "game/catalog/vehicle_metas.hpp"

#include <cmath>

namespace velkstra::game::vehicle_metas {

bool is_car(const Record& meta) { return meta.is_object() && meta.contains(MODEL); }
bool is_car(const Node& body) { return body.has_meta(MODEL); }

namespace {

// The value under `key`, or null: one walk of the body's keys, no string built (the driving
// model and the modes read several keys of every car each step).
const Record* find(const Record& meta, std::string_view key) {
    if (!meta.is_object()) return nullptr;
    const auto it = meta.find(key);
    // Points into `meta` itself, so it holds only while that record lives unchanged.
    return it == meta.end() ? nullptr : &*it;
}

}  // namespace

double real(const Record& meta, std::string_view key, double fallback) {
    const Record* value = find(meta, key);
    if (!value) return fallback;
    const auto v = records::as_number(*value);
    return v ? *v : fallback;
}

int integer(const Record& meta, std::string_view key, int fallback) {
    const Record* value = find(meta, key);
    if (!value) return fallback;
    const auto v = records::as_integer(*value);
    // Checked before narrowing, so an oversized value gives the fallback instead of wrapping.
    if (!v || *v < -2147483647 || *v > 2147483647) return fallback;
    return static_cast<int>(*v);
}

// All or nothing: a wrong count, or one coordinate that is not a number, rejects the whole list,
// so callers never get partly filled points.
std::optional<std::array<Vector3, 4>> four_points(const Record& meta, std::string_view key) {
    const Record* found = find(meta, key);
    if (!found) return std::nullopt;
    const Record& list = *found;
    if (!list.is_array() || list.size() != 4) return std::nullopt;
    std::array<Vector3, 4> points;
    for (std::size_t i = 0; i < 4; ++i) {
        const Record& p = list[i];
        if (!p.is_array() || p.size() != 3) return std::nullopt;
        float c[3];
        for (std::size_t k = 0; k < 3; ++k) {
            const auto v = records::as_number(p[k]);
            if (!v) return std::nullopt;
            c[k] = static_cast<float>(*v);
        }
        points[i] = Vector3(c[0], c[1], c[2]);
    }
    return points;
}

// Writes the three-number form that `four_points` expects for each of its points.
Record vector_record(const Vector3& v) { return Record::array({v.x, v.y, v.z}); }

}  // namespace velkstra::game::vehicle_metas
