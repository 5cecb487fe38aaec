/*
 * Turns vehicle shapes into model scenes: cars are dressed directly on their collider hulls, while
 * the tractor is laid out from fixed measurements and the trailer from the deck constants plus
 * fixed ones. Each design registers its materials, creates a root node, fills mesh nodes through
 * their builders and then adds those nodes under the root. Adding a node empties its builders, so
 * it has to come after the last shape drawn into them. Wheels come last, as pivots with a rolling
 * child that share one mesh per size. The front of a vehicle looks along -z and y points up.
 */
#include "tools/model_gen/vehicle_designs.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/trailer/deck_geometry.hpp"
#include "game/trailer/ramp_entry.hpp"
#include "game/vehicles/vehicle_colliders.hpp"
#include "game/car_view/cartoon_models.hpp"

namespace velkstra::model_gen {
namespace {

namespace vc = game::vehicle_colliders;
constexpr double PI = 3.14159265358979323846;

// Emission and double-sidedness keep MaterialDef's defaults, black and off.
MaterialDef mat(std::string name, std::string_view hex, float metallic, float roughness) {
    return {std::move(name), Color::hex(hex), metallic, roughness};
}
MaterialDef glowing(std::string name, std::string_view hex, std::string_view glow) {
    MaterialDef m = mat(std::move(name), hex, 0.0f, 0.4f);
    m.emission = Color::hex(glow);
    return m;
}

// Eases from 0 at e0 to 1 at e1, which must differ; a quarter of the way gives 0.15625. Outside
// the range the result is held at 0 or 1.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Darker towards the sills, light on the top: the painted panels' cartoon shading.
Shading height_shading(float low, float high) {
    // Captures by value, so the function outlives this call. The factor is 0.7 at `low`, 0.85
    // halfway and 1.0 from `high` upwards.
    return [low, high](const Vector3& p) {
        const float k = 0.7f + 0.3f * smoothstep(low, high, p.y);
        return Color(k, k, k, 1);
    };
}

// Points in the vehicle's frame, ready for convex_hull. Box corners are used as box_corners
// returns them, while a collider's own points still need its transform.
std::vector<Vector3> collider_points(const vc::Collider& c) {
    if (c.kind == vc::ShapeKind::Box) {
        const auto corners = vc::box_corners(c);
        return {corners.begin(), corners.end()};
    }
    std::vector<Vector3> pts;
    for (const Vector3& p : c.points) pts.push_back(c.transform.xform(p));
    return pts;
}

// Rounded rectangle rings stacked into a hull: (half width, height, half length) per ring,
// centred on `center` in x and z.
std::vector<Vector3> rounded_rings(const std::vector<std::array<float, 3>>& rings, float chamfer, const Vector3& center) {
    std::vector<Vector3> pts;
    for (const auto& r : rings) {
        // The corner radius cannot exceed either half extent, otherwise the corner centres would
        // cross over to the opposite side.
        const float c = std::min({chamfer, r[0], r[2]});
        // Listed in the order of the quarter turns below: corner 0 starts at 0 degrees on the +x
        // +z side, corner 1 at 90 degrees on the -x +z side, and so on.
        const std::array<std::array<float, 2>, 4> centers = {{{r[0] - c, r[2] - c}, {-(r[0] - c), r[2] - c}, {-(r[0] - c), -(r[2] - c)}, {r[0] - c, -(r[2] - c)}}};
        for (int corner = 0; corner < 4; ++corner)
            for (int k = 0; k < 5; ++k) {
                // Five points per corner, 22.5 degrees apart with both ends included, so a ring
                // has 20 points. Their order does not matter to the hull built from them.
                const double a = corner * PI / 2 + k * PI / 8;
                pts.emplace_back(center.x + centers[static_cast<std::size_t>(corner)][0] + c * static_cast<float>(std::cos(a)), r[1],
                                 center.z + centers[static_cast<std::size_t>(corner)][1] + c * static_cast<float>(std::sin(a)));
            }
    }
    return pts;
}

// Collects the primitives of one mesh node and adds it to the scene when it has any.
struct MeshNode {
    std::string name;
    // Held by pointer because callers keep the references part() returns while more parts are
    // added; a growing vector of plain builders would move them.
    std::vector<std::unique_ptr<PrimitiveBuilder>> parts;

