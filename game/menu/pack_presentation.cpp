/*
 * Builds the store page's two pack screens: a sideways carousel of pack cards, and the detail of
 * one pack with its facts, preview, filterable contents and a rail for moving to another pack.
 * Records come from store_catalog by id, while the choices that must outlive a rebuild (pack,
 * reward, category, carousel offset) are kept in the StorePage. The carousel is sized first, then
 * scrolled back to its stored offset, and only then watched for movement. Later steps find
 * controls again by node name or by the "category" meta, so those strings tie the building code to
 * the code that updates it. Presses reach the page through calls deferred on the scene tree, so a
 * button's own signal has ended before the page acts on it.
 */
#include "game/menu/pack_presentation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/garage/portrait_cache.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_style.hpp"
#include "game/menu/modes_page.hpp"
#include "game/menu/page_text.hpp"
#include "game/menu/store_page.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::pack_presentation {

namespace {

// Reads a string field with "" as the fallback, both for a missing key and for a record that is
// not an object. Callers can therefore pass an empty record, as detail does when a pack has no
// items.
std::string text(const Record& r, const char* key) { return r.is_object() ? r.value(key, std::string()) : std::string(); }

// Resolves the offer's item ids to catalogue records, in the offer's order. Ids the catalogue
// answers with an empty record are dropped, so the counts and tiles built from this list can be
// fewer than the ids listed; a repeated id is kept each time.
std::vector<Record> items_of(const Record& offer) {
    std::vector<Record> out;
    if (!offer.is_object() || !offer.contains("items")) return out;
    for (const Record& id : offer["items"]) {
        Record entry = store_catalog::item(id.get<std::string>());
        if (!entry.empty()) out.push_back(std::move(entry));
    }
    return out;
}

std::vector<std::string> pack_ids() {
    std::vector<std::string> out;
    for (const auto& p : catalog_v2::PACKS) out.emplace_back(p.id);
    return out;
}

// Works on a copy because style boxes are held by shared pointers: changing the margins in place
// would alter them for every control holding the same box. Only a flat style keeps its look; a
// null style or one of another type becomes an empty box with the same margins.
StyleBoxRef with_margins(const StyleBoxRef& style) {
    auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(style);
    StyleBoxRef copy = flat ? StyleBoxRef(std::make_shared<StyleBoxFlat>(*flat)) : StyleBoxRef(std::make_shared<StyleBoxEmpty>());
    copy->set_content_margin(Side::Left, 8);
    copy->set_content_margin(Side::Right, 8);
    copy->set_content_margin(Side::Top, 5);
    copy->set_content_margin(Side::Bottom, 5);
    return copy;
}

// The parent owns the label and the returned pointer is borrowed. The pointer is ignored so that
// text placed inside a button, as on the cards and item tiles, does not take the press.
Label* add_label(Container& parent, const char* name, const std::string& value, int size, bool heading, const Color& colour) {
    auto* l = parent.add(ui_style::label(value, size, heading, colour));
    l->set_name(name);
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

// Ignores the pointer so a press lands on the button the control sits in.
template <typename T>
T* quiet(T* c) {
    c->mouse_filter = MouseFilter::Ignore;
    return c;
}

}  // namespace

// Answers with the count for one of the four category names, and 0 for a name it does not know.
// The detail screen relies on this to disable filters that would show nothing.
int Composition::of(const std::string& c) const {
    if (c == "vehicle") return vehicle;
    if (c == "paint") return paint;
    if (c == "sticker") return sticker;
    if (c == "avatar") return avatar;
    return 0;
}

// Folds the kind "livery" into "paint", so both are counted and filtered together; other kinds
// pass through unchanged. Code that needs the real kind, such as thumbnail or the ownership check,
// reads "kind" directly instead.
std::string category(const Record& entry) {
    const std::string kind = text(entry, "kind");
    return kind == "livery" ? "paint" : kind;
}

// Counts the resolved items by category and keeps the vehicle records for the card's portraits.
// The total also includes kinds outside the four categories, so it can exceed the sum of the four
// counts: two vehicles, one livery and one item of another kind give total 4, vehicle 2 and paint
// 1.
Composition composition(const Record& offer) {
    Composition c;
    for (const Record& entry : items_of(offer)) {
        const std::string cat = category(entry);
        ++c.total;
        if (cat == "vehicle") {
            ++c.vehicle;
            c.vehicles.push_back(entry);
        } else if (cat == "paint") ++c.paint;
        else if (cat == "sticker") ++c.sticker;
        else if (cat == "avatar") ++c.avatar;
    }
    return c;
}

// The singular sentence has the 1 written in it and takes only the total; any other vehicle count,
// 0 included, goes through the plural sentence with two numbers. Five items with one vehicle fill
// the first with 5; with two vehicles the second receives 5 and 2.
std::string summary(const Record& offer) {
    const Composition c = composition(offer);
    if (c.vehicle == 1) return page_text::tr_ints("%d éléments, dont 1 véhicule", {c.total});
    return page_text::tr_ints("%d éléments, dont %d véhicules", {c.total, c.vehicle});
}

// Picks the picture's source by kind: vehicles come from the page's portrait cache, paints and
// procedural liveries are drawn from their record, and the rest load from asset_path. The size
// matters only for vehicles. Without a portrait cache a vehicle gets an empty texture, so callers
// must accept one.
TextureRef thumbnail(StorePage& page, const Record& entry, int size) {
    const std::string kind = text(entry, "kind");
    if (kind == "vehicle") {
        PortraitCache* cache = page.portraits();
        if (!cache) return {};
        CarSelection look;
        // A vehicle record without a "model" is shown as model 0.
        look.vehicle = entry.value("model", 0);
        return cache->portrait(look, size, size);
    }
    if (kind == "paint" || (kind == "livery" && entry.value("procedural", false)))
        return std::make_shared<Texture2D>(store_catalog::drawn_picture(entry));
    return cosmetic_art::load(text(entry, "asset_path"));
}

// Replaces the four state styles with copies that have narrower margins, so the size must be
// worked out again at the end. The minimum height of 44 is only a starting point: item tiles and
// rail tiles set their own afterwards.
std::unique_ptr<Button> compact_button(const std::string& value, bool accent, int size) {
    auto b = ui_style::button(value, accent, size);
    b->style_normal = with_margins(b->style_normal);
    b->style_hover = with_margins(b->style_hover);
    b->style_pressed = with_margins(b->style_pressed);
    b->style_disabled = with_margins(b->style_disabled);
    b->set_custom_minimum_size({0, 44});
    b->update_minimum_size();
    return b;
}

Control* ownership(Container& parent, const Color& colour) {
    auto* row = parent.emplace_child<HBoxContainer>("PackOwnership");
    row->mouse_filter = MouseFilter::Ignore;
    row->alignment = BoxContainer::Alignment::Center;
    add_label(*row, "PackOwnershipText", "Acquis", 18, true, colour);
    return row;
}

// Builds one carousel card as a single button: everything inside ignores the pointer, so a press
// anywhere on the card counts as a press on the button. The parent owns it. Card width and poster
// height are not set here, since layout_catalog derives them from the space available.
Button* card(StorePage& page, Container& parent, const Record& offer) {
    const std::string id = text(offer, "id");
    auto* b = parent.add(std::make_unique<Button>("Pack_" + id));
    b->style_normal = ui_style::panel(Color::hex("#FFFFFF"));
    b->style_hover = ui_style::panel(Color::hex("#FFFFFF"), ui_style::ORANGE);
    // Both states share one style box, so a later change to either would show in both.
    b->style_pressed = b->style_hover;
    b->clip_contents = true;
    b->tooltip_text = text(offer, "name");
    b->set_meta("acquired", true);
    auto* column = quiet(b->emplace_child<VBoxContainer>("PackCardColumn"));
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 8;
    // layout_catalog looks this poster up by name to set its height. Because the texture's own
    // size is ignored, a renamed poster would no longer receive a minimum height from the layout.
    auto* poster = quiet(column->emplace_child<TextureRect>("PackIllustration"));
    poster->ignore_texture_size = true;
    poster->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    poster->set_texture(home::art(text(offer, "poster")));
    auto* margin = quiet(column->emplace_child<MarginContainer>("PackCardMargin"));
    margin->set_margin_all(14);
    margin->size_flags_vertical = size_flags::ExpandFill;
    auto* pad = quiet(margin->emplace_child<VBoxContainer>("PackCardText"));
    pad->separation = 6;
    pad->size_flags_vertical = size_flags::ExpandFill;
    auto* title = add_label(*pad, "PackTitle", text(offer, "name"), 26, true, ui_style::INK);
    title->autowrap = true;
    title->horizontal_alignment = HorizontalAlignment::Center;
    const Composition c = composition(offer);
    auto* vehicles = quiet(pad->emplace_child<HBoxContainer>("PackVehicles"));
    vehicles->alignment = BoxContainer::Alignment::Center;
    std::string names;
    for (const Record& v : c.vehicles) {
        auto* portrait = quiet(vehicles->emplace_child<TextureRect>("PackVehiclePortrait"));
        portrait->ignore_texture_size = true;
        portrait->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
        portrait->set_custom_minimum_size({44, 44});
        portrait->set_texture(thumbnail(page, v, 96));
        if (!names.empty()) names += " + ";
        // Each name is translated on its own before joining, giving for two vehicles a line such
        // as "A + B".
        names += translation::translate(text(v, "name"));
    }
    auto* vnames = add_label(*vehicles, "PackVehicleNames", names, 17, false, ui_style::INK);
    vnames->set_text_overrun(Label::Overrun::Ellipsis);
    vnames->size_flags_horizontal = size_flags::ExpandFill;
    auto* comp = add_label(*pad, "PackComposition", summary(offer), 16, false, ui_style::MUTED);
    comp->horizontal_alignment = HorizontalAlignment::Center;
    auto* bottom = quiet(pad->emplace_child<HBoxContainer>("PackCardFooter"));
    bottom->alignment = BoxContainer::Alignment::End;
    auto* pill = quiet(bottom->emplace_child<PanelContainer>("PackDiscover"));
    auto pill_style = ui_style::panel(ui_style::ORANGE, ui_style::ORANGE, 18);
    pill_style->shadow_size = 0;
    pill->set_style(pill_style);
    add_label(*pill, "PackDiscoverText", "DÉCOUVRIR", 18, true, ui_style::INK);
    // The badge floats over the top right corner, outside the column's layout.
    auto* badge = quiet(b->emplace_child<PanelContainer>("PackOwnedBadge"));
    auto badge_style = ui_style::panel(OWNED_BADGE, OWNED_BADGE, 17);
    badge_style->shadow_size = 0;
    badge_style->set_content_margin_all(2);
    badge->set_style(badge_style);
    badge->set_anchors_preset(LayoutPreset::TopRight);
    // Offsets count from the top right corner, giving a badge 138 wide and 34 high, set 10 in from
    // the top and right edges.
    badge->set_offsets(-148, 10, -10, 44);
    ownership(*badge, ui_style::PAPER);
    // The call waits until the press has been handled, since open_pack may replace the screen this
    // button belongs to. The id is captured by value because the local string is gone by the time
    // of a press.
    b->pressed.connect(b, [&page, id, b] {
        if (b->tree()) b->tree()->call_deferred(&page, [&page, id] { page.open_pack(id); });
    });
    return b;
}

// Dividing by 0.12 more than the column count leaves room for a slice of the next card, which
// hints that the row goes on. At width 300 there is one column and no gap: 300 / 1.12 gives a card
// of 267 and a poster of 178. At width 600 the card is 535, and the poster, which would be about
// 357, is held at 245.
CarouselMetrics carousel_metrics(float width) {
    CarouselMetrics m;
    m.columns = width >= 1050 ? 3 : width >= 680 ? 2 : 1;
    m.card_width = std::floor((width - CARD_GAP * (m.columns - 1)) / (m.columns + 0.12f));
    m.poster_height = std::clamp(m.card_width / 1.5f, 150.0f, 245.0f);
    return m;
}

// Gives the first and last cards in view, counted from 1, with partly visible cards included; an
// empty row gives {0, 0}. With x 250, width 600, stride 200 and 10 cards, the quotients 1.25 and
// 4.25 become 1 and 5, so the result is {2, 5}. The clamps keep both ends within the row when the
// offset runs past either end.
std::pair<int, int> visible_range(float x, float width, float stride, int count) {
    if (count <= 0 || stride <= 0) return {0, 0};
    const int first = std::clamp(static_cast<int>(std::floor(x / stride)), 0, count - 1);
    const int last = std::clamp(static_cast<int>(std::ceil((x + width) / stride)), first + 1, count);
    return {first + 1, last};
}

namespace {

// Follows the carousel's offset from frame to frame, since a drag or a fling moves it without a signal.
class CarouselWatch : public Node {
public:
    // Borrows its pointers and owns none of them. It is added as a child of the carousel, so it
    // goes when the carousel goes and does not outlive the scroll it reads.
    CarouselWatch(StorePage& page, TouchScroll* carousel, HBoxContainer* row, Label* footer)
        : Node("PackCarouselWatch"), page_(page), carousel_(carousel), row_(row), footer_(footer) {}
    // Takes the current offset as its starting point, so the first frame does not report a
    // movement that never happened. It must run after the stored offset has been put back.
    void start() {
        last_ = carousel_->scroll_horizontal();
        set_process(true);
    }

protected:
    void process(double) override {
        const int x = carousel_->scroll_horizontal();
        // The position line is rewritten only when the offset has changed, not on each frame.
        if (x == last_) return;
        last_ = x;
        catalog_position(page_, carousel_, row_, footer_);
    }

private:
    StorePage& page_;
    TouchScroll* carousel_;
    HBoxContainer* row_;
    Label* footer_;
    int last_ = 0;
};

// Guards deferred work: a control may have left the tree or be waiting for deletion by the time
// the call runs.
bool alive(const Control* c) { return c && c->tree() && !c->is_queued_for_deletion(); }

}  // namespace

// Builds the carousel and its position line, then asks for the scroll offset to be restored once
// the current call has finished.
void catalog(StorePage& page) {
    // Read before anything is built, because catalog_position writes the new carousel's offset
    // into the same field during layout. Reading it later would lose the place the player had
    // reached.
    const int offset = page.catalog_scroll;
    page.copy(*page.body, "Glisse pour découvrir les packs.");
    auto* carousel = page.body->emplace_child<TouchScroll>("PackCarousel");
    carousel->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    carousel->horizontal_scroll_mode = ScrollContainer::ScrollMode::NeverShow;
    carousel->size_flags_horizontal = size_flags::ExpandFill;
    auto* row = carousel->emplace_child<HBoxContainer>("PackGrid");
    row->separation = CARD_GAP;
    row->mouse_filter = MouseFilter::Pass;
    for (const std::string& id : pack_ids()) card(page, *row, store_catalog::pack(id));
    auto* footer_row = page.body->emplace_child<HBoxContainer>("PackPagination");
    footer_row->alignment = BoxContainer::Alignment::Center;
    auto* footer = add_label(*footer_row, "PackPosition", "", 16, false, ui_style::MUTED);
    layout_catalog(page, carousel, row, footer);
    // The card sizes depend on the carousel's width, which is not settled while the screen is
    // being built, so the same layout runs again at each resize.
    carousel->resized.connect(carousel, [&page, carousel, row, footer] { layout_catalog(page, carousel, row, footer); });
    // A window made taller or shorter gives the posters their height again.
    if (page.scroll)
        page.scroll->resized.connect(carousel, [&page, carousel, row, footer] { layout_catalog(page, carousel, row, footer); });
    if (SceneTree* t = page.tree())
        t->call_deferred(carousel, [&page, carousel, row, footer, offset] { restore_catalog(page, carousel, row, footer, offset); });
}

// Derives the card sizes from the width, then shortens the posters if the page is too low. It does
// nothing while the carousel is outside the tree, and it can run repeatedly because it sets sizes
// outright instead of adjusting earlier ones.
void layout_catalog(StorePage& page, TouchScroll* carousel, HBoxContainer* row, Label* footer) {
    if (!carousel || !carousel->tree()) return;
    // Until the carousel has been given a real width, the page's visible width less 48 stands in
    // for it.
    const float width = carousel->size().x > 1 ? carousel->size().x : page.visible_size().x - 48;
    CarouselMetrics m = carousel_metrics(width);
    // The carousel's foot (its position line) stays in view: on a short window the posters give up
    // height, never below their least.
    if (page.scroll && page.body && page.scroll->size().y > 1) {
        // Adds up the heights of the carousel's visible siblings, with one separation for each.
        // That covers all the gaps, as a column has one fewer gap than it has children and the
        // carousel is the child left out.
        float around = 0;
        for (const auto& child : page.body->children()) {
            const auto* c = dynamic_cast<const Control*>(child.get());
            if (c && c != carousel && c->is_visible()) around += c->get_combined_minimum_size().y + page.body->separation;
        }
        // The 214 is the part of the carousel's height that is not poster, and must match the
        // figure used for its minimum size below. With a view 500 high and 90 taken by the
        // siblings, 196 is left: a poster of 245 shrinks to 196, the carousel becomes 410, and 410
        // + 90 fills the view exactly.
        const float room = page.scroll->size().y - around - 214.0f;
        if (room < m.poster_height) m.poster_height = std::max(150.0f, std::floor(room));
    }
    for (const auto& child : row->children()) {
        auto* c = dynamic_cast<Control*>(child.get());
        if (!c) continue;
        // A card is its poster plus 210 for text and footer, 4 less than the carousel allows, so
        // changing one figure means checking the other two.
        c->set_custom_minimum_size({m.card_width, m.poster_height + 210});
        if (auto* poster = c->find_child_as<TextureRect>("PackIllustration", true))
            poster->set_custom_minimum_size({0, m.poster_height});
    }
    carousel->set_custom_minimum_size({0, m.poster_height + 214});
    catalog_position(page, carousel, row, footer);
}

// Runs as a deferred call and defers once more before scrolling, so liveness is tested both times:
// the screen may be replaced between the two. The watcher is created last and therefore starts
// from the restored offset.
void restore_catalog(StorePage& page, TouchScroll* carousel, HBoxContainer* row, Label* footer, int offset) {
    if (!alive(carousel)) return;
    carousel->tree()->call_deferred(carousel, [&page, carousel, row, footer, offset] {
        if (!alive(carousel)) return;
        carousel->set_scroll_horizontal(offset);
        auto* watch = carousel->emplace_child<CarouselWatch>(page, carousel, row, footer);
        watch->start();
        catalog_position(page, carousel, row, footer);
    });
}

// Saves the carousel's offset in the page and rewrites the "from–to / count" line. It is called
// after layout, after the restore and on each movement, so the stored offset follows what is on
// screen. With no cards it leaves both as they were.
void catalog_position(StorePage& page, TouchScroll* carousel, HBoxContainer* row, Label* footer) {
    if (!carousel || !row || !footer) return;
    auto* first = row->child_count() > 0 ? dynamic_cast<Control*>(row->children().front().get()) : nullptr;
    if (!first) return;
    const int x = carousel->scroll_horizontal();
    page.catalog_scroll = x;
    // The actual size can lag behind a minimum that layout_catalog has just set, so the larger of
    // the two is used for the stride.
    const float card_width = std::max(first->size().x, first->custom_minimum_size().x);
    const int count = static_cast<int>(row->child_count());
    const auto [from, to] = visible_range(static_cast<float>(x), carousel->size().x, card_width + CARD_GAP, count);
    footer->set_text(page_text::tr_ints("%d–%d / %d packs", {from, to, count}));
}

// Builds the screen for page.pack_id in three columns with the rail beneath. The selected reward
// is settled first, because the attributes, the preview and the highlighted tile all follow from
// it.
void detail(StorePage& page) {
    const Record offer = store_catalog::pack(page.pack_id);
    const std::vector<Record> entries = items_of(offer);
    Record entry = store_catalog::item(page.reward_id);
    const auto in_pack = [&](const std::string& id) {
        return std::any_of(entries.begin(), entries.end(), [&](const Record& e) { return text(e, "id") == id; });
    };
    // A reward left over from another pack, or one the catalogue no longer resolves, gives way to
    // the pack's first item. The page's id is corrected too, so the tile frame below matches the
    // preview; a pack without items leaves it empty.
    if (entry.empty() || !in_pack(text(entry, "id"))) {
        entry = entries.empty() ? Record() : entries.front();
        page.reward_id = text(entry, "id");
    }
    // Only a vehicle changes the preview model. For a paint, sticker or avatar the page keeps the
    // model it had.
    if (text(entry, "kind") == "vehicle") page.pack_preview_model = entry.value("model", page.pack_preview_model);

    auto* showroom = page.body->emplace_child<HBoxContainer>("PackShowroom");
    showroom->separation = 16;
    showroom->mouse_filter = MouseFilter::Pass;
    // The ratios add up to 3.33, so the stage takes roughly half of the shared width (1.65 / 3.33)
    // and the side columns about a quarter each.
    auto column = [&](const char* name, float ratio) {
        auto* c = showroom->emplace_child<VBoxContainer>(name);
        c->size_flags_horizontal = size_flags::ExpandFill;
        c->size_flags_stretch_ratio = ratio;
        c->separation = 8;
        c->mouse_filter = MouseFilter::Pass;
        return c;
    };
    auto* facts = column("PackFacts", 0.8f);
    auto* stage = column("PackStage", 1.65f);
    auto* contents = column("PackContents", 0.88f);
    // Columns share the width by ratio alone: their contents wrap or cut rather than widen them.
    for (VBoxContainer* c : {facts, stage, contents}) c->clip_contents = true;

    add_label(*facts, "PackOverline", "COLLECTION", 16, true, ui_style::ORANGE);
    auto* name = add_label(*facts, "PackName", text(offer, "name"), 32, true, ui_style::INK);
    name->autowrap = true;
    page.copy(*facts, summary(offer))->set_name("PackSummary");
    page.vehicle_attributes(*facts);

    page.preview(*stage, entry);

    add_label(*contents, "PackContentsTitle", "DANS CE PACK", 22, true, ui_style::INK);
    ownership(*contents);
    page.copy(*contents, "Sélectionne un élément pour le prévisualiser.", 15);
    const Composition counts = composition(offer);
    // On a phone the contents column is about 210 px wide: the filters stack in one column.
    const bool narrow = page.visible_size().x < 1000;
    auto* filters = contents->emplace_child<GridContainer>("PackCategories");
    filters->columns = narrow ? 1 : 2;
    filters->h_separation = 6;
    filters->v_separation = 6;
    static const std::vector<std::pair<std::string, std::string>> LABELS = {
        {"vehicle", "Véhicules"}, {"paint", "Peintures"}, {"sticker", "Stickers"}, {"avatar", "Avatars"}};
    for (const auto& [kind, label] : LABELS) {
        const int n = counts.of(kind);
        // The label is translated alone and the count added afterwards, so the translation key
        // stays free of numbers.
        auto b = compact_button(translation::translate(label) + page_text::ints(" (%d)", {n}), false, narrow ? 15 : 17);
        b->set_name("PackCategory_" + kind);
        b->clip_text = true;
        b->size_flags_horizontal = size_flags::ExpandFill;
        b->set_disabled(n == 0);
        Button* added = filters->add(std::move(b));
        // The kind is copied into the handler under a new name, so it does not depend on the
        // loop's binding when the press comes.
        added->pressed.connect(added, [&page, added, k = kind] {
            if (added->tree()) added->tree()->call_deferred(&page, [&page, k] { select_category(page, k); });
        });
    }
    auto* list = contents->emplace_child<TouchScroll>("PackContentScroll");
    list->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    list->size_flags_vertical = size_flags::ExpandFill;
    list->set_custom_minimum_size({0, 172});
    auto* grid = list->emplace_child<GridContainer>("PackItems");
    grid->columns = 2;
    grid->h_separation = 6;
    grid->v_separation = 6;
    grid->size_flags_horizontal = size_flags::ExpandFill;
    // Moves to three columns from a width of 420 and back to two below it. The comparison means
    // that a resize within the same band does not start another size update.
    grid->resized.connect(grid, [grid] {
        const int columns = grid->size().x >= 420 ? 3 : 2;
        if (grid->columns != columns) {
            grid->columns = columns;
            grid->update_minimum_size();
        }
    });
    // The active profile's data is read once for the whole grid, so all tiles judge ownership from
    // the same state.
    const Record ledger = achievements::data(profiles::active());
    for (const Record& item : entries) {
        const std::string id = text(item, "id");
        const bool ready = item.value("ready", false);
        auto tile = compact_button("", false, 16);
        tile->set_name("Item_" + id);
        tile->set_disabled(!ready);
        tile->tooltip_text = text(item, "name");
        // select_category shows or hides the tile by this value, which is the folded category: a
        // livery appears under the paint filter.
        tile->set_meta("category", category(item));
        tile->size_flags_horizontal = size_flags::ExpandFill;
        tile->clip_contents = true;
        // Only the normal state gets the thick orange frame, applied through a copy that keeps the
        // border. The choice is made while the tile is built.
        if (id == page.reward_id) {
            auto framed = ui_style::panel(ui_style::PAPER, ui_style::ORANGE, 12);
            framed->set_border_width_all(3);
            tile->style_normal = with_margins(framed);
        }
        Button* t = grid->add(std::move(tile));
        auto* box = quiet(t->emplace_child<VBoxContainer>("ItemColumn"));
        box->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        box->set_offsets(8, 5, -8, -5);
        box->separation = 2;
        auto* pic = quiet(box->emplace_child<TextureRect>("ItemPicture"));
        pic->ignore_texture_size = true;
        pic->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
        pic->size_flags_vertical = size_flags::ExpandFill;
        pic->set_texture(thumbnail(page, item, 96));
        auto* iname = add_label(*box, "ItemName", text(item, "name"), 14, true, ui_style::INK);
        iname->set_text_overrun(Label::Overrun::Ellipsis);
        iname->horizontal_alignment = HorizontalAlignment::Center;
        // Being unavailable takes precedence over ownership: an item that is not ready reads
        // "Indisponible" even if the profile owns it, which agrees with its disabled tile.
        const std::string state = !ready ? "Indisponible"
                                  : store_access::owned(ledger, text(item, "kind"), id) ? "Déjà acquis"
                                                                                         : "Verrouillé";
        auto* st = add_label(*box, "ItemState", state, 13, false, ui_style::MUTED);
        st->set_text_overrun(Label::Overrun::Ellipsis);
        st->horizontal_alignment = HorizontalAlignment::Center;
        t->set_custom_minimum_size({0, 118});
        t->pressed.connect(t, [&page, t, id] {
            if (t->tree()) t->tree()->call_deferred(&page, [&page, id] { page.select_pack_item(id); });
        });
    }
    page.acquired_block(*contents);
    // Runs once all tiles and filter buttons exist, since it looks them up by name. Passing false
    // limits it to filtering, so building the screen cannot choose another item halfway through.
    select_category(page, page.pack_category, false);
    page.copy(*page.body, "Véhicules complets aux caractéristiques propres · Les autres éléments sont visuels", 15)->set_name("PackNote");
    rail(page);
}

// Makes a category current and filters the tiles to it; a name outside CATEGORIES changes nothing.
// With select_preview set, it may also move the selection to an item of that category.
void select_category(StorePage& page, const std::string& kind, bool select_preview) {
    if (std::find(CATEGORIES.begin(), CATEGORIES.end(), kind) == CATEGORIES.end()) return;
    page.pack_category = kind;
    // If the current reward belongs elsewhere, the first ready item of the category is selected
    // and the function ends there; the category is already stored, so detail will filter by it
    // when it next builds. If no item is ready, the selection stays and only the filtering below
    // takes place.
    if (select_preview && category(store_catalog::item(page.reward_id)) != kind) {
        for (const Record& entry : items_of(store_catalog::pack(page.pack_id)))
            if (category(entry) == kind && entry.value("ready", false)) {
                page.select_pack_item(text(entry, "id"));
                return;
            }
    }
    auto* grid = page.body ? page.body->find_child_as<GridContainer>("PackItems", true) : nullptr;
    if (!grid) return;
    for (const auto& child : grid->children())
        if (auto* c = dynamic_cast<Control*>(child.get()))
            c->set_visible(c->get_meta("category").is_string() && c->get_meta("category").get<std::string>() == kind);
    for (const std::string& c : CATEGORIES)
        if (auto* b = page.body->find_child_as<Button>("PackCategory_" + c, true)) ui_style::selected_button(*b, c == kind);
    // The list returns to the top, as the old offset referred to a different set of tiles.
    if (auto* list = page.body->find_child_as<TouchScroll>("PackContentScroll", true)) list->set_scroll_vertical(0);
}

namespace {

// Crops a poster to its button's shape around the picture's centre, again at every resize.
void fit_poster(TextureRect* poster) {
    // The picture is stretched to fill its frame, so the region must have the frame's proportions
    // or the poster would look distorted. Without a texture the region is left empty.
    ModeArtMaterial art;
    art.focal_position = {0.5f, 0.5f};
    art.frame_size = poster->size();
    poster->region = poster->texture ? art.region(Vector2(static_cast<float>(poster->texture->width()),
                                                          static_cast<float>(poster->texture->height())))
                                     : Rect2();
}

}  // namespace

// Adds the strip of all packs under the detail screen, marks the open one and scrolls it into
// view. Pressing a tile opens that pack by the same deferred route as a carousel card.
void rail(StorePage& page) {
    auto* nav = page.body->emplace_child<HBoxContainer>("PackRailNavigation");
    nav->mouse_filter = MouseFilter::Pass;
    auto* scroll = nav->emplace_child<TouchScroll>("PackRail");
    scroll->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->size_flags_horizontal = size_flags::ExpandFill;
    scroll->set_custom_minimum_size({0, 112});
    auto* row = scroll->emplace_child<HBoxContainer>("PackRailRow");
    row->separation = 10;
    row->mouse_filter = MouseFilter::Pass;
    Button* current = nullptr;
    for (const std::string& id : pack_ids()) {
        const Record offer = store_catalog::pack(id);
        auto b = compact_button("", false, 16);
        b->set_name("RailPack_" + id);
        b->clip_contents = true;
        b->tooltip_text = text(offer, "name");
        b->set_custom_minimum_size({170, 104});
        Button* added = row->add(std::move(b));
        auto* poster = quiet(added->emplace_child<TextureRect>("RailPoster"));
        poster->ignore_texture_size = true;
        poster->stretch_mode = TextureRect::Stretch::Scale;
        poster->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        poster->set_offsets(4, 4, -4, -4);
        poster->set_texture(home::art(text(offer, "poster")));
        // The crop depends on the poster's size, so it is worked out again at each resize; the
        // direct call that follows covers the size it has now.
        poster->resized.connect(poster, [poster] { fit_poster(poster); });
        fit_poster(poster);
        auto* name = quiet(added->emplace_child<Label>("RailPackName"));
        name->set_text(text(offer, "name"));
        name->font = ui_style::title();
        name->font_size = 15;
        name->font_color = ui_style::PAPER;
        name->set_text_overrun(Label::Overrun::Ellipsis);
        name->horizontal_alignment = HorizontalAlignment::Center;
        name->set_anchors_preset(LayoutPreset::BottomWide);
        name->set_offsets(8, -26, -8, -4);
        ui_style::selected_button(*added, id == page.pack_id);
        if (id == page.pack_id) current = added;
        added->pressed.connect(added, [&page, added, id] {
            if (added->tree()) added->tree()->call_deferred(&page, [&page, id] { page.open_pack(id); });
        });
    }
    // If the open pack is not in the list, the first tile is revealed instead. The reveal is
    // deferred because the tiles have only just been added and their positions are not settled
    // yet.
    Control* target = current ? current : dynamic_cast<Control*>(row->children().front().get());
    if (SceneTree* t = page.tree()) t->call_deferred(scroll, [scroll, target] { reveal(scroll, target); });
}

// Called late, so it checks both controls again and quietly does nothing if the screen has been
// replaced in the meantime.
void reveal(ScrollContainer* scroll, Control* control) {
    if (!alive(scroll) || !control || !control->tree()) return;
    scroll->ensure_control_visible(control);
}

}  // namespace velkstra::game::pack_presentation
