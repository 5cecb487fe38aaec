/*
 * Builds the whole garage page once, in the constructor, and from then on rewrites it from the
 * selection. Most handlers change the selection or the page's own preview state and then call
 * refresh, which redresses the car when its look differs, rebuilds the cosmetic cards and ends in
 * apply_layout. A preview is just an id and a kind held by the page: it changes the car on the
 * stage and the status line but never the selection. A save's outcome goes through report before
 * refresh, so that the status line can show it. The layout also runs on its own when the page or
 * its right column is resized, and rebuilds the cards if their height changed.
 */
#include "game/garage/garage_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/garage/car_preview.hpp"
#include "game/garage/portrait_cache.hpp"
#include "game/garage/vehicle_art.hpp"
#include "game/garage/identity.hpp"
#include "game/garage/vehicle_stats.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {
constexpr float GRID_GUTTER = 6.0f;

// The ids are also the values of section_, which entries, build_cards and refresh compare as text,
// so renaming one here means renaming it there too.
constexpr std::array<std::pair<const char*, const char*>, 4> TABS = {
    {{"number", "NUMÉRO"}, {"motif", "MOTIF"}, {"livery", "PEINTURE"}, {"sticker", "STICKER"}}};
// "solid" is the special one: entries lists the plain paints for it, while the other ids are
// handed to livery_catalog::entries.
constexpr std::array<std::pair<const char*, const char*>, 5> PAINT_THEMES = {
    {{"solid", "UNIES"}, {"graffiti", "GRAFFITI"}, {"camo", "CAMOUFLAGES"}, {"graphic", "GRAPHIQUES"}, {"material", "MATIÈRES"}}};

// The clamp keeps the text at two digits, so 7 reads "N° 07", 120 reads "N° 99", and the small
// buffer is always long enough.
std::string number_text(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "N° %02d", std::clamp(n, 0, 99));
    return buffer;
}

// These liveries go together with the chosen paint; any other one stands in for it. equipped ticks
// no paint under such a wrap, and choose goes back to "plain" when a paint is picked.
bool procedural(std::string_view livery) { return livery == "plain" || livery == "stripes" || livery == "checks"; }

// The parent takes ownership of the button; the pointer returned is only borrowed and holds for as
// long as the parent keeps the node.
Button* add_button(Node& parent, const std::string& name, const std::string& text, bool accent = false, int size = 18) {
    auto b = ui_style::button(text, accent, size);
    b->set_name(name);
    return parent.add(std::move(b));
}

Label* add_label(Node& parent, const std::string& name, const std::string& text, int size = 16, bool heading = false,
                 const Color& colour = ui_style::INK) {
    auto l = ui_style::label(text, size, heading, colour);
    l->set_name(name);
    return parent.add(std::move(l));
}

// The store's item of a vehicle id ("" for none), whose offer names where the vehicle comes from.
std::string_view vehicle_item_id(int model) {
    for (const catalog_v2::CatalogueItem& item : catalog_v2::ITEMS)
        if (item.kind == "vehicle" && item.model == model) return item.id;
    return {};
}

}  // namespace