    PrimitiveBuilder& part(int material, Shading shading = {}) {
        parts.push_back(std::make_unique<PrimitiveBuilder>(material, std::move(shading)));
        return *parts.back();
    }
    // Moves the geometry out of the parts, so call it once, after drawing. Parts without triangles
    // are skipped, and if none is left the scene stays untouched and the result is -1.
    int add_to(Scene& scene, int parent, Vector3 at = {}) {
        MeshDef mesh{name, {}};
        for (auto& p : parts)
            if (!p->empty()) mesh.primitives.push_back(p->take());
        if (mesh.primitives.empty()) return -1;
        const int node = scene.node(name, at, scene.mesh(std::move(mesh)));
        scene.attach(parent, node);
        return node;
    }
};

struct WheelMeshes {
    // Radius, width and mesh index of the wheels built so far. The indices belong to one scene, so
    // each design makes its own instance.
    std::vector<std::tuple<float, float, int>> made;
    // Looks up the tyre and rim materials by name, so they must be registered in the scene
    // beforehand.
    int get(Scene& scene, float radius, float width) {
        // Exact comparison is enough to share a mesh between wheels given the same numbers; any
        // difference makes a new mesh.
        for (const auto& [r, w, m] : made)
            if (r == radius && w == width) return m;
        PrimitiveBuilder tyre(scene.material_index("Pneu"));
        PrimitiveBuilder rim(scene.material_index("Jante"), [](const Vector3&) { return Color(1, 1, 1, 1); });
        add_wheel(tyre, rim, radius, width);
        MeshDef mesh{"Roue_" + std::to_string(made.size()), {}};
        mesh.primitives.push_back(tyre.take());
        mesh.primitives.push_back(rim.take());
        const int m = scene.mesh(std::move(mesh));
        made.emplace_back(radius, width, m);
        return m;
    }
};

// Runs parallel to vc::WHEEL_NAMES and the shape's wheel array, left side first; all three are
// read with the same index.
constexpr std::array<const char*, 4> WHEEL_SUFFIX = {"FL", "RL", "FR", "RR"};

// A wheel pivot at its centre whose first child, "Roll_<suffix>", is the rolling wheel mesh.
int wheel_pivot(Scene& scene, WheelMeshes& meshes, const std::string& name, const std::string& suffix, const Vector3& center,
                float radius, float width) {
    // The position sits on the pivot and the roll node stays at its origin, so turning the roll
    // node about x spins the wheel in place. The caller attaches the returned pivot.
    const int pivot = scene.node(name, center);
    const int roll = scene.node("Roll_" + suffix, {}, meshes.get(scene, radius, width));
    scene.attach(pivot, roll);
    return pivot;
}

// First entry of a ray into any of the hulls.
std::optional<Vector3> cast(const std::vector<Hull>& hulls, const Vector3& from, const Vector3& dir) {
    // Keeps the smallest entry distance, so overlapping hulls give the outermost surface. `dir`
    // must be a unit vector for the distance to lead back to the point; a miss on all hulls gives
    // nullopt.
    std::optional<double> best;
    for (const Hull& h : hulls)
        if (const auto t = h.ray_entry(from, dir); t && (!best || *t < *best)) best = t;
    if (!best) return std::nullopt;
    return from + dir * static_cast<float>(*best);
}

// Must run before the builders are made, as they look materials up by name. The whole list ends up
// in the file, including entries a given car has no mesh for.
void register_car_materials(Scene& s, int model_id) {
    s.material(mat("Carrosserie", "#FF6B35", 0.15f, 0.42f));
    // CARROSSE's lid is a pumpkin's green; the other cars carry a light roof band.
    s.material(mat("Livree", model_id == 9 ? "#5E8C3A" : "#F4F0E5", 0.05f, 0.5f));
    s.material(mat("Vitre", "#2B3A4F", 0.35f, 0.12f));
    s.material(mat("Chassis", "#2A2F36", 0.1f, 0.85f));
    s.material(mat("Plastique", "#1F2329", 0.0f, 0.75f));
    s.material(mat("Pneu", "#1A1C20", 0.0f, 0.92f));
    s.material(mat("Jante", "#D4D8DE", 0.65f, 0.3f));
    s.material(mat("Acier", "#9AA3AD", 0.7f, 0.35f));
    s.material(mat("Sellerie", "#3A2E2A", 0.0f, 0.8f));
    s.material(mat("Numero", "#F4F0E5", 0.0f, 0.6f));
    s.material(mat("Plaque", "#F4F0E5", 0.0f, 0.6f));
    s.material(glowing("Phare", "#FFF6DA", "#FFE9B0"));
    s.material(glowing("Feu_arriere", "#D8202C", "#6A0C12"));
}

}  // namespace

// Measures the body, decides which surfaces to raise or cut for the decals, draws the colliders by
// part, then places the small fittings by casting rays on the body hulls.
Scene car_design(int model_id) {
    const vc::VehicleShape& shape = vc::vehicle(model_id);
    // Taken from the shape that was found, so the special cases below follow the shape actually
    // drawn.
    const int id = shape.model_id;
    Scene s;
    register_car_materials(s, id);
    const auto m = [&](const char* name) { return s.material_index(name); };
    const int root = s.node("Modele_" + std::string(game::cartoon_models::CARS[static_cast<std::size_t>(id)].sticker_key));
    s.add_root(root);

    // Kept in collider order: the first hull sets the lamp and number positions further down, so a
    // car needs at least one body collider with volume.
    std::vector<Hull> body_hulls;
    Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const vc::Collider& c : shape.colliders)
        if (c.part == vc::Part::Body) {
            Hull h = convex_hull(collider_points(c));
            // A flat collider has no hull; its bounds must not enter low and high.
            if (h.empty()) continue;
            const Vector3 lo = h.low(), hi = h.high();
            low = Vector3(std::min(low.x, lo.x), std::min(low.y, lo.y), std::min(low.z, lo.z));
            high = Vector3(std::max(high.x, hi.x), std::max(high.y, hi.y), std::max(high.z, hi.z));
            body_hulls.push_back(std::move(h));
        }

    MeshNode body{"Carrosserie", {}};
    // Hood and roof use the same height range as the body, so the shading runs on across the
    // separate nodes. Parts above high.y get the full 1.0.
    PrimitiveBuilder& paint = body.part(m("Carrosserie"), height_shading(low.y, high.y));
    PrimitiveBuilder& under = body.part(m("Chassis"));
    MeshNode hood{"Capot_personnalisable", {}};
    PrimitiveBuilder& hood_paint = hood.part(m("Carrosserie"), height_shading(low.y, high.y));
    MeshNode cabin{"Habitacle", {}};
    PrimitiveBuilder& glass = cabin.part(m("Vitre"));
    PrimitiveBuilder& band = cabin.part(m("Livree"));
    MeshNode roof{"Toit_personnalisable", {}};
    PrimitiveBuilder& roof_paint = roof.part(m("Carrosserie"), height_shading(low.y, high.y));
    MeshNode seats{"Sieges", {}};
    PrimitiveBuilder& seat = seats.part(m("Sellerie"));
    MeshNode bumpers{"Pare_chocs", {}};
    PrimitiveBuilder& bumper = bumpers.part(m("Plastique"));
    MeshNode frame{"Chassis", {}};
    PrimitiveBuilder& chassis = frame.part(m("Chassis"));
    MeshNode cage{"Arceaux", {}};
    PrimitiveBuilder& steel = cage.part(m("Acier"));

