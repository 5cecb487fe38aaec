// What the menu's picture tests share: the folder their pictures go to, the garage menu drawn on
// a headless renderer, and a coarse fingerprint that tells one picture from another.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>

#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/menu/garage_menu.hpp"
#include "support/gl_test.hpp"
#include "program_paths.hpp"

namespace velkstra::test_support {

// <build>/menu_pictures, made when missing.
inline std::filesystem::path menu_picture_dir() {
    const auto dir = std::filesystem::path(VELKSTRA_BINARY).parent_path() / "menu_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

// The garage menu on its layer in `scene`, drawn by `renderer`, opened for Camille (number 7).
inline game::GarageMenu* open_garage_menu(RenderScene3D& scene, Renderer& renderer) {
    auto* layer = scene.root->emplace_child<CanvasLayer>("MenuLayer", 5);
    auto* garage = layer->emplace_child<game::GarageMenu>();
    attach_ui(scene.tree, renderer);
    garage->open(Record{{"name", "Camille"}, {"number", 7}}, false);
    return garage;
}

// Every seventh pixel each way at 16 levels a channel: pages differ, antialiasing does not.
// `shades`, when given, receives the levels met (a flat picture meets few).
inline std::size_t coarse_hash(const Image& frame, std::set<int>* shades = nullptr) {
    std::size_t hash = 0;
    for (int y = 0; y < frame.height(); y += 7)
        for (int x = 0; x < frame.width(); x += 7) {
            const Color c = frame.get_pixel(x, y);
            const int key = static_cast<int>(c.r * 15) * 256 + static_cast<int>(c.g * 15) * 16 + static_cast<int>(c.b * 15);
            hash = hash * 131 + static_cast<std::size_t>(key);
            if (shades) shades->insert(key);
        }
    return hash;
}

}  // namespace velkstra::test_support
