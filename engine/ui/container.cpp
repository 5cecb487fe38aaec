/*
 * Measures and places the visible child controls of the container classes. Each class pairs a
 * measuring method, which combines the children's minimum sizes, with `sort_children`, which
 * divides the container's own size into cells. Cells go through `fit_child_in_rect`, which applies
 * the child's size flags; only the centring container sets rects itself. Both halves work from
 * `layout_children_list`, so a child that is skipped in one is skipped in the other.
 * `Control::layout_children` sorts a parent before descending, so a container already has its size
 * when its own children are placed.
 */
#include "engine/ui/container.hpp"

#include "engine/core/node_cast.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkstra {

Container::Container(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::Pass; }

// Checks the child's own visible flag, not that of its ancestors. Nodes that are not controls are
// left out, and the returned pointers are borrowed from the child list, so they must not outlive
// the children.
std::vector<Control*> Container::layout_children_list() const {
    std::vector<Control*> out;
    for (const auto& child : children())
        if (auto* c = node_cast<Control>(child.get()); c && c->is_visible()) out.push_back(c);
    return out;
}

// The child never gets less than its combined minimum, so in a cell that is too small it sticks
// out: past the end with Fill, past both sides with ShrinkCenter, before the start with ShrinkEnd.
void Container::fit_child_in_rect(Control& child, const Rect2& cell) const {
    const Vector2 min = child.get_combined_minimum_size();
    Rect2 r = cell;
    auto axis = [](int flags, float begin, float size, float minimum, float& out_pos, float& out_size) {
        // Fill is tested first and wins over the shrink flags when several are set.
        if (flags & size_flags::Fill) {
            out_pos = begin;
            out_size = std::max(size, minimum);
        } else if (flags & size_flags::ShrinkCenter) {
            out_size = minimum;
            // The floor keeps a centred child on whole pixels relative to the cell: a minimum of
            // 41 in a cell of 100 starts at 29, not 29.5.
            out_pos = begin + std::floor((size - minimum) * 0.5f);
        } else if (flags & size_flags::ShrinkEnd) {
            out_size = minimum;
            out_pos = begin + size - minimum;
        } else {
            out_size = minimum;
            out_pos = begin;
        }
    };
    axis(child.size_flags_horizontal, cell.position.x, cell.size.x, min.x, r.position.x, r.size.x);
    axis(child.size_flags_vertical, cell.position.y, cell.size.y, min.y, r.position.y, r.size.y);
    child.set_rect(r);
}

// --- BoxContainer ---

BoxContainer::BoxContainer(std::string name, bool vertical) : Container(std::move(name)), vertical_(vertical) {}

// Adds up along the main axis and takes the largest across it. A horizontal box with children of
// 30x20 and 50x10 and a separation of 4 asks for 84x20.
Vector2 BoxContainer::get_minimum_size() const {
    Vector2 m;
    int n = 0;
    for (Control* c : layout_children_list()) {
        const Vector2 cm = c->get_combined_minimum_size();
        if (vertical_) {
            m.y += cm.y;
            m.x = std::max(m.x, cm.x);
        } else {
            m.x += cm.x;
            m.y = std::max(m.y, cm.y);
        }
        ++n;
    }
    // Gaps lie only between children, so an empty box must not reach this: n - 1 would subtract a
    // gap.
    if (n > 1) (vertical_ ? m.y : m.x) += separation * static_cast<float>(n - 1);
    return m;
}

