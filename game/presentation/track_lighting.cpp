/*
 * Holds the light of each track as a full set of values and writes such a set into the scene.
 * `for_track` copies the base and overwrites only what differs, so a field that a case does not
 * mention keeps its base value. `apply` then writes every field, which is what stops one track's
 * light from lingering on the next.
 */
#include "game/presentation/track_lighting.hpp"

#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"

namespace velkstra::game::track_lighting {

Lighting base() {
    Lighting l;
    l.sky_top = Color::hex("#5C8FAC");
    l.sky_horizon = Color::hex("#D4DCE0");
    l.ground_bottom = Color::hex("#6C7854");
    l.ground_horizon = Color::hex("#D4DCE0");
    l.ambient = Color::hex("#D7E6F3");
    l.ambient_energy = 0.48;
    l.fog = false;
    l.fog_light = Color::hex("#CFB080");
    l.fog_density = 0.0022;
    l.sun = Color::hex("#FFF1D7");
    l.sun_energy = 1.35;
    return l;
}

// The caller must check the result before using it with `apply`: a track without a row yields
// nothing, not the base values.
std::optional<Lighting> for_track(int track) {
    Lighting l = base();
    switch (track) {
        case 0:
            l.sky_top = Color::hex("#557D91");
            // Sky and ground share one horizon colour here, so they meet without a seam.
            l.sky_horizon = l.ground_horizon = Color::hex("#BAC8C9");
            l.ground_bottom = Color::hex("#31505B");
            l.ambient_energy = 0.26;
            // Fog stays off for this track, yet its colour and density are still written to the
            // environment, ready if fog is switched on.
            l.fog_light = Color::hex("#B2C2C4");
            l.fog_density = 0.0015;
            l.sun_energy = 0.8;
            return l;
        case 1:
            // Only the sky side of the horizon changes; the ground side keeps the base #D4DCE0, as
            // do the sky top, ambient and sun colours.
            l.sky_horizon = Color::hex("#D7CDB5");
            l.ambient_energy = 0.26;
            l.fog = true;
            l.fog_light = Color::hex("#C4B295");
            l.fog_density = 0.0018;
            l.sun_energy = 0.75;
            return l;
        // The darkest sky of the set, with a nearly white sun at 0.9 so that the track itself
        // stays lit. Fog keeps its base values and stays off.
        case 3:
            l.sky_top = Color::hex("#020511");
            l.sky_horizon = Color::hex("#11172B");
            l.ground_bottom = Color::hex("#050814");
            l.ground_horizon = Color::hex("#182032");
            l.ambient = Color::hex("#B5BCD0");
            l.ambient_energy = 0.24;
            l.sun = Color::hex("#F2F4FF");
            l.sun_energy = 0.9;
            return l;
        case 4:
            l.sky_top = Color::hex("#416D92");
            l.sky_horizon = l.ground_horizon = Color::hex("#B2D1DF");
            l.ground_bottom = Color::hex("#7899AD");
            l.ambient = Color::hex("#A9CBEB");
            l.ambient_energy = 0.24;
            l.fog = true;
            l.fog_light = Color::hex("#B1CCD9");
            l.fog_density = 0.0017;
            l.sun = Color::hex("#FFF2DB");
            l.sun_energy = 0.62;
            return l;
        case 5:
            l.sky_top = Color::hex("#648D9B");
            l.sky_horizon = Color::hex("#CFD8B7");
            l.ground_bottom = Color::hex("#344535");
            l.ground_horizon = Color::hex("#899777");
            l.ambient = Color::hex("#B8CDC0");
            l.ambient_energy = 0.28;
            l.fog = true;
            l.fog_light = Color::hex("#91A69A");
            l.fog_density = 0.0025;
            l.sun = Color::hex("#FFF0D4");
            l.sun_energy = 0.68;
            return l;
        // Takes track 2 as well as numbers outside the list, such as -1 or 9.
        default:
            return std::nullopt;
    }
}

// Expects a complete row, since each field is written without a check. Values are kept as double
// in the row and narrowed to float only here.
void apply(const Lighting& l, Environment& env, DirectionalLight3D& sun) {
    env.sky.sky_top_color = l.sky_top;
    env.sky.sky_horizon_color = l.sky_horizon;
    env.sky.ground_bottom_color = l.ground_bottom;
    env.sky.ground_horizon_color = l.ground_horizon;
    env.ambient_light_color = l.ambient;
    env.ambient_light_energy = static_cast<float>(l.ambient_energy);
    env.fog_enabled = l.fog;
    env.fog_light_color = l.fog_light;
    // The fog's light energy and its effect on the sky are the same for all rows, so they come
    // from constants and not from the row.
    env.fog_light_energy = static_cast<float>(FOG_LIGHT_ENERGY);
    env.fog_density = static_cast<float>(l.fog_density);
    env.fog_sky_affect = static_cast<float>(FOG_SKY_AFFECT);
    sun.light_color = l.sun;
    sun.light_energy = static_cast<float>(l.sun_energy);
}

}  // namespace velkstra::game::track_lighting
