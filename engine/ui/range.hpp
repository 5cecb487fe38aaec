// Range: a value between min_value and max_value, snapped to `step` (0: continuous), the base of
// progress bars and sliders. value_changed is raised only when the stored value changes.
#pragma once

#include "engine/ui/control.hpp"

namespace velkstra {

class Range : public Control {
public:
    explicit Range(std::string name = "Range") : Control(std::move(name)) {}

    double min_value() const { return min_; }
    double max_value() const { return max_; }
    double step() const { return step_; }
    double value() const { return value_; }
    void set_min(double v);
    void set_max(double v);
    void set_step(double v);
    // Clamped to the range and snapped to the step; non-finite values are ignored.
    void set_value(double v);
    void set_value_no_signal(double v);
    // 0..1 along the range (0 when the range is empty).
    double ratio() const;
    void set_ratio(double r) { set_value(min_ + (max_ - min_) * r); }

    Signal<double> value_changed;

private:
    double fix(double v) const;
    double min_ = 0.0, max_ = 100.0, step_ = 1.0, value_ = 0.0;
};

}  // namespace velkstra