void BoxContainer::sort_children() {
    const auto kids = layout_children_list();
    // Also protects the unsigned n - 1 below, which would wrap round for an empty list.
    if (kids.empty()) return;
    const float length = vertical_ ? size().y : size().x;
    const float cross = vertical_ ? size().x : size().y;
    const std::size_t n = kids.size();
    std::vector<float> mins(n), sizes(n);
    std::vector<bool> expands(n);
    float fixed = separation * static_cast<float>(n - 1);
    float ratio_total = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2 cm = kids[i]->get_combined_minimum_size();
        mins[i] = vertical_ ? cm.y : cm.x;
        sizes[i] = mins[i];
        const int flags = vertical_ ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
        // A child that expands with a ratio of zero counts as fixed. A positive `ratio_total`
        // therefore means at least one real expander, and the first division below is by a
        // positive number.
        expands[i] = (flags & size_flags::Expand) != 0 && kids[i]->size_flags_stretch_ratio > 0.0f;
        if (expands[i]) ratio_total += kids[i]->size_flags_stretch_ratio;
        else fixed += mins[i];
    }
    bool any_expand = ratio_total > 0.0f;
    if (any_expand) {
        // Share the space among expanders by ratio; one whose share is under its minimum keeps
        // the minimum and drops out, and the others share what is left.
        std::vector<bool> active = expands;
        // `fixed` holds the gaps and the minimums of the children that do not expand; the
        // expanders' minimums are still inside `space`.
        float space = std::max(0.0f, length - fixed);
        bool changed = true;
        // Each dropout takes more than its share, which lowers the share of the rest, so children
        // that passed earlier must be tested again. With 300 to share at equal ratios and minimums
        // of 200 and 20, the first share of 150 is too small: that child keeps 200 and the other
        // gets 100.
        while (changed) {
            changed = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (!active[i]) continue;
                const float share = ratio_total > 0.0f ? space * kids[i]->size_flags_stretch_ratio / ratio_total : 0.0f;
                if (share < mins[i]) {
                    active[i] = false;
                    space -= mins[i];
                    ratio_total -= kids[i]->size_flags_stretch_ratio;
                    sizes[i] = mins[i];
                    changed = true;
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i)
            if (active[i]) sizes[i] = ratio_total > 0.0f ? space * kids[i]->size_flags_stretch_ratio / ratio_total : mins[i];
    }
    float total = separation * static_cast<float>(n - 1);
    for (float s : sizes) total += s;
    float pos = 0.0f;
    // With an expander the group starts at 0. Otherwise, when the children do not fit, `length -
    // total` is negative and a centred or end-aligned group begins before the container's start.
    if (!any_expand) {
        if (alignment == Alignment::Center) pos = std::floor((length - total) * 0.5f);
        else if (alignment == Alignment::End) pos = length - total;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Whole-pixel edges, so borders stay sharp and neighbours never overlap.
        const float begin = std::round(pos), end = std::round(pos + sizes[i]);
        const Rect2 cell = vertical_ ? Rect2(0, begin, cross, end - begin) : Rect2(begin, 0, end - begin, cross);
        fit_child_in_rect(*kids[i], cell);
        pos += sizes[i] + separation;
    }
}

// --- GridContainer ---

namespace {
// Sizes and expand flags per line; each size vector has the same length as its flag vector, which
// `spread` relies on.
struct GridMetrics {
    std::vector<float> widths, heights;
    std::vector<bool> col_expand, row_expand;
};

// A column count under 1 is treated as 1. Rows round up, so 5 children in 2 columns make 3 rows.
// Columns no child reaches are not created: 3 children in 5 columns give 3 widths, and the empty
// ones cost neither width nor separation.
GridMetrics grid_metrics(const std::vector<Control*>& kids, int columns) {
    GridMetrics g;
    const int cols = std::max(1, columns);
    const int rows = static_cast<int>((kids.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
    const int used_cols = std::min<int>(cols, static_cast<int>(kids.size()));
    g.widths.assign(static_cast<std::size_t>(used_cols), 0.0f);
    g.col_expand.assign(static_cast<std::size_t>(used_cols), false);
    g.heights.assign(static_cast<std::size_t>(rows), 0.0f);
    g.row_expand.assign(static_cast<std::size_t>(rows), false);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const std::size_t c = i % static_cast<std::size_t>(cols), r = i / static_cast<std::size_t>(cols);
        const Vector2 m = kids[i]->get_combined_minimum_size();
        g.widths[c] = std::max(g.widths[c], m.x);
        g.heights[r] = std::max(g.heights[r], m.y);
        if (kids[i]->size_flags_horizontal & size_flags::Expand) g.col_expand[c] = true;
        if (kids[i]->size_flags_vertical & size_flags::Expand) g.row_expand[r] = true;
    }
    return g;
}

// `available` is the length without the gaps. Shares are equal here: stretch ratios play no part
// in a grid. With 300 available and three expanding lines of minimum 200, 20 and 20, the first
// keeps 200 and the others get 50 each.
void spread(std::vector<float>& sizes, const std::vector<bool>& expand, float available) {
    float used = 0.0f;
    int count = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (expand[i]) ++count;
        else used += sizes[i];
    }
    if (count == 0) return;
    // Equal shares; an expanding line whose minimum exceeds its share keeps it.
    std::vector<bool> active = expand;
    float space = available - used;
    bool changed = true;
    // Repeats until a pass drops nothing, since each line that keeps its minimum shrinks the share
    // of the others. If all drop out, `count` reaches 0 and the checks on it prevent a division by
    // zero.
    while (changed) {
        changed = false;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (!active[i] || count == 0) continue;
            if (space / static_cast<float>(count) < sizes[i]) {
                active[i] = false;
                space -= sizes[i];
                --count;
                changed = true;
            }
        }
    }
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (active[i] && count > 0) sizes[i] = space / static_cast<float>(count);
}
}  // namespace

