// The truck garage's cosmetic column: the paint palette, the livery and sticker strips, the marking
// row with the number picker, the locked preview, the drafts kept per pilot and slot, and the
// network selection's save of the chosen look.
#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/core/pilot_id.hpp"
#include "game/core/settings_writer.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/fugitif_view/truck_preview.hpp"
#include "game/garage/identity.hpp"
#include "game/garage/paint_palette.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// One card of a strip. Catalogue items carry the same text in fr and en, and that equality is what
// tells refresh_looks to fetch the English from the translation.
struct Choice {
    std::string id;
    std::string fr, en;
    TextureRef art;  // null: the live thumbnail (patterns) or no picture ("none")
};

// Liveries shown by a live thumbnail instead of a picture. A position here is also the index into
// pattern_thumbs, so the two must keep the same length, and livery_choices must use these same
// ids.
constexpr std::array<const char*, 3> PATTERNS = {"plain", "stripes", "checks"};

// Read once to build the strip and again at each refresh_looks, which finds the cards by id: both
// calls must give the same ids. The three patterns leave art null because build_looks gives them a
// thumbnail.
std::vector<Choice> livery_choices() {
    std::vector<Choice> out = {{"plain", "Unie", "Plain", nullptr}, {"stripes", "Bandes", "Stripes", nullptr}, {"checks", "Damier", "Checks", nullptr}};
    for (const LiveryDesign& d : livery_catalog::ITEMS)
        out.push_back({std::string(d.id), std::string(d.name), std::string(d.name), livery_catalog::texture(d.id)});
    return out;
}

// "none" has no art, so its card gets an empty filler that pushes the name to the bottom, level
// with the other cards.
std::vector<Choice> sticker_choices() {
    std::vector<Choice> out = {{"none", "Aucun", "None", nullptr},
                               {"lightning", "Éclair", "Lightning", cosmetic_art::load("assets/progression/stickers/lightning.png")},
                               {"flame", "Flamme", "Flame", cosmetic_art::load("assets/progression/stickers/flame.png")}};
    for (const StickerDesign& d : sticker_catalog::ITEMS)
        out.push_back({std::string(d.id), std::string(d.name), std::string(d.name), sticker_catalog::texture(d.id)});
    return out;
}

// The shared palette in the garage's column, narrower than the garage page's: smaller swatches,
// the base ones spread across the column, and no store hint (a locked paint does nothing here).
void fit_palette(PaintPalette& palette) {
    // Row 0 is left as it is, and a palette with fewer rows passes through the bounds test. The
    // function sets fixed values rather than scaling the current ones, so refresh_looks can run it
    // again each time without the swatches shrinking further.
    const auto& rows = palette.children();
    for (std::size_t row = 1; row < rows.size() && row <= 2; ++row) {
        auto* box = dynamic_cast<HBoxContainer*>(rows[row].get());
        if (!box) continue;
        box->separation = 4;
        if (row == 1) box->size_flags_horizontal = size_flags::ExpandFill;
        for (const auto& child : box->children()) {
            if (auto* swatch = dynamic_cast<Button*>(child.get())) {
                swatch->set_custom_minimum_size({36, 36});
                if (row == 1) swatch->size_flags_horizontal = size_flags::ExpandFill;
            } else if (auto* hint = dynamic_cast<Control*>(child.get())) {
                // Swatches were taken by the branch above, so what is hidden here is whatever else
                // shares their row.
                hint->set_visible(false);
            }
        }
    }
}

// The text comes in already in the page's language, so automatic translation is turned off. The
// parent owns the button; the returned pointer is for wiring and later refreshes.
Button* looks_button(Control& parent, const std::string& name, const std::string& text, int size = 16) {
    auto b = ui_style::button(text, false, size);
    b->set_name(name);
    b->auto_translate = false;
    return parent.add(std::move(b));
}

Label* looks_label(Control& parent, const std::string& name, const std::string& text, int size, bool heading = false,
                   const Color& colour = ui_style::INK) {
    Label* l = parent.add(ui_style::label(text, size, heading, colour));
    l->set_name(name);
    l->auto_translate = false;
    return l;
}

