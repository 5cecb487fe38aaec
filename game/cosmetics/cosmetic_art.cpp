#include "game/cosmetics/cosmetic_art.hpp"

#include <map>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace velkstra::game::cosmetic_art {

namespace {
std::map<std::string, TextureRef, std::less<>>& cache() {
    static std::map<std::string, TextureRef, std::less<>> loaded;
    return loaded;
}

bool safe(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string_view::npos) return false;
    for (const char c : relative)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == '.')) return false;
    return true;
}
}  // namespace

TextureRef load(std::string_view catalogue_path) {
    std::string_view relative = catalogue_path;
    if (relative.starts_with("assets/")) relative.remove_prefix(7);
    if (!safe(relative)) return nullptr;
    auto& loaded = cache();
    if (const auto it = loaded.find(relative); it != loaded.end()) return it->second;
    std::string error;
    TextureRef texture = Texture2D::load(files::asset_path(relative), &error);
    if (!texture) log::warning("cosmetic picture " + std::string(relative) + " not loaded (" + error + ")");
    loaded.emplace(std::string(relative), texture);
    return texture;
}

void clear() { cache().clear(); }

}  // namespace velkstra::game::cosmetic_art
