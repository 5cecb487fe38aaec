/*
 * Puts a pilot's card on a car: its number on the "RaceNumber" label first, then livery, sticker
 * and marking through car_cosmetics. build attaches the model beforehand.
 */
#include "game/car_view/pilot_dress.hpp"

#include <memory>
#include <string>

#include "engine/render/label_3d.hpp"
#include "game/catalog/car_number.hpp"
#include "game/car_view/car_cosmetics.hpp"
#include "game/car_view/cartoon_models.hpp"

namespace velkstra::game::pilot_dress {

namespace {

// An absent key, a value of another type or a card that is not an object all give "", which apply
// turns into "plain" or "none".
std::string text_of(const Record& card, const char* key) {
    if (!card.is_object() || !card.contains(key) || !card[key].is_string()) return "";
    return card[key].get<std::string>();
}

}  // namespace

void apply(Node3D& body, const Record& card) {
    auto* label = body.find_child_as<Label3D>("RaceNumber", false);
    if (!label) {
        auto made = std::make_unique<Label3D>("RaceNumber");
        made->hide();
        label = body.add(std::move(made));
    }
    label->text = car_number::label(card.is_object() && card.contains("number") ? card["number"] : Record(1));
    const std::string livery = text_of(card, "livery");
    const std::string sticker = text_of(card, "sticker");
    car_cosmetics::apply(body, livery.empty() ? "plain" : livery, sticker.empty() ? "none" : sticker, false,
                         text_of(card, "marking"));
}

VehicleParts build(Node3D& body, const VehicleParts& legacy, int model, const Color& paint, const Record& card) {
    VehicleParts parts = cartoon_models::attach(body, legacy, model, paint);
    // No wheels means attach failed and left the body alone, so the card is not applied either.
    if (!parts.wheels.empty()) apply(body, card);
    return parts;
}

}  // namespace velkstra::game::pilot_dress