// The result refers into the source, or to one shared empty object when there is no usable card.
// The source must therefore outlive the reference, and a caller that wants to change the card has
// to copy it first.
const Record& card_of(const Record& source) {
    static const Record empty = Record::object();
    return source.is_object() && source.contains("public") && source["public"].is_object() ? source["public"] : empty;
}

// A source without a progression gives an empty object, so the result can go straight to the
// ownership test. The same lifetime rule holds as for card_of.
const Record& progression_of(const Record& source) {
    static const Record empty = Record::object();
    return source.is_object() && source.contains("progression") && source["progression"].is_object() ? source["progression"] : empty;
}

std::string text_field(const Record& card, const char* key) { return records::get_text(card, key); }

}  // namespace

// The slot counts only for guests: a pilot with an id has the same key in slots 0 and 1, while two
// guests get "guest:0" and "guest:1" and keep separate looks.
std::string TruckGarage::draft_key(const Record& source, int slot) {
    const std::string id = records::get_text(source, "profile_id");
    return id.empty() ? "guest:" + std::to_string(slot) : "profile:" + id;
}

// Works on a copy, so a previewed item reaches the picture without touching the selection or its
// draft.
Record TruckGarage::shown_card() const {
    Record card = card_of(selections[static_cast<std::size_t>(edit_slot)]);
    if (!preview_id.empty()) {
        card[preview_kind] = preview_id;
        // A sticker shows under the sticker marking, so the preview switches the marking as well;
        // a pilot who drives with a number would otherwise not see the previewed sticker.
        if (preview_kind == "sticker") card["marking"] = "sticker";
    }
    return card;
}

// An empty preview_id is what shown_card and refresh_looks read as "no preview". The caller
// refreshes the page afterwards.
void TruckGarage::end_preview() {
    preview_kind.clear();
    preview_id.clear();
}

// Any value other than "sticker" opens the liveries. The preview ends too, so that no item of the
// strip being hidden stays on the truck.
void TruckGarage::choose_section(const std::string& value) {
    section = value == "sticker" ? "sticker" : "livery";
    end_preview();
    refresh();
}

// Takes one of two paths: an item the pilot lacks goes to the preview fields, and anything else is
// written into the edited selection and its draft. An unknown kind changes nothing.
void TruckGarage::choose_cosmetic(const std::string& kind, const Record& value) {
    Record& edited = selections[static_cast<std::size_t>(edit_slot)];
    if (kind == "paint" || kind == "livery" || kind == "sticker") {
        const std::string id = kind == "paint" ? car_paint::clean(value) : store_access::clean(kind, value);
        // Ownership is tested for these three kinds only; marking and number are free. Returning
        // here leaves the selection and the drafts as they were, and a second locked item simply
        // replaces the first on the preview.
        if (!store_access::owned(progression_of(edited), kind, id)) {
            preview_kind = kind;
            preview_id = id;
            refresh();
            return;
        }
    } else if (kind != "marking" && kind != "number") {
        return;
    }
    // Equipping closes a locked preview first; shown_card would otherwise go on laying the locked
    // item over the new look.
    end_preview();
    Record change{{kind, value}};
    // Sticker and marking change together. Choosing "flame" gives sticker "flame" with marking
    // "sticker"; choosing "none" also sets the marking to "none".
    if (kind == "sticker") change["marking"] = value.is_string() && value.get<std::string>() == "none" ? "none" : "sticker";
    // Picking a number makes it the marking in use, so the change can be seen.
    if (kind == "number") change["marking"] = "number";
    // Choosing the sticker marking opens the stickers to pick one.
    if (kind == "marking" && value.is_string() && value.get<std::string>() == "sticker") section = "sticker";
    // edited refers to the slot inside selections, so this assignment updates the slot itself, and
    // the draft stored next is the complete new look.
    edited = profile_reader::with_cosmetics(edited, change);
    drafts[draft_key(edited, edit_slot)] = edited;
    refresh();
}

