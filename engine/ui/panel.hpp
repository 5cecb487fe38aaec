// Panel draws a style box over its whole rectangle; PanelContainer also fits its children inside
// the style's content margins. Both stop pointer input by default (a panel is a surface).
#pragma once

#include "engine/ui/container.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {

class Panel : public Control {
public:
    explicit Panel(std::string name = "Panel");
    StyleBoxRef style;  // null: nothing drawn

protected:
    void draw() override;
};

class PanelContainer : public Container {
public:
    explicit PanelContainer(std::string name = "PanelContainer");
    StyleBoxRef style;
    void set_style(StyleBoxRef s) { style = std::move(s); update_minimum_size(); }

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;
    std::uint64_t look_inputs() const override { return (MinimumInputs() << static_cast<const void*>(style.get())).value(); }

protected:
    void sort_children() override;
    void draw() override;
};

}  // namespace velkstra
