#include "engine/physics/fast_path/collision/laned_hull_shape.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velkstra::physics_detail {

#if defined(__SSE2__)
namespace {

// A convex hull whose support search runs four points at a time. Bullet scans a hull's points one
// by one, and a 96-point car body pays for that in every step of every contact query. Bullet's
// queries call a shape's own search only for a shape type they do not know, so this hull names
// itself Bullet's custom polyhedral type and stays a hull in every other respect. The answer is
// Bullet's to the bit: the same sums in the same order, and on equal dots the first point.
class LanedHullShape final : public btConvexHullShape {
public:
    // Call once the points are final.
    void lay_out_lanes() {
        m_shapeType = CUSTOM_POLYHEDRAL_SHAPE_TYPE;
        const int n = getNumPoints();
        const auto padded = static_cast<std::size_t>((n + 3) / 4 * 4);
        xs_.assign(padded, n > 0 ? m_unscaledPoints[0].x() : 0.0f);  // padding repeats point 0, which
        ys_.assign(padded, n > 0 ? m_unscaledPoints[0].y() : 0.0f);  // comes first on any tie
        zs_.assign(padded, n > 0 ? m_unscaledPoints[0].z() : 0.0f);
        for (int i = 0; i < n; ++i) {
            xs_[static_cast<std::size_t>(i)] = m_unscaledPoints[i].x();
            ys_[static_cast<std::size_t>(i)] = m_unscaledPoints[i].y();
            zs_[static_cast<std::size_t>(i)] = m_unscaledPoints[i].z();
        }
    }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override {
        if (getNumPoints() == 0) return btVector3(0, 0, 0);
        return m_unscaledPoints[support_index(dir * m_localScaling)] * m_localScaling;
    }

private:
    // The first point of the largest dot with `d` (NaN dots never win; none at all: point 0).
    int support_index(const btVector3& d) const {
        constexpr std::size_t KEPT = 256;  // dots kept for the second pass on the stack
        alignas(16) float kept[KEPT];
        const std::size_t count = xs_.size();
        const __m128 dx = _mm_set1_ps(d.x()), dy = _mm_set1_ps(d.y()), dz = _mm_set1_ps(d.z());
        const auto dots = [&](std::size_t i) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&xs_[i]), dx), _mm_mul_ps(_mm_loadu_ps(&ys_[i]), dy)),
                              _mm_mul_ps(_mm_loadu_ps(&zs_[i]), dz));
        };
        __m128 best = _mm_set1_ps(-std::numeric_limits<float>::infinity());
        const bool keep = count <= KEPT;
        for (std::size_t i = 0; i < count; i += 4) {
            const __m128 dot = dots(i);
            if (keep) _mm_store_ps(&kept[i], dot);
            best = _mm_max_ps(dot, best);  // dot > best ? dot : best, so a NaN dot keeps best
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, best);
        const float top = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
        if (!(top > -std::numeric_limits<float>::infinity())) return 0;
        const __m128 wanted = _mm_set1_ps(top);
        for (std::size_t i = 0; i < count; i += 4) {
            const __m128 dot = keep ? _mm_load_ps(&kept[i]) : dots(i);
            const int hits = _mm_movemask_ps(_mm_cmpeq_ps(dot, wanted));
            if (hits) return static_cast<int>(i) + __builtin_ctz(static_cast<unsigned>(hits));
        }
        return 0;
    }

    std::vector<float> xs_, ys_, zs_;  // the points by coordinate, padded to whole lanes
};

}  // namespace

std::unique_ptr<btConvexHullShape> make_laned_hull() { return std::make_unique<LanedHullShape>(); }

void lay_out_lanes(btConvexHullShape& hull) {
    if (auto* laned = dynamic_cast<LanedHullShape*>(&hull)) laned->lay_out_lanes();
}
#else
std::unique_ptr<btConvexHullShape> make_laned_hull() { return std::make_unique<btConvexHullShape>(); }
void lay_out_lanes(btConvexHullShape&) {}
#endif

}  // namespace velkstra::physics_detail
