// Container: a control that places its children itself (anchors of the children are ignored).
// Children take part when they are visible controls; each is fitted into the cell the container
// gives it according to its size flags: Fill takes the whole cell, otherwise the child keeps its
// minimum size at the cell's start, centre or end. Containers pass pointer input on by default.
#pragma once

#include <vector>

#include "engine/ui/control.hpp"

namespace velkstra {

class Container : public Control {
public:
    explicit Container(std::string name = "Container");

    void fit_child_in_rect(Control& child, const Rect2& cell) const;

protected:
    // The children the container lays out, in tree order.
    std::vector<Control*> layout_children_list() const;
};

// Places children one after another along an axis with `separation` between them. Space beyond
// the children's minimum sizes goes to the children that expand, in proportion to their stretch
// ratios; a child whose share would be below its minimum keeps its minimum and leaves the rest to
// the others. With no expanding child, `alignment` places the group.
class BoxContainer : public Container {
public:
    enum class Alignment { Begin, Center, End };
    BoxContainer(std::string name, bool vertical);

    bool vertical() const { return vertical_; }
    float separation = 4.0f;
    Alignment alignment = Alignment::Begin;

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override { return (MinimumInputs() << separation).value(); }

protected:
    void sort_children() override;

private:
    bool vertical_;
};

class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = "HBoxContainer") : BoxContainer(std::move(name), false) {}
};

class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = "VBoxContainer") : BoxContainer(std::move(name), true) {}
};

// Children in rows of `columns` cells. A column is as wide as its widest child's minimum, a row
// as tall as its tallest; columns (rows) holding a child that expands share the extra space equally.
class GridContainer : public Container {
public:
    explicit GridContainer(std::string name = "GridContainer") : Container(std::move(name)) {}
    int columns = 1;
    float h_separation = 4.0f;
    float v_separation = 4.0f;

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override {
        return (MinimumInputs() << columns << h_separation << v_separation).value();
    }

protected:
    void sort_children() override;
};

// Children left to right at their minimum widths, starting a new line when the next one does not
// fit; children that expand share the rest of their line. The minimum width is the widest child,
// the minimum height that of the lines at the current width.
class FlowContainer : public Container {
public:
    enum class Alignment { Begin, Center, End };
    explicit FlowContainer(std::string name = "FlowContainer") : Container(std::move(name)) {}
    float h_separation = 4.0f;
    float v_separation = 4.0f;
    Alignment alignment = Alignment::Begin;

    Vector2 get_minimum_size() const override;
    bool minimum_depends_on_size() const override { return true; }
    std::uint64_t minimum_inputs() const override { return (MinimumInputs() << h_separation << v_separation).value(); }
    int line_count() const { return line_count_; }

protected:
    void sort_children() override;

private:
    int line_count_ = 0;
};

class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = "MarginContainer") : Container(std::move(name)) {}
    std::array<float, 4> margins{0, 0, 0, 0};  // by Side
    void set_margin(Side side, float value) { margins[static_cast<int>(side)] = value; update_minimum_size(); }
    void set_margin_all(float value) { margins.fill(value); update_minimum_size(); }

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override { return (MinimumInputs() << margins).value(); }

protected:
    void sort_children() override;
};

// Children at their minimum size, centred (or at the top-left corner with use_top_left).
class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = "CenterContainer") : Container(std::move(name)) {}
    bool use_top_left = false;

    Vector2 get_minimum_size() const override;

protected:
    void sort_children() override;
};

}  // namespace velkstra
