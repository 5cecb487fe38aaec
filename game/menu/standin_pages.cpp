#include "game/menu/standin_pages.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/ui/translation.hpp"
#include "game/menu/garage_menu.hpp"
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
