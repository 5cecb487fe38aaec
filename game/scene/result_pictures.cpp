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
    if (pilot.contains("paint")) look.paint = car_paint::clean(pilot["paint"]);
    // A colour of its own (bots, drawn cars) wins over the paint id when it reads as one.
    const std::string color = records::get_text(pilot, "paint_color");
    if (color.size() <= 9 && Color::parse_hex(color)) look.paint_color = color;
    if (pilot.contains("number")) look.number = car_number::clean(pilot["number"]);
    if (pilot.contains("livery")) look.livery = marking::car_livery(pilot["livery"]);
    if (pilot.contains("sticker")) look.sticker = marking::car_sticker(pilot["sticker"]);
    look.marking = marking::clean(pilot.value("marking", Record()), look.sticker);
    return look;
}

// A car or truck portrait from the tree's one portrait cache, asked for when the control enters
// the tree and again whenever it is shown while it has no picture.
class PilotPortrait : public TextureRect {
public:
    PilotPortrait(const Record& pilot, Vector2 extent, bool truck)
        : TextureRect("VehiclePortrait"), pilot_(pilot), extent_(extent), truck_(truck) {
        ignore_texture_size = true;
        stretch_mode = Stretch::KeepAspectCentered;
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void ready() override { ask(); }
    void visibility_notification() override {
        if (is_visible_in_tree() && (!texture || texture->width() <= 1)) ask();
    }

private:
    void ask() {
        if (!tree()) return;
        Node* root = tree()->root();
        auto* cache = dynamic_cast<PortraitCache*>(root->find_child("PilotPortraits", false));
        if (!cache) cache = root->add(std::make_unique<PortraitCache>("PilotPortraits"));
        const int w = std::clamp(static_cast<int>(std::max(extent_.x, extent_.y * 5.0f / 3.0f) * 2.0f), 64, 512);
        PortraitKind kind;
        kind.truck = truck_;
        set_texture(cache->portrait(look_of(pilot_), w, std::clamp(w * 3 / 5, 40, 320), kind));
    }

    Record pilot_;
    Vector2 extent_;
    bool truck_;
};

// The Fugitif truck in a pilot's look, drawn still over a transparent background.
TruckView truck_view(const Record& pilot, int width, int height) {
    auto made = std::make_unique<TruckPreview>("TruckPortrait");
    TruckPreview* truck = made.get();
    truck->mouse_filter = MouseFilter::Ignore;
    truck->set_custom_minimum_size(Vector2());
    // The preview draws its viewport at twice the control's size.
    truck->set_size(Vector2(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f));
    truck->viewport->transparent_bg = true;
    if (auto* env = dynamic_cast<WorldEnvironment*>(truck->viewport->find_child("TruckPreviewEnvironment", false)))
        env->environment->background_mode = BackgroundMode::ClearColor;
    truck->show_pilot(pilot);
    TruckView view;
    view.viewport = truck->viewport;
    view.control = std::move(made);
    return view;
}

}  // namespace

void install() {
    PortraitCache::install_truck_views(truck_view);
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
