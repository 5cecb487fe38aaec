/*
 * Keeps one shared set of maker functions and forwards each picture request to it. Each forwarder
 * tests its own maker first, because calling an empty std::function throws, so a partly filled set
 * still works.
 */
#include "game/results/pilot_art.hpp"

#include "engine/ui/control.hpp"

namespace velkstra::game::pilot_art {

namespace {
Makers& installed() {
    static Makers m;
    return m;
}
}  // namespace

void install(Makers makers) { installed() = std::move(makers); }
const Makers& makers() { return installed(); }

TextureRef avatar_picture(std::string_view id) {
    return installed().avatar_picture ? installed().avatar_picture(id) : nullptr;
}

std::string clean_avatar(const Record& pilot) {
    if (installed().clean_avatar) return installed().clean_avatar(pilot);
    return "helmet";
}

std::string clean_badge(const Record& value) { return installed().clean_badge ? installed().clean_badge(value) : ""; }

TextureRef badge_picture(const Record& definition) {
    return installed().badge_picture ? installed().badge_picture(definition) : nullptr;
}

// Never returns null: a maker that is set but yields null falls through to the empty frame, so
// callers can use the result unchecked.
std::unique_ptr<Control> portrait(const Record& pilot, Vector2 extent, bool truck) {
    if (installed().portrait)
        if (std::unique_ptr<Control> made = installed().portrait(pilot, extent, truck)) return made;
    auto frame = std::make_unique<Control>("VehiclePortrait");
    frame->set_custom_minimum_size(extent);
    frame->mouse_filter = MouseFilter::Ignore;
    return frame;
}

}  // namespace velkstra::game::pilot_art