// english_ reads the member actions_ because the parameter has already been moved from. Members
// are initialised in the order the class declares them, so actions_ has to be declared before
// english_.
GaragePage::GaragePage(GarageSelection& selection, Actions actions)
    : HBoxContainer("GaragePage"), selection_(selection), actions_(std::move(actions)), english_(actions_.english) {
    separation = 22;
    size_flags_horizontal = size_flags::ExpandFill;
    size_flags_vertical = size_flags::ExpandFill;

    auto* left = emplace_child<VBoxContainer>("VehicleColumn");
    left->size_flags_horizontal = size_flags::ExpandFill;
    left->size_flags_stretch_ratio = 1.15f;
    title_ = add_label(*left, "VehicleTitle", "", 36, true);
    description_ = add_label(*left, "VehicleDescription", "", 16, false, ui_style::MUTED);
    auto* stage = left->emplace_child<HBoxContainer>("Stage");
    stage->size_flags_vertical = size_flags::ExpandFill;
    // Some node names are part of how the page works: apply_layout and refresh look up
    // "Characteristics", "RotateHint", "CustomizeTitle", "CourseButton", "VehicleStripScroll" and
    // "CustomizationColumn" by name and pass over what they do not find. A renamed node would stop
    // being updated without any error.
    auto* characteristics = stage->emplace_child<VBoxContainer>("Characteristics");
    characteristics->set_custom_minimum_size(Vector2(240, 0));
    // The rows are made empty here and filled by refresh, which pairs row i with entry i of
    // vehicle_stats::rows, so both must keep the same order.
    for (int i = 0; i < 13; ++i) {
        // The heading is created just before the first row that is not a driving one.
        // DRIVING_COUNT has to lie between 0 and 12, or the heading would never be made and
        // refresh would write through a null pointer.
        if (i == vehicle_stats::DRIVING_COUNT) {
            characteristics->emplace_child<Separator>("RatingSeparator")->color = ui_style::LINE;
            coliseum_heading_ = add_label(*characteristics, "ColiseumHeading", "COLISÉEUM", 16, true);
        }
        auto* row = characteristics->emplace_child<HBoxContainer>("Rating" + std::to_string(i));
        Label* caption = add_label(*row, "RatingLabel" + std::to_string(i), "", 15, false, ui_style::MUTED);
        caption->size_flags_horizontal = size_flags::ExpandFill;
        Label* value = add_label(*row, "RatingValue" + std::to_string(i), "", 15, true);
        rating_rows_.emplace_back(caption, value);
    }
    auto* stage_column = stage->emplace_child<VBoxContainer>("StageColumn");
    stage_column->size_flags_horizontal = size_flags::ExpandFill;
    auto* stage_row = stage_column->emplace_child<HBoxContainer>("StageButtons");
    close_preview_ = add_button(*stage_row, "ClosePreview", "Fermer l’aperçu");
    // The preview is cleared before refresh because refresh works out the car, the framed card,
    // the status and this button's visibility from preview_id_.
    close_preview_->pressed.connect(this, [this] {
        end_preview();
        refresh();
    });
    auto* recenter = add_button(*stage_row, "Recenter", "Recentrer");
    preview_ = stage_column->emplace_child<CarPreview>("GaragePreview", 640, 420);
    preview_->size_flags_vertical = size_flags::ExpandFill;
    preview_->set_custom_minimum_size(Vector2(240, 196));
    recenter->pressed.connect(this, [this] { preview_->recenter(); });
    add_label(*stage_column, "RotateHint", "Glisse pour tourner et incliner", 14, false, ui_style::MUTED);
    // Fourteen cards are wider than the column on a phone: the strip scrolls sideways.
    auto* strip_scroll = left->emplace_child<TouchScroll>("VehicleStripScroll");
    strip_scroll->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    // A card picks on any release that did not drag, however slow the tap.
    strip_scroll->tap_any_length = true;
    strip_scroll->set_custom_minimum_size(Vector2(0, 64));
    auto* strip = strip_scroll->emplace_child<HBoxContainer>("VehicleStrip");
    // Each card shows its vehicle's portrait (drawn once, off-screen) over its name.
    portraits_ = emplace_child<PortraitCache>("VehiclePortraits");
    // The cards stay in id order in `vehicle_cards`; the strip shows them in the catalogue's order.
    vehicle_cards.assign(vehicle_catalog::COUNT, nullptr);
    // The lists get their full length first because the loop below follows the display order but
    // writes at the vehicle's id. That order has to name every id from 0 to COUNT − 1: refresh and
    // apply_layout use the entries without a null test.
    vehicle_art_.assign(vehicle_catalog::COUNT, nullptr);
    vehicle_names_.assign(vehicle_catalog::COUNT, nullptr);
    vehicle_sources_.assign(vehicle_catalog::COUNT, nullptr);
    vehicle_locks_.assign(vehicle_catalog::COUNT, nullptr);
    for (const int id : vehicle_catalog::display_order()) {
        Button* card = add_button(*strip, "VehicleCard" + std::to_string(id), "", false, 14);
        auto* column = card->emplace_child<VBoxContainer>("VehicleCardColumn");
        column->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 4);
        column->mouse_filter = MouseFilter::Ignore;
        column->separation = 2;
        auto* art = column->emplace_child<VehicleArt>("VehicleArt");
        art->size_flags_vertical = size_flags::ExpandFill;
        // Only the vehicle and the marking are set, so the portrait shows the model in the default
        // look and not in the pilot's own colours. refresh greys the picture of an unavailable
        // vehicle but never replaces it.
        CarSelection look;
        look.vehicle = id;
        look.marking = "none";
        art->set_texture(portraits_->portrait(look, 384, 128));
        Label* name = add_label(*column, "VehicleName", std::string(vehicle_catalog::NAMES[static_cast<std::size_t>(id)]), 14, true);
        name->horizontal_alignment = HorizontalAlignment::Center;
        // Where a vehicle comes from: the season pass or its pack; nothing for the line-up.
        Label* source = add_label(*column, "VehicleSource", "", 11, false, ui_style::MUTED);
        source->horizontal_alignment = HorizontalAlignment::Center;
        source->mouse_filter = MouseFilter::Ignore;
        identity::lock_mark(*card);
        const auto slot = static_cast<std::size_t>(id);
        vehicle_art_[slot] = art;
        vehicle_names_[slot] = name;
        vehicle_sources_[slot] = source;
        vehicle_locks_[slot] = card->find_child_as<Control>("LockMark", false);
        // A card is smaller than a cosmetic's: the padlock sits tighter in its top-right corner.
        if (vehicle_locks_[slot]) vehicle_locks_[slot]->set_offsets(-28, 1, -3, 33);
        // The id is captured by value, since the loop variable is gone by the time of a press.
        // report comes before refresh so that a failed save shows at once.
        card->pressed.connect(this, [this, id] {
            end_preview();
            report(selection_.select_vehicle(id));
            refresh();
        });
        vehicle_cards[slot] = card;
    }

    emplace_child<Separator>("ColumnSeparator", true)->color = ui_style::LINE;
    auto* right = emplace_child<VBoxContainer>("CustomizationColumn");
    right->size_flags_horizontal = size_flags::ExpandFill;
    right->separation = 6;
    auto* heading = right->emplace_child<HBoxContainer>("CustomizeHeading");
    add_label(*heading, "CustomizeTitle", "PERSONNALISER", 28, true)->size_flags_horizontal = size_flags::ExpandFill;
    // Opens the store at the pack that holds the previewed item, or at "packs" when pack_for names
    // none. Without an open_store action the press does nothing.
    add_button(*heading, "StoreButton", "BOUTIQUE", true)->pressed.connect(this, [this] {
        const std::string destination = store_catalog::pack_for(preview_id_);
        if (actions_.open_store) actions_.open_store(destination.empty() ? "packs" : destination);
    });
    auto* tab_row = right->emplace_child<HBoxContainer>("Tabs");
    for (const auto& [id, caption] : TABS) {
        Button* b = add_button(*tab_row, std::string("Tab_") + id, caption, false, 17);
        b->size_flags_horizontal = size_flags::ExpandFill;
        // The handler keeps its own copy of the id as a string, which is the type open_tab takes.
        b->pressed.connect(this, [this, tab = std::string(id)] { open_tab(tab); });
        tabs_.emplace_back(id, b);
    }
    summary_ = add_label(*right, "Summary", "", 14, false, ui_style::MUTED);

    auto* paint_themes = right->emplace_child<GridContainer>("PaintThemes");
    paint_themes->columns = 3;
    paint_themes_ = paint_themes;
    for (const auto& [id, caption] : PAINT_THEMES) {
        Button* b = add_button(*paint_themes, std::string("Theme_") + id, caption, false, 14);
        b->size_flags_horizontal = size_flags::ExpandFill;
        b->pressed.connect(this, [this, theme = std::string(id)] { open_theme(theme); });
        themes_.emplace_back(id, b);
    }
    auto* sticker_themes = right->emplace_child<GridContainer>("StickerThemes");
    sticker_themes->columns = 3;
    sticker_themes_ = sticker_themes;
    // Sticker themes join the paint themes in themes_ and share open_theme, which tells the two
    // apart by id alone. An id present in both lists would open as a paint theme, so the lists
    // must not overlap.
    for (const auto& [id, caption] : sticker_catalog::THEMES) {
        Button* b = add_button(*sticker_themes, "Theme_" + std::string(id), std::string(caption), false, 14);
        b->size_flags_horizontal = size_flags::ExpandFill;
        b->pressed.connect(this, [this, theme = std::string(id)] { open_theme(theme); });
        themes_.emplace_back(id, b);
    }

    auto* number_panel = right->emplace_child<VBoxContainer>("NumberPanel");
    number_panel_ = number_panel;
    add_label(*number_panel, "NumberHeading", "TON NUMÉRO", 21, true);
    auto* number_row = number_panel->emplace_child<HBoxContainer>("NumberButtons");
    number_hidden_ = add_button(*number_row, "NumberHidden", "MASQUÉ");
    number_shown_ = add_button(*number_row, "NumberShown", "AFFICHER");
    number_hidden_->pressed.connect(this, [this] {
        end_preview();
        // The button also looks selected when a sticker is the marking, and pressing it then must
        // not take the sticker off. Only a number is replaced by "none".
        if (selection_.current().marking == "number") report(selection_.select_marking("none"));
        refresh();
    });
    number_shown_->pressed.connect(this, [this] {
        end_preview();
        report(selection_.select_marking("number"));
        refresh();
    });
    // The keypad overlay belongs to the menu shell's number picker; here a press steps the
    // number on, so the number can be changed from the page alone.
    number_picker_ = add_button(*number_panel, "NumberPicker", "");
    number_picker_->pressed.connect(this, [this] {
        // Steps from 1 to 99 and round again: 7 gives 8, 98 gives 99, 99 gives 1, and 0 gives 1.
        // refresh disables the button unless the number is the marking, so no test is needed here.
        report(selection_.select_number(selection_.current().number % 99 + 1));
        refresh();
    });

    scroll_ = right->emplace_child<TouchScroll>("CosmeticScroll");
    scroll_->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll_->size_flags_vertical = size_flags::ExpandFill;
    // The bar's strip starts where the last column ends: a few units between them, so the bar
    // and its arrow do not sit on the cards' edge.
    auto* gutter = scroll_->emplace_child<MarginContainer>("CosmeticGutter");
    gutter->set_margin(Side::Right, GRID_GUTTER);
    gutter->size_flags_horizontal = size_flags::ExpandFill;
    grid_ = gutter->emplace_child<GridContainer>("CosmeticGrid");
    grid_->columns = 3;
    grid_->size_flags_horizontal = size_flags::ExpandFill;
    status_ = add_label(*right, "Status", "", 14, false, ui_style::MUTED);
    Button* course = add_button(*right, "CourseButton", "CHOISIR LA COURSE  ›", true, 22);
    course->pressed.connect(this, [this] {
        end_preview();
        if (actions_.finish_vehicle) actions_.finish_vehicle();
    });
    // Two signals are needed: the page's own size can decide the layout class, while the right
    // column's width decides how many cards stand in a row.
    resized.connect(this, [this] { apply_layout(); });
    right->resized.connect(this, [this] { apply_layout(); });
    // The first refresh fills the texts left empty above. It has to come last, because it uses
    // nearly every pointer set in this constructor without testing it.
    refresh();
}

