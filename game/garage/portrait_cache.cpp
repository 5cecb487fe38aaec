#include "game/garage/portrait_cache.hpp"

#include "engine/render/sub_viewport.hpp"
#include "game/garage/car_preview.hpp"

namespace velkstra::game {

std::string PortraitCache::key_of(const CarSelection& l, int width, int height) {
    return std::to_string(l.vehicle) + "|" + l.paint + "|" + std::to_string(l.number) + "|" + l.livery + "|" +
           l.sticker + "|" + l.marking + "|" + std::to_string(width) + "x" + std::to_string(height);
}

bool PortraitCache::holds(const CarSelection& look, int width, int height) const { return view(look, width, height); }

CarPreview* PortraitCache::view(const CarSelection& look, int width, int height) const {
    const std::string key = key_of(look, width, height);
    for (const Entry& e : entries_)
        if (e.key == key) return e.view;
    return nullptr;
}

TextureRef PortraitCache::portrait(const CarSelection& look, int width, int height) {
    const std::string key = key_of(look, width, height);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key) {
            entries_.splice(entries_.begin(), entries_, it);
            return it->view->viewport()->texture();
        }
    while (entries_.size() >= CAPACITY) {
        CarPreview* old = entries_.back().view;
        old->set_name("RetiredPortrait");
        old->queue_free();
        entries_.pop_back();
    }
    auto* view = emplace_child<CarPreview>("Portrait" + std::to_string(++builds_), width, height);
    view->hide();
    view->set_interactive(false);
    view->set_render_once(true);
    // Cards show the car alone, framed by its outline, as a cut-out.
    view->focus_vehicle = true;
    view->show_podium = false;
    view->show_car(look);
    entries_.push_front({key, view});
    return view->viewport()->texture();
}

}  // namespace velkstra::game
