// The avatar catalogue: every avatar that has a picture of its own, in a fixed order. Read-only;
// ownership is the store's rule (store_access), never decided here. The `slot_` avatars are
// known (their pictures show wherever such an id arrives) but no chooser offers them.
#pragma once

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/render/texture.hpp"

namespace velkstra::game {

struct AvatarEntry {
    std::string_view id;
    std::string_view name;  // French
    std::string_view path;  // "assets/…png"
};

namespace avatar_catalog {

extern const std::array<AvatarEntry, 28> ENTRIES;

const AvatarEntry* find(std::string_view id);
// {id, name, path}, or an empty record.
Record entry(std::string_view id);
bool reserved(std::string_view id);
TextureRef texture(std::string_view id);

}  // namespace avatar_catalog
}  // namespace velkstra::game
