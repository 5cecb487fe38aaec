/*
 * Builds the arena's scenery from ellipse angles: `point` and `frame` turn an angle, an outward
 * offset and a height into a position or a local pose, and the part builders place boxes,
 * cylinders and quads relative to it. Geometry is collected in four batches and becomes meshes
 * only at the end of `build`; texts and panel canvases are added as nodes at once. Angles decide
 * what lines up, since gates, towers and panels all use fractions of the same full turn.
 */
#include "game/coliseum_view/arena_decor.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/node3d.hpp"
#include "engine/math/basis.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum_view/geometry_batch.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::arena_decor {

namespace {

namespace cfg = coliseum_config;

const Color STONE = Color::hex("#BA9F79");
const Color IVORY = Color::hex("#E2CEAB");
const Color SHADE = Color::hex("#76614D");
const Color BRONZE = Color::hex("#AC7D36");
const Color RED = Color::hex("#702C39");
const Color IRON = Color::hex("#393432");

constexpr double TAU = 2.0 * M_PI;

// `angle` is the ellipse's parameter, not the direction seen from the centre; the two agree only
// on the axes unless the radii are equal. A positive offset lies outside the base ellipse and a
// negative one inside it.
Vector3 point(double angle, double offset, double y) {
    return Vector3(static_cast<float>(std::cos(angle) * (cfg::RADIUS_X + offset)), static_cast<float>(y),
                   static_cast<float>(std::sin(angle) * (cfg::RADIUS_Z + offset)));
}

// Local +z faces the field, −z points outward along the ellipse's normal, x runs along the ring.
Transform3D frame(double angle, double offset, double y) {
    // The normal of an ellipse at (a·cos, b·sin) runs along (cos / a, sin / b), hence the division
    // by the radii. Using the direction from the centre instead would turn pieces askew between
    // the axes.
    const Vector3 out = Vector3(static_cast<float>(std::cos(angle) / (cfg::RADIUS_X + offset)), 0.0f,
                                static_cast<float>(std::sin(angle) / (cfg::RADIUS_Z + offset)))
                            .normalized();
    const Vector3 z = -out;
    const Vector3 up(0, 1, 0);
    // `up` and the horizontal `z` are perpendicular unit vectors, so their cross product completes
    // a right-handed basis without scaling.
    return Transform3D(Basis::from_columns(up.cross(z), up, z), point(angle, offset, y));
}

Transform3D at(const Transform3D& f, double x, double y, double z) {
    return f.translated_local(v3(x, y, z));
}

// Arc length of one of `count` equal angle steps of the ellipse grown by `offset`, at `angle`.
double arc(double angle, double offset, int count) {
    // This is the length of the derivative of `point` by angle, times the angle step. Pieces
    // spaced by equal angles are not equally far apart on an ellipse, so each needs its own width.
    // On a circle of radius 60 with 48 steps it would give about 7.85.
    const double sx = (cfg::RADIUS_X + offset) * std::sin(angle);
    const double cz = (cfg::RADIUS_Z + offset) * std::cos(angle);
    return TAU * std::sqrt(sx * sx + cz * cz) / count;
}

// Geometry is sorted by finish here, because each batch ends up as one mesh with one material;
// colours within a batch are passed per piece.
struct Batches {
    GeometryBatch stone, trim, metal, cloth;
};

Label3D* label(Node3D& parent, const std::string& name, const std::string& text, double pixel_size, Color color,
               const Transform3D& pose) {
    auto* l = parent.emplace_child<Label3D>(name);
    l->text = text;
    l->font = std::string(FONT);
    // The size in the world is font_size times pixel_size: 96 at 0.012 is about 1.15 units per
    // line.
    l->font_size = 96;
    l->pixel_size = static_cast<float>(pixel_size);
    l->outline_size = 0;
    l->modulate = color;
    // Depth testing stays on, so walls in front hide the text. Callers therefore have to place it
    // slightly ahead of the surface behind it.
    l->no_depth_test = false;
    l->set_transform(pose);
    return l;
}

void arch(Batches& b, const Transform3D& t, double width, double height, double depth) {
    // `r` is the radius of the opening and `s` the height where the curve starts. The gate arch,
    // 12.8 wide and 9.2 high, gets r = 5.575 and s = 3.075. A width of 1.65 or less leaves no
    // opening, and `height` must exceed r + 0.55 for the piers to have any height.
    const double r = (width - 1.65) / 2.0;
    const double s = height - r - 0.55;
    for (int side : {-1, 1}) {
        const double x = side * (width / 2.0 - 0.45);
        for (int c = 0; c < 5; ++c) {
            const double course = s / 5.0;
            b.stone.box(at(t, x, course * (c + 0.5), 0), v3(0.9, course, depth), c % 2 ? STONE.lightened(0.025f) : STONE);
        }
        b.trim.cylinder(at(t, side * (width / 2.0 - 0.9), 0.2, depth / 2.0), 0.28, s - 0.4, IVORY);
        b.trim.box(at(t, x, 0.13, 0.05), v3(1.22, 0.26, 0.9), IVORY);
        b.trim.box(at(t, x, s - 0.13, 0.05), v3(1.22, 0.26, 0.9), IVORY);
    }
    for (int k = 0; k < 14; ++k) {
        // The half circle is cut into 14 equal wedges, and `a` is the middle of each, from about
        // 6° to 174°. Turning a box by a − 90° lays its width along the curve; the extra 0.02
        // makes neighbours overlap instead of showing cracks.
        const double a = M_PI * (k + 0.5) / 14.0;
        const double mid = r + 0.31;
        Transform3D piece = at(t, std::cos(a) * mid, s + std::sin(a) * mid, 0);
        piece.basis = piece.basis * Basis(Vector3(0, 0, 1), static_cast<float>(a - M_PI / 2));
        b.trim.box(piece, v3(M_PI * mid / 14.0 + 0.02, 0.62, depth), k % 2 ? IVORY.darkened(0.05f) : IVORY);
    }
    b.stone.box(at(t, 0, s / 2.0 + r / 2.0, -depth / 2.0 + 0.05), v3(2 * r, s + r, 0.1), SHADE);  // soffit and recess
    const double above = s + r + 0.62;
    if (height > above) b.stone.box(at(t, 0, (above + height) / 2.0, 0), v3(width, height - above, depth), STONE);
    for (int side : {-1, 1})  // spandrels: the corners between the arch's back and the full height
        b.stone.box(at(t, side * (width / 2.0 - 0.45 - r * 0.25), s + r * 0.6, 0), v3(0.9 + r * 0.5, r * 1.2, depth * 0.9), STONE);
    b.trim.box(at(t, 0, s + r + 0.45, depth / 2.0), v3(0.44, 0.65, 0.26), IVORY);
}

// `y` is the top of the band and `height` goes down from it. The band has a top, an inner and an
// outer face but no underside.
void ring(GeometryBatch& batch, double offset, double y, double width, double height, Color color) {
    for (int i = 0; i < SEGMENTS; ++i) {
        // A segment's end uses the same formula as the next one's start, so neighbours share exact
        // corner positions and no seam opens.
        const double a0 = TAU * i / SEGMENTS, a1 = TAU * (i + 1) / SEGMENTS;
        const Vector3 i0 = point(a0, offset, y), i1 = point(a1, offset, y);
        const Vector3 o0 = point(a0, offset + width, y), o1 = point(a1, offset + width, y);
        const Vector3 drop(0, static_cast<float>(height), 0);
        batch.quad(i0, i1, o1, o0, color);
        batch.quad(i1, i0, i0 - drop, i1 - drop, color.darkened(0.06f));
        batch.quad(o0, o1, o1 - drop, o0 - drop, color);
    }
}

// `t` is the pose of the crossbar, and the cloth hangs down from it by `height`.
void standard(Batches& b, const Transform3D& t, double width, double height, Color color) {
    b.metal.box(t, v3(width + 0.45, 0.16, 0.2), BRONZE);
    constexpr int CU = 4, CV = 10;
    auto p = [&](int i, int j) {
        const double u = static_cast<double>(i) / CU, v = static_cast<double>(j) / CV;
        // The sides sit 0.12 higher than the middle, so the hem ends in a shallow point. CU has to
        // stay even for a column of vertices to fall on that point.
        const double rise = 0.12 * std::abs(2.0 * u - 1.0);
        return t.xform(v3((u - 0.5) * width, -v * height + rise, 0.02 * std::sin(M_PI * v) + 0.12));
    };
    for (int i = 0; i < CU; ++i)
        for (int j = 0; j < CV; ++j) {
            b.cloth.quad(p(i, j + 1), p(i + 1, j + 1), p(i + 1, j), p(i, j), color);
            b.cloth.quad(p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1), color.darkened(0.08f));  // its back
        }
}

