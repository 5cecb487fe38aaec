/*
 * Builds the active pilot's profile: portrait, level and XP, badge and links to other pages, with
 * a drawer for choosing an avatar and a dialog explaining XP. `setup` creates the lasting frame
 * and the drawer once, while `refresh` throws away the contents of `content` and `footer` and
 * rebuilds them from the pilot's ledger. `process` watches the visible size and the translation
 * revision and queues a refresh when either changes. The drawer and the dialog hang under the
 * menu's root rather than in the page, so a refresh leaves them standing. In the drawer,
 * `open_icons` fills the cards and `choose_avatar` equips the choice, opens the store or explains
 * the lock.
 */
#include "game/menu/profile_page.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/badges/badge_catalogue.hpp"
#include "game/cosmetics/avatar_catalog.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/garage/identity.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_style.hpp"
#include "game/menu/page_text.hpp"
#include "game/platform/access_controller.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

// `XpHelpDialog::fit` joins these in order, one per line. The length is part of the type, so
// adding or removing a line means changing the 12 in the declaration too; too few entries would
// leave null pointers for `fit` to append.
const std::array<const char*, 12> ProfilePage::XP_HELP = {
    "Manche jouée activement : +20 XP",
    "Victoire de manche ou évasion : +40 XP",
    "Partie terminée : +20 XP",
    "Actions utiles : jusqu’à +30 XP par manche",
    "King : montée utile ou défense, +5 XP",
    "Coliseum : +1 XP / 20 dégâts, +10 / élimination, +5 / assistance",
    "Fugitif : +5 XP / défense ; en solo, +5 / 250 m (20 XP maximum pour la distance)",
    "Distinction King : +5 XP pour le plus long temps cumulé sur la rampe",
    "Distinction Coliseum : +5 XP parmi les trois derniers survivants",
    "Réussite bronze / argent / or : +25 / 50 / 100 XP",
    "Défis : les badges alimentent aussi l’XP carrière ; podium définitif +300 / 200 / 100 XP",
    "Les niveaux carrière ne débloquent pas de contenu. Les contenus proviennent du socle gratuit, du pass et des packs.",
};

// The XP help: one at a time, a paper card centred over the menu, freed when closed.
class XpHelpDialog : public Control {
public:
    XpHelpDialog() : Control("ExperienceHelpDialog") {
        set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        set_process_mode(ProcessMode::Always);
        card = emplace_child<PanelContainer>("ExperienceHelpCard");
        card->set_style(ui_style::panel());
        auto* column = card->emplace_child<VBoxContainer>("ExperienceHelpColumn");
        column->separation = 10;
        column->add(ui_style::label("Comment gagner de l’XP ?", 28, true))->set_name("ExperienceHelpTitle");
        body_scroll = column->emplace_child<TouchScroll>("ExperienceHelpScroll");
        body_scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
        body_scroll->size_flags_vertical = size_flags::ExpandFill;
        body = body_scroll->add(ui_style::label("", 19));
        body->set_name("ExperienceHelpBody");
        body->set_autowrap(true);
        body->size_flags_horizontal = size_flags::ExpandFill;
        auto ok = ui_style::button("FERMER", true, 22);
        ok->set_name("ExperienceHelpClose");
        ok->size_flags_horizontal = size_flags::ShrinkEnd;
        // The column takes ownership, and the connection is made on the pointer `add` returns
        // because `ok` is empty after the move.
        column->add(std::move(ok))->pressed.connect(this, [this] { close(); });
    }
    // Sizes the card for a visible area and re-applies the translated text.
    void fit(Vector2 area) {
        std::string text;
        for (const char* line : ProfilePage::XP_HELP) text += std::string(text.empty() ? "" : "\n") + line;
        body->set_text(text);
        // Leaves a margin of 64 across and 96 down, within 240 to 760 wide and 180 to 440 high. An
        // area of 700 by 400 gives 636 by 304; in a very small area the lower limits win and the
        // card may exceed it.
        const Vector2 extent(std::min(760.0f, std::max(240.0f, area.x - 64.0f)), std::min(440.0f, std::max(180.0f, area.y - 96.0f)));
        // Reserves 40 across and 132 down for the rest of the card, the title and the close button
        // included: a 636 by 304 card leaves 596 by 172 for the text.
        body_scroll->set_custom_minimum_size({extent.x - 40.0f, extent.y - 132.0f});
        card->set_custom_minimum_size(extent);
        card->set_size(extent);
        card->set_position((size() - card->size()) * 0.5f);
    }
    // Called from the dialog's own button, so the deletion is queued instead of destroying the
    // button during its signal. `ProfilePage::help` ignores a queued dialog, so a new one can be
    // opened straight away.
    void close() {
        hide();
        queue_free();
    }
    PanelContainer* card = nullptr;
    TouchScroll* body_scroll = nullptr;
    Label* body = nullptr;

protected:
    // Centres again every frame, so the card stays in the middle when the dialog or the card
    // changes size after `fit`.
    void process(double) override { card->set_position((size() - card->size()) * 0.5f); }
};

