/*
 * Completes achievements with display data and finds their pictures. `visual` looks up an
 * achievement's row in a table read from a JSON asset and lets `merge` combine the two, while the
 * texture functions turn a key into a path and go through one shared cache. Both the table and the
 * textures live in function statics that fill on first use and are not emptied afterwards.
 */
#include "game/badges/badge_catalogue.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_map>

#include "engine/core/files.hpp"
#include "engine/render/svg_image.hpp"
#include "engine/core/translation.hpp"
#include "game/core/numbers.hpp"

namespace velkstra::game::badge_catalogue {
namespace {

// Ids arrive as texts or numbers; a whole number reads as its digits.
std::string id_text(const Record& v) {
    // Rows and achievements both pass through here, so an id stored as 12 on one side finds "12"
    // on the other.
    if (v.is_string()) return v.get<std::string>();
    if (const auto whole = numbers::whole(v)) return std::to_string(*whole);
    if (v.is_null()) return "";
    return v.dump();
}

std::map<std::string, Record>& rows() {
    static std::map<std::string, Record> cache;
    return cache;
}

void load_rows() {
    auto& cache = rows();
    // An empty table doubles as the "not loaded yet" mark, so after a failed read the next lookup
    // tries the file again.
    if (!cache.empty()) return;
    const files::ReadResult read = files::read_file(files::asset_path(VISUALS_FILE));
    if (!read.ok()) return;
    const std::optional<Record> parsed = records::parse_json(read.bytes);
    if (!parsed || !parsed->is_object()) return;
    const auto list = parsed->find("catalogue");
    if (list == parsed->end() || !list->is_array()) return;
    for (const Record& row : *list) {
        if (!row.is_object() || !row.contains("id")) continue;
        // When two rows share an id, the later one wins.
        cache[id_text(row["id"])] = row;
    }
}

TextureRef cached(const std::string& path, int size, bool vector) {
    static std::unordered_map<std::string, TextureRef> textures;
    // The size is part of the key because a vector icon is rasterised for it: the same icon at 48
    // and 96 gives two entries. Bitmaps pass 0.
    const std::string key = path + "#" + std::to_string(size);
    if (const auto it = textures.find(key); it != textures.end()) return it->second;
    TextureRef texture;
    if (vector) {
        if (std::optional<Image> image = svg::rasterise(files::asset_path(path), size, size))
            texture = std::make_shared<Texture2D>(std::move(*image));
    } else {
        texture = Texture2D::load(files::asset_path(path));
    }
    if (texture) {
        texture->repeat = Texture2D::Repeat::Clamp;
        texture->filter = Texture2D::Filter::Linear;
    }
    // A failed load is stored as null too, so a missing picture is not read from disk again at
    // each rebuild.
    textures[key] = texture;
    return texture;
}

}  // namespace

std::string legacy_art(const Record& index) {
    // Out-of-range indices move to the nearest end, so 15 gives entry 11 and -3 gives entry 0; a
    // value that is not a number gives entry 0.
    const std::int64_t i = std::clamp<std::int64_t>(numbers::int_or(index, 0), 0, 11);
    return LEGACY_ART[static_cast<std::size_t>(i)];
}

Record merge(const Record& achievement, const Record& row) {
    Record out = row.is_object() ? row : Record::object();
    const Record a = achievement.is_object() ? achievement : Record::object();
    // The achievement's own values replace the row's for these keys; a key it lacks keeps what the
    // row says.
    for (const char* key : {"id", "metric", "target", "tier", "level"})
        if (a.contains(key)) out[key] = a[key];
    // The reward follows the grade alone; a tier past what 50 times it can hold reads as absent.
    constexpr std::int64_t LIMIT = std::numeric_limits<std::int64_t>::max() / 50;
    std::int64_t tier = a.contains("tier") ? numbers::int_or(a["tier"], 1) : 1;
    if (tier > LIMIT || tier < -LIMIT) tier = 1;
    // Tier 3 gives 150 and a missing tier gives 50, replacing any reward in the row. The tier
    // field itself is left as copied above.
    out["reward_xp"] = tier * 50;
    const Record name = a.value("name", Record());
    out["name_fr"] = name.is_string() ? name.get<std::string>() : (name.is_null() ? std::string() : id_text(name));
    if (!out.contains("art")) out["art"] = legacy_art(a.value("icon", Record(0)));
    // Must follow the line that sets `name_fr`, which it translates when the row has no English
    // name.
    if (!out.contains("name_en")) out["name_en"] = translation::translate(out["name_fr"].get<std::string>());
    return out;
}

Record visual(const Record& achievement) {
    const std::string id = achievement.is_object() ? id_text(achievement.value("id", Record())) : "";
    // These achievements are returned untouched, without a row or a computed reward, so they must
    // carry their own display fields.
    if (id.starts_with("v2.")) return achievement;
    load_rows();
    const auto& cache = rows();
    const auto it = cache.find(id);
    // An id without a row still gets a usable visual, since `merge` fills in the names, art and
    // reward from the achievement alone.
    return merge(achievement, it == cache.end() ? Record::object() : it->second);
}

TextureRef art_texture(const std::string& key) {
    // The key must be a bare file name: a slash or ".." would let the path leave the art folder.
    if (key.empty() || key.find('/') != std::string::npos || key.find("..") != std::string::npos) return nullptr;
    return cached(std::string(ART_DIR) + key + ".png", 0, false);
}

TextureRef icon_texture(const std::string& key, int size) {
    if (key.empty() || key.find('/') != std::string::npos || key.find("..") != std::string::npos) return nullptr;
    // Clamping comes before the cache lookup, so requests for 4 and 8 pixels share one entry.
    return cached(std::string(ICON_DIR) + key + ".svg", std::clamp(size, 8, 512), true);
}

TextureRef texture_for(const Record& achievement) {
    const Record v = visual(achievement);
    const Record art = v.is_object() ? v.value("art", Record()) : Record();
    return art.is_string() ? art_texture(art.get<std::string>()) : nullptr;
}

TextureRef legacy_texture(int index) { return art_texture(LEGACY_ART[static_cast<std::size_t>(std::clamp(index, 0, 11))]); }

}  // namespace velkstra::game::badge_catalogue
