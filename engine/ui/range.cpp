/*
 * Stores a value and passes each assignment through fix. Changing a limit or the step reassigns
 * the value, which may emit value_changed.
 */
#include "engine/ui/range.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra {

// Steps count from the minimum, and clamping comes last: with 0 to 10 and step 4, 9.5 gives 8,
// while 10 rounds to 12 and ends at 10.
double Range::fix(double v) const {
    if (step_ > 0.0) v = min_ + std::round((v - min_) / step_) * step_;
    return std::clamp(v, min_, std::max(min_, max_));
}

void Range::set_min(double v) {
    if (!std::isfinite(v)) return;
    min_ = v;
    queue_redraw();
    set_value(value_);
}

void Range::set_max(double v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    queue_redraw();
    set_value(value_);
}

void Range::set_step(double v) {
    if (!std::isfinite(v) || v < 0.0) return;
    step_ = v;
    set_value(value_);
}

void Range::set_value(double v) {
    if (!std::isfinite(v)) return;
    const double f = fix(v);
    if (f == value_) return;
    value_ = f;
    queue_redraw();
    value_changed.emit(value_);
}

void Range::set_value_no_signal(double v) {
    if (!std::isfinite(v)) return;
    value_ = fix(v);
    queue_redraw();
}

double Range::ratio() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0; }

}  // namespace velkstra