void pediment(Batches& b, Node3D& root, const Transform3D& t, double width, double height, double depth, Color inner,
              const std::string& text, double pixel, Color text_color) {
    b.trim.prism(t, width, height, depth, IVORY);
    b.stone.prism(at(t, 0, 0.25, depth / 2.0 + 0.02), width * 0.78, height * 0.72, 0.04, inner);
    // The text stands 0.04 further out than the pose of the inner prism, towards the viewer.
    label(root, "PedimentText", text, pixel, text_color, at(t, 0, height * 0.3, depth / 2.0 + 0.06));
}

// The backing and the bronze bars go into the batches and take the full pose `t`; the canvas and
// texts are children of the panel's node, which already has that pose, so their positions are
// local. Applying `t` to them again would move them away.
void panel(Batches& b, Node3D& root, std::string_view id, const Transform3D& t, double w, double h, bool podium) {
    auto* node = root.emplace_child<Node3D>(std::string(id));
    node->set_transform(t);
    b.stone.box(t, v3(w + 0.5, h + 0.42, 0.25), SHADE);
    const double bar = 0.14;
    b.metal.box(at(t, 0, h / 2 + bar / 2, 0.14), v3(w + 2 * bar, bar, 0.06), BRONZE);
    b.metal.box(at(t, 0, -h / 2 - bar / 2, 0.14), v3(w + 2 * bar, bar, 0.06), BRONZE);
    b.metal.box(at(t, -w / 2 - bar / 2, 0, 0.14), v3(bar, h, 0.06), BRONZE);
    b.metal.box(at(t, w / 2 + bar / 2, 0, 0.14), v3(bar, h, 0.06), BRONZE);
    auto* canvas = node->add(std::make_unique<MeshInstance3D>("Creative", std::make_shared<QuadMesh>(Vector2(static_cast<float>(w), static_cast<float>(h)))));
    // The layers are stepped to avoid flicker: the backing's front is at 0.125, the canvas at
    // 0.135 and the text at 0.15.
    canvas->set_position(v3(0, 0, 0.135));
    // Each panel gets a material of its own, so changing one canvas leaves the others alone.
    auto material = std::make_shared<StandardMaterial3D>(podium ? Color::hex("#263C42") : RED);
    material->roughness = 0.96f;
    material->cull_mode = CullMode::Disabled;
    canvas->material_override = material;
    canvas->cast_shadow = ShadowCasting::Off;
    const Color gilt = Color::hex("#E8D4A5");
    if (podium) {
        label(*node, "DefaultBrand", "VELKSTRA", 0.014, gilt, Transform3D::from_origin(v3(0, 0, 0.15)));
    } else {
        label(*node, "DefaultBrand", "QZ", 0.026, gilt, Transform3D::from_origin(v3(0, 0.95, 0.15)));
        label(*node, "DefaultBrandLine", "COLISEUM", 0.009, gilt, Transform3D::from_origin(v3(0, -1.05, 0.15)));
    }
}

