/*
 * Decides what a pilot shows by combining two sources: the pilot file says what was chosen, the
 * progression ledger says what is owned, and a choice counts only when both agree. `avatar` and
 * `badge` apply that rule when reading and `equip` applies it before writing. The remaining
 * functions turn the answers into widgets. `refresh_button` keeps its state on the button itself,
 * as metadata and named children, which lets `fit_line` and `fit_button` run later without the
 * pilot's data.
 */
#include "game/garage/identity.hpp"

#include "engine/core/config_file.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/text_layout.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/core/settings_writer.hpp"
#include "game/core/text.hpp"
#include "game/progression/experience.hpp"
#include "game/cosmetics/avatar_catalog.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/results/result_xp_layout.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::identity {

// The index ties this list to `NAMES`, so a change here needs the same change there. The fixed
// size rejects an entry too many, but one too few still compiles and leaves an empty string at the
// end.
const std::array<std::string_view, 27> AVATARS = {
    "helmet", "fox", "robot", "panda", "gold", "wolf",
    "avatar01_skater", "avatar01_explorer", "avatar01_astronaut", "avatar01_dj", "avatar01_pirate",
    "avatar01_mage", "avatar01_moon_cat", "avatar01_dragon", "avatar01_koala", "avatar01_octopus",
    "hw26a_avatar_jack", "hw26a_avatar_witch", "hw26a_avatar_wolf", "qz26_avatar_integral_racing",
    "qz26_avatar_jet_retro", "qz26_avatar_rallye", "qz26_avatar_vintage", "qz26_avatar_mecano",
    "qz26_avatar_pilote_neon", "titan_ms_avatar_shark", "titan_ms_avatar_roadie"};
const std::array<std::string_view, 27> NAMES = {
    "Casque", "Renard", "Robot", "Panda", "Casque or", "Loup des glaces",
    "Skateuse", "Exploratrice", "Astronaute", "DJ", "Corsaire",
    "Mage", "Chat lunaire", "Dragon", "Koala", "Poulpe",
    "Jack", "Sorcière", "Loup-garou", "Intégral racing",
    "Jet rétro", "Rallye", "Vintage", "Mécano",
    "Pilote néon", "Requin rock", "Roadie"};

namespace {
// The pilot file, else its backup, else empty.
ConfigFile pilot_file(std::string_view pilot) {
    const std::string path = profiles::profile_path(pilot);
    if (path.empty()) return {};
    profiles::LoadedConfig loaded = profiles::load_config(path);
    // A file that cannot be loaded reads as an empty one, so callers get their defaults. That
    // suits reading only, and `equip` goes through `update_config` instead of this copy.
    return loaded.loaded() ? loaded.config : ConfigFile();
}

// Only the presence of the id as a key counts, not the value under it. Each level is checked to be
// an object before it is searched, so an empty ledger holds no badge.
bool holds_badge(const Record& ledger, const std::string& id) {
    for (const char* map : {"unlocked", "retained_badges"})
        if (ledger.is_object() && ledger.contains(map) && ledger[map].is_object() && ledger[map].contains(id)) return true;
    return false;
}
}  // namespace

TextureRef texture(std::string_view id) {
    if (avatar_catalog::reserved(id)) return avatar_catalog::texture(id);
    if (id == "helmet") {
        // The top-left cell of the 4 × 2 icon sheet.
        const TextureRef sheet = cosmetic_art::load("assets/progression/icons.png");
        if (!sheet) return nullptr;
        // A 512 × 256 sheet gives a 128 × 128 cell. The lower bound of 1 keeps the cell from
        // having no pixels when the sheet is less than 4 wide or 2 high.
        Image cell(std::max(1, sheet->width() / 4), std::max(1, sheet->height() / 2));
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) cell.set_pixel(x, y, sheet->image().get_pixel(x, y));
        return std::make_shared<Texture2D>(std::move(cell));
    }
    const std::string basic = marking::clean_basic("avatar", Record(std::string(id)));
    return cosmetic_art::load("assets/progression/avatars/" + basic + ".png");
}