std::string GaragePage::translate(std::string_view fr) const {
    // Without a translator of its own the page speaks the program's language.
    return actions_.translate ? actions_.translate(fr) : translation::translate(std::string(fr));
}

// The function returned holds a pointer to the page, so it must not be kept beyond the page's
// life. Here it is only passed as an argument to the catalogues' calls.
std::function<std::string(std::string_view)> GaragePage::translator() const {
    return [this](std::string_view fr) { return translate(fr); };
}

// The message stays until the next report: opening a tab or starting a preview does not clear it,
// and refresh shows it in place of any other status.
void GaragePage::report(Status status) {
    // The selection refuses a locked id before the page would ask; what remains is a save that
    // could not be made, which the page says instead of claiming the choice was kept.
    failure_ = status == Status::Ok || status == Status::Unauthorized
                   ? std::string()
                   : std::string("Enregistrement impossible. Vérifie l’espace disponible.");
}

// Only forgets the preview. The car, the frames and the status change at the next refresh, so a
// caller that stays on the page has to call it.
void GaragePage::end_preview() {
    preview_id_.clear();
    preview_kind_.clear();
}

// The preview has to end before the section changes, because refresh reads preview_id_ according
// to the section. A sticker id left over on the "livery" tab would be put on the car as a livery.
void GaragePage::open_tab(const std::string& section) {
    end_preview();
    section_ = section;
    scroll_->set_scroll_vertical(0);
    refresh();
}

