#include "game/menu/standin_pages.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/ui/translation.hpp"
#include "game/account/account_service.hpp"
#include "game/menu/friends_overlay.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/online/modes.hpp"
#include "game/social/online_friends.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

bool StorePage::back() {
    if (section != "detail") return false;
    section = previous_section.empty() ? "packs" : previous_section;
    reward_id = previous_reward_id;
    pack_id.clear();
    return true;
}

std::string WeeklyService::countdown(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(0, seconds);
    const std::int64_t days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    char out[48];
    if (days >= 1)
        std::snprintf(out, sizeof out, translation::english() ? "%lld d %02lld h" : "%lld j %02lld h",
                      static_cast<long long>(days), static_cast<long long>(hours));
    else
        std::snprintf(out, sizeof out, "%02lld h %02lld min", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(minutes));
    return out;
}

void OnlinePage::open_friends() {
    ++friends_opened;
    if (!garage_ || !garage_->tree()) return;
    SceneTree& tree = *garage_->tree();
    if (auto* shown = tree.root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false); shown && !shown->is_queued_for_deletion())
        return;
    OnlineFriends* service = OnlineFriends::shared(tree);
    auto overlay = std::make_unique<FriendsOverlay>();
    FriendsOverlay* raw = overlay.get();
    tree.root()->add_child(std::move(overlay));
    GarageMenu* garage = garage_;
    raw->setup(FriendsOverlay::Page{this, garage->store_account, [garage] { garage->navigate("garage"); }, [garage] { garage->navigate("online"); }},
               *service);
    AccountService* account = garage->store_account;
    if (!account) return;
    const Record probe{{"action", "capabilities"}, {"build", std::string(modes::BUILD)},
                       {"client_features", Record::array({"party_shared_session_v1", "pilot_social_v1"})}, {"social_version", 1}};
    account->call_rpc("qz_online", probe, [alive = Handle<OnlineFriends>(service), garage = Handle<GarageMenu>(garage)](Record reply) {
        OnlineFriends* s = alive.get();
        GarageMenu* g = garage.get();
        if (!s || !g || !records::get_bool(reply, "ok")) return;
        s->configure(records::get_record(reply, "value"), [garage] {
            GarageMenu* menu = garage.get();
            return menu ? menu->profile() : Record::object();
        });
        s->command("view");
    });
}

WeeklyPage::WeeklyPage() : PendingPage("WeeklyPage", "DÉFI DE LA SEMAINE") {}

void WeeklyPage::setup(GarageMenu& garage, bool board) {
    MenuPage::setup(garage);
    leaderboard = board;
    set_name(board ? "WeeklyBoardPage" : "WeeklyPage");
    auto* back = emplace_child<ColorRect>("WeeklyBackground", ui_style::PAPER);
    back->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    back->mouse_filter = MouseFilter::Ignore;
    move_child(back, 0);
    auto* column = find_child_as<VBoxContainer>("PendingColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 24);
    if (Label* title = column->find_child_as<Label>("WeeklyPageTitle")) title->set_text(board ? "CLASSEMENT DE LA SEMAINE" : "DÉFI DE LA SEMAINE");
    auto b = ui_style::button("‹  RETOUR", false);
    b->set_name(board ? "WeeklyBoardBack" : "WeeklyBack");
    b->size_flags_horizontal = size_flags::ShrinkBegin;
    column->add(std::move(b))->pressed.connect(this, [this] { garage_->go_back(); });
}

}  // namespace velkstra::game
