/*
 * Runs the store page as a fixed header over a body that is thrown away and rebuilt. setup()
 * creates the widgets once and fills in no section; show_section(), back() and a reward choice
 * change the selection strings and then call refresh(), which draws from them. The pass button is
 * shared between the header and the season pass layout, so refresh() has to take it back before it
 * empties the body.
 */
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
#include "game/cosmetics/season_progress.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/season_pass.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

StorePage::StorePage() : MenuPage("StorePage") { set_anchors_and_offsets_preset(LayoutPreset::FullRect); }

void StorePage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* column = emplace_child<VBoxContainer>("StoreColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 12;
    column->mouse_filter = MouseFilter::Pass;
    header = column->emplace_child<HBoxContainer>("StoreHeader");
    header->separation = 12;
    heading = header->add(ui_style::label("BOUTIQUE", 44, true));
    heading->set_name("StorePageTitle");
    heading->size_flags_horizontal = size_flags::ExpandFill;
    auto pass = ui_style::button("PASS ACQUIS", true, 20);
    pass->set_name("StorePassButton");
    pass->set_custom_minimum_size({180, 46});
    pass_button = header->add(std::move(pass));
    pass_button->hide();
    auto tab = [this](const char* name, const char* text, const char* value) {
        auto b = ui_style::button(text, false, 20);
        b->set_name(name);
        b->set_custom_minimum_size({150, 46});
        Button* added = header->add(std::move(b));
        added->pressed.connect(this, [this, v = std::string(value)] {
            // The value is copied into the deferred call, so the section changes after the press
            // has been handled. Outside a tree the press does nothing.
            if (tree()) tree()->call_deferred(this, [this, v] { show_section(v); });
        });
        return added;
    };
    packs_tab = tab("StorePacksTab", "LES PACKS", "packs");
    track_tab = tab("StoreTrackTab", "PASS SAISON 1", "track");
    scroll = column->emplace_child<TouchScroll>("StoreScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    body = scroll->emplace_child<VBoxContainer>("StoreBody");
    body->size_flags_horizontal = size_flags::ExpandFill;
    body->separation = 12;
    body->mouse_filter = MouseFilter::Pass;
}

void StorePage::show_section(const std::string& value) {
    // Normalises the value, so a pack detail can't be opened from here. Clearing the reward makes
    // the track choose one again from the player's level.
    section = value == "track" ? "track" : "packs";
    pack_id.clear();
    reward_id.clear();
    refresh();
}

void StorePage::refresh() {
    if (!body || !garage_) return;
    // The pass button lives in the header between rebuilds, so clearing the body keeps it.
    if (pass_button->parent() != header) {
        // remove_child() hands over ownership, and the button must be held until the header has it
        // again. Left in the body it would be destroyed below and `pass_button` would dangle.
        // Index 1 is its place from setup(), between the heading and the tabs.
        auto kept = pass_button->parent()->remove_child(pass_button);
        header->add_child(std::move(kept));
        header->move_child(pass_button, 1);
    }
    while (body->child_count() > 0) {
        Node* old = body->children().back().get();
        body->remove_child(old);
    }
    scroll->set_scroll_vertical(0);
    const bool track = section == "track";
    // The track fills the height of the page and doesn't scroll vertically; other sections keep
    // their natural height and scroll when they need to.
    scroll->vertical_scroll_mode = track ? ScrollContainer::ScrollMode::Disabled : ScrollContainer::ScrollMode::Auto;
    body->size_flags_vertical = track ? size_flags::ExpandFill : size_flags::Fill;
    heading->set_visible(section == "packs" || section == "detail");
    pass_button->set_visible(track);
    // A pack detail has no tab of its own, so the tab of the section it was opened from stays lit.
    const std::string shown = section == "detail" ? previous_section : section;
    ui_style::selected_button(*packs_tab, shown != "track");
    ui_style::selected_button(*track_tab, shown == "track");
    if (!track) {
        // "detail" is left as it is, because back() tests for it to know that there is something
        // to leave.
        if (section != "detail") section = "packs";
        auto* note = body->add(ui_style::label("Cette page arrive bientôt.", 22, false, ui_style::MUTED));
        note->set_name("StorePageNote");
        return;
    }
    body->separation = 6;
    pass_button->set_text("PASS ACQUIS");
    pass_button->set_disabled(true);
    const Record ledger = achievements::data(profiles::active());
    const Record progress = season_progress::view(ledger);
    const std::vector<Record> entries = store_catalog::track();
    const Record current = store_catalog::item(reward_id);
    // A reward stays selected only if the catalogue has it ready and its offer starts with
    // "season1"; an empty or outdated id falls through to the default below.
    const bool season_reward = current.is_object() && current.value("ready", false) &&
                               current.value("offer", std::string()).starts_with("season1");
    if (!season_reward && !entries.empty()) {
        const long long level = progress.value("level", 0LL);
        // The level serves as an index into the track. With 30 entries, level 45 selects entry 29
        // and a negative level entry 0. The empty check above matters: clamping to an upper bound
        // of -1 would be undefined.
        const std::size_t at = static_cast<std::size_t>(std::clamp<long long>(level, 0, static_cast<long long>(entries.size()) - 1));
        reward_id = entries[at].value("id", std::string());
    }
    auto* pass = body->add(std::make_unique<SeasonPassLayout>());
    pass->set_name("SeasonPassLayout");
    pass->size_flags_horizontal = size_flags::ExpandFill;
    pass->size_flags_vertical = size_flags::ExpandFill;
    pass->setup(ledger, progress, garage_->selected_vehicle, reward_id, pass_button);
    pass->strip->reward_selected.connect(this, [this](std::string id) {
        if (!tree()) return;
        // The strip that emits this signal sits in the body that refresh() destroys, so the
        // rebuild waits until the emission is over.
        tree()->call_deferred(this, [this, id] {
            reward_id = id;
            refresh();
        });
    });
}

bool StorePage::back() {
    // False tells the caller that nothing was consumed here. From a detail it returns to the
    // earlier section, "packs" if none was noted, and restores the earlier reward for the track
    // alone.
    if (section != "detail") return false;
    section = previous_section.empty() ? "packs" : previous_section;
    reward_id = section == "track" ? previous_reward_id : std::string();
    pack_id.clear();
    refresh();
    return true;
}

}  // namespace velkstra::game