    // These two models get their upward front panels in a separate hood node; on the others the
    // hood stays part of the body.
    const bool custom_hood = id == 11 || id == 12;
    // Cabin colliders of model 12 are drawn as seats further down, so they do not count as a roof.
    const bool has_roof = std::any_of(shape.colliders.begin(), shape.colliders.end(),
                                      [&](const vc::Collider& c) { return c.part == vc::Part::Cabin && id != 12; });
    // Compared by address in the drawing loop, which therefore has to walk the same colliders by
    // reference.
    const vc::Collider* last_body = nullptr;
    for (const vc::Collider& c : shape.colliders)
        if (c.part == vc::Part::Body) last_body = &c;

    // Decal areas of the cosmetics layer: a top surface must cross each one's centre line. A
    // surface below gets a raised panel; a roof above is cut down to the area, and what the cut
    // takes off comes back as a light bar.
    struct Raise {
        std::string_view name;
        Vector3 center, box;
        float surface;
    };
    // Filled by the area loop and used later: raises after the colliders are drawn, cuts both
    // while drawing the cabin and for the light bar.
    std::vector<Raise> raises;
    // Cut height per cabin collider. If two areas cut the same collider, the later one wins.
    std::map<const vc::Collider*, float> cuts;
    for (const auto& area : game::cartoon_models::DECAL_AREAS) {
        if (area.model_id != id) continue;
        const Vector3 center = vc::reshape(area.center, id);
        // Both ends of the area's height go through reshape themselves, rather than being added to
        // the reshaped centre, so a change of scale in height carries over to them.
        const float lo = vc::reshape(area.center - Vector3(0, area.box.y / 2, 0), id).y;
        const float hi = vc::reshape(area.center + Vector3(0, area.box.y / 2, 0), id).y;
        std::optional<double> best;
        const vc::Collider* hit = nullptr;
        // Finds the highest body or cabin surface on the centre line with a ray straight down from
        // y = 10. Other parts, such as wings, are left out.
        for (const vc::Collider& c : shape.colliders) {
            if (c.part != vc::Part::Body && c.part != vc::Part::Cabin) continue;
            const Hull h = convex_hull(collider_points(c));
            // The hit collider is updated together with the distance, so `hit` is set whenever
            // `best` is.
            if (const auto t = h.ray_entry(Vector3(0, 10, center.z), Vector3(0, -1, 0)); t && (!best || *t < *best)) best = t, hit = &c;
        }
        if (!best) continue;
        // Distance back to height: a hit after 8.6 is a surface at 1.4.
        const auto surface = static_cast<float>(10 - *best);
        // With lo 1.0, hi 1.2 and the centre at 1.1, a surface at 0.9 gets a panel up to 1.1, one
        // at 1.1 already crosses the area, and a convex cabin at 1.3 is cut at 1.1.
        if (surface < lo) raises.push_back({area.name, center, area.box, surface});
        else if (surface > hi && hit->part == vc::Part::Cabin && hit->kind == vc::ShapeKind::Convex) cuts[hit] = center.y;
    }

