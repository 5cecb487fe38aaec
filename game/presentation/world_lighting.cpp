/*
 * Creates the scene's environment and sun, then relights them whenever a track is chosen. Apart
 * from track 2, which a callback lights, each change first goes back to the base values and then
 * lays the track's row on top. That reset is needed because a row holds only differences and says
 * nothing about what the previous track had set.
 */
#include "game/presentation/world_lighting.hpp"

#include <optional>

#include "engine/math/mathf.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"

namespace velkstra::game::world_lighting {

namespace {

// An empty optional means that the base value stays. The two energies and the fog switch are plain
// values, so each row has to give them.
struct Row {
    std::optional<Color> sky_top, sky_horizon, ground_bottom, ground_horizon, ambient;
    float ambient_energy;
    bool fog;
    std::optional<Color> fog_colour;
    std::optional<float> fog_density;
    std::optional<Color> sun_colour;
    float sun_energy;
};

const Color BASE_SKY_TOP = Color::hex("#5C8FAC");
const Color BASE_HORIZON = Color::hex("#D4DCE0");
const Color BASE_GROUND = Color::hex("#6C7854");
const Color BASE_AMBIENT = Color::hex("#D7E6F3");
const Color BASE_FOG = Color::hex("#CFB080");
const Color BASE_SUN = Color::hex("#FFF1D7");
constexpr float BASE_AMBIENT_ENERGY = 0.48f;
constexpr float BASE_FOG_DENSITY = 0.0022f;
constexpr float BASE_SUN_ENERGY = 1.35f;

// Rows are filled by position, so a field added to or moved within `Row` must be matched in each
// of them. `{}` marks a value left at base.
std::optional<Row> row(int track) {
    auto c = [](const char* hex) { return std::optional<Color>(Color::hex(hex)); };
    switch (track) {
        case 0: return Row{c("#557D91"), c("#BAC8C9"), c("#31505B"), c("#BAC8C9"), {}, 0.26f, false, c("#B2C2C4"), 0.0015f, {}, 0.8f};
        case 1: return Row{{}, c("#D7CDB5"), {}, {}, {}, 0.26f, true, c("#C4B295"), 0.0018f, {}, 0.75f};
        case 3: return Row{c("#020511"), c("#11172B"), c("#050814"), c("#182032"), c("#B5BCD0"), 0.24f, false, {}, {}, c("#F2F4FF"), 0.9f};
        case 4: return Row{c("#416D92"), c("#B2D1DF"), c("#7899AD"), c("#B2D1DF"), c("#A9CBEB"), 0.24f, true, c("#B1CCD9"), 0.0017f, c("#FFF2DB"), 0.62f};
        case 5: return Row{c("#648D9B"), c("#CFD8B7"), c("#344535"), c("#899777"), c("#B8CDC0"), 0.28f, true, c("#91A69A"), 0.0025f, c("#FFF0D4"), 0.68f};
        default: return std::nullopt;
    }
}

// Does not cover the fog's sky effect and light energy; `configure_track_lighting` sets those
// itself after calling this.
void restore_base(Environment& e, DirectionalLight3D& sun) {
    e.sky.sky_top_color = BASE_SKY_TOP;
    e.sky.sky_horizon_color = BASE_HORIZON;
    e.sky.ground_bottom_color = BASE_GROUND;
    e.sky.ground_horizon_color = BASE_HORIZON;
    e.ambient_light_color = BASE_AMBIENT;
    e.ambient_light_energy = BASE_AMBIENT_ENERGY;
    e.fog_enabled = false;
    e.fog_light_color = BASE_FOG;
    e.fog_density = BASE_FOG_DENSITY;
    sun.light_color = BASE_SUN;
    sun.light_energy = BASE_SUN_ENERGY;
}

}  // namespace

// The scene holds both nodes, and the returned pointers are valid only as long as they remain in
// it.
Lights create(Node& scene) {
    auto* world = scene.emplace_child<WorldEnvironment>("WorldEnvironment");
    Environment& e = *world->environment;
    e.background_mode = BackgroundMode::Sky;
    e.tonemap_mode = ToneMapper::Filmic;
    auto* sun = scene.emplace_child<DirectionalLight3D>("Sun");
    // Turned −32° about y, then −48° about x: low afternoon light from the front left.
    const Basis yaw(Vector3::up(), static_cast<float>(math::deg_to_rad(-32.0)));
    const Basis pitch(Vector3{1, 0, 0}, static_cast<float>(math::deg_to_rad(-48.0)));
    // The order of the product matters: the tilt is about the sun's own x axis after the turn, and
    // `pitch * yaw` would point the light elsewhere.
    sun->set_global_transform(Transform3D(yaw * pitch, Vector3{}));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 75.0f;
    // Gives the scene a usable light before any track is configured.
    restore_base(e, *sun);
    return {world, sun};
}

void configure_track_lighting(Environment& e, DirectionalLight3D& sun, int track, const CanyonLighting& canyon) {
    // No reset happens on this path, so the callback starts from whatever the last track left and
    // has to set each value it relies on. With no callback the lighting stays as it was.
    if (track == 2) {
        if (canyon) canyon(e, sun);
        return;
    }
    restore_base(e, sun);
    // Set on each call, so changes the canyon made to them do not carry over to the next track.
    e.fog_sky_affect = 1.0f;
    e.fog_light_energy = 0.55f;
    const std::optional<Row> r = row(track);
    // A track without a row, such as 7, keeps the plain base light.
    if (!r) return;
    if (r->sky_top) e.sky.sky_top_color = *r->sky_top;
    if (r->sky_horizon) e.sky.sky_horizon_color = *r->sky_horizon;
    if (r->ground_bottom) e.sky.ground_bottom_color = *r->ground_bottom;
    if (r->ground_horizon) e.sky.ground_horizon_color = *r->ground_horizon;
    if (r->ambient) e.ambient_light_color = *r->ambient;
    // Written without a check, unlike the colours. For track 1 the ambient energy goes from 0.48
    // to 0.26 and the sun from 1.35 to 0.75, while the sky top stays at #5C8FAC.
    e.ambient_light_energy = r->ambient_energy;
    e.fog_enabled = r->fog;
    if (r->fog_colour) e.fog_light_color = *r->fog_colour;
    if (r->fog_density) e.fog_density = *r->fog_density;
    if (r->sun_colour) sun.light_color = *r->sun_colour;
    sun.light_energy = r->sun_energy;
}

}  // namespace velkstra::game::world_lighting
