#include "game/cosmetics/cosmetic_art.hpp"

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace velkstra::game::cosmetic_art {

namespace {
// A picture stays loaded while anything shows it, and the latest few stay for the page that comes
// back to them; the rest go, so a session that browses many offers does not keep them all.
constexpr std::size_t KEPT = 12;

struct Entry {
    std::weak_ptr<Texture2D> texture;
    bool failed = false;  // not loadable: not tried (nor warned about) again
};

std::map<std::string, Entry, std::less<>>& cache() {
    static std::map<std::string, Entry, std::less<>> loaded;
    return loaded;
}

std::deque<TextureRef>& recent() {
    static std::deque<TextureRef> kept;
    return kept;
}

void keep(const TextureRef& texture) {
    auto& kept = recent();
    std::erase(kept, texture);
    kept.push_front(texture);
    if (kept.size() > KEPT) kept.pop_back();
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
    if (const auto it = loaded.find(relative); it != loaded.end()) {
        if (it->second.failed) return nullptr;
        if (TextureRef texture = it->second.texture.lock()) {
            keep(texture);
            return texture;
        }
    }
    std::erase_if(loaded, [](const auto& entry) { return !entry.second.failed && entry.second.texture.expired(); });
    std::string error;
    TextureRef texture = Texture2D::load(files::asset_path(relative), &error);
    if (!texture) log::warning("cosmetic picture " + std::string(relative) + " not loaded (" + error + ")");
    loaded[std::string(relative)] = Entry{texture, !texture};
    if (texture) keep(texture);
    return texture;
}

void clear() {
    cache().clear();
    recent().clear();
}

}  // namespace velkstra::game::cosmetic_art