namespace {

// The parent owns the button; the returned pointer is for connecting and styling it, and is valid
// only as long as the parent keeps it.
Button* flat(Control& parent, const std::string& name, const std::string& text, bool accent, int size) {
    auto b = ui_style::button(text, accent, size);
    b->set_name(name);
    return parent.add(std::move(b));
}

}  // namespace

ProfilePage::ProfilePage() : MenuPage("ProfilePage") { set_anchors_and_offsets_preset(LayoutPreset::FullRect); }

// Either limit is enough: 1280 by 600 is compact because of its height and 1000 by 800 because of
// its width, while 1100 by 601 is not compact.
bool ProfilePage::compact_for(Vector2 visible) { return visible.y <= 600.0f || visible.x < 1100.0f; }

// Prefers the viewport over the page's own size, which is only the fallback when there is no UI
// root.
Vector2 ProfilePage::visible_size() const {
    if (const UiRoot* ui = ui_root()) return ui->viewport_size();
    return size();
}

// The handle can still reach a dialog that is closed but not yet freed; such a dialog counts as
// none.
XpHelpDialog* ProfilePage::help() const {
    XpHelpDialog* d = help_.get();
    return d && !d->is_queued_for_deletion() ? d : nullptr;
}

// Meant to run once, since each call would add another column and another drawer. It leaves
// `content`, `footer` and the icon row empty: `refresh` fills the first two and `open_icons` the
// third.
void ProfilePage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* column = emplace_child<VBoxContainer>("ProfileColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 10;
    scroll = column->emplace_child<TouchScroll>("ProfileScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->follow_focus = true;
    scroll->size_flags_vertical = size_flags::ExpandFill;
    content = scroll->emplace_child<HBoxContainer>("ProfileContent");
    content->size_flags_horizontal = size_flags::ExpandFill;
    content->mouse_filter = MouseFilter::Pass;
    column->emplace_child<Separator>("ProfileFooterLine");
    footer = column->emplace_child<HBoxContainer>("ProfileFooter");
    footer->separation = 12;

    // The avatar drawer: a layer over the whole menu, hidden until opened.
    drawer = garage.menu_root->emplace_child<Control>("AvatarDrawer");
    drawer->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // A full-size button behind the sheet, so that a press outside the sheet closes the drawer. It
    // is added before the sheet, which therefore lies on top of it.
    auto* shade = drawer->emplace_child<Button>("AvatarDrawerShade");
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // All four states share one style, so the shade does not change when hovered or pressed.
    shade->style_normal = shade->style_hover = shade->style_pressed = shade->style_focus =
        ui_style::panel(Color(0, 0, 0, 0.14f), Color(0, 0, 0, 0), 0);
    shade->pressed.connect(this, [this] { drawer->hide(); });
    auto* sheet = drawer->emplace_child<PanelContainer>("AvatarSheet");
    sheet->set_style(ui_style::panel());
    sheet->set_anchors_and_offsets_preset(LayoutPreset::BottomWide);
    // Measured up from the bottom edge, which makes the sheet 304 high.
    sheet->set_offset(Side::Top, -304);
    auto* sheet_column = sheet->emplace_child<VBoxContainer>("AvatarSheetColumn");
    auto* heading = sheet_column->emplace_child<HBoxContainer>("AvatarSheetHeading");
    auto* sheet_title = heading->add(ui_style::label("CHOISIR MON ICÔNE", 26, true));
    sheet_title->size_flags_horizontal = size_flags::ExpandFill;
    flat(*heading, "AvatarDrawerClose", "Fermer  ×", false, 20)->pressed.connect(this, [this] { drawer->hide(); });
    auto* carousel = sheet_column->emplace_child<HBoxContainer>("AvatarCarousel");
    carousel->size_flags_vertical = size_flags::ExpandFill;
    previous_icons = flat(*carousel, "IconsPrevious", "‹", false, 32);
    previous_icons->tooltip_text = "Icônes précédentes";
    previous_icons->set_custom_minimum_size({56, 180});
    previous_icons->pressed.connect(this, [this] { scroll_icons(-1); });
    icons = carousel->emplace_child<TouchScroll>("IconScroll");
    icons->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    icons->size_flags_horizontal = size_flags::ExpandFill;
    // The width decides how far the row can scroll, so a resize can change which arrow is usable.
    icons->resized.connect(this, [this] { update_arrows(); });
    icon_row = icons->emplace_child<HBoxContainer>("IconRow");
    icon_row->separation = 10;
    icon_row->mouse_filter = MouseFilter::Pass;
    next_icons = flat(*carousel, "IconsNext", "›", false, 32);
    next_icons->tooltip_text = "Icônes suivantes";
    next_icons->set_custom_minimum_size({56, 180});
    next_icons->pressed.connect(this, [this] { scroll_icons(1); });
    feedback = sheet_column->add(ui_style::label("", 18, false, ui_style::MUTED));
    feedback->set_name("AvatarFeedback");
    drawer->hide();
    set_process(true);
}

// Merges requests made before the deferred call into one refresh, through `refresh_pending_`.
// Deferring also keeps the page's widgets from being destroyed in the middle of the caller's work.
// A request made while the page is hidden or outside the tree is dropped, not remembered.
void ProfilePage::queue_refresh() {
    if (!garage_ || !is_visible_in_tree() || refresh_pending_ || !tree()) return;
    refresh_pending_ = true;
    tree()->call_deferred(this, [this] { refresh(); });
}

void ProfilePage::process(double) {
    const Vector2 visible = visible_size();
    const unsigned locale = translation::revision();
    if (!(visible == last_visible_) || locale != last_locale_) {
        // Stored before queueing, so that one change asks for one refresh instead of one per
        // frame.
        last_visible_ = visible;
        last_locale_ = locale;
        queue_refresh();
    }
    // Polled while the drawer is open, because the row can also be scrolled without the arrow
    // buttons.
    if (drawer && drawer->is_visible()) update_arrows();
}

void ProfilePage::refresh() {
    // Cleared before the early return, so the flag can't stay set and block later requests.
    refresh_pending_ = false;
    if (!garage_) return;
    while (!content->children().empty()) content->remove_child(content->children().back().get());
    while (!footer->children().empty()) footer->remove_child(footer->children().back().get());

    // Everything below is created anew at each refresh. Only `content` and `footer` themselves
    // persist, so a pointer to one of their children must not be kept across refreshes.
    const Vector2 visible = visible_size();
    const bool compact = compact_for(visible);
    // The margin depends on height alone, unlike `compact`: a 1000 by 700 view is compact yet
    // keeps the margin of 48.
    const float w = std::max(280.0f, visible.x - (visible.y <= 600.0f ? 24.0f : 48.0f));
    // The side columns take 18 and 38 percent of the width within fixed limits, and the middle one
    // expands into the rest. A 1280 by 720 view gives w = 1232, a portrait column of 222 and a
    // badge column of 468.
    const float portrait_width = std::clamp(std::round(0.18f * w), 128.0f, 232.0f);
    const float badge_width = std::clamp(std::round(0.38f * w), 224.0f, 490.0f);
    content->separation = compact ? 10 : 20;

    const std::string id = profiles::active();
    // One reading of the ledger serves the portrait, the level and the badge, so the three agree
    // with each other.
    const Record ledger = achievements::data(id);
    const experience::LevelProgress level = experience::progress_of(ledger);

    auto* portrait = content->emplace_child<VBoxContainer>("PortraitColumn");
    portrait->set_custom_minimum_size({portrait_width, 0});
    portrait->mouse_filter = MouseFilter::Pass;
    auto picture = identity::picture(identity::avatar(id, ledger), compact ? 138.0f : 216.0f);
    picture->set_name("PilotPortrait");
    picture->size_flags_horizontal = size_flags::ShrinkCenter;
    portrait->add(std::move(picture));
    flat(*portrait, "ChangePilotIcon", "CHANGER D’ICÔNE", false, compact ? 18 : 20)->pressed.connect(this, [this] { open_icons(); });

    auto* progress = content->emplace_child<VBoxContainer>("ProgressColumn");
    progress->size_flags_horizontal = size_flags::ExpandFill;
    progress->mouse_filter = MouseFilter::Pass;
    // Takes the text of the menu's name field, or an empty name when there is no such field.
    auto* name = progress->add(ui_style::label(garage_->name_input ? garage_->name_input->text() : "", compact ? 34 : 46, true));
    name->set_name("PilotName");
    // A pilot's name is not interface text; left on, translation could alter a name that matches a
    // catalogue entry.
    name->auto_translate = false;
    name->set_clip_text(true);
    name->set_text_overrun(Label::Overrun::Ellipsis);
    auto* level_label = progress->add(ui_style::label(page_text::tr_ints("NIVEAU %d", {static_cast<long long>(level.level)}), compact ? 24 : 30, true, ui_style::ORANGE));
    level_label->set_name("PilotLevel");
    // The number is already filled into the translated text, so the label has nothing left to look
    // up; the XP lines below switch translation off as well.
    level_label->auto_translate = false;
    auto* xp = progress->add(ui_style::label(page_text::ints("%d / %d XP", {static_cast<long long>(level.current), static_cast<long long>(level.needed)}), 22));
    xp->set_name("PilotXP");
    xp->auto_translate = false;
    auto meter = identity::meter(level.to_record(), compact ? 18.0f : 24.0f);
    meter->set_name("PilotXPMeter");
    progress->add(std::move(meter));
    auto* remaining = progress->add(ui_style::label(
        page_text::tr_ints("Encore %d XP avant le niveau %d.", {static_cast<long long>(level.needed - level.current), static_cast<long long>(level.level + 1)}),
        20, false, ui_style::MUTED));
    remaining->set_name("PilotXPRemaining");
    remaining->auto_translate = false;
    auto* help_button = flat(*progress, "ExperienceHelp", "Comment gagner de l’XP ?  ›", false, 20);
    // Removes the box only in the normal state, so the button reads as a link until it is hovered,
    // pressed or focused.
    help_button->style_normal = std::make_shared<StyleBoxEmpty>();
    help_button->size_flags_horizontal = size_flags::ShrinkBegin;
    help_button->pressed.connect(this, [this] { open_help(); });
    auto* age = flat(*progress, "EditPilotAge", "MODIFIER L’ÂGE", false, 20);
    age->size_flags_horizontal = size_flags::ShrinkBegin;
    // This reflects the moment of the refresh. `edit_age` asks again at the press, because the
    // block may have started since.
    age->set_disabled(garage_->identity_change_blocked());
    age->pressed.connect(this, [this] { edit_age(); });

    auto* badge_column = content->emplace_child<VBoxContainer>("BadgeColumn");
    badge_column->set_custom_minimum_size({badge_width, 0});
    badge_column->mouse_filter = MouseFilter::Pass;
    auto* panel = badge_column->emplace_child<PanelContainer>("PilotBadge");
    panel->set_style(home::plate());
    panel->mouse_filter = MouseFilter::Ignore;
    auto* across = panel->emplace_child<HBoxContainer>("PilotBadgeRow");
    across->separation = 12;
    const Record badge = identity::badge(ledger, id);
    // Without a badge the picture and the grade are left out, and the name line shows an
    // invitation to play instead.
    if (!badge.empty()) {
        auto art = std::make_unique<TextureRect>("PilotBadgeArt");
        art->ignore_texture_size = true;
        art->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
        art->set_texture(badge_catalogue::texture_for(badge));
        art->set_custom_minimum_size(compact ? Vector2(64, 88) : Vector2(104, 132));
        art->mouse_filter = MouseFilter::Ignore;
        across->add(std::move(art));
    }
    auto* words = across->emplace_child<VBoxContainer>("PilotBadgeWords");
    words->size_flags_horizontal = size_flags::ExpandFill;
    words->size_flags_vertical = size_flags::ShrinkCenter;
    words->add(ui_style::label("MON BADGE", 22, true, home::GLYPH))->set_name("PilotBadgeHeading");
    auto* badge_name = words->add(ui_style::label(badge.empty() ? "À toi de jouer !" : records::get_text(badge, "name"), 26, true, ui_style::PAPER));
    badge_name->set_name("PilotBadgeName");
    badge_name->set_autowrap(true);
    if (!badge.empty()) {
        static constexpr const char* GRADES[3] = {"Bronze", "Argent", "Or"};
        // A missing tier counts as 1, and the clamp keeps the index inside the three names: 0
        // gives "Bronze" and 5 gives "Or".
        const auto tier = std::clamp<std::int64_t>(records::get_int(badge, "tier", 1), 1, 3);
        words->add(ui_style::label(GRADES[tier - 1], 20, false, ui_style::PAPER))->set_name("PilotBadgeGrade");
    }
    flat(*badge_column, "ProfileAchievements", "VOIR MES RÉUSSITES  ›", true, 22)->pressed.connect(this, [this] {
        garage_->navigate("achievements");
    });

    flat(*footer, "ProfilePilots", "CHANGER DE PILOTE", false, 20)->pressed.connect(this, [this] { garage_->navigate("profiles"); });
    footer->emplace_child<Control>("ProfileFooterGap")->size_flags_horizontal = size_flags::ExpandFill;
    flat(*footer, "ProfileStore", "BOUTIQUE  ›", false, 20)->pressed.connect(this, [this] { garage_->open_store("packs"); });
    auto* track = flat(*footer, "ProfileTrack", "VOIR LE PASS  ›", false, 20);
    auto ink = ui_style::panel(ui_style::INK, ui_style::INK, 16);
    // Normal and hover share the dark style, so both text colours are set to paper to remain
    // readable on it.
    track->style_normal = ink;
    track->style_hover = ink;
    track->font_color = ui_style::PAPER;
    track->font_hover_color = ui_style::PAPER;
    track->pressed.connect(this, [this] { garage_->open_store("track"); });

    // An open help dialog is outside the rebuilt content, so it has to be given the new size and
    // language here.
    if (XpHelpDialog* d = help()) d->fit(visible);
}

void ProfilePage::edit_age() {
    if (!garage_ || garage_->identity_change_blocked() || !tree()) return;
    // Without an access controller in the tree the press has no effect.
    if (auto* access = tree()->global_as<AccessController>(AccessController::NODE_NAME)) access->request_age_screen();
}

void ProfilePage::open_help() {
    // A second press while the dialog is open is ignored, which keeps it to one at a time.
    if (help() || !garage_) return;
    auto dialog = std::make_unique<XpHelpDialog>();
    XpHelpDialog* d = garage_->menu_root->add(std::move(dialog));
    // The menu's root owns the dialog. The page keeps only a handle, which `help` checks before
    // each use.
    help_ = d;
    d->fit(visible_size());
}

// Rebuilds every card from the current ledger, so it serves both to open the drawer and to move
// the tick after a new avatar is equipped.
void ProfilePage::open_icons() {
    if (!garage_) return;
    while (!icon_row->children().empty()) icon_row->remove_child(icon_row->children().back().get());
    const std::string id = profiles::active();
    const Record ledger = achievements::data(id);
    const std::string shown = identity::avatar(id, ledger);
    // `AVATARS` and `NAMES` are read with the same index and must stay in the same order and of
    // matching length.
    for (std::size_t i = 0; i < identity::AVATARS.size(); ++i) {
        const std::string avatar(identity::AVATARS[i]);
        const bool owned = store_access::owned(ledger, "avatar", avatar);
        auto* card = icon_row->emplace_child<Button>(avatar);
        card->set_custom_minimum_size({188, 180});
        const auto border = ui_style::panel(ui_style::PAPER, avatar == shown ? ui_style::ORANGE : ui_style::LINE, 14);
        // Each card has a style object of its own, so the thicker border stays on the avatar in
        // use.
        if (avatar == shown) border->set_border_width_all(3);
        card->style_normal = card->style_hover = card->style_pressed = card->style_focus = border;
        auto* inside = card->emplace_child<VBoxContainer>("AvatarCardColumn");
        inside->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 6);
        inside->mouse_filter = MouseFilter::Ignore;
        auto picture = identity::picture(avatar, 110);
        picture->size_flags_horizontal = size_flags::ShrinkCenter;
        inside->add(std::move(picture));
        const std::string display = translation::translate(std::string(identity::NAMES[i]));
        auto* title = inside->add(ui_style::label(display + (avatar == shown ? " ✓" : ""), 18, true));
        title->auto_translate = false;
        title->horizontal_alignment = HorizontalAlignment::Center;
        title->set_clip_text(true);
        std::string state;
        if (owned) state = translation::translate("Disponible");
        else {
            state = store_catalog::source_label(avatar, [](std::string_view t) { return translation::translate(std::string(t)); });
            // The store's source label comes first; the general requirement fills in only when
            // that label is empty.
            if (state.empty()) state = store_access::requirement("avatar", avatar, [](std::string_view t) { return translation::translate(std::string(t)); });
        }
        auto* state_line = inside->add(ui_style::label(state, 15, false, ui_style::MUTED));
        state_line->auto_translate = false;
        state_line->horizontal_alignment = HorizontalAlignment::Center;
        state_line->set_clip_text(true);
        card->auto_translate = false;
        card->tooltip_text = display + " · " + state;
        // A locked card is marked but stays pressable, since pressing it is how the player learns
        // where the avatar comes from.
        if (!owned) identity::lock_mark(*card);
        // The name is captured by value because the card outlives this loop's variable.
        card->pressed.connect(this, [this, avatar] { choose_avatar(avatar); });
    }
    feedback->set_text("Fais défiler pour découvrir les icônes.");
    drawer->show();
    // Moved to the end of the root's children so the drawer lies above siblings that were added
    // after it.
    garage_->menu_root->move_child(drawer, garage_->menu_root->child_count() - 1);
    // Waits for the deferred call because the new cards have not been laid out yet, and the right
    // arrow depends on the row's final width.
    if (tree()) tree()->call_deferred(this, [this] { update_arrows(); });
}

