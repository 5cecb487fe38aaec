/*
 * Builds and drives a page with a pack list, a pack detail view and a season track. Actions change
 * a few selection fields (section, pack, reward, preview model) and then call `refresh`, which
 * destroys the body and rebuilds it from those fields. The header and the portrait cache live
 * outside the body and survive each rebuild. `setup` has to run before anything can be shown.
 * Widgets inside the body defer their action through the tree, since the rebuild destroys the very
 * widget whose signal is running.
 */
#include "game/menu/store_page.hpp"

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
#include "engine/core/translation.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/cosmetics/season_progress.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/garage/car_preview.hpp"
#include "game/garage/portrait_cache.hpp"
#include "game/garage/vehicle_stats.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/pack_presentation.hpp"
#include "game/menu/season_pass.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

StorePage::StorePage() : MenuPage("StorePage") { set_anchors_and_offsets_preset(LayoutPreset::FullRect); }

// Creates the permanent frame once: header, tabs, scroll area and an empty body. Header order
// matters, because `refresh` puts the pass button back at index 1, between the heading and the
// tabs.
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
        // The value is copied into a string because the handler outlives this call. The switch is
        // deferred so that the page is rebuilt after the press has been fully delivered.
        added->pressed.connect(this, [this, v = std::string(value)] {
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

// Any value other than "track" opens the packs. Clearing both ids drops the previous selection, so
// the track picks its default reward again.
void StorePage::show_section(const std::string& value) {
    section = value == "track" ? "track" : "packs";
    pack_id.clear();
    reward_id.clear();
    refresh();
}

void StorePage::refresh() {
    // Before `setup` there is neither a body to fill nor a garage to read, so the call does
    // nothing.
    if (!body || !garage_) return;
    // The pass button lives in the header between rebuilds, so clearing the body keeps it.
    if (pass_button->parent() != header) {
        // Ownership moves with the returned handle. The button must leave its old parent before
        // the loop below, otherwise it would be destroyed with the body and `pass_button` would
        // dangle.
        auto kept = pass_button->parent()->remove_child(pass_button);
        header->add_child(std::move(kept));
        header->move_child(pass_button, 1);
    }
    // The handle returned by `remove_child` is dropped, which destroys the widget and all its
    // children. Pointers to body widgets kept from an earlier build are invalid from here on.
    while (body->child_count() > 0) {
        Node* old = body->children().back().get();
        body->remove_child(old);
    }
    scroll->set_scroll_vertical(0);
    const bool track = section == "track";
    // The track layout fills the visible area and does not scroll vertically, so the body expands
    // with it. The pack views take their natural height and scroll when they are taller.
    scroll->vertical_scroll_mode = track ? ScrollContainer::ScrollMode::Disabled : ScrollContainer::ScrollMode::Auto;
    body->size_flags_vertical = track ? size_flags::ExpandFill : size_flags::Fill;
    heading->set_visible(section == "packs");
    pass_button->set_visible(track);
    // A detail view keeps the tab it was opened from highlighted.
    const std::string shown = section == "detail" ? previous_section : section;
    ui_style::selected_button(*packs_tab, shown != "track");
    ui_style::selected_button(*track_tab, shown == "track");
    if (!track) {
        body->separation = 12;
        // A pack id that the catalogue no longer knows falls through to the pack list, and the
        // section is reset to match what is drawn.
        if (section == "detail" && !store_catalog::pack(pack_id).empty()) {
            pack_presentation::detail(*this);
            return;
        }
        section = "packs";
        pack_id.clear();
        pack_presentation::catalog(*this);
        return;
    }
    body->separation = 6;
    pass_button->set_text("PASS ACQUIS");
    pass_button->set_disabled(true);
    const Record ledger = achievements::data(profiles::active());
    const Record progress = season_progress::view(ledger);
    const std::vector<Record> entries = store_catalog::track();
    const Record current = store_catalog::item(reward_id);
    // Keeps the current reward only if it is ready and its offer starts with "season1". A reward
    // left from a pack fails this test and is replaced by a default.
    const bool season_reward = current.is_object() && current.value("ready", false) &&
                               current.value("offer", std::string()).starts_with("season1");
    if (!season_reward && !entries.empty()) {
        const long long level = progress.value("level", 0LL);
        // The level serves as an index, held inside the list. With 30 entries, level 4 selects
        // `entries[4]` and level 30 selects `entries[29]`. The caller has already excluded an
        // empty list, for which the upper bound would be -1.
        const std::size_t at = static_cast<std::size_t>(std::clamp<long long>(level, 0, static_cast<long long>(entries.size()) - 1));
        reward_id = entries[at].value("id", std::string());
    }
    auto* pass = body->add(std::make_unique<SeasonPassLayout>());
    pass->set_name("SeasonPassLayout");
    pass->size_flags_horizontal = size_flags::ExpandFill;
    pass->size_flags_vertical = size_flags::ExpandFill;
    pass->portraits = portraits();
    pass->setup(ledger, progress, garage_->selected_vehicle, reward_id, pass_button);
    // The strip belongs to the body that `refresh` destroys, so the work waits until its signal
    // has finished. The id is copied into the deferred call for the same reason.
    pass->strip->reward_selected.connect(this, [this](std::string id) {
        if (!tree()) return;
        tree()->call_deferred(this, [this, id] {
            reward_id = id;
            refresh();
        });
    });
}

// Returns false outside the detail view, telling the caller that nothing was handled here. From a
// detail view it restores the section saved by `open_pack`; the saved reward comes back only for
// the track, since the pack list has no selected reward.
bool StorePage::back() {
    if (section != "detail") return false;
    section = previous_section == "track" ? "track" : "packs";
    reward_id = section == "track" ? previous_reward_id : std::string();
    pack_id.clear();
    refresh();
    return true;
}

void StorePage::open_pack(const std::string& id) {
    const Record offer = store_catalog::pack(id);
    if (offer.empty()) return;
    // Saved only on entry from another section. Opening a second pack from within a detail view
    // keeps the first return point, so `back` does not lead to another detail.
    if (section != "detail") {
        previous_section = section;
        previous_reward_id = reward_id;
    }
    pack_category = "vehicle";
    pack_id = id;
    const int fallback = garage_ ? garage_->selected_vehicle : 0;
    // Passes -1 instead of the model chosen in an earlier pack, so that choice does not carry
    // over.
    pack_preview_model = store_catalog::preview_vehicle(id, -1, fallback);
    const Record& items = offer["items"];
    // The first item listed in the pack starts selected; a pack without items leaves the selection
    // empty.
    reward_id = items.empty() ? std::string() : items[0].get<std::string>();
    section = "detail";
    refresh();
}

// Adds wrapped secondary text that ignores the pointer, so it does not get in the way of dragging
// the scroll area. The label is returned so that callers can name it.
Label* StorePage::copy(Container& parent, const std::string& text, int size) {
    auto* l = parent.add(ui_style::label(text, size, false, ui_style::MUTED));
    l->autowrap = true;
    l->mouse_filter = MouseFilter::Ignore;
    l->size_flags_horizontal = size_flags::ExpandFill;
    return l;
}

// Reserves 310 units for the rest of the page, then keeps the preview between 180 and 620: a
// height of 720 gives 410, 480 gives 180 rather than 170, and 1000 gives 620 rather than 690.
float StorePage::preview_height(float visible_height) { return std::clamp(visible_height - 310.0f, 180.0f, 620.0f); }

// Prefers the whole viewport, and falls back to the page's own size when it is not attached to a
// UI root.
Vector2 StorePage::visible_size() const {
    if (const UiRoot* ui = ui_root()) return ui->viewport_size();
    return size();
}

// Created on first use as a child of the page, not of the body, so rebuilding the body does not
// throw the cache away.
PortraitCache* StorePage::portraits() {
    if (!portraits_) portraits_ = emplace_child<PortraitCache>("StorePortraits");
    return portraits_;
}

// Shows a flat picture for avatars and for items that are not ready, and a turnable car for the
// rest. An empty entry counts as not ready, so it takes the picture route and gets a blank name.
void StorePage::preview(Container& parent, const Record& entry) {
    const float h = preview_height(visible_size().y);
    const std::string kind = entry.is_object() ? entry.value("kind", std::string()) : std::string();
    const bool ready = !entry.empty() && entry.value("ready", false);
    if (kind == "avatar" || !ready) {
        auto* pic = parent.emplace_child<TextureRect>(kind == "avatar" ? "StoreAvatarPreview" : "StoreItemPreview");
        pic->ignore_texture_size = true;
        pic->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
        pic->mouse_filter = MouseFilter::Ignore;
        pic->set_custom_minimum_size({0, h});
        pic->set_texture(pack_presentation::thumbnail(*this, entry, static_cast<int>(h)));
    } else {
        GarageMenu& g = *garage_;
        // Starts from the pilot's current look and then replaces only what the item affects, so a
        // vehicle is shown with the paint and markings already selected.
        CarSelection look{g.selected_vehicle, g.selected_paint, g.selected_number, g.selected_livery, g.selected_sticker,
                          g.selected_marking, {}};
        const int model = store_catalog::preview_vehicle(pack_id, pack_preview_model, g.selected_vehicle);
        const std::string id = entry.value("id", std::string());
        if (kind == "vehicle") {
            // A vehicle item shows its own model; the model chosen for the pack is used only if
            // the item names none.
            look.vehicle = entry.value("model", model);
        } else {
            look.vehicle = model;
            if (kind == "paint") {
                look.paint = id;
                // Livery and marking are reset so that they do not cover the paint being shown.
                look.livery = "plain";
                look.marking = "none";
            } else if (kind == "livery") {
                look.livery = id;
                look.marking = "none";
            } else if (kind == "sticker") {
                look.sticker = id;
                look.marking = "sticker";
            }
        }
        // Takes 48 % of the visible width but at least 320: a width of 1280 gives 614, while 600
        // would give 288 and is raised to 320.
        const int width = std::max(320, static_cast<int>(visible_size().x * 0.48f));
        auto* car = parent.add(std::make_unique<CarPreview>("StoreCarPreview", width, static_cast<int>(h)));
        car->set_custom_minimum_size({0, h});
        car->size_flags_horizontal = size_flags::ExpandFill;
        car->focus_vehicle = true;
        car->showroom();
        car->show_car(look);
    }
    auto* name = parent.add(ui_style::label(entry.is_object() ? entry.value("name", std::string()) : std::string(), 24, true));
    name->set_name("StorePreviewName");
    name->horizontal_alignment = HorizontalAlignment::Center;
    name->mouse_filter = MouseFilter::Ignore;
    // The same condition as the car branch above, so the turning hint does not appear under a flat
    // picture.
    if (ready && kind != "avatar") {
        auto* hint = parent.add(ui_style::label("Glisse pour tourner · 360°", 15, false, ui_style::MUTED));
        hint->set_name("StorePreviewHint");
        hint->horizontal_alignment = HorizontalAlignment::Center;
        hint->mouse_filter = MouseFilter::Ignore;
    }
}

// Lists the figures of one vehicle of the pack, with a selector when several are ready. A pack
// with no ready vehicle adds nothing, not even an empty panel.
void StorePage::vehicle_attributes(Container& parent) {
    const pack_presentation::Composition c = pack_presentation::composition(store_catalog::pack(pack_id));
    std::vector<Record> ready;
    for (const Record& v : c.vehicles)
        if (v.value("ready", false)) ready.push_back(v);
    if (ready.empty()) return;
    // Resolved from the same three inputs as in `preview`, so the figures describe the model on
    // which the pack's paints, liveries and stickers are shown.
    const int model = store_catalog::preview_vehicle(pack_id, pack_preview_model, garage_ ? garage_->selected_vehicle : 0);
    auto* panel = parent.emplace_child<PanelContainer>("PackVehicleStats");
    panel->set_style(ui_style::panel());
    auto* column = panel->emplace_child<VBoxContainer>("PackVehicleStatsColumn");
    column->separation = 6;
    // The model is checked against the catalogue before indexing; outside it, the title simply has
    // no vehicle name.
    const std::string shown = model >= 0 && model < static_cast<int>(vehicle_catalog::NAMES.size())
                                  ? std::string(vehicle_catalog::NAMES[static_cast<std::size_t>(model)])
                                  : std::string();
    auto* title = column->add(ui_style::label(translation::translate("CARACTÉRISTIQUES") + " · " + translation::translate(shown), 17, true));
    title->set_name("PackVehicleStatsTitle");
    title->autowrap = true;
    if (ready.size() >= 2) {
        auto* selector = column->emplace_child<HBoxContainer>("PackVehicleSelector");
        selector->separation = 6;
        for (const Record& v : ready) {
            const int m = v.value("model", -1);
            auto b = pack_presentation::compact_button(v.value("name", std::string()), false, visible_size().x < 1000 ? 12 : 15);
            b->set_name("PackVehicle_" + std::to_string(m));
            b->clip_text = true;
            b->size_flags_horizontal = size_flags::ExpandFill;
            ui_style::selected_button(*b, m == model);
            Button* added = selector->add(std::move(b));
            // Choosing a vehicle rebuilds the body and destroys this button, hence the deferral.
            // The model is captured by value because `ready` is gone by the time of a press.
            added->pressed.connect(added, [this, added, m] {
                if (added->tree()) added->tree()->call_deferred(this, [this, m] { select_pack_vehicle(m); });
            });
        }
    }
    auto* grid = column->emplace_child<GridContainer>("VehicleAttributes");
    grid->columns = 2;
    grid->h_separation = 8;
    grid->v_separation = 2;
    const bool english = translation::locale() == "en";
    for (const auto& row : vehicle_stats::rows(model, english, [](std::string_view t) { return translation::translate(std::string(t)); })) {
        auto* label = grid->add(ui_style::label(row.label, 14, false, ui_style::MUTED));
        label->size_flags_horizontal = size_flags::ExpandFill;
        label->set_text_overrun(Label::Overrun::Ellipsis);
        auto* value = grid->add(ui_style::label(row.value, 14, true));
        value->horizontal_alignment = HorizontalAlignment::Right;
        value->tooltip_text = row.tooltip;
        // Unlike the plain texts of the page, this label takes the pointer so that its tooltip can
        // appear.
        value->mouse_filter = MouseFilter::Stop;
    }
}

// Accepts an id only if the open pack lists it and the item is ready; otherwise the selection and
// the page stay as they are. The category follows the chosen item, so the two remain consistent
// when the detail view is rebuilt.
void StorePage::select_pack_item(const std::string& id) {
    const Record offer = store_catalog::pack(pack_id);
    if (offer.empty()) return;
    const Record& items = offer["items"];
    if (std::none_of(items.begin(), items.end(), [&](const Record& i) { return i.get<std::string>() == id; })) return;
    const Record entry = store_catalog::item(id);
    if (entry.empty() || !entry.value("ready", false)) return;
    reward_id = id;
    pack_category = pack_presentation::category(entry);
    refresh();
}

// A model that the pack does not contain changes nothing.
void StorePage::select_pack_vehicle(int model) {
    for (const Record& v : pack_presentation::composition(store_catalog::pack(pack_id)).vehicles) {
        if (v.value("model", -1) != model) continue;
        pack_preview_model = model;
        // The selected reward moves only if it is itself a vehicle, because `preview` would
        // otherwise keep drawing the old vehicle's own model. A selected paint or livery stays
        // selected and is shown on the new model.
        if (store_catalog::item(reward_id).value("kind", std::string()) == "vehicle") reward_id = v.value("id", std::string());
        refresh();
        return;
    }
}

// The disabled button acts as a status plate, not as an action; nothing is connected to it.
void StorePage::acquired_block(Container& parent) {
    auto b = ui_style::button("PACK ACQUIS", true, 20);
    b->set_name("PackAcquired");
    b->set_disabled(true);
    b->set_custom_minimum_size({0, 46});
    parent.add(std::move(b));
    copy(parent, "Accessible à tous les pilotes de ce compte.", 15)->set_name("PackAcquiredNote");
}

}  // namespace velkstra::game