void arcades(Batches& b) {
    // A storey's arches stand on the stone ring at y + 0.2 and reach y + 6.8, while the next
    // cornice begins at y + 6.35, so no gap shows between storeys. The top storey ends at 24.8,
    // where the attic's lower band starts.
    for (double y : {4.0, 11.0, 18.0}) {
        ring(b.trim, 20.35, y, 4.2, 0.65, IVORY);
        ring(b.stone, 20.25, y + 0.2, 4.4, 0.16, STONE);
        for (int bay = 0; bay < BAYS; ++bay) {
            const double angle = TAU * bay / BAYS;
            // Each arch is as wide as its own share of the ellipse, so neighbouring piers meet all
            // the way round.
            arch(b, frame(angle, 22.0, y + 0.2), arc(angle, 22.0, BAYS), 6.6, 2.7);
        }
    }
    ring(b.trim, 20.2, 25.7, 4.8, 0.9, IVORY);
    ring(b.stone, 20.6, 27.25, 3.9, 1.45, STONE);
    for (int bay = 0; bay < BAYS; ++bay) {
        const Transform3D f = frame(TAU * bay / BAYS, 20.4, 26.45);
        b.trim.box(f, v3(0.85, 1.04, 0.16), IVORY);
        b.metal.box(at(f, 0, 0, 0.1), v3(0.42, 0.65, 0.04), BRONZE);
    }
}

