/*
 * Works out where a decal sits on a car body and writes that placement into a paint shader
 * material. `configure` drives the rest: `marking_panels` narrows the list that `panels` builds
 * from a fixed table, or from computed geometry for MANTA, and panels of models 11 and up are then
 * reshaped like their bodies. The texture rectangle is chosen separately, and its pixel size
 * decides how large the art becomes inside the panel. The tables are constant and nothing is
 * cached, so each call depends on its arguments and the art it loads.
 */
#include "game/car_view/sticker_placement.hpp"

#include <algorithm>
#include <cmath>

#include "game/catalog/car_number.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/vehicles/vehicle_colliders.hpp"

namespace velkstra::game::sticker_placement {

// The position of a key is its vehicle id: `model_of` returns it, `panels` compares it with 11 and
// `reshape` receives it. Reordering the list would reshape the wrong cars.
const std::array<std::string_view, 14> KEYS = {"puce", "belier", "gecko", "fusee",  "bison",   "lea",   "hugo",
                                               "bot",  "police", "pumpkin", "titan", "turbo", "manta", "neon"};
// Stickers drawn over the LIGHT backing; `background` gives DARK to every other id.
const std::array<std::string_view, 5> LIGHT_STICKERS = {"piston_spark", "hw26a_sticker_bat", "hw26a_sticker_jack",
                                                         "hw26a_sticker_skull", "slot_halloween_2026_02"};

namespace {

// One panel as laid out by hand, in metres. `offset` moves the centre of the art away from the
// centre of the box, so a zero offset centres the art.
struct Row {
    std::string_view key, name;
    Vector3 center, box;
    Vector2 ink;
    Vector3 offset;
};

constexpr float DEG7 = 7.0f * 3.14159265358979f / 180.0f;

// Keys may repeat, one row per panel, and the row order is the order `panels` returns. Keep a key
// to two rows at most, since `configure` fills MAX_PANELS slots. MANTA has no row because its
// tilted hood is computed.
const std::array<Row, 18> ROWS = {{
    {"puce", "roof", {0, 1.052f, 0.18f}, {1.26f, 0.1f, 1.19f}, {1.04f, 0.84f}, {}},
    {"belier", "hood", {0, 0.479f, -1.1f}, {1.58f, 0.1f, 1.02f}, {1.24f, 0.7f}, {}},
    {"belier", "roof", {0, 0.879f, 0.2825f}, {1.27f, 0.105f, 1.065f}, {1.06f, 0.68f}, {}},
    {"gecko", "roof", {0, 1.065f, 0.1f}, {1.3f, 0.09f, 1.17f}, {1.04f, 0.78f}, {}},
    {"fusee", "hood", {0, 0.26f, -1.15f}, {1.52f, 0.22f, 1.0f}, {0.8f, 0.63f}, {}},
    {"fusee", "roof", {0, 0.735f, 0.144f}, {1.18f, 0.1f, 0.83f}, {0.98f, 0.56f}, {}},
    {"bison", "roof", {0, 1.134f, -0.318f}, {1.43f, 0.09f, 1.07f}, {1.15f, 0.78f}, {}},
    {"lea", "roof", {0, 1.11f, 0.2f}, {1.43f, 0.4f, 1.16f}, {0.88f, 0.62f}, {0, 0, 0.12f}},
    {"hugo", "hood", {0, 0.6f, -1.14f}, {1.86f, 0.085f, 0.93f}, {1.44f, 0.72f}, {}},
    {"hugo", "roof", {0, 1.23f, 0.4325f}, {1.77f, 0.11f, 1.72f}, {1.2f, 1.04f}, {}},
    {"bot", "roof", {0, 1.11f, 0.16f}, {1.51f, 0.4f, 1.06f}, {0.98f, 0.62f}, {0.045f, 0, 0.09f}},
    {"police", "roof", {0, 1.039f, 0.156f}, {1.29f, 0.1f, 1.015f}, {0.98f, 0.51f}, {0, 0, 0.164f}},
    {"pumpkin", "crown", {0, 0.85f, 0.04f}, {2.16f, 0.3f, 2.22f}, {1.1f, 0.8f}, {0, 0, -0.14f}},
    {"titan", "roof", {0, 1.794f, -0.1325f}, {1.66f, 0.16f, 0.9f}, {1.32f, 0.6f}, {}},
    {"turbo", "hood", {0, 0.6f, -1.1f}, {1.72f, 0.2f, 1.02f}, {1.28f, 0.84f}, {}},
    {"neon", "roof", {0, 0.81f, 0.27f}, {1.49f, 0.18f, 1.06f}, {1.02f, 0.66f}, {}},
    {"tractor", "roof", {0, 2.685f, -0.373f}, {2.26f, 0.1f, 1.41f}, {1.96f, 1.13f}, {}},
    {"trailer", "headboard", {0, 1.43f, -1.975f}, {2.99f, 0.75f, 0.13f}, {2.64f, 0.58f}, {}},
}};

// The part of a sticker texture that holds the art, as fractions of its width and height. For
// "slot_explore_03" the art starts 0.049 from the left and spans 0.902, so it ends near 0.951.
struct Visible {
    std::string_view id;
    Rect rect;
};
const std::array<Visible, 32> VISIBLE = {{
    {"slot_explore_03", {0.048828125, 0.0234375, 0.90234375, 0.912109375}},
    {"slot_halloween_2026_02", {0.091796875, 0.0546875, 0.845703125, 0.89453125}},
    {"slot_imagine_03", {0.025390625, 0.037109375, 0.947265625, 0.92578125}},
    {"slot_imagine_04", {0.033203125, 0.056640625, 0.93359375, 0.880859375}},
    {"slot_season1_premium_05", {0.056640625, 0.109375, 0.900390625, 0.783203125}},
    {"slot_season1_free_04", {0.0390625, 0.03515625, 0.921875, 0.935546875}},
    {"slot_season1_premium_06", {0.076171875, 0.119140625, 0.861328125, 0.78515625}},
    {"slot_season1_premium_07", {0.103515625, 0.029296875, 0.802734375, 0.947265625}},
    {"slot_season1_free_05", {0.056640625, 0.044921875, 0.888671875, 0.908203125}},
    {"slot_season1_premium_08", {0.03125, 0.1171875, 0.9375, 0.7578125}},
    {"slot_season1_free_06", {0.109375, 0.078125, 0.833984375, 0.859375}},
    {"lightning", {0.062998405, 0.100478469, 0.875598086, 0.804625199}},
    {"flame", {0.051036683, 0.35645933, 0.901116427, 0.324561404}},
    {"lucky_dice", {0.078125, 0.126953125, 0.84375, 0.7578125}},
    {"glacier_peak", {0.078125, 0.158203125, 0.84765625, 0.677734375}},
    {"rock_on", {0.111328125, 0.033203125, 0.78515625, 0.91796875}},
    {"drift_club", {0.046875, 0.10546875, 0.912109375, 0.7890625}},
    {"wrench_wings", {0.080078125, 0.046875, 0.892578125, 0.912109375}},
    {"turbo_spool", {0.04296875, 0.162109375, 0.94140625, 0.68359375}},
    {"piston_spark", {0.0390625, 0.099609375, 0.921875, 0.810546875}},
    {"canyon_cactus", {0.078125, 0.068359375, 0.849609375, 0.859375}},
    {"pixel_invader", {0.0703125, 0.09375, 0.8828125, 0.830078125}},
    {"wild_boar", {0.064453125, 0.0390625, 0.88671875, 0.916015625}},
    {"frost_wolf", {0.044921875, 0.0078125, 0.91015625, 0.986328125}},
    {"crown_ramp", {0.078125, 0.041015625, 0.84375, 0.873046875}},
    {"grip_gecko", {0.091796875, 0.056640625, 0.83203125, 0.892578125}},
    {"lunar_rocket", {0.14453125, 0.1015625, 0.765625, 0.814453125}},
    {"apex_wings", {0.01171875, 0.1640625, 0.9765625, 0.65625}},
    {"hw26a_sticker_bat", {0.064453125, 0.30078125, 0.87109375, 0.404296875}},
    {"hw26a_sticker_jack", {0.05859375, 0.181640625, 0.884765625, 0.603515625}},
    {"hw26a_sticker_skull", {0.076171875, 0.15234375, 0.84765625, 0.6484375}},
    {"", {0, 0, 1, 1}},
}};

StickerPanel from_row(const Row& r) {
    StickerPanel p;
    p.center = r.center;
    p.box = r.box;
    p.ink = r.ink;
    // The art may sit off centre while the box does not move: for "lea" the box centre is at z 0.2
    // and the art centre at z 0.32.
    p.ink_center = r.center + r.offset;
    p.name = std::string(r.name);
    // The trailer's headboard stands upright and faces the rear (+z), so its height axis runs down
    // the car. Other rows lie flat and keep the default axes, with height running rearwards and
    // the normal up.
    if (r.key == "trailer") {
        p.u = {1, 0, 0};
        p.v = {0, -1, 0};
        p.normal = {0, 0, 1};
    }
    return p;
}

// MANTA's hood: a top panel tilted nose down by 7° about x.
StickerPanel manta_hood() {
    const float c = std::cos(DEG7), s = std::sin(DEG7);
    // A positive angle lowers the front: (0, 0, -1) becomes about (0, -0.122, -0.993).
    const auto rotate = [&](const Vector3& p) { return Vector3(p.x, p.y * c + p.z * s, -p.y * s + p.z * c); };
    StickerPanel p;
    // The lift of 0.085 m is added after the rotation, so it stays vertical. The centre lands near
    // (0, 0.426, -0.999).
    p.center = rotate(Vector3(0, 0.46f, -0.95f)) + Vector3(0, 0.085f, 0);
    // Boxes are aligned with the car's axes, so this one must enclose the tilted 0.42 by 0.98 m
    // slab: about 0.536 m high and 1.024 m long.
    p.box = Vector3(1.34f, 0.42f * c + 0.98f * s, 0.98f * c + 0.42f * s);
    p.ink = {1.12f, 0.84f};
    // The shift of 3 cm towards the nose is rotated too, which keeps the art centre in the tilted
    // plane.
    p.ink_center = p.center + rotate(Vector3(0, 0, -0.03f));
    p.normal = rotate(Vector3(0, 1, 0));
    p.v = rotate(Vector3(0, 0, 1));
    p.u = {1, 0, 0};
    p.name = "hood";
    return p;
}

// Maps a panel laid out in the wide frame through the body reshaping of models 11-13.
StickerPanel conform(StickerPanel p, int model_id) {
    const Vector3 c = vehicle_colliders::reshape(p.center, model_id);
    Vector3 half = p.box * 0.5f;
    Vector3 box;
    // Each half of the box is mapped on its own because the reshaping may stretch the two sides
    // differently. The box stays centred on the mapped centre, so the longer half counts twice:
    // halves of 0.5 and 0.6 give 1.2, and neither side is cut short.
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 e;
        e[axis] = half[axis];
        const Vector3 a = vehicle_colliders::reshape(p.center + e, model_id) - c;
        const Vector3 b = c - vehicle_colliders::reshape(p.center - e, model_id);
        box[axis] = 2.0f * std::max(std::abs(a[axis]), std::abs(b[axis]));
    }
    // The height is measured between the two mapped ends of the art, along `v`, which is tilted on
    // MANTA. It needs the wide-frame `ink_center`, so it must come before that field is replaced
    // below.
    const Vector3 hv = p.v * (p.ink.y * 0.5f);
    const float ink_h = (vehicle_colliders::reshape(p.ink_center + hv, model_id) -
                         vehicle_colliders::reshape(p.ink_center - hv, model_id)).length();
    p.ink = {p.ink.x * static_cast<float>(vehicle_colliders::width_scale(model_id)), ink_h};
    p.ink_center = vehicle_colliders::reshape(p.ink_center, model_id);
    p.center = c;
    p.box = box;
    return p;
}

// Gives -1 for keys that have panels but are no vehicle id, such as "tractor" and "trailer"; being
// below 11, they are never reshaped.
int model_of(std::string_view key) {
    for (std::size_t i = 0; i < KEYS.size(); ++i)
        if (KEYS[i] == key) return static_cast<int>(i);
    return -1;
}

std::string parameter(const char* name, int slot) { return std::string(name) + "[" + std::to_string(slot) + "]"; }

}  // namespace

