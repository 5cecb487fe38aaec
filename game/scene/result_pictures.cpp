#include "game/scene/result_pictures.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/badges/badge_catalogue.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/core/numbers.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/garage/identity.hpp"
#include "game/progression/achievements.hpp"
#include "game/fugitif_view/truck_preview.hpp"
#include "game/garage/portrait_cache.hpp"
#include "game/account/account_service.hpp"
#include "game/platform/privacy_screen.hpp"
#include "game/results/pilot_art.hpp"
#include "game/results/report_entry.hpp"
#include "game/room/pilot_identity.hpp"

namespace velkstra::game::result_pictures {

namespace {

CarSelection look_of(const Record& pilot) {
    CarSelection look;
    const std::int64_t vehicle = numbers::int_or(pilot.value("vehicle", Record(0)), 0);
    look.vehicle = vehicle >= 0 && vehicle < vehicle_catalog::COUNT ? static_cast<int>(vehicle) : 0;
    const Record paint = pilot.contains("paint") ? pilot["paint"] : pilot.value("paint_color", Record());
    if (!paint.is_null()) look.paint = car_paint::clean(paint);
    if (pilot.contains("number")) look.number = car_number::clean(pilot["number"]);
    if (pilot.contains("livery")) look.livery = marking::car_livery(pilot["livery"]);
    if (pilot.contains("sticker")) look.sticker = marking::car_sticker(pilot["sticker"]);
    look.marking = marking::clean(pilot.value("marking", Record()), look.sticker);
    return look;
}

// A car portrait drawn by the tree's one portrait cache once the control is placed.
class PilotPortrait : public TextureRect {
public:
    PilotPortrait(const Record& pilot, Vector2 extent, bool truck)
        : TextureRect("VehiclePortrait"), pilot_(pilot), extent_(extent), truck_(truck) {
        ignore_texture_size = true;
        stretch_mode = Stretch::KeepAspectCentered;
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void ready() override {
        if (!tree()) return;
        if (truck_) {
            show_truck();
            return;
        }
        Node* root = tree()->root();
        auto* cache = dynamic_cast<PortraitCache*>(root->find_child("PilotPortraits", false));
        if (!cache) cache = root->add(std::make_unique<PortraitCache>("PilotPortraits"));
        const int w = std::clamp(static_cast<int>(std::max(extent_.x, extent_.y * 5.0f / 3.0f) * 2.0f), 64, 512);
        set_texture(cache->portrait(look_of(pilot_), w, std::clamp(w * 3 / 5, 40, 320)));
    }

private:
    // The Fugitif truck in the pilot's look, drawn once by a still truck preview of the row's size
    // over a transparent background (it draws again only when the row is resized or shown).
    void show_truck() {
        auto made = std::make_unique<TruckPreview>("TruckPortrait");
        TruckPreview* truck = made.get();
        const int w = std::clamp(static_cast<int>(std::max(extent_.x, extent_.y * 5.0f / 3.0f) * 2.0f), 64, 512);
        truck->viewport->width = w;
        truck->viewport->height = std::clamp(w * 3 / 5, 40, 320);
        truck->viewport->transparent_bg = true;
        if (auto* env = dynamic_cast<WorldEnvironment*>(truck->viewport->find_child("TruckPreviewEnvironment", false)))
            env->environment->background_mode = BackgroundMode::ClearColor;
        truck->mouse_filter = MouseFilter::Ignore;
        truck->set_custom_minimum_size(Vector2());
        truck->stretch_mode = Stretch::KeepAspectCentered;
        add(std::move(made));
        truck->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        truck->show_pilot(pilot_);
    }

    Record pilot_;
    Vector2 extent_;
    bool truck_;
};

}  // namespace

void install() {
    pilot_art::Makers m;
    m.avatar_picture = [](std::string_view id) { return identity::texture(id); };
    m.clean_avatar = [](const Record& pilot) {
        return records::get_text(pilot_identity::clean(pilot.is_object() ? pilot : Record::object()), "avatar", "helmet");
    };
    // The public identity knows the earlier badge families only; a badge of the achievements
    // catalogue (at most 32 characters) is as known.
    m.clean_badge = [](const Record& value) -> std::string {
        if (std::string known = pilot_identity::badge(value); !known.empty()) return known;
        if (!value.is_string() || value.get_ref<const std::string&>().size() > 32) return "";
        for (const Record& definition : achievements::catalog())
            if (records::get_text(definition, "id") == value.get_ref<const std::string&>()) return value.get<std::string>();
        return "";
    };
    m.badge_picture = [](const Record& definition) { return badge_catalogue::texture_for(definition); };
    m.portrait = [](const Record& pilot, Vector2 extent, bool truck) -> std::unique_ptr<Control> {
        return std::make_unique<PilotPortrait>(pilot.is_object() ? pilot : Record::object(), extent, truck);
    };
    pilot_art::install(std::move(m));
    // A report opens the recent players with an account service of its own, gone with the screen.
    report_entry::install([](Node& source) {
        auto* account = source.add(std::make_unique<AccountService>());
        PrivacyScreen* screen = PrivacyScreen::open(source, account, Record::object(), "recent");
        if (!screen || screen->service == nullptr || screen->is_queued_for_deletion()) {
            account->queue_free();
            return;
        }
        screen->tree_exiting.connect(account, [account] { account->queue_free(); });
    });
}

}  // namespace velkstra::game::result_pictures
