// The pictures of a pilot that the results pieces show but whose makers live in higher layers:
// the avatar picture, the equipped badge's art and the vehicle portrait (the garage's portrait
// cache and the badge browser's catalogue), and the public identity's cleaning of an avatar and
// a badge id. The program installs the real ones at start-up (scene/result_pictures); until then
// an avatar is "helmet" with no picture, no badge passes, and a portrait is an empty frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/math/vector2.hpp"
#include "engine/render/texture.hpp"

namespace velkstra {
class Control;
}

namespace velkstra::game::pilot_art {

struct Makers {
    // The picture of a cleaned avatar id.
    std::function<TextureRef(std::string_view)> avatar_picture;
    // The avatar id a pilot record shows: a known, ready avatar, else the catalogue's fallback.
    std::function<std::string(const Record&)> clean_avatar;
    // A known badge id (family and tier, or a speed badge, at most 32 characters), else "".
    std::function<std::string(const Record&)> clean_badge;
    // The art of a badge definition of the achievements catalogue.
    std::function<TextureRef(const Record&)> badge_picture;
    // A vehicle portrait of a pilot's car (or truck) of at least `extent`.
    std::function<std::unique_ptr<Control>(const Record& pilot, Vector2 extent, bool truck)> portrait;
};

void install(Makers makers);
const Makers& makers();

TextureRef avatar_picture(std::string_view id);
std::string clean_avatar(const Record& pilot);
std::string clean_badge(const Record& value);
TextureRef badge_picture(const Record& definition);
std::unique_ptr<Control> portrait(const Record& pilot, Vector2 extent, bool truck);

}  // namespace velkstra::game::pilot_art