// An unknown key gives an empty list, which `configure` treats as no decal.
std::vector<StickerPanel> panels(std::string_view key) {
    std::vector<StickerPanel> out;
    if (key.empty()) return out;
    if (key == "manta") out.push_back(manta_hood());
    for (const Row& r : ROWS)
        if (r.key == key) out.push_back(from_row(r));
    const int model = model_of(key);
    // TURBO, MANTA and NÉON are 11, 12 and 13; the other tables are already in final car space.
    if (model >= 11)
        for (StickerPanel& p : out) p = conform(p, model);
    return out;
}

std::vector<StickerPanel> marking_panels(std::string_view key, std::string_view mode) {
    std::vector<StickerPanel> all = panels(key);
    // For "belier", whose rows are hood then roof, only the roof is returned. Other modes keep
    // both panels.
    if ((mode == "number" || mode == "sticker") && all.size() == 2) {
        for (const StickerPanel& p : all)
            if (p.name == "roof") return {p};
        return {all.front()};
    }
    return all;
}

Color background(std::string_view id, std::string_view mode) {
    if (mode == "number") return WHITE;
    // Depends on the id alone: any sticker not listed as light gets the dark backing.
    return std::find(LIGHT_STICKERS.begin(), LIGHT_STICKERS.end(), id) != LIGHT_STICKERS.end() ? LIGHT : DARK;
}