std::string avatar(std::string_view pilot, Record ledger) {
    if (!ledger.is_object() || ledger.empty()) ledger = achievements::data(pilot);
    const std::string stored = store_access::clean("avatar", pilot_file(pilot).get_value("identity", "avatar", Record("helmet")));
    // An avatar stored but not owned is hidden, not erased: nothing is written, so it shows again
    // once the ledger owns it.
    return store_access::owned(ledger, "avatar", stored) ? stored : std::string("helmet");
}

Status equip(std::string_view kind, std::string_view value, std::string_view pilot) {
    if (kind != "avatar" && kind != "badge") return Status::InvalidParameter;
    const Record ledger = achievements::data(pilot);
    if (kind == "avatar" && !(store_access::known("avatar", value) && store_access::owned(ledger, "avatar", value)))
        return Status::Unauthorized;
    if (kind == "badge" && !holds_badge(ledger, std::string(value))) return Status::Unauthorized;
    const std::string path = profiles::profile_path(pilot);
    if (path.empty()) return Status::InvalidParameter;
    return profiles::update_config(path, [&](ConfigFile& f) {
        f.set_value("identity", kind, std::string(value));
        // The name is filled in only where the file has none; an existing one stays.
        if (!f.has_section_key("driver", "name")) f.set_value("driver", "name", profiles::title(pilot));
        return Status::Ok;
    });
}

// Unlike `avatar`, this does not load a missing ledger: an empty one means no badge. The stored id
// must be both held and in the catalogue.
Record badge(const Record& ledger, std::string_view pilot) {
    const Record stored = pilot_file(pilot).get_value("identity", "badge", Record(""));
    if (!stored.is_string() || stored.get<std::string>().empty()) return Record::object();
    const std::string id = stored.get<std::string>();
    const Record catalogue = achievements::catalog();
    if (catalogue.is_array())
        for (const Record& definition : catalogue) {
            const std::string def_id = definition.value("id", std::string());
            if (!holds_badge(ledger, def_id)) continue;
            if (def_id == id) return definition;
        }
    return Record::object();
}

std::unique_ptr<ProgressBar> meter(const Record& progress, float height) { return xp_breakdown::level_meter(progress, height); }

namespace {
// The badge's line at its width: where it is too narrow, the name gives way to the level after
// it, which the button's own cut at the end would drop.
void fit_line(Button& button) {
    const std::string head = button.get_meta("line_head", Record("")).get<std::string>();
    const std::string tail = button.get_meta("line_tail", Record("")).get<std::string>();
    std::string line = head + tail;
    if (button.font && button.size().x > 0) {
        const StyleBox* s = button.style_normal.get();
        const float margins = s ? s->minimum_size().x : 0.0f;
        const float icon = button.icon ? button.icon_max_width + button.icon_separation : 0.0f;
        // A 300 px button with 24 px of margins and a 40 px icon set 8 px apart leaves 228 px.
        // With a 60 px tail, the head is cut to 168 px. If the tail alone fills the room, the line
        // stays whole.
        const float room = button.size().x - margins - icon;
        const float tail_width = button.font->string_width(tail, button.font_size);
        if (button.font->string_width(line, button.font_size) > room && room - tail_width > 0)
            line = text_layout::ellipsize(*button.font, head, button.font_size, room - tail_width) + tail;
    }
    if (line != button.text()) button.set_text(line);
}
}  // namespace