Vector2 GridContainer::get_minimum_size() const {
    const auto g = grid_metrics(layout_children_list(), columns);
    Vector2 m;
    for (float w : g.widths) m.x += w;
    for (float h : g.heights) m.y += h;
    if (g.widths.size() > 1) m.x += h_separation * static_cast<float>(g.widths.size() - 1);
    if (g.heights.size() > 1) m.y += v_separation * static_cast<float>(g.heights.size() - 1);
    return m;
}

void GridContainer::sort_children() {
    const auto kids = layout_children_list();
    if (kids.empty()) return;
    auto g = grid_metrics(kids, columns);
    // The lists hold at least one line here because an empty grid has already returned, so size()
    // - 1 cannot wrap.
    spread(g.widths, g.col_expand, size().x - h_separation * static_cast<float>(g.widths.size() - 1));
    spread(g.heights, g.row_expand, size().y - v_separation * static_cast<float>(g.heights.size() - 1));
    // May be fewer than `columns`, but only when all children fit in the first row, so the modulo
    // below still finds the same cells as `grid_metrics`.
    const std::size_t cols = g.widths.size();
    std::vector<float> xs(cols), ys(g.heights.size());
    float acc = 0.0f;
    for (std::size_t c = 0; c < cols; ++c) { xs[c] = acc; acc += g.widths[c] + h_separation; }
    acc = 0.0f;
    for (std::size_t r = 0; r < ys.size(); ++r) { ys[r] = acc; acc += g.heights[r] + v_separation; }
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const std::size_t c = i % cols, r = i / cols;
        // Both edges are rounded rather than the width, so rounding errors do not pile up: three
        // equal columns in 100 without gaps have edges at 0, 33, 67 and 100.
        const float x0 = std::round(xs[c]), x1 = std::round(xs[c] + g.widths[c]);
        const float y0 = std::round(ys[r]), y1 = std::round(ys[r] + g.heights[r]);
        fit_child_in_rect(*kids[i], Rect2(x0, y0, x1 - x0, y1 - y0));
    }
}

// --- FlowContainer ---

namespace {
// Children `begin` up to but not including `end`; `min_width` includes the gaps between them.
struct FlowLine {
    std::size_t begin, end;
    float min_width, height;
};
// Breaks the children into lines of at most `width` (a child wider than that gets its own line).
std::vector<FlowLine> flow_lines(const std::vector<Control*>& kids, float width, float h_separation) {
    std::vector<FlowLine> lines;
    if (kids.empty()) return lines;
    FlowLine cur{0, 0, 0, 0};
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const Vector2 m = kids[i]->get_combined_minimum_size();
        const float need = (cur.end > cur.begin ? h_separation : 0.0f) + m.x;
        // An empty line accepts any child, which is what lets one that is too wide through. At
        // width 100 with gaps of 4, three children of 40 reach 40, 84 and 128, so the third starts
        // a new line.
        if (cur.end > cur.begin && cur.min_width + need > width) {
            lines.push_back(cur);
            cur = {i, i, 0, 0};
        }
        // Worked out again instead of using `need`, because a line just started has no gap before
        // its first child.
        cur.min_width += (cur.end > cur.begin ? h_separation : 0.0f) + m.x;
        cur.height = std::max(cur.height, m.y);
        cur.end = i + 1;
    }
    lines.push_back(cur);
    return lines;
}
}  // namespace