    for (const vc::Collider& c : shape.colliders) {
        switch (c.part) {
            case vc::Part::Wing:
                // Wings and scoops carry the livery band's colour.
                add_hull(convex_hull(collider_points(c)), [&](const Vector3& n, const Vector3&) { return n.y < -0.55f ? &under : &band; });
                break;
            case vc::Part::Body:
                // The first matching test wins, so undersides are settled before the hood and the
                // band are considered.
                add_hull(convex_hull(collider_points(c)), [&](const Vector3& n, const Vector3& centroid) -> PrimitiveBuilder* {
                    if (n.y < -0.55f) return &under;
                    // Upward facets whose centroid lies ahead of z = -0.35, the front being
                    // towards -z.
                    if (custom_hood && n.y > 0.55f && centroid.z < -0.35f) return &hood_paint;
                    // Without a roof the band goes on the last body panel's top.
                    if (!has_roof && &c == last_body && n.y > 0.85f) return &band;
                    return &paint;
                });
                break;
            case vc::Part::Cabin:
                if (id == 12) {
                    add_hull(convex_hull(collider_points(c)), [&](const Vector3&, const Vector3&) { return &seat; });
                } else if (c.kind == vc::ShapeKind::Box) {
                    // A box cabin is drawn whole in the band material, from its own transform and
                    // size, without going through a hull.
                    add_box(band, c.transform, c.size);
                } else {
                    Hull h = convex_hull(collider_points(c));
                    // Clipping comes before the facets are sorted: the flat face at the cut looks
                    // straight up and so takes the roof colour below.
                    if (const auto cut = cuts.find(&c); cut != cuts.end()) h = clip_below(h, cut->second);
                    add_hull(h, [&](const Vector3& n, const Vector3&) -> PrimitiveBuilder* {
                        // Facets within about 53 degrees of straight up are roof; steeper ones
                        // fall through to glass. Model 13 has its roof in a node of its own, in
                        // body paint.
                        if (n.y > 0.6f) return id == 13 ? &roof_paint : &band;
                        if (n.y < -0.55f) return &under;
                        return &glass;
                    });
                }
                break;
            case vc::Part::Bumper:
                add_hull(convex_hull(collider_points(c)), [&](const Vector3&, const Vector3&) { return &bumper; });
                break;
            case vc::Part::Frame:
                add_hull(convex_hull(collider_points(c)), [&](const Vector3&, const Vector3&) { return &chassis; });
                break;
            case vc::Part::Tube: {
                // Tubes become eight-sided rods between the capsule's ends, with its radius and
                // flat caps.
                const auto ends = vc::capsule_ends(c);
                add_rod(steel, ends[0], ends[1], c.radius);
                break;
            }
            case vc::Part::Arch:
                // Arches come in two kinds: capsules are bare steel rods, other shapes are painted
                // panels with a dark underside.
                if (c.kind == vc::ShapeKind::Capsule) {
                    const auto ends = vc::capsule_ends(c);
                    add_rod(steel, ends[0], ends[1], c.radius);
                } else {
                    add_hull(convex_hull(collider_points(c)), [&](const Vector3& n, const Vector3&) { return n.y < -0.55f ? &under : &paint; });
                }
                break;
            // Wheel colliders are not drawn here; the wheel pivots at the end supply the visible
            // wheels.
            case vc::Part::Wheel:
                break;
        }
    }
    for (const Raise& r : raises) {
        // The panel joins the node of the surface it stands on, so a raised hood or roof stays
        // with its separate node.
        PrimitiveBuilder* out = r.name == "hood" ? (custom_hood ? &hood_paint : &paint) : id == 13 ? &roof_paint : &band;
        // Sunk 3 cm into the surface so that a slope leaves no gap underneath. For a surface at
        // 0.9 and a centre at 1.1 the box runs from 0.87 to 1.1.
        const float bottom = r.surface - 0.03f;
        // Centred on x = 0 with 70 percent of the area's width and length, so the top meets the
        // decal's centre height inside its footprint.
        add_box(*out, Transform3D::from_origin(Vector3(0, (bottom + r.center.y) / 2, r.center.z)),
                Vector3(0.7f * r.box.x, r.center.y - bottom, 0.7f * r.box.z));
    }
    MeshNode beacon{"Gyrophare", {}};
    for (const auto& [collider, cut] : cuts) {
        // The hull is rebuilt uncut, because its old top gives the light bar its height.
        const Hull whole = convex_hull(collider_points(*collider));
        const float top = whole.high().y;
        const float z = 0.5f * (whole.low().z + whole.high().z);
        // Two boxes 0.32 wide at x = -0.17 and 0.17 leave a 2 cm gap in the middle. Their
        // materials are registered only here, so cars without a cut do not carry them, and a
        // second cut gets the same indices back.
        for (const auto& [material, side] : {std::pair{"Gyrophare_bleu", -1.0f}, std::pair{"Gyrophare_rouge", 1.0f}})
            add_box(beacon.part(s.material(glowing(material, side < 0 ? "#2F6BFF" : "#FF3040", side < 0 ? "#1E4FD8" : "#D82030"))), Transform3D::from_origin(Vector3(side * 0.17f, (cut + top) / 2, z)),
                    Vector3(0.32f, top - cut, 0.18f));
    }
    // Drawing into these nodes ends here. Those left empty, such as the seats on most models, add
    // nothing to the scene.
    beacon.add_to(s, root);
    body.add_to(s, root);
    hood.add_to(s, root);
    cabin.add_to(s, root);
    roof.add_to(s, root);
    seats.add_to(s, root);
    bumpers.add_to(s, root);
    frame.add_to(s, root);
    cage.add_to(s, root);

    // Lamps, the sample number and the plate sit on the body panels where rays meet them.
    const Vector3 first_low = body_hulls.front().low(), first_high = body_hulls.front().high();
    // Lamps sit 62 percent up the first body hull: with a low of 0.3 and a high of 0.8, at 0.61.
    const float lamp_y = first_low.y + 0.62f * (first_high.y - first_low.y);
    const float lamp_x = 0.6f * first_high.x;
    // Scales with the first hull's half width within limits: 0.8 gives a lamp 0.224 wide.
    const float lamp_w = std::clamp(0.28f * first_high.x, 0.14f, 0.3f);
    MeshNode heads{"Phares", {}};
    PrimitiveBuilder& head = heads.part(m("Phare"));
    MeshNode tails{"Feux_arriere", {}};
    PrimitiveBuilder& tail = tails.part(m("Feu_arriere"));
    // Rays start 1 m outside the body and run inwards, so a lamp follows the surface at its own x.
    // Where a ray misses, that lamp is left out.
    for (const float side : {-1.0f, 1.0f}) {
        // The box is 6 cm deep and its centre lies 2.5 cm behind the surface, so 5 mm stand out.
        // The tail lamps mirror this.
        if (const auto hit = cast(body_hulls, Vector3(side * lamp_x, lamp_y, low.z - 1), Vector3(0, 0, 1)))
            add_box(head, Transform3D::from_origin(*hit + Vector3(0, 0, 0.025f)), Vector3(lamp_w, 0.09f, 0.06f));
        if (const auto hit = cast(body_hulls, Vector3(side * lamp_x, lamp_y, high.z + 1), Vector3(0, 0, -1)))
            add_box(tail, Transform3D::from_origin(*hit - Vector3(0, 0, 0.025f)), Vector3(lamp_w, 0.08f, 0.06f));
    }
    heads.add_to(s, root);
    tails.add_to(s, root);

