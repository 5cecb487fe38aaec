/*
 * Builds shared scenery out of kit boxes and text labels. Free-standing pieces get a root node
 * that carries position and yaw, and their parts are placed in that root's frame; road markings
 * are single boxes laid directly in the arena with a pose from the circuit or the grid. The
 * marking methods store the host's arena in the object, and container() builds into that same
 * pointer, so it returns null until an arena is set. The factory must be set first as well, since
 * without it no piece is built.
 */
#include "game/world_view/scenery.hpp"

#include <algorithm>

#include "engine/core/node3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/world_host.hpp"
#include "game/world_view/mesh_kit.hpp"

namespace velkstra::game {

namespace {

std::size_t utf8_length(const std::string& text) {
    std::size_t n = 0;
    // Continuation bytes have the bit form 10xxxxxx and are skipped, so a two-byte letter such as
    // é counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

Node3D* add_root(Node* parent, const std::string& name, const Vector3& at, double angle) {
    auto* root = parent->emplace_child<Node3D>(name);
    root->set_transform(Transform3D(Basis::from_yaw(angle), at));
    return root;
}

}  // namespace

Color lightened(Color c, double amount) {
    // Alpha is kept. A channel of 0.2 lightened by 0.11 becomes 0.2 + 0.8 × 0.11 = 0.288.
    const float a = static_cast<float>(amount);
    return {c.r + (1 - c.r) * a, c.g + (1 - c.g) * a, c.b + (1 - c.b) * a, c.a};
}

double Scenery::label_pixel_size(const std::string& text, double width) {
    const double n = static_cast<double>(utf8_length(text));
    // Seven characters on a 2.8 board give 2.8 / 315, about 0.0089. The inner max keeps empty text
    // from dividing by zero.
    return std::min(0.01, width / std::max(1.0, n * 45.0));
}

Node3D* Scenery::signboard(Node* parent, const Vector3& at, const std::string& text, double width, double angle) {
    if (parent == nullptr || factory == nullptr) return nullptr;
    Node3D* root = add_root(parent, "Signboard", at, angle);
    signboard_face(*root, text, width);
    return root;
}

void Scenery::signboard_face(Node3D& sign, const std::string& text, double width) {
    if (factory == nullptr) return;
    Node3D* root = &sign;
    const float w = static_cast<float>(width);
    factory->box(root, {w, 1.45f, 0.14f}, Vector3::zero(), palette::INK);
    factory->box(root, {0.15f, 1.1f, 0.02f}, {-w / 2 + 0.22f, 0, 0.09f}, palette::ORANGE);
    auto* label = root->emplace_child<Label3D>("SignText");
    label->text = text;
    label->font = FONT;
    label->font_size = FONT_SIZE;
    label->modulate = palette::PAPER;
    label->outline_size = 0;
    label->pixel_size = static_cast<float>(label_pixel_size(text, width));
    // The layers step forward in z: the board's face is at 0.07, the stripe's at 0.10 and the text
    // at 0.11, so none hides the next.
    label->set_position({0, 0, 0.11f});
}

Node3D* Scenery::container(const Vector3& at, Color color, double angle, const std::string& code) {
    if (arena == nullptr || factory == nullptr) return nullptr;
    Node3D* root = add_root(arena, "Container", at, angle);
    factory->box(root, {7.0f, 3.0f, 3.2f}, {0, 1.5f, 0}, color, 0.18);
    const Color rib = lightened(color, 0.11);
    // The ribs run from x = -3.25 to 3.21 and are 0.07 deeper than the body, so they stand out
    // 0.035 on both long sides.
    for (int k = 0; k < 18; ++k) factory->box(root, {0.065f, 2.8f, 3.27f}, {-3.25f + 0.38f * k, 1.5f, 0}, rib, 0.15);
    const Color rail = Color::hex("#59666F");
    factory->box(root, {7.1f, 0.13f, 3.28f}, {0, 0.12f, 0}, rail, 0.3);
    factory->box(root, {7.1f, 0.13f, 3.28f}, {0, 2.9f, 0}, rail, 0.3);
    const Color rod = Color::hex("#A0A6A7");
    for (float x : {-3.52f, 3.52f})
        for (float z : {-0.75f, 0.75f}) factory->box(root, {0.05f, 2.7f, 0.05f}, {x, 1.5f, z}, rod, 0.6);
    // At z = 1.69 the board's face lies at 1.76, in front of the ribs (1.635) and rails (1.64).
    signboard(root, {0, 1.7f, 1.69f}, code, 2.8, 0.0);
    return root;
}

void Scenery::start_marks(WorldHost& host) {
    arena = host.arena;
    if (factory == nullptr || arena == nullptr || host.circuit == nullptr) return;
    for (int i = 0; i < 16; ++i) {
        for (int row = 0; row < 2; ++row) {
            // Each square samples its own road pose, so the chequer follows bends and slopes.
            // Lateral centres run from -6.0 to 5.25.
            const Transform3D p = host.circuit->sample(12.8 + 0.75 * row, -6.0 + 0.75 * i);
            const Color c = (i + row) % 2 == 0 ? palette::PAPER : palette::INK;
            MeshInstance3D* square = factory->box(arena, {0.75f, 0.012f, 0.75f}, Vector3::zero(), c);
            square->set_transform(Transform3D(p.basis, p.origin + p.basis.y().normalized() * 0.05f));
        }
    }
}

void Scenery::start_line(WorldHost& host, double thickness, double lift) {
    arena = host.arena;
    if (factory == nullptr || arena == nullptr || host.circuit == nullptr) return;
    // One pose serves the whole line, so its squares stay in one plane, unlike those of
    // start_marks.
    const Transform3D start = host.circuit->sample(0.0);
    const Vector3 size(0.75f, static_cast<float>(thickness), 0.75f);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 2; ++j) {
            MeshInstance3D* square = factory->box(arena, size, Vector3::zero(), (i + j) % 2 == 0 ? palette::PAPER : palette::INK);
            const Vector3 at(static_cast<float>(-7.5 + 0.75 * i), static_cast<float>(lift), static_cast<float>(0.75 * j));
            square->set_transform(Transform3D(start.basis, start.xform(at)));
        }
}

void Scenery::grid_lines(WorldHost& host) {
    arena = host.arena;
    if (factory == nullptr || arena == nullptr || !host.grid_pose) return;
    for (int i = 0; i < 6; ++i) {
        Transform3D slot = host.grid_pose(i, 0.0);
        // The drop is along world y, while the side offsets below follow the slot's own axes.
        slot.origin.y -= 0.45f;
        for (float x : {-1.22f, 1.22f}) {
            MeshInstance3D* line = factory->box(arena, {0.1f, 0.016f, 4.0f}, Vector3::zero(), palette::PAPER);
            line->set_transform(Transform3D(slot.basis, slot.xform(Vector3(x, 0, 0))));
        }
    }
}

}  // namespace velkstra::game