// Any theme missing from PAINT_THEMES counts as a sticker theme: "camo" opens the liveries,
// "classic" the stickers. The section changes along with the theme, so this also works from
// another tab.
void GaragePage::open_theme(const std::string& theme) {
    end_preview();
    bool paint = false;
    for (const auto& [id, caption] : PAINT_THEMES) paint |= theme == id;
    if (paint) {
        livery_theme_ = theme;
        section_ = "livery";
    } else {
        sticker_theme_ = theme;
        section_ = "sticker";
    }
    scroll_->set_scroll_vertical(0);
    refresh();
}

// Each entry carries its own kind because the section does not settle it: the "livery" section
// lists paints under "solid" and liveries under the other themes, while "motif" lists liveries
// too. The "number" section gives an empty list. Names stay in French here and are translated when
// the cards are built.
std::vector<GaragePage::Entry> GaragePage::entries() const {
    std::vector<Entry> out;
    if (section_ == "motif") {
        out = {{"livery", "plain", "Uni"}, {"livery", "stripes", "Bandes"}, {"livery", "checks", "Damier"}};
    } else if (section_ == "livery") {
        if (livery_theme_ == "solid") {
            for (int i = 0; i < car_paint::COUNT; ++i)
                out.push_back({"paint", std::string(car_paint::IDS[static_cast<std::size_t>(i)]),
                               std::string(car_paint::NAMES[static_cast<std::size_t>(i)])});
        } else {
            for (const auto& [id, name] : livery_catalog::entries(livery_theme_)) out.push_back({"livery", id, name});
        }
    } else if (section_ == "sticker") {
        // "none" heads every sticker theme, so the sticker can be taken off from whichever theme
        // is open.
        out.push_back({"sticker", "none", "Aucun"});
        if (sticker_theme_ == "classic") {
            out.push_back({"sticker", "lightning", "Éclair"});
            out.push_back({"sticker", "flame", "Flamme"});
        } else {
            for (const auto& [id, name] : sticker_catalog::entries(sticker_theme_)) out.push_back({"sticker", id, name});
        }
    }
    return out;
}

// Decides which card gets the tick. A paint counts only while the livery lets it show. When the
// marking is not a sticker, the stored sticker id is ignored: with marking "number" and sticker
// "flame", the "none" card is ticked and the flame is not.
bool GaragePage::equipped(const Entry& e) const {
    const CarSelection& s = selection_.current();
    if (e.kind == "paint") return s.paint == e.id && procedural(s.livery);
    if (e.kind == "livery") return s.livery == e.id;
    return s.marking == "sticker" ? s.sticker == e.id : e.id == "none";
}