void towers(Batches& b) {
    for (int i = 0; i < 8; ++i) {
        const Transform3D f = frame(TAU * i / 8, 22.3, 0);
        // Courses 1.46 high at a pitch of 1.5 leave joints of 0.04; the first one starts at ground
        // level.
        for (int c = 0; c < 19; ++c) b.stone.block(at(f, 0, 0.73 + 1.5 * c, 0), v3(3.1, 1.46, 4.3), STONE, 0.03f);
        for (int side : {-1, 1}) b.trim.cylinder(at(f, side * 1.3, 4.0, 2.15), 0.25, 23.7, IVORY);
        for (double y : {4.1, 11.1, 18.1, 25.8, 29.0}) b.trim.box(at(f, 0, y, 0), v3(4.1, 0.48, 5.1), IVORY);
        b.stone.box(at(f, 0, 29.8, 0), v3(3.7, 0.9, 4.7), STONE);
        b.trim.box(at(f, 0, 30.45, 0), v3(3.0, 0.4, 3.8), IVORY);
        b.metal.cylinder(at(f, 0, 30.65, 0), 0.13, 4.0, BRONZE);
        standard(b, at(f, 0, 34.4, 0.15), 2.5, 2.8, RED);
    }
}

void gates(Batches& b, Node3D& root) {
    for (int i = 0; i < 4; ++i) {
        // Quarter turns put the gates on the ellipse's axes, at the angles of towers 0, 2, 4 and 6
        // but much nearer the field.
        const Transform3D f = frame(TAU * i / 4, 5.6, 0);
        b.stone.box(at(f, 0, 4.4, 0), v3(13.8, 8.8, 3.4), SHADE);
        arch(b, at(f, 0, 0, 1.7 + 1.1), 12.8, 9.2, 2.2);
        for (int side : {-1, 1}) {
            for (int c = 0; c < 8; ++c) b.stone.block(at(f, side * 7.4, 0.55 + 1.1 * c, 1.0), v3(1.6, 1.08, 3.6), STONE);
            b.trim.cylinder(at(f, side * 6.2, 0, 3.95), 0.42, 8.5, IVORY);
        }
        // Seventeen bars at a pitch of 0.5625 span 9 units, centred on the gate, so the 9.3 wide
        // rails cover both ends.
        for (int k = 0; k < 17; ++k) b.metal.box(at(f, (k - 8) * 0.5625, 2.8, 2.0), v3(0.09, 5.6, 0.09), IRON);
        for (double y : {1.4, 3.8, 5.7}) b.metal.box(at(f, 0, y, 2.06), v3(9.3, 0.12, 0.08), BRONZE);
        b.trim.box(at(f, 0, 9.1, 0.4), v3(16, 0.35, 4.3), IVORY);
        b.trim.box(at(f, 0, 9.55, 0.4), v3(16, 0.35, 4.3), IVORY);
        b.stone.box(at(f, 0, 10.5, 0.2), v3(14.3, 1.55, 3.4), STONE);
        label(root, "GateName" + std::to_string(i), std::string(GATE_NAMES[i]), 0.012, Color::hex("#5B3932"), at(f, 0, 10.5, 1.93));
        // The pediment rests on the name block, and its height is written as a difference so that
        // the top stays at 14.0; moving the base means changing 11.28 in both places.
        pediment(b, root, at(f, 0, 11.28, 0.4), 16.0, 14.0 - 11.28, 4.0, SHADE, "QZ", 0.013, Color::hex("#D7B363"));
        // The bar hangs at 14.7, so the 5.5 long cloth ends at 9.2.
        for (int side : {-1, 1}) standard(b, at(f, side * 8.5, 9.2 + 5.5, 2.3), 2.2, 5.5, RED);
    }
}

