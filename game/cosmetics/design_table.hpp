// design_table: the lookups every cosmetic design table answers the same way (liveries, stickers),
// kept in one place so the tables cannot drift apart: a design by its id, the (id, name) entries
// of one theme in table order, and a design's texture.
//
// Invariant: works on any table of rows with `id`, `name`, `theme` and `texture` fields; ids are
// unique within a table, so the first match is the match.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/cosmetics/cosmetic_art.hpp"

namespace velkstra::game::design_table {

template <class Table>
const typename Table::value_type* find(const Table& items, std::string_view id) {
    for (const auto& d : items)
        if (d.id == id) return &d;
    return nullptr;
}

template <class Table>
std::vector<std::pair<std::string, std::string>> entries(const Table& items, std::string_view theme) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& d : items)
        if (d.theme == theme) out.emplace_back(d.id, d.name);
    return out;
}

template <class Table>
TextureRef texture(const Table& items, std::string_view id) {
    const auto* d = find(items, id);
    return d ? cosmetic_art::load(d->texture) : nullptr;
}

}  // namespace velkstra::game::design_table