    MeshNode number{"Numero", {}};
    PrimitiveBuilder& digits = number.part(m("Numero"));
    // Halfway between the origin and the first hull's front end.
    const float number_z = 0.5f * first_low.z;
    const auto top = cast(body_hulls, Vector3(0, high.y + 1, number_z), Vector3(0, -1, 0));
    // The 12 mm plate is centred 4 mm above the surface: 2 mm sunk in, 10 mm showing. If the ray
    // misses, it goes at the body's highest level, so the node always exists.
    add_box(digits, Transform3D::from_origin(top ? *top + Vector3(0, 0.004f, 0) : Vector3(0, high.y, number_z)),
            Vector3(0.44f, 0.012f, 0.32f));
    number.add_to(s, root);

    MeshNode plate{"Plaque_numero", {}};
    PrimitiveBuilder& plate_part = plate.part(m("Plaque"));
    // Aimed 5 cm below the lamp line from behind. The plate stands 4 mm out of the surface, or
    // sits at the rearmost z when nothing is hit.
    const auto back = cast(body_hulls, Vector3(0, lamp_y - 0.05f, high.z + 1), Vector3(0, 0, -1));
    add_box(plate_part, Transform3D::from_origin(back ? *back - Vector3(0, 0, 0.006f) : Vector3(0, lamp_y, high.z)),
            Vector3(0.4f, 0.11f, 0.02f));
    plate.add_to(s, root);

    WheelMeshes wheels;
    // The index is shared by the wheel data, the pivot names and the roll suffixes, so these lists
    // must keep one order.
    for (std::size_t i = 0; i < 4; ++i) {
        const vc::Wheel& w = shape.wheels[i];
        s.attach(root, wheel_pivot(s, wheels, vc::WHEEL_NAMES[i], WHEEL_SUFFIX[i], w.center, w.radius, w.width));
    }
    return s;
}

namespace {

// Shared by tractor and trailer, so both files carry the full list. Names are matched as text in
// the designs below; a renamed entry has to change there too.
void register_rig_materials(Scene& s) {
    s.material(mat("Cabine_graphite", "#34404E", 0.2f, 0.45f));
    s.material(mat("Accent_orange", "#FF6B35", 0.1f, 0.45f));
    s.material(mat("Acier_sombre", "#3B434D", 0.55f, 0.5f));
    s.material(mat("Acier_satine", "#A7AFB8", 0.6f, 0.38f));
    s.material(mat("Chassis_graphite", "#262B31", 0.3f, 0.7f));
    s.material(mat("Marquage_securite", "#F6C945", 0.0f, 0.6f));
    s.material(mat("Signature_Velkstra", "#F4F0E5", 0.0f, 0.55f));
    s.material(mat("Tole_rampe", "#8E969F", 0.55f, 0.45f));
    s.material(mat("Vitre", "#2B3A4F", 0.35f, 0.12f));
    s.material(mat("Pneu", "#1A1C20", 0.0f, 0.92f));
    s.material(mat("Jante", "#D4D8DE", 0.65f, 0.3f));
    s.material(glowing("Phare", "#FFF6DA", "#FFE9B0"));
    s.material(mat("Feu_frein", "#C81E28", 0.0f, 0.4f));
}

Transform3D at(float x, float y, float z) { return Transform3D::from_origin(Vector3(x, y, z)); }

}  // namespace