// An item the pilot does not own is only previewed: the page remembers its id and kind together
// and the selection stays as it was. An owned one ends any preview and is saved.
void GaragePage::choose(const std::string& kind, const std::string& id) {
    if (!selection_.owns(kind, id)) {
        preview_id_ = id;
        preview_kind_ = kind;
        refresh();
        return;
    }
    end_preview();
    // A copy, so that the tests below see the look as it was before the selection changes.
    const CarSelection s = selection_.current();
    if (kind == "paint") {
        Status status = selection_.select_paint(id);
        // Under a wrap the new paint would be saved without being seen or ticked, so the livery
        // goes back to "plain" as well. This second save is tried only if the first succeeded, and
        // report then gets the status of the last one made.
        if (status == Status::Ok && !procedural(s.livery)) status = selection_.select_decoration("livery", "plain");
        report(status);
    } else if (!(kind == "sticker" && id == "none" && s.marking == "number")) {
        // The skipped case is "none" pressed while the number is showing: that card is already
        // ticked, there is nothing to save, and the number stays on the car.
        report(selection_.select_decoration(kind, id));
    }
    refresh();
}

// Describes the equipped look even during a preview, since it reads the selection alone.
std::string GaragePage::summary() const {
    const CarSelection& s = selection_.current();
    std::string paint = std::string(car_paint::NAMES[static_cast<std::size_t>(car_paint::index_of(Record(s.paint)))]);
    // A livery found in the catalogue gives its own name in place of the paint's; when find
    // returns null, the paint's name stands.
    if (const LiveryDesign* wrap = livery_catalog::find(s.livery)) paint = std::string(wrap->name);
    std::string mark;
    if (s.marking == "number") mark = number_text(s.number);
    else if (s.marking == "sticker" && s.sticker != "none") {
        const Record item = store_catalog::item(s.sticker);
        mark = item.contains("name") ? item["name"].get<std::string>() : std::string("Sticker");
    } else mark = translate("Sans numéro · Sans sticker");
    return translate(paint) + " · " + translate(mark);
}