// Reads ownership again at the press instead of relying on what the card showed. A locked avatar
// is never equipped: it leads to the store or to an explanation in the drawer, and each of those
// paths returns before `equip`.
void ProfilePage::choose_avatar(const std::string& avatar) {
    const std::string id = profiles::active();
    const Record ledger = achievements::data(id);
    const bool owned = store_access::owned(ledger, "avatar", avatar);
    const auto tr = [](std::string_view t) { return translation::translate(std::string(t)); };
    // Reserved and seasonal avatars are the ones sent to the store; any other locked avatar gets
    // its requirement as text further down.
    if (!owned && (avatar_catalog::reserved(avatar) || store_access::seasonal("avatar", avatar))) {
        const std::string destination = store_catalog::pack_for(avatar);
        // With a pack to offer, the drawer closes first so that it does not cover the store.
        // Without one it stays open and shows the message.
        if (!destination.empty()) {
            drawer->hide();
            garage_->open_store(destination, avatar);
        } else {
            // The identifier itself is the fallback when the avatar is not in the list.
            std::string display = avatar;
            for (std::size_t i = 0; i < identity::AVATARS.size(); ++i)
                if (identity::AVATARS[i] == avatar) display = tr(identity::NAMES[i]);
            feedback->set_text(page_text::texts(tr("%s · Verrouillé · consulter la boutique."), {display}));
        }
        return;
    }
    if (!owned) {
        feedback->set_text(store_access::requirement("avatar", avatar, tr));
        return;
    }
    // A failed save returns before any refresh, so the page and the tick keep showing the previous
    // avatar.
    if (!ok(identity::equip("avatar", avatar, id))) {
        feedback->set_text("Enregistrement impossible. Vérifie l’espace disponible.");
        return;
    }
    // Can run inside the press, because the pressed card belongs to the drawer and `refresh`
    // replaces only the page's content and footer.
    refresh();
    garage_->refresh_identity();
    // The card pressed is rebuilt on the next frame, not inside its own press.
    if (tree()) tree()->call_deferred(this, [this] { open_icons(); });
}

void ProfilePage::scroll_icons(int direction) {
    // Moves by the visible width less 200, roughly one card with its gap (188 + 10), so a card
    // from the previous view stays in sight. A width of 900 moves 700; a width of 300 would give
    // 100 and is raised to 200.
    const float step = std::max(200.0f, icons->size().x - 200.0f);
    icons->set_scroll_horizontal(icons->scroll_horizontal() + static_cast<int>(direction * step));
    update_arrows();
}

void ProfilePage::update_arrows() {
    if (!icons) return;
    const float position = static_cast<float>(icons->scroll_horizontal());
    previous_icons->set_disabled(position <= 0.0f);
    // The tolerance of one unit covers whole-number scroll positions that stop just short of the
    // end: at a limit of 523.6, position 523 already disables the arrow. When all icons fit, the
    // limit is 0 and both arrows are disabled.
    next_icons->set_disabled(position >= icons->max_scroll(0) - 1.0f);
}

}  // namespace velkstra::game
