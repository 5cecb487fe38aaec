// Vehicle portraits for menus and results: a dressed car drawn once off-screen and kept as a
// texture. The cache holds at most CAPACITY portraits, keyed by the whole look and the size;
// asking again for a held look answers the same texture without drawing anything, and the
// least recently asked portrait gives way to a new one, its off-screen view freed with it.
// The cache must sit in the drawn tree: portraits render on the next frame.
#pragma once

#include <list>
#include <string>

#include "engine/core/node.hpp"
#include "engine/render/texture.hpp"
#include "game/garage/garage_selection.hpp"

namespace velkstra::game {

class CarPreview;

class PortraitCache : public Node {
public:
    static constexpr std::size_t CAPACITY = 32;

    explicit PortraitCache(std::string name = "PortraitCache") : Node(std::move(name)) {}

    TextureRef portrait(const CarSelection& look, int width = 256, int height = 256);
    std::size_t size() const { return entries_.size(); }
    int builds() const { return builds_; }
    bool holds(const CarSelection& look, int width = 256, int height = 256) const;
    // The off-screen view behind a held portrait (tests), or null.
    CarPreview* view(const CarSelection& look, int width = 256, int height = 256) const;

private:
    struct Entry {
        std::string key;
        CarPreview* view;
    };
    static std::string key_of(const CarSelection& look, int width, int height);
    std::list<Entry> entries_;  // most recently asked first
    int builds_ = 0;
};

}  // namespace velkstra::game