void GaragePage::build_cards() {
    // The children are listed first, so the loop does not depend on the grid's own list staying
    // unchanged. Each old card is renamed to leave its "Card_" name free for its successor, and
    // hidden so that it does not show beside the new ones until it is freed.
    std::vector<Node*> old;
    for (const auto& c : grid_->children()) old.push_back(c.get());
    for (Node* n : old) {
        n->set_name("RetiredCard");
        n->queue_free();
        if (auto* c = dynamic_cast<Control*>(n)) c->hide();
    }
    // The number section has no cards: the return comes after the old ones are retired, which
    // leaves the grid empty.
    if (section_ == "number") return;
    for (const Entry& e : entries()) {
        const Record item = store_catalog::item(e.id);
        const bool owned = selection_.owns(e.kind, e.id);
        // A deferred item gets no card, unless the pilot already owns it.
        if (item.value("deferred", false) && !owned) continue;
        const bool is_equipped = equipped(e);
        const bool seasonal = store_access::seasonal(e.kind, e.id);
        // Reserved tells where an item comes from, not whether the pilot has it, so an owned card
        // still names its source below. Each kind asks its own catalogue; a paint is reserved when
        // it is not a base one.
        const bool reserved = e.kind == "paint" ? !car_paint::is_base(e.id)
                                                : (e.kind == "sticker" ? sticker_catalog::is_reserved(e.id)
                                                                       : livery_catalog::is_reserved(e.id));
        const std::string requirement = store_access::requirement(e.kind, e.id, translator());
        auto card = std::make_unique<Button>("Card_" + e.id);
        // The patterns are recognised by section because their kind is "livery", the same as the
        // wraps. In the normal layout the heights are 196 for a pattern, 112 for a sticker and 92
        // for the rest.
        card->set_custom_minimum_size(Vector2(100, section_ == "motif"     ? layout_.pattern_card
                                                   : e.kind == "sticker" ? layout_.sticker_card
                                                                         : layout_.other_card));
        card->size_flags_horizontal = size_flags::ExpandFill;
        // A card keeps its paper face, so its picture and caption read; the chosen one is framed.
        const bool framed = is_equipped || preview_id_ == e.id;
        const auto face = ui_style::panel(ui_style::PAPER, framed ? ui_style::ORANGE : ui_style::LINE, 10);
        face->set_border_width_all(framed ? 3 : 1);
        // All four states share one face, so hovering or pressing does not change the frame that
        // marks the chosen card.
        card->set_style_normal(face);
        card->style_hover = face;
        card->style_pressed = face;
        card->style_hover_pressed = face;
        card->tooltip_text = translate(e.name) + (owned ? std::string() : " · " + requirement);
        auto* column = card->emplace_child<VBoxContainer>("CardColumn");
        // Inset past the face's border (3 px when framed): flush, a picture covered the frame's top.
        column->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 6.0f);
        column->mouse_filter = MouseFilter::Ignore;
        auto* art = column->emplace_child<TextureRect>("CardArt");
        art->mouse_filter = MouseFilter::Ignore;
        art->ignore_texture_size = true;
        art->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
        art->size_flags_vertical = size_flags::ExpandFill;
        art->set_custom_minimum_size(Vector2(64, 56));
        // Paints and the three patterns are drawn from the store's item, other cosmetics load the
        // picture at their asset path, and the "none" card stays without one.
        if (e.kind == "paint" || (e.kind == "livery" && procedural(e.id))) {
            art->set_texture(std::make_shared<Texture2D>(store_catalog::drawn_picture(item)));
        } else if (e.id != "none") {
            art->set_texture(cosmetic_art::load(item.value("asset_path", std::string())));
        }
        std::string caption = translate(e.name) + (is_equipped ? " ✓" : "");
        // The requirement goes into the caption only when no line below will explain the lock: a
        // reserved card names its source there, and a seasonal one gets the requirement on a line
        // of its own.
        if (!owned && !reserved && !seasonal) caption += " · " + requirement;
        auto* name = add_label(*column, "CosmeticName", caption, 13);
        name->mouse_filter = MouseFilter::Ignore;
        // A long name stops at its card (the tooltip holds it whole) rather than run under the next.
        name->set_clip_text(true);
        name->set_text_overrun(Label::Overrun::Ellipsis);
        if (reserved) {
            // The destination "track" reads as the season pass, a pack with a name shows that
            // name, and anything else just reads as locked.
            const std::string destination = store_catalog::pack_for(e.id);
            const Record pack = store_catalog::pack(destination);
            const std::string source = destination == "track" ? "Pass saison"
                                       : pack.contains("name") ? pack["name"].get<std::string>()
                                                               : "Verrouillé";
            add_label(*column, "CosmeticSource", translate(source), 11, false, ui_style::MUTED)->mouse_filter =
                MouseFilter::Ignore;
        }
        if (!owned && seasonal)
            add_label(*column, "CosmeticRequirement", requirement, 11, false, ui_style::MUTED)->mouse_filter =
                MouseFilter::Ignore;
        // The grid owns the card from here on and `card` is empty after the move, so the rest goes
        // through the plain pointer.
        Button* pressed = grid_->add(std::move(card));
        if (!owned) identity::lock_mark(*pressed);
        // The kind and id are copied into both lambdas: the entry lives only as long as the loop,
        // and the deferred call runs later still.
        pressed->pressed.connect(this, [this, kind = e.kind, id = e.id] {
            // Choosing rebuilds the grid and frees the pressed card: after this event.
            if (SceneTree* t = tree()) t->call_deferred(this, [this, kind, id] { choose(kind, id); });
            else choose(kind, id);
        });
    }
}