Rect visible_uv(std::string_view id) {
    for (const Visible& v : VISIBLE)
        if (!v.id.empty() && v.id == id) return v.rect;
    return {};
}

Rect uv_for(std::string_view id, std::string_view mode, int number) {
    if (mode == "number") {
        // Cleaning first keeps the atlas lookup within 1-99: a number of 0 or 150 draws as 1.
        const number_atlas::Box b = number_atlas::box(car_number::clean(Record(number)));
        return {b.left, b.top, b.width, b.height};
    }
    return visible_uv(id);
}

Vector2 fit(const Vector2& area, const Vector2& pixels) {
    // Avoids dividing by zero for art without a size; the whole area is used instead.
    if (pixels.x <= 0 || pixels.y <= 0) return area;
    // The tighter direction sets the scale. An area of 1.04 by 0.84 with 512 by 256 pixels is
    // limited by its width and gives 1.04 by 0.52.
    const float scale = std::min(area.x / pixels.x, area.y / pixels.y);
    return {pixels.x * scale, pixels.y * scale};
}

// Only the two switches change; panel boxes and texture from an earlier `configure` remain in the
// material.
void disable(ShaderMaterial& material) {
    material.set_shader_parameter("has_sticker", false);
    material.set_shader_parameter("panel_count", 0);
}