// Fixed measurements, apart from the wheels, which come from the truck's shape. Thin trim boxes
// are centred close to the surface they decorate, so they are partly sunk in it and their faces do
// not coincide with the panel.
Scene tractor_design() {
    Scene s;
    register_rig_materials(s);
    const auto m = [&](const char* name) { return s.material_index(name); };
    const int root = s.node(std::string(game::cartoon_models::TRACTOR_ROOT));
    s.add_root(root);

    MeshNode chassis{"Chassis", {}};
    PrimitiveBuilder& frame = chassis.part(m("Chassis_graphite"));
    add_box(frame, at(0, 0.62f, 0), Vector3(2.1f, 0.3f, 4.3f));
    // Spans y 1.405 to 1.535, so its underside rests on the body's top ring.
    add_box(frame, at(0, 1.47f, 1.5f), Vector3(1.0f, 0.13f, 0.8f));  // fifth wheel
    chassis.add_to(s, root);

    // One range for body and cab, so the shading continues from one to the other.
    const Shading shade = height_shading(0.75f, 2.6f);
    MeshNode body{"Caisse", {}};
    PrimitiveBuilder& lower = body.part(m("Cabine_graphite"), shade);
    // Three rings: the sides widen from 1.18 at the bottom to 1.23 at y = 1.3, then draw in to the
    // top edge.
    add_hull(convex_hull(rounded_rings({{1.18f, 0.78f, 2.12f}, {1.23f, 1.3f, 2.175f}, {1.15f, 1.405f, 2.1f}}, 0.22f, Vector3())),
             [&](const Vector3&, const Vector3&) { return &lower; });
    body.add_to(s, root);

    MeshNode cab{"Cabine", {}};
    PrimitiveBuilder& cab_paint = cab.part(m("Cabine_graphite"), shade);
    // Centred on z = -0.55 with half length 0.825, so the walls stand at z = -1.375 and 0.275; the
    // front and rear windows below use those two values and must move with them.
    add_hull(convex_hull(rounded_rings({{1.175f, 1.47f, 0.825f}, {1.175f, 2.45f, 0.825f}, {1.08f, 2.57f, 0.73f}}, 0.16f,
                                       Vector3(0, 0, -0.55f))),
             [&](const Vector3&, const Vector3&) { return &cab_paint; });
    // Spans y 2.57 to 2.66, starting at the height of the cab's top ring.
    add_box(cab_paint, at(0, 2.615f, -0.373f), Vector3(2.26f, 0.09f, 1.41f));  // roof fairing under the marking panel
    cab.add_to(s, root);

    MeshNode windows{"Vitres", {}};
    PrimitiveBuilder& glass = windows.part(m("Vitre"));
    add_box(glass, at(0, 2.12f, -1.375f), Vector3(2.0f, 0.55f, 0.03f));
    // Centred on the cab's side wall at 1.175, so half of the 3 cm thickness shows outside.
    for (const float side : {-1.0f, 1.0f}) add_box(glass, at(side * 1.175f, 2.15f, -0.62f), Vector3(0.03f, 0.5f, 1.0f));
    add_box(glass, at(0, 2.2f, 0.275f), Vector3(1.5f, 0.36f, 0.03f));
    windows.add_to(s, root);

    MeshNode accents{"Bandes_accent", {}};
    PrimitiveBuilder& accent = accents.part(m("Accent_orange"));
    // Reaches x = 1.24, just beyond the body's widest 1.23, so the stripe stays visible along the
    // side.
    for (const float side : {-1.0f, 1.0f}) add_box(accent, at(side * 1.225f, 1.18f, 0), Vector3(0.03f, 0.12f, 4.2f));
    add_box(accent, at(0, 1.2f, -2.17f), Vector3(2.0f, 0.1f, 0.03f));
    accents.add_to(s, root);

    MeshNode grille{"Calandre", {}};
    PrimitiveBuilder& grille_part = grille.part(m("Acier_sombre"));
    add_box(grille_part, at(0, 0.95f, -2.17f), Vector3(1.5f, 0.4f, 0.04f));
    // These side pieces reach x = 1.33 and so stand clear of the body.
    for (const float side : {-1.0f, 1.0f}) add_box(grille_part, at(side * 1.15f, 0.98f, 1.36f), Vector3(0.36f, 0.06f, 1.0f));
    grille.add_to(s, root);

    MeshNode signature{"Signature_cabine", {}};
    PrimitiveBuilder& sig = signature.part(m("Signature_Velkstra"));
    // Spans x 1.17 to 1.19, straddling the cab wall at 1.175.
    for (const float side : {-1.0f, 1.0f}) add_box(sig, at(side * 1.18f, 1.75f, -0.55f), Vector3(0.02f, 0.22f, 0.8f));
    signature.add_to(s, root);

    MeshNode heads{"Phares", {}};
    PrimitiveBuilder& head = heads.part(m("Phare"));
    for (const float side : {-1.0f, 1.0f}) add_box(head, at(side * 0.88f, 1.12f, -2.17f), Vector3(0.32f, 0.14f, 0.05f));
    heads.add_to(s, root);

    // Each brake lamp is a node of its own, which lets left and right be told apart by name. The
    // trailer uses the same two names.
    for (const auto& [name, side] : {std::pair{"Feux_frein_gauche", -1.0f}, std::pair{"Feux_frein_droit", 1.0f}}) {
        MeshNode lamp{name, {}};
        add_box(lamp.part(m("Feu_frein")), at(side * 0.9f, 1.1f, 2.17f), Vector3(0.3f, 0.14f, 0.05f));
        lamp.add_to(s, root);
    }

    WheelMeshes wheels;
    const auto& truck = vc::truck();
    // The rig's pivots are direct children of the root, listed FL, FR, RL, RR.
    for (const std::size_t i : {0u, 2u, 1u, 3u}) {
        // The index order 0, 2, 1, 3 turns the left-side-first arrays into FL, FR, RL, RR; names
        // and suffixes follow the same index.
        const vc::Wheel& w = truck.wheels[i];
        s.attach(root, wheel_pivot(s, wheels, vc::WHEEL_NAMES[i], WHEEL_SUFFIX[i], w.center, w.radius, w.width));
    }
    return s;
}