// Creates the column's controls once, in the order they appear. Card names, ticks, padlocks and
// borders are left to refresh_looks, which has to run before the cards read correctly.
void TruckGarage::build_looks(Control& right) {
    palette = right.emplace_child<PaintPalette>("TruckPalette");
    palette->size_flags_horizontal = size_flags::ExpandFill;
    // Evaluated each time the palette asks, so ownership follows the slot being edited at that
    // moment and not the one edited when the page was built.
    palette->access_data = [this] { return progression_of(selections[static_cast<std::size_t>(edit_slot)]); };
    // The palette reports only paints the pilot owns: a locked swatch does nothing on this page.
    palette->paint_selected.connect(this, [this](std::string id) { choose_cosmetic("paint", Record(id)); });

    auto* tab_row = right.emplace_child<HBoxContainer>("TruckCosmeticTabs");
    tab_row->separation = 8;
    tabs[0] = looks_button(*tab_row, "TruckTabLivery", tr_text("PEINTURES", "PAINTS"), 18);
    tabs[1] = looks_button(*tab_row, "TruckTabSticker", tr_text("STICKERS", "STICKERS"), 18);
    tabs[0]->pressed.connect(this, [this] { choose_section("livery"); });
    tabs[1]->pressed.connect(this, [this] { choose_section("sticker"); });

    // Builds one scrolling strip. Both kinds share it, so the card layout is the same for liveries
    // and stickers apart from the height, the art's stretch and the pack line.
    const auto strip = [&](const std::string& kind, const std::vector<Choice>& choices, float height) {
        auto* scroll = right.emplace_child<TouchScroll>("TruckChoices_" + kind);
        scroll->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
        scroll->set_custom_minimum_size({0, height});
        auto* row = scroll->emplace_child<HBoxContainer>("TruckChoicesRow_" + kind);
        row->separation = 8;
        for (const Choice& c : choices) {
            // refresh_looks looks the card up by this exact name and skips a card it can't find,
            // so a change to the pattern has to be made in both places.
            Button* card = looks_button(*row, "TruckCard_" + kind + "_" + c.id, "");
            card->set_custom_minimum_size({154, height - 8});
            auto* column = card->emplace_child<VBoxContainer>("TruckCardColumn");
            column->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 4);
            // The column covers the whole card; it ignores the pointer so that presses reach the
            // button beneath. The labels and the art do the same.
            column->mouse_filter = MouseFilter::Ignore;
            column->separation = 2;
            const auto pattern = std::find(PATTERNS.begin(), PATTERNS.end(), c.id);
            // Three cases: a pattern gets a live truck, an item with art gets its picture, and the
            // rest gets an empty filler. The kind is tested too, because PATTERNS holds livery ids
            // only.
            if (kind == "livery" && pattern != PATTERNS.end()) {
                auto thumb = std::make_unique<TruckPreview>("TruckThumb_" + c.id);
                thumb->set_custom_minimum_size({80, 60});
                thumb->size_flags_vertical = size_flags::ExpandFill;
                pattern_thumbs[static_cast<std::size_t>(pattern - PATTERNS.begin())] = column->add(std::move(thumb));
            } else if (c.art) {
                auto* art = column->emplace_child<TextureRect>("TruckCardArt");
                art->set_texture(c.art);
                art->ignore_texture_size = true;
                // A livery is a surface and may be cropped to fill the card; a sticker has to be
                // seen whole.
                art->stretch_mode = kind == "livery" ? TextureRect::Stretch::KeepAspectCovered : TextureRect::Stretch::KeepAspectCentered;
                art->size_flags_vertical = size_flags::ExpandFill;
                art->mouse_filter = MouseFilter::Ignore;
            } else {
                column->emplace_child<Control>("TruckCardBlank")->size_flags_vertical = size_flags::ExpandFill;
            }
            // Created empty: the text depends on the language, on ownership and on what is
            // equipped, so refresh_looks writes it.
            Label* name = looks_label(*column, "TruckCardName", "", 13, true);
            name->mouse_filter = MouseFilter::Ignore;
            if (kind == "livery") {
                // Where a catalogue livery comes from: its pack, or the season track.
                const std::string pack_id = pattern == PATTERNS.end() ? store_catalog::pack_for(c.id) : std::string();
                if (!pack_id.empty()) {
                    const Record pack = store_catalog::pack(pack_id);
                    const std::string pack_name = records::get_text(pack, "name");
                    looks_label(*column, "TruckCardPack", pack_name.empty() ? tr_text("Pass saison", "Season pass") : tr_text(pack_name, translation::translate(pack_name)), 11, false,
                                ui_style::MUTED)
                        ->mouse_filter = MouseFilter::Ignore;
                }
            }
            // The padlock of every locked cosmetic, livery or sticker, found again by its name.
            identity::lock_mark(*card);
            // Must directly follow lock_mark, since the mark is picked up as the card's last
            // child. refresh_looks searches for this name among the card's direct children.
            card->children().back()->set_name("CosmeticLock");
            const std::string id = c.id;
            // kind and id are captured by value because the handler outlives this loop. The choice
            // is deferred so that the page refresh does not run while the card is still sending
            // its press.
            card->pressed.connect(this, [this, kind, id] {
                tree()->call_deferred(this, [this, kind, id] { choose_cosmetic(kind, Record(id)); });
            });
        }
        return scroll;
    };
    livery_strip = strip("livery", livery_choices(), 112);
    sticker_strip = strip("sticker", sticker_choices(), 152);

    auto* marking_row = right.emplace_child<HBoxContainer>("TruckMarkingRow");
    marking_row->separation = 8;
    looks_label(*marking_row, "TruckMarkingCaption", tr_text("MARQUAGE", "MARKING"), 16, true, ui_style::MUTED);
    // The order must match the modes array in refresh_looks, which lights marking_buttons by
    // position.
    const std::array<std::pair<const char*, std::pair<const char*, const char*>>, 3> modes = {
        {{"none", {"AUCUN", "NONE"}}, {"number", {"NUMÉRO", "NUMBER"}}, {"sticker", {"STICKER", "STICKER"}}}};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const std::string mode = modes[i].first;
        marking_buttons[i] = looks_button(*marking_row, "TruckMarking_" + mode, tr_text(modes[i].second.first, modes[i].second.second));
        marking_buttons[i]->pressed.connect(this, [this, mode] { choose_cosmetic("marking", Record(mode)); });
    }
    number_picker = looks_button(*marking_row, "TruckNumberPicker", "");
    number_picker->pressed.connect(this, [this] {
        // Each press moves to the next number and wraps round: 7 gives 8, and 99 gives 99 % 99 + 1
        // = 1, so 0 is never chosen. A card without a number counts as 1.
        const int number = car_number::clean(card_of(selections[static_cast<std::size_t>(edit_slot)]).value("number", Record(1)), 1);
        choose_cosmetic("number", Record(number % 99 + 1));
    });
    close_preview = looks_button(right, "TruckClosePreview", tr_text("FERMER L’APERÇU", "CLOSE PREVIEW"));
    close_preview->pressed.connect(this, [this] {
        end_preview();
        refresh();
    });
}