void GaragePage::refresh() {
    const CarSelection& s = selection_.current();
    // A selected vehicle that is not available is swapped for vehicle 0 before anything is
    // written, which is why v is read from the selection again below.
    if (!vehicle_trials::available(s.vehicle)) {
        report(selection_.select_vehicle(0));
        if (selection_.current().vehicle != 0) return;
    }
    english_ = actions_.english || translation::english();
    const int v = selection_.current().vehicle;
    title_->set_text(v == 9 ? "CARROSSE CITROUILLE" : translate(vehicle_catalog::NAMES[static_cast<std::size_t>(v)]));
    const std::string description(vehicle_catalog::DESCRIPTIONS[static_cast<std::size_t>(v)]);
    title_->tooltip_text = description;
    // Two vehicles have a short line of their own. The others show their description up to its
    // first full stop, with the stop put back: "Rapide. Fragile." would show "Rapide.", and a text
    // without a stop is shown whole with one added. The title's tooltip holds the full
    // description.
    if (v == 9) description_->set_text("Lourd au contact · Relance modérée");
    else if (v == 10) description_->set_text(translate("Roule sur les toits · Flancs vulnérables"));
    else description_->set_text(description.substr(0, description.find('.')) + ".");

    const auto ratings = vehicle_stats::rows(v, english_, translator());
    // Stops at the shorter of the two lists, so a difference in length leaves rows unfilled
    // instead of reading past the end.
    for (std::size_t i = 0; i < rating_rows_.size() && i < ratings.size(); ++i) {
        const auto& row = ratings[i];
        rating_rows_[i].first->set_text(row.label);
        rating_rows_[i].second->set_text(row.value);
        // A driving row without a tooltip repeats its label there; a Coliseum row without one
        // stays without.
        const std::string tip = row.tooltip.empty() && static_cast<int>(i) < vehicle_stats::DRIVING_COUNT ? row.label : row.tooltip;
        rating_rows_[i].first->tooltip_text = tip;
        rating_rows_[i].second->tooltip_text = tip;
    }
    coliseum_heading_->set_text(english_ ? "COLISEUM" : "COLISÉEUM");

    if (auto* course = find_child_as<Button>("CourseButton")) {
        // Joining wins over returning when both hold, and an action that was not supplied counts
        // as no.
        const bool joining = actions_.joining && actions_.joining();
        const bool returning = !joining && actions_.returning_to_rooms && actions_.returning_to_rooms();
        course->set_text(joining ? "REJOINDRE CE SALON  ›" : returning ? "RETOUR AUX SALONS  ›" : "CHOISIR LA COURSE  ›");
        // While joining, the vehicle must be accepted by the joinable action; if that action is
        // missing, the button is refused too. Outside joining it is never disabled here.
        const bool refused = joining && !(actions_.joinable && actions_.joinable(v));
        course->set_disabled(refused);
        course->tooltip_text = !refused ? std::string()
                               : english_ ? std::string("Titan is unavailable in King. Choose another car.")
                                          : std::string(TITAN_UNAVAILABLE);
    }

    number_picker_->set_text(number_text(s.number) + "  ›");
    number_picker_->set_disabled(s.marking != "number");
    ui_style::selected_button(*number_hidden_, s.marking != "number");
    ui_style::selected_button(*number_shown_, s.marking == "number");

    number_panel_->set_visible(section_ == "number");
    scroll_->set_visible(section_ != "number");
    sticker_themes_->set_visible(section_ == "sticker");
    paint_themes_->set_visible(section_ == "livery");
    // Brings the theme to the one holding the previewed item: "solid" for a paint, the design's
    // own theme for a wrap. This has to come before the theme buttons are marked and the cards are
    // built, since both read livery_theme_.
    if (section_ == "livery" && !preview_id_.empty()) {
        if (preview_kind_ == "paint") livery_theme_ = "solid";
        else if (const LiveryDesign* d = livery_catalog::find(preview_id_)) livery_theme_ = std::string(d->theme);
    }
    for (const auto& [id, b] : tabs_) ui_style::selected_button(*b, id == section_);
    // One list holds both rows of themes, so one button is marked in each; only the row of the
    // open section is visible.
    for (const auto& [id, b] : themes_) ui_style::selected_button(*b, id == livery_theme_ || id == sticker_theme_);

    for (std::size_t i = 0; i < vehicle_cards.size(); ++i) {
        const bool available = vehicle_trials::available(static_cast<int>(i));
        ui_style::selected_button(*vehicle_cards[i], static_cast<int>(i) == v);
        vehicle_cards[i]->set_disabled(!available);
        // An unavailable card also gives up the focus, so it cannot be reached that way either.
        vehicle_cards[i]->focus_mode = available ? FocusMode::All : FocusMode::None;
        vehicle_cards[i]->tooltip_text = translate(vehicle_catalog::DESCRIPTIONS[i]);
        vehicle_art_[i]->set_greyed(!available);
        // On the selected card's dark fill the name and source turn light, or they vanish into it.
        const bool chosen = static_cast<int>(i) == v;
        vehicle_names_[i]->font_color = chosen ? ui_style::PAPER : available ? ui_style::INK : ui_style::MUTED;
        vehicle_sources_[i]->font_color = chosen ? ui_style::PAPER : ui_style::MUTED;
        vehicle_sources_[i]->set_text(store_catalog::source_label(vehicle_item_id(static_cast<int>(i)), translator()));
        if (vehicle_locks_[i]) vehicle_locks_[i]->set_visible(!available);
    }

    // What the car shows: the equipped look, with the previewed item in its place.
    CarSelection look = selection_.current();
    const bool previewing = !preview_id_.empty();
    const bool paint_preview = previewing && section_ == "livery" && preview_kind_ == "paint";
    // A pattern or wrap replaces only the livery in this copy of the look. Paints are left out
    // because they go into another field.
    if (previewing && (section_ == "motif" || section_ == "livery") && !paint_preview) look.livery = preview_id_;
    if (paint_preview) {
        look.paint = preview_id_;
        // A wrap in the equipped look would hide the previewed paint, so the car is shown plain.
        // Only the copy changes: the wrap stays equipped.
        if (!procedural(look.livery)) look.livery = "plain";
    }
    if (previewing && section_ == "sticker") {
        look.sticker = preview_id_;
        // The marking has to follow the sticker, or a car that shows its number would go on
        // showing it during the preview.
        look.marking = preview_id_ == "none" ? "none" : "sticker";
    }
    // show_car builds the whole model anew, so it is called only when the look differs, and a mere
    // change of tab leaves the car alone. The test on car() forces the first build, when the
    // default look might happen to equal the wanted one.
    const CarSelection& shown = preview_->shown();
    if (shown.vehicle != look.vehicle || shown.paint != look.paint || shown.number != look.number ||
        shown.livery != look.livery || shown.sticker != look.sticker || shown.marking != look.marking ||
        !preview_->car())
        preview_->show_car(look);

    summary_->set_text(summary());
    build_cards();
    close_preview_->set_visible(previewing);

    // Later lines override earlier ones, so their order is the priority. A previewed paint first
    // gets its requirement, then the text saying the paint is not equipped; a failed save comes
    // last and replaces them all.
    std::string status = translate(SAVED);
    if (previewing) status = translate("Aperçu · ") + store_access::requirement(preview_kind_, preview_id_, translator());
    if (!previewing && s.marking == "sticker" && s.sticker == "none") status = translate("Choisis un sticker");
    if (paint_preview) status = translate("Aperçu verrouillé · peinture non équipée");
    if (previewing && section_ == "livery" && preview_kind_ == "livery" && !procedural(preview_id_))
        status = translate("Aperçu verrouillé · couleurs propres à la peinture");
    if (!failure_.empty()) status = failure_;
    status_->set_text(status);
    apply_layout();
}

