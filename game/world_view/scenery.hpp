// Scenery pieces shared by several worlds: the signboard (a dark board, an orange stripe and one
// line of text), the shipping container, the chequered start marks across the road and the grid
// slots' side lines. All are
// visual only: no collider, nothing added to the host's obstacles.
#pragma once

#include <string>

#include "engine/math/color.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {
class Node;
class Node3D;
}  // namespace velkstra

namespace velkstra::game {

class MeshKit;
struct WorldHost;

namespace palette {
inline const Color INK = Color::from_rgba8(0x20, 0x29, 0x36);
inline const Color ORANGE = Color::from_rgba8(0xFF, 0x6B, 0x35);
inline const Color PAPER = Color::from_rgba8(0xF4, 0xF0, 0xE5);
}  // namespace palette

// Each channel c moved to c + (1 - c) × amount.
Color lightened(Color c, double amount);

class Scenery {
public:
    static constexpr const char* FONT = "fonts/BarlowCondensed-ExtraBold.ttf";
    static constexpr int FONT_SIZE = 72;

    MeshKit* factory = nullptr;
    Node3D* arena = nullptr;

    // Metres per font pixel for `text` on a board `width` wide: 45 font pixels per character fit
    // the board, never more than 0.01 (characters, not bytes, are counted).
    static double label_pixel_size(const std::string& text, double width);

    // The sign's root node under `parent` at `at`, turned by `angle` about the vertical.
    Node3D* signboard(Node* parent, const Vector3& at, const std::string& text, double width = 6.0, double angle = 0.0);
    // The board, stripe and text of a sign `width` wide in its root `sign`.
    void signboard_face(Node3D& sign, const std::string& text, double width);
    Node3D* container(const Vector3& at, Color color, double angle = 0.0, const std::string& code = "QZ / 01");
    // The start chequer at station 12.8 across the road; takes the arena from the host.
    void start_marks(WorldHost& host);
    // The chequer on the start line (station 0): 20 × 2 squares of 0.75 m from 7.5 m left of the
    // centre line, `thickness` thick, `lift` above the road along its up axis. Takes the arena
    // from the host.
    void start_line(WorldHost& host, double thickness, double lift);
    // The two chalk side lines of each of the six grid slots, 0.45 m under the slot pose; none
    // when the host offers no grid poses. Takes the arena from the host.
    void grid_lines(WorldHost& host);
};

}  // namespace velkstra::game