void loggia(Batches& b, Node3D& root) {
    // At three quarters of a turn the frame is on the −z end, behind and above the last gate.
    // Heights below are relative to the loggia's floor at 11.1.
    const Transform3D f = frame(1.5 * M_PI, 16.5, 11.1);
    b.trim.box(at(f, 0, -0.6, 0), v3(19, 1.2, 8), IVORY);
    b.stone.box(at(f, 0, 3.5, -3.8), v3(18, 7, 0.4), SHADE);
    for (double x : {-7.6, -3.8, 3.8, 7.6}) {
        // Cylinders are placed by their foot and boxes by their centre: a 6.3 high column from 0
        // meets a capital that spans 6.3 to 6.6. Keep this in mind when changing any height here.
        b.trim.cylinder(at(f, x, 0, 3.0), 0.4, 6.3, IVORY);
        b.trim.box(at(f, x, 6.45, 3.0), v3(1.1, 0.3, 1.1), IVORY);
    }
    for (int k = 0; k < 23; ++k) b.trim.cylinder(at(f, (k - 11) * 0.745, 0, 3.7), 0.09, 0.9, IVORY, 8);
    b.trim.box(at(f, 0, 0.96, 3.7), v3(17.2, 0.12, 0.3), IVORY);
    b.trim.box(at(f, 0, 6.8, 0), v3(21, 0.38, 9.2), IVORY);
    b.trim.box(at(f, 0, 7.18, 0), v3(21, 0.38, 9.2), IVORY);
    pediment(b, root, at(f, 0, 7.37, 0), 21.0, 3.2, 8.6, RED, "COLISEUM", 0.018, Color::hex("#E2C084"));
    for (int side : {-1, 1}) standard(b, at(f, side * 5.7, 6.4, 4.7), 3.2, 4.5, RED);
}

