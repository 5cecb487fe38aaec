// The store's two pack sections, built into the store page's body: the carousel of pack cards and
// one pack's showroom (facts, stage, contents with category filters and item tiles) followed by the
// rail of every pack. Nothing is kept here: the page's members hold the place, and every choice goes
// back through the page, which rebuilds itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/color.hpp"
#include "engine/render/texture.hpp"

namespace velkstra {
class Button;
class Container;
class Control;
class HBoxContainer;
class Label;
class ScrollContainer;
class TouchScroll;
}  // namespace velkstra

namespace velkstra::game {

class StorePage;

namespace pack_presentation {

inline const Color OWNED_COLOR = Color::hex("#287044");
inline const Color OWNED_BADGE = Color::hex("#26734D");
inline const std::vector<std::string> CATEGORIES = {"vehicle", "paint", "sticker", "avatar"};
inline constexpr float CARD_GAP = 14.0f;

struct Composition {
    int vehicle = 0, paint = 0, sticker = 0, avatar = 0, total = 0;
    std::vector<Record> vehicles;
    int of(const std::string& category) const;
};

// "paint" for a livery, the item's kind otherwise, "" for an empty record.
std::string category(const Record& entry);
Composition composition(const Record& offer);
// "19 éléments, dont 2 véhicules", translated before the numbers go in.
std::string summary(const Record& offer);
// The flat picture of an item (a vehicle's comes from its 3D model through the page's portraits).
TextureRef thumbnail(StorePage& page, const Record& entry, int size);

std::unique_ptr<Button> compact_button(const std::string& text, bool accent = false, int size = 20);
Control* ownership(Container& parent, const Color& colour = OWNED_COLOR);
Button* card(StorePage& page, Container& parent, const Record& offer);

// Cards across the carousel width: 3 from 1050 px, 2 from 680, else 1, with a sliver of the next.
struct CarouselMetrics {
    int columns = 1;
    float card_width = 0, poster_height = 0;
};
CarouselMetrics carousel_metrics(float width);
// The first and last pack shown (1-based first) for an offset `x`.
std::pair<int, int> visible_range(float x, float width, float stride, int count);

void catalog(StorePage& page);
void layout_catalog(StorePage& page, TouchScroll* carousel, HBoxContainer* row, Label* footer);
void restore_catalog(StorePage& page, TouchScroll* carousel, HBoxContainer* row, Label* footer, int offset);
void catalog_position(StorePage& page, TouchScroll* carousel, HBoxContainer* row, Label* footer);

void detail(StorePage& page);
void select_category(StorePage& page, const std::string& kind, bool select_preview = true);

void rail(StorePage& page);
void reveal(ScrollContainer* scroll, Control* control);

}  // namespace pack_presentation
}  // namespace velkstra::game
