// VehicleArt: the picture on a vehicle card of the garage's strip. A vehicle the pilot cannot
// drive yet keeps its picture, drawn through the grey-out effect (`GRAY`, a canvas shader that
// desaturates and lifts it towards the paper colour); a renderer without the effect draws it as is.
#pragma once

#include "engine/ui/texture_rect.hpp"

namespace velkstra::game {

class VehicleArt : public TextureRect {
public:
    static constexpr const char* GRAY = "upcoming_gray";

    explicit VehicleArt(std::string name = "VehicleArt");
    bool greyed = false;
    void set_greyed(bool value);

protected:
    void draw() override;
};

}  // namespace velkstra::game