// Brings the whole column in line with the edited slot, the section and the preview. It reads the
// equipped card and not shown_card, so a locked preview gets a border but no tick.
void TruckGarage::refresh_looks() {
    // Nothing to update until build_looks has created the column.
    if (!palette) return;
    const bool en = translation::english();
    const Record& edited = selections[static_cast<std::size_t>(edit_slot)];
    const Record& card = card_of(edited);
    const Record& progression = progression_of(edited);
    const std::string paint = car_paint::clean(card.value("paint", Record("orange")));
    const std::string paint_name(car_paint::NAMES[static_cast<std::size_t>(car_paint::index_of(Record(paint)))]);
    palette->select(paint);
    if (!palette->buttons.empty()) {
        fit_palette(*palette);
        if (en) palette->caption->set_text("BODYWORK · " + translation::translate(paint_name));
    }
    ui_style::selected_button(*tabs[0], section == "livery");
    ui_style::selected_button(*tabs[1], section == "sticker");
    livery_strip->set_visible(section == "livery");
    sticker_strip->set_visible(section == "sticker");

    const std::string marking = text_field(card, "marking");
    const std::array<const char*, 3> modes = {"none", "number", "sticker"};
    for (std::size_t i = 0; i < modes.size(); ++i) ui_style::selected_button(*marking_buttons[i], marking == modes[i]);
    number_picker->set_visible(marking == "number");
    number_picker->set_text("N° " + car_number::label(card.value("number", Record(1))));

    const auto translate = [en](std::string_view text) { return en ? translation::translate(std::string(text)) : std::string(text); };
    // Both strips are updated, the hidden one included, so switching tabs shows current cards.
    for (const auto& [kind, choices] : {std::pair{std::string("livery"), livery_choices()}, std::pair{std::string("sticker"), sticker_choices()}}) {
        TouchScroll* scroll = kind == "livery" ? livery_strip : sticker_strip;
        for (const Choice& c : choices) {
            auto* b = dynamic_cast<Button*>(scroll->find_child("TruckCard_" + kind + "_" + c.id));
            if (!b) continue;
            const bool owned = store_access::owned(progression, kind, c.id);
            // A stored sticker counts as equipped only while the marking is "sticker": with
            // "flame" stored and the marking on "number", the flame card has no tick.
            const bool equipped = text_field(card, kind.c_str()) == c.id && (kind != "sticker" || marking == "sticker");
            const bool catalogue_livery = kind == "livery" && std::find(PATTERNS.begin(), PATTERNS.end(), c.id) == PATTERNS.end();
            // The catalogues' items carry their French name only; the English comes from the translation.
            std::string label = !en ? c.fr : c.en != c.fr ? c.en : translation::translate(c.fr);
            if (equipped) label += " ✓";
            // A locked catalogue livery shows the padlock without this text, since the line under
            // its name is where its pack is given.
            if (!owned && !catalogue_livery) label += " · " + store_access::requirement(kind, c.id, translate);
            if (auto* name = dynamic_cast<Label*>(b->find_child("TruckCardName"))) name->set_text(label);
            if (auto* lock = dynamic_cast<Control*>(b->find_child("CosmeticLock", false))) lock->set_visible(!owned);
            const bool previewed = preview_kind == kind && preview_id == c.id;
            b->style_normal = ui_style::panel(ui_style::PAPER, equipped || previewed ? ui_style::ORANGE : ui_style::LINE, 12);
        }
    }
    // Each thumbnail wears the pilot's own paint and number with one pattern, and the sticker is
    // taken off, so the three differ by the pattern alone.
    for (std::size_t i = 0; i < pattern_thumbs.size(); ++i) {
        if (!pattern_thumbs[i]) continue;
        Record look = card;
        look["livery"] = PATTERNS[i];
        look["sticker"] = "none";
        look["marking"] = "number";
        pattern_thumbs[i]->show_pilot(look);
    }
    close_preview->set_visible(!preview_id.empty());
}