void configure(ShaderMaterial& material, std::string_view key, std::string_view id, const TextureRef& texture,
               std::string_view mode, int number) {
    const std::vector<StickerPanel> used = marking_panels(key, mode);
    // Numbers replace the caller's texture with the atlas, so `texture` may be null in that mode.
    const TextureRef art = mode == "number" ? cosmetic_art::load(number_atlas::PATH) : texture;
    const bool enabled = (mode == "number" || mode == "sticker") && art && !used.empty();
    material.set_shader_parameter("has_sticker", enabled);
    material.set_shader_parameter("panel_count", enabled ? static_cast<int>(used.size()) : 0);
    material.set_shader_parameter("panel_color", background(id, mode));
    // The switches and backing colour are already written, so a reused material stops showing its
    // former decal. Going on would dereference null art or index an empty panel list.
    if (!enabled) return;
    const Rect r = uv_for(id, mode, number);
    // Size of the visible part, not of the whole texture, so transparent margins do not shrink the
    // art. For "hw26a_sticker_bat" in a 512 by 512 texture this is 446 by 207.
    const Vector2 art_size(static_cast<float>(art->width() * r.width), static_cast<float>(art->height() * r.height));
    for (int slot = 0; slot < MAX_PANELS; ++slot) {
        // With a single panel, the second slot repeats it, so both array entries always hold valid
        // values.
        const StickerPanel& p = used[std::min<std::size_t>(static_cast<std::size_t>(slot), used.size() - 1)];
        material.set_shader_parameter(parameter("panel_min", slot), p.center - p.box * 0.5f);
        material.set_shader_parameter(parameter("panel_max", slot), p.center + p.box * 0.5f);
        material.set_shader_parameter(parameter("ink_center", slot), p.ink_center);
        material.set_shader_parameter(parameter("ink_u", slot), p.u);
        material.set_shader_parameter(parameter("ink_v", slot), p.v);
        material.set_shader_parameter(parameter("panel_normal", slot), p.normal);
        material.set_shader_parameter(parameter("ink_extent", slot), fit(p.ink, art_size));
    }
    // The rectangle as two vec2 (left, top; width, height): a colour parameter would be made linear.
    material.set_shader_parameter("sticker_uv[0]", Vector2(static_cast<float>(r.left), static_cast<float>(r.top)));
    material.set_shader_parameter("sticker_uv[1]", Vector2(static_cast<float>(r.width), static_cast<float>(r.height)));
    material.set_shader_parameter("decal", art);
}

}  // namespace velkstra::game::sticker_placement