Vector2 FlowContainer::get_minimum_size() const {
    const auto kids = layout_children_list();
    Vector2 m;
    for (Control* c : kids) m.x = std::max(m.x, c->get_combined_minimum_size().x);
    // The height is that of the lines at the current width, so a wrapped flow pushes down what
    // follows it; before it has a width it counts as one line.
    const float width = size().x > 0.0f ? size().x : std::numeric_limits<float>::infinity();
    const auto lines = flow_lines(kids, width, h_separation);
    for (const FlowLine& line : lines) m.y += line.height;
    if (lines.size() > 1) m.y += v_separation * static_cast<float>(lines.size() - 1);
    return m;
}

void FlowContainer::sort_children() {
    const auto kids = layout_children_list();
    // Reset before the early return so that a flow without children reports 0 lines.
    line_count_ = 0;
    if (kids.empty()) return;
    const float width = size().x;
    const std::vector<FlowLine> lines = flow_lines(kids, width, h_separation);
    line_count_ = static_cast<int>(lines.size());
    float y = 0.0f;
    for (const FlowLine& line : lines) {
        float ratio_total = 0.0f;
        for (std::size_t i = line.begin; i < line.end; ++i)
            if (kids[i]->size_flags_horizontal & size_flags::Expand) ratio_total += kids[i]->size_flags_stretch_ratio;
        // Clamped because a single child wider than the flow makes `min_width` exceed `width`.
        const float extra = std::max(0.0f, width - line.min_width);
        float x = 0.0f;
        // Alignment applies per line, and only to lines where no child takes up the extra width.
        if (ratio_total <= 0.0f) {
            if (alignment == Alignment::Center) x = std::floor(extra * 0.5f);
            else if (alignment == Alignment::End) x = extra;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            float w = kids[i]->get_combined_minimum_size().x;
            if (ratio_total > 0.0f && (kids[i]->size_flags_horizontal & size_flags::Expand))
                w += extra * kids[i]->size_flags_stretch_ratio / ratio_total;
            const float x0 = std::round(x), x1 = std::round(x + w);
            fit_child_in_rect(*kids[i], Rect2(x0, y, x1 - x0, line.height));
            x += w + h_separation;
        }
        y += line.height + v_separation;
    }
}

// --- MarginContainer ---

Vector2 MarginContainer::get_minimum_size() const {
    Vector2 m;
    for (Control* c : layout_children_list()) {
        const Vector2 cm = c->get_combined_minimum_size();
        m = {std::max(m.x, cm.x), std::max(m.y, cm.y)};
    }
    // The margins are indexed left, top, right, bottom. Without children the minimum is the
    // margins alone.
    return m + Vector2(margins[0] + margins[2], margins[1] + margins[3]);
}

void MarginContainer::sort_children() {
    // All children share this one rect and lie over each other. If the margins exceed the
    // container, the rect shrinks to zero and the children still get their minimum sizes.
    const Rect2 inner(margins[0], margins[1], std::max(0.0f, size().x - margins[0] - margins[2]),
                      std::max(0.0f, size().y - margins[1] - margins[3]));
    for (Control* c : layout_children_list()) fit_child_in_rect(*c, inner);
}

// --- CenterContainer ---

Vector2 CenterContainer::get_minimum_size() const {
    Vector2 m;
    for (Control* c : layout_children_list()) {
        const Vector2 cm = c->get_combined_minimum_size();
        m = {std::max(m.x, cm.x), std::max(m.y, cm.y)};
    }
    return m;
}

void CenterContainer::sort_children() {
    for (Control* c : layout_children_list()) {
        const Vector2 m = c->get_combined_minimum_size();
        // With `use_top_left` the child is centred on the container's origin: one of 100x40 goes
        // to (-50, -20), half of it outside.
        const Vector2 p = use_top_left ? Vector2(std::floor(-m.x * 0.5f), std::floor(-m.y * 0.5f))
                                       : Vector2(std::floor((size().x - m.x) * 0.5f), std::floor((size().y - m.y) * 0.5f));
        c->set_rect(Rect2(p, m));
    }
}

}  // namespace velkstra