// Sizes everything from the height the page is given, or from its own when no action supplies one.
// Before the page has a size that height is 0, which gives the compact class with tight spacing.
void GaragePage::apply_layout() {
    const float height = actions_.available_height ? actions_.available_height() : size().y;
    const GarageLayout l = GarageLayout::for_height(height, actions_.resumable && actions_.resumable());
    // Compared before layout_ is overwritten, since build_cards fixes each card's height from it
    // and a new height means new cards. Of the three heights for_height changes only the
    // pattern's, 196 to 156, so the sticker's needs no test.
    const bool cards_change = l.pattern_card != layout_.pattern_card || l.other_card != layout_.other_card;
    layout_ = l;
    for (auto& [caption, value] : rating_rows_) {
        caption->set_font_size(l.rating_font);
        value->set_font_size(l.rating_font);
    }
    if (auto* c = find_child_as<Control>("Characteristics")) {
        // Wide enough for the side-damage caption beside the widest Coliseum value, whatever the language.
        float width = l.characteristics_width;
        // Measures the texts at the font size just set, so the loop above has to run first. A
        // caption of 150.4, a widest value of 60 and a spacing of 4 make 216.4 with the 2 units to
        // spare, rounded up to 217: this replaces a class width of 196 but not one of 240.
        if (rating_rows_.size() > static_cast<std::size_t>(vehicle_stats::SIDE_DAMAGE_ROW)) {
            float widest_value = 0.0f;
            for (std::size_t i = vehicle_stats::DRIVING_COUNT; i < rating_rows_.size(); ++i)
                widest_value = std::max(widest_value, rating_rows_[i].second->get_combined_minimum_size().x);
            const auto& side = rating_rows_[static_cast<std::size_t>(vehicle_stats::SIDE_DAMAGE_ROW)];
            const auto* row = dynamic_cast<const BoxContainer*>(side.first->parent());
            const float spacing = row ? row->separation : 0.0f;
            width = std::max(width, std::ceil(side.first->get_combined_minimum_size().x + widest_value + spacing + 2.0f));
        }
        c->set_custom_minimum_size({width, 0});
    }
    title_->set_font_size(l.title_font);
    description_->set_visible(l.description);
    if (auto* hint = find_child_as<Control>("RotateHint")) hint->set_visible(l.rotation_hint);
    if (auto* t = find_child_as<Label>("CustomizeTitle")) t->set_font_size(l.customize_font);
    for (auto& [id, b] : tabs_) b->set_font_size(l.tab_font);
    for (auto& [id, b] : themes_) b->set_font_size(l.theme_font);
    summary_->set_font_size(l.summary_font);
    if (auto* course = find_child_as<Button>("CourseButton")) {
        course->set_custom_minimum_size({0, l.course_height});
        course->set_font_size(l.course_font);
    }
    for (Button* card : vehicle_cards) card->set_custom_minimum_size(l.vehicle_card);
    for (VehicleArt* art : vehicle_art_) art->set_custom_minimum_size({110, l.vehicle_art});
    // The strip is 8 units higher than its cards: 140 in the normal class and 108 in the others.
    if (auto* strip = find_child_as<Control>("VehicleStripScroll")) strip->set_custom_minimum_size({0, l.vehicle_card.y + 8});
    const float gap = l.tight_spacing ? 2.0f : 4.0f;
    grid_->h_separation = grid_->v_separation = gap;
    // Four cards a row once the right column is wide enough; the three patterns keep three.
    const Control* right = find_child_as<Control>("CustomizationColumn");
    // A column 520 wide gives four cards and 519 gives three; so does a column that is not found.
    grid_->columns = section_ != "motif" && right && right->size().x >= 520.0f ? 4 : 3;
    // Comes last so that the new cards read the new layout_. build_cards does not call back into
    // this method, so the rebuild happens once.
    if (cards_change) build_cards();
}

}  // namespace velkstra::game
