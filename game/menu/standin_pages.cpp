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

}  // namespace velkstra::game