void velarium(Batches& b) {
    const Color light = Color::hex("#D7C9A8"), dark = RED.darkened(0.1f);
    constexpr int PIECES = 3;  // along each stripe, so the cloth follows the ellipse
    for (int k = 0; k < 8; ++k)
        for (int s = 0; s < 8; ++s) {
            // Stripes within a sector are 0.001 rad apart. The first and last stripes are pulled
            // in by another 0.015, so the sectors are separated by 0.031 rad, from 0.004 to 0.035
            // past each eighth of a turn.
            double a0 = TAU * (k + s / 8.0) / 8.0 + 0.02;
            double a1 = TAU * (k + (s + 1) / 8.0) / 8.0 + 0.019;
            if (s == 0) a0 += 0.015;
            if (s == 7) a1 -= 0.015;
            const Color c = s % 2 ? light : dark;
            for (int p = 0; p < PIECES; ++p) {
                const double b0 = a0 + (a1 - a0) * p / PIECES, b1 = a0 + (a1 - a0) * (p + 1) / PIECES;
                // The outer edge is at 27.1 and the inner one at 24.4, so the cloth slopes down
                // towards the field.
                const Vector3 o0 = point(b0, 22.5, 27.1), o1 = point(b1, 22.5, 27.1);
                const Vector3 i0 = point(b0, 14.2, 24.4), i1 = point(b1, 14.2, 24.4);
                b.cloth.quad(i0, i1, o1, o0, c);  // seen from below, the field
                b.cloth.quad(o0, o1, i1, i0, c);
            }
        }
}

void frieze(Batches& b) {
    constexpr int BLOCKS = 160;
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < BLOCKS; ++i) {
            // Odd rows are shifted by half a block, so vertical joints don't line up from one row
            // to the next.
            const double angle = TAU * (i + (row % 2 ? 0.5 : 0.0)) / BLOCKS;
            const double width = arc(angle, 0.45, BLOCKS) - 0.045;
            b.stone.box(frame(angle, -0.11, 0.42 + 0.73 * row), v3(width, 0.68, 0.1),
                        STONE.darkened(0.018f * static_cast<float>((i + row) % 4)));
        }
}

void panels(Batches& b, Node3D& root) {
    for (int i = 0; i < 8; ++i) {
        const double angle = TAU * (i + 0.5) / 8;
        // The half step puts these panels midway between neighbouring tower angles, clear of the
        // gates. The offset of −0.5 sets them in front of the frieze, which is at −0.11.
        panel(b, root, SLOT_IDS[i], frame(angle, -0.5, 1.83), 8.4, 1.8, true);
    }
    for (int i = 0; i < 4; ++i) {
        const double angle = TAU * (i + 0.5) / 4;
        // These four stand at the odd towers' angles, just in front of them. The ids are taken by
        // position, 0 to 7 for the low panels and 8 to 11 here, so reordering SLOT_IDS would move
        // names to other places.
        panel(b, root, SLOT_IDS[8 + i], frame(angle, 19.5, 19.5), 4.0, 6.2, false);
        for (double side : {-0.055, 0.055}) standard(b, frame(angle + side, 20.2, 23.0), 1.7, 6.5, RED);
    }
}

}  // namespace

Node3D* build(Node3D& parent) {
    auto* root = parent.emplace_child<Node3D>("ColiseumArchitecture");
    Batches b;
    arcades(b);
    towers(b);
    gates(b, *root);
    loggia(b, *root);
    velarium(b);
    frieze(b);
    panels(b, *root);
    auto stone = std::make_shared<ShaderMaterial>("coliseum/arena_stone");
    // A batch must be finished after all the builders have run, since this is where its collected
    // geometry is made into a mesh.
    b.stone.finish(*root, "Masonry", stone);
    b.trim.finish(*root, "CornicesAndColumns", stone);
    auto bronze = std::make_shared<StandardMaterial3D>();
    // The colour comes from the vertices, which lets iron bars and bronze rails share one material
    // and one mesh.
    bronze->vertex_color_use_as_albedo = true;
    bronze->roughness = 0.76f;
    bronze->metallic = 0.15f;
    bronze->cull_mode = CullMode::Disabled;
    b.metal.finish(*root, "Bronze", bronze);
    auto* cloth = b.cloth.finish(*root, "StandardsAndVelarium", std::make_shared<ShaderMaterial>("coliseum/arena_cloth"));
    cloth->cast_shadow = ShadowCasting::Off;
    return root;
}

}  // namespace velkstra::game::arena_decor