void refresh_button(Button& button, std::string_view name, int number, const Record& ledger, bool dark) {
    const experience::LevelProgress level = experience::progress_of(ledger);
    char head[96], tail[48];
    // The button holds the pilot's name, so it is composed here in the shown language.
    std::snprintf(head, sizeof head, "%02d / %s", number, text::left(name, 18).c_str());
    std::snprintf(tail, sizeof tail, " · %s %d", translation::english() ? "Lv." : "Niv.", static_cast<int>(level.level));
    button.set_meta("line_head", Record(std::string(head)));
    button.set_meta("line_tail", Record(std::string(tail)));
    // The mark keeps later refreshes from connecting a second handler. The handler reads both
    // halves from the metadata, so it fits the latest text.
    if (!button.has_meta("line_fits")) {
        button.set_meta("line_fits", true);
        button.resized.connect(&button, [&button] { fit_line(button); });
    }
    // `avatar` would load the pilot's ledger if given an empty one; this check keeps an empty
    // ledger to the helmet.
    const bool known = ledger.is_object() && !ledger.empty();
    button.set_icon(texture(known ? avatar("", ledger) : std::string("helmet")));
    // `fit_line` subtracts these two values, so they are set before it is called.
    button.icon_max_width = 40;
    button.icon_separation = 8;
    fit_line(button);

    auto* bar = button.find_child_as<ProgressBar>("XP", false);
    if (!bar) {
        auto made = meter(level.to_record(), 4);
        made->set_name("XP");
        made->mouse_filter = MouseFilter::Ignore;
        made->set_anchors_preset(LayoutPreset::BottomWide);
        bar = button.add(std::move(made));
    }
    // A level needing 0 XP would give the bar an empty range, so its maximum is at least 1.
    bar->set_max(std::max<double>(static_cast<double>(level.needed), 1.0));
    bar->set_value(static_cast<double>(level.current));

    char xp[64];
    std::snprintf(xp, sizeof xp, "%lld / %lld XP", static_cast<long long>(level.current), static_cast<long long>(level.needed));
    auto* label = button.find_child_as<Label>("XPLabel", false);
    if (!label) {
        auto made = ui_style::label("", 11, false, dark ? ui_style::PAPER : ui_style::MUTED);
        made->set_name("XPLabel");
        made->auto_translate = false;
        made->horizontal_alignment = HorizontalAlignment::Right;
        made->set_anchors_preset(LayoutPreset::BottomRight);
        label = button.add(std::move(made));
    }
    label->set_text(xp);
    button.tooltip_text = xp;
    // This comes last because it positions the bar and label, which exist by now. The remembered
    // flag carries the size over, full size when none was set.
    fit_button(button, button.get_meta("compact", Record(false)) == Record(true));
}

// Works before the first refresh too: the flag is stored and the missing children are skipped
// until `refresh_button` makes them and calls this again.
void fit_button(Button& button, bool compact) {
    button.set_meta("compact", compact);
    button.set_font_size(compact ? 16 : 20);
    // The counter keeps to the badge's lower edge, under the name, as the badge shrinks.
    if (auto* bar = button.find_child_as<ProgressBar>("XP", false))
        compact ? bar->set_offsets(52, -6, -100, -3) : bar->set_offsets(58, -10, -104, -6);
    // The label starts 5 px after the bar's end in both sizes: -100 to -95 when compact, -104 to
    // -99 otherwise. Moving one means moving the other.
    if (auto* label = button.find_child_as<Label>("XPLabel", false)) {
        label->set_font_size(compact ? 10 : 11);
        compact ? label->set_offsets(-95, -15, -8, -2) : label->set_offsets(-99, -20, -9, -4);
    }
}

std::unique_ptr<TextureRect> picture(std::string_view id, float extent) {
    auto p = std::make_unique<TextureRect>("AvatarPicture");
    p->set_texture(texture(id));
    p->ignore_texture_size = true;
    p->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    p->set_custom_minimum_size(Vector2(extent, extent));
    p->mouse_filter = MouseFilter::Ignore;
    return p;
}

// Each call adds another mark without looking for an existing one, so call it once per control.
void lock_mark(Control& control) {
    auto* lock = control.emplace_child<TextureRect>("LockMark");
    lock->set_texture(cosmetic_art::load("assets/progression/locked.png"));
    lock->ignore_texture_size = true;
    lock->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    lock->mouse_filter = MouseFilter::Ignore;
    lock->set_anchors_preset(LayoutPreset::TopRight);
    lock->set_offsets(-42, 0, -4, 52);
}

}  // namespace velkstra::game::identity