// Deck and ramp take their size from deck_geometry; beams, trim and wheels have fixed measurements
// placed against it.
Scene trailer_design() {
    namespace deck = game::deck_geometry;
    Scene s;
    register_rig_materials(s);
    const auto m = [&](const char* name) { return s.material_index(name); };
    const int root = s.node(std::string(game::cartoon_models::TRAILER_ROOT));
    s.add_root(root);
    const auto top = static_cast<float>(deck::DECK_TOP);
    const auto half_len = static_cast<float>(deck::DECK_LENGTH / 2);
    const auto width = static_cast<float>(deck::DECK_WIDTH);

    MeshNode plateau{"Plateau", {}};
    // The box hangs from DECK_TOP, so its upper face is exactly the deck height. Shading covers
    // its 20 cm thickness, from 0.7 at the lower edge to 1.0 on top.
    add_box(plateau.part(m("Acier_satine"), height_shading(top - 0.2f, top)), at(0, top - 0.1f, 0), Vector3(width, 0.2f, 2 * half_len));
    plateau.add_to(s, root);

    MeshNode beams{"Longerons", {}};
    PrimitiveBuilder& beam = beams.part(m("Chassis_graphite"));
    for (const float side : {-1.0f, 1.0f}) add_box(beam, at(side * 1.55f, 0.7f, 0), Vector3(0.15f, 0.24f, 2 * half_len));
    // Cross members end at x = 1.475, where the inner faces of the side beams are (1.55 less half
    // of 0.15).
    for (const float z : {-1.5f, 0.0f, 1.5f}) add_box(beam, at(0, 0.64f, z), Vector3(2.95f, 0.12f, 0.14f));
    // 1.8 long: it starts 0.25 inside the deck's front edge and reaches 1.55 ahead of it.
    add_box(beam, at(0, 0.73f, -half_len - 0.65f), Vector3(0.32f, 0.24f, 1.8f));  // drawbar
    beams.add_to(s, root);

    // The headboard: the Fugitif cosmetics find it by this node name and its material.
    MeshNode headboard{"Acier_sombre", {}};
    // Stands on the deck with its front flush with the deck's front edge, so the rear face is at
    // -half_len + 0.2; stripes and logo below build on that value.
    add_box(headboard.part(m("Acier_sombre")), at(0, top + 0.55f, -half_len + 0.1f), Vector3(width, 1.1f, 0.2f));
    headboard.add_to(s, root);

    MeshNode cap{"Chapeau_fronton", {}};
    // Overlaps the headboard's top by 2.5 mm and overhangs it by 1.5 cm in front and behind.
    add_box(cap.part(m("Accent_orange")), at(0, top + 1.13f, -half_len + 0.1f), Vector3(width, 0.065f, 0.23f));
    cap.add_to(s, root);

    MeshNode stripes{"Bandes_fronton", {}};
    PrimitiveBuilder& stripe = stripes.part(m("Marquage_securite"));
    // The strips are 12 mm thick and sink 1 mm into the rear face, leaving 11 mm showing towards
    // the deck. The logo has the same depth and sits between them.
    for (const float y : {top + 0.12f, top + 1.0f}) add_box(stripe, at(0, y, -half_len + 0.205f), Vector3(width - 0.1f, 0.09f, 0.012f));
    stripes.add_to(s, root);

    MeshNode logo{"Logo_fronton", {}};
    add_box(logo.part(m("Signature_Velkstra")), at(0, top + 0.55f, -half_len + 0.205f), Vector3(1.8f, 0.34f, 0.012f));
    logo.add_to(s, root);

    // The ramp, modelled at the nominal width in the same twelve segments as its collision; the
    // stretch to the real profile happens when a trailer is built.
    const auto ramp_w = static_cast<float>(deck::RAMP_WIDTH / 2);
    // The ramp's length is taken whole, whereas ramp_w above is half its width, measured from the
    // centre line.
    const auto ramp_len = static_cast<float>(deck::RAMP_LENGTH);
    constexpr int SEGMENTS = 12;
    // f runs from 0 at the deck's rear edge to 1 at the ramp's foot; z_at and y_at take the same
    // fraction.
    const auto z_at = [&](float f) { return half_len + f * ramp_len; };
    const auto y_at = [&](float f) { return static_cast<float>(deck::ramp_height_at(f)); };

    MeshNode sheet{"Tole_rampe", {}};
    PrimitiveBuilder& plate = sheet.part(m("Tole_rampe"));
    // Named differently from the headboard's node although the material is the same, because that
    // one is looked up by name.
    MeshNode rails{"Acier_sombre2", {}};
    PrimitiveBuilder& rail = rails.part(m("Acier_sombre"));
    MeshNode slats{"Acier_satine2", {}};
    PrimitiveBuilder& slat = slats.part(m("Acier_satine"));
    MeshNode marks{"Marquage_securite3", {}};
    PrimitiveBuilder& mark = marks.part(m("Marquage_securite"));
    MeshNode under{"Chassis_graphite3", {}};
    PrimitiveBuilder& stringer = under.part(m("Chassis_graphite"));
    // Undersides never dip through the road near the ramp's foot.
    const auto below = [](float y, float depth) { return std::max(y - depth, 0.001f); };
    for (int k = 0; k < SEGMENTS; ++k) {
        // Segment 3 covers f 0.25 to 0.333. Its end is computed like the start of segment 4, so
        // neighbouring strips meet without a crack.
        const float f0 = static_cast<float>(k) / SEGMENTS, f1 = static_cast<float>(k + 1) / SEGMENTS;
        const float z0 = z_at(f0), z1 = z_at(f1), y0 = y_at(f0), y1 = y_at(f1);
        // Top face and its thin underside.
        plate.quad(Vector3(-ramp_w, y0, z0), Vector3(-ramp_w, y1, z1), Vector3(ramp_w, y1, z1), Vector3(ramp_w, y0, z0));
        // Corners run the other way round to face down. The sheet is 4 cm thick until the clamp
        // applies: a surface at 0.30 has its underside at 0.26, one at 0.02 has it at 0.001.
        plate.quad(Vector3(-ramp_w, below(y0, 0.04f), z0), Vector3(ramp_w, below(y0, 0.04f), z0), Vector3(ramp_w, below(y1, 0.04f), z1),
                   Vector3(-ramp_w, below(y1, 0.04f), z1));
        for (const float side : {-1.0f, 1.0f}) {
            // The rail is 12 cm wide, measured inwards from the ramp's edge; slats and hazard
            // bands allow for that width.
            const float outer = side * ramp_w, inner = side * (ramp_w - 0.12f);
            const float lift = 0.05f;
            // Edge rail: top and inner face, wound to face up and inwards on either side.
            if (side > 0) {
                rail.quad(Vector3(inner, y0 + lift, z0), Vector3(inner, y1 + lift, z1), Vector3(outer, y1 + lift, z1), Vector3(outer, y0 + lift, z0));
                rail.quad(Vector3(inner, y0, z0), Vector3(inner, y1, z1), Vector3(inner, y1 + lift, z1), Vector3(inner, y0 + lift, z0));
                // The outer face reaches from the rail's top down to the sheet's underside, so it
                // closes the sheet's edge as well.
                rail.quad(Vector3(outer, below(y0, 0.04f), z0), Vector3(outer, y0 + lift, z0), Vector3(outer, y1 + lift, z1), Vector3(outer, below(y1, 0.04f), z1));
            } else {
                // On this side inner and outer have swapped places along x, so each quad lists its
                // corners in the opposite order.
                rail.quad(Vector3(outer, y0 + lift, z0), Vector3(outer, y1 + lift, z1), Vector3(inner, y1 + lift, z1), Vector3(inner, y0 + lift, z0));
                rail.quad(Vector3(inner, y0 + lift, z0), Vector3(inner, y1 + lift, z1), Vector3(inner, y1, z1), Vector3(inner, y0, z0));
                rail.quad(Vector3(outer, below(y1, 0.04f), z1), Vector3(outer, y1 + lift, z1), Vector3(outer, y0 + lift, z0), Vector3(outer, below(y0, 0.04f), z0));
            }
            // A stringer under the sheet.
            const float sx = side * 0.8f;
            // t is the top, at the sheet's underside, and d the bottom, 16 cm below the surface.
            // At a height of 0.10 they are 0.06 and 0.001; lower down both reach 0.001, the sides
            // have no area left and the builder drops them.
            const float a = sx - 0.06f, b = sx + 0.06f, t0 = below(y0, 0.04f), t1 = below(y1, 0.04f), d0 = below(y0, 0.16f), d1 = below(y1, 0.16f);
            // Bottom and two sides only, since the sheet covers the top.
            stringer.quad(Vector3(a, d0, z0), Vector3(b, d0, z0), Vector3(b, d1, z1), Vector3(a, d1, z1));
            stringer.quad(Vector3(b, d0, z0), Vector3(b, t0, z0), Vector3(b, t1, z1), Vector3(b, d1, z1));
            stringer.quad(Vector3(a, d1, z1), Vector3(a, t1, z1), Vector3(a, t0, z0), Vector3(a, d0, z0));
        }
        // A grip slat at each segment's start.
        const float zs = z0 + 0.04f, ys = y_at((zs - half_len) / ramp_len);
        // The slat stays level, with its lower face at the ramp's height under its centre. Taking
        // 0.26 off the width leaves 1 cm free beside each rail.
        add_box(slat, at(0, ys + 0.012f, zs), Vector3(2 * ramp_w - 0.26f, 0.024f, 0.05f));
    }
    // Hazard bands where the ramp meets the deck and at its foot.
    for (const auto& [fa, fb] : {std::pair{0.0f, 0.05f}, std::pair{0.93f, 1.0f}}) {
        // Lifted 4 mm so the paint does not coincide with the sheet and flicker.
        const float za = z_at(fa), zb = z_at(fb), ya = y_at(fa) + 0.004f, yb = y_at(fb) + 0.004f;
        // Every second of eight slots is painted, which makes four blocks per band.
        for (int i = 0; i < 8; i += 2) {
            // The slots divide the width between the rails: with ramp_w = 1 that is 1.76, so a
            // slot is 0.22 and the first block runs from -0.88 to -0.66.
            const float x0 = -ramp_w + 0.12f + (2 * ramp_w - 0.24f) * i / 8.0f, x1 = -ramp_w + 0.12f + (2 * ramp_w - 0.24f) * (i + 1) / 8.0f;
            mark.quad(Vector3(x0, ya, za), Vector3(x0, yb, zb), Vector3(x1, yb, zb), Vector3(x1, ya, za));
        }
    }
    // Added only now, as the loops above draw into all five nodes in turn.
    sheet.add_to(s, root);
    rails.add_to(s, root);
    slats.add_to(s, root);
    marks.add_to(s, root);
    under.add_to(s, root);

    for (const auto& [name, side] : {std::pair{"Feux_frein_gauche", -1.0f}, std::pair{"Feux_frein_droit", 1.0f}}) {
        MeshNode lamp{name, {}};
        // Sits against the rear end of the side beam, which has the same x and y, and reaches 4 cm
        // behind it.
        add_box(lamp.part(m("Feu_frein")), at(side * 1.55f, 0.7f, half_len + 0.02f), Vector3(0.14f, 0.1f, 0.04f));
        lamp.add_to(s, root);
    }

    // Tandem wheels under the rear half of the deck, partly hidden by it.
    WheelMeshes wheels;
    // The centre height equals the 0.43 radius, so the wheels touch y = 0. The axles are 1.1
    // apart, leaving 0.24 between the tyres.
    const std::array<std::pair<const char*, Vector3>, 4> pivots = {{{"Wheel_FL", Vector3(-1.3f, 0.43f, 0.25f)},
                                                                     {"Wheel_FR", Vector3(1.3f, 0.43f, 0.25f)},
                                                                     {"Wheel_RL", Vector3(-1.3f, 0.43f, 1.35f)},
                                                                     {"Wheel_RR", Vector3(1.3f, 0.43f, 1.35f)}}};
    // substr(6) drops "Wheel_", so "Wheel_FL" gives the suffix "FL"; a pivot name needs that
    // six-letter prefix. All four wheels have one size and share one mesh.
    for (const auto& [name, center] : pivots)
        s.attach(root, wheel_pivot(s, wheels, name, std::string(name).substr(6), center, 0.43f, 0.34f));
    return s;
}

}  // namespace velkstra::model_gen