// Saves slot 0 whichever slot is being edited. A guest has no file to write, so nothing is saved
// or announced for one.
void TruckGarage::save_network_look() {
    const Record& chosen = selections[0];
    const std::string id = records::get_text(chosen, "profile_id");
    if (id.empty()) return;
    // The id names a file: only a listed pilot with a file-name-safe id is written.
    if (!pilot_id::names_pilot(id) || !profiles::listed(id)) {
        if (status) status->set_text(tr_text("Enregistrement impossible. Réessaie.", "Could not save. Try again."));
        return;
    }
    const Record& card = card_of(chosen);
    // Read, change, write in one step: the pilot's other sections (and their backup) stay, and a
    // file that exists but cannot be read is left alone rather than replaced.
    const Status saved = profiles::update_config(profiles::profile_path(id), [&](ConfigFile& file) {
        // Only these five keys of the cosmetics section are set; drafts and previews play no part,
        // as the values come from the selection's card.
        for (const char* key : {"paint", "number", "livery", "sticker", "marking"})
            file.set_value(profile_reader::COSMETICS_SECTION, key, card.value(key, Record()));
        return Status::Ok;
    });
    if (saved != Status::Ok) {
        if (status) status->set_text(tr_text("Enregistrement impossible. Réessaie.", "Could not save. Try again."));
        return;
    }
    // Reached only after a successful save, so a listener can count on the look being in the
    // pilot's file.
    network_selected.emit(chosen);
}

}  // namespace velkstra::game
