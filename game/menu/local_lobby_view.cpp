/*
 * Lends the lobby's own controls to two cards and a join panel, and hands them back when the local
 * entry screen no longer applies. setup() builds the hidden containers and must come first; after
 * that refresh() picks apply() or restore(), and both can run repeatedly. applied_ records whether
 * the controls are on loan: it guards the one-time moves, the undoing of them and the part of
 * resize() that touches the lobby. Signals reach refresh() through queue_refresh(), which merges a
 * frame's requests into one.
 */
#include "game/menu/local_lobby_view.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/network/room_session.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

// bar button, margin, spacings (column, setup, join page, join panel), margins (join panel,
// card), card spacing, fonts (headings, captions), create, direct, paste, join, help and list
// status fonts, least list height, room card margin.
const LocalLobbyView::Sizes LocalLobbyView::REGULAR{52, 24, 10, 12, 14, 8, 18, 18, 10, 28, 17, 27, 60, 26, 60, 60, 27, 60, 18, 18, 96, 10};
// Both initialisers are positional, so a field inserted in the middle of Sizes must be inserted at
// the same place in each. Here the first 44 is bar_button, and the closing 20 and 6 are
// list_least_height and room_card_margin.
const LocalLobbyView::Sizes LocalLobbyView::COMPACT{44, 12, 6, 8, 6, 6, 10, 8, 4, 22, 14, 22, 44, 22, 44, 44, 22, 44, 14, 14, 20, 6};

namespace {

// Puts `node` last under `parent`, whether or not it is there already.
void place(Node* node, Node* parent) {
    // Under the same parent only the order changes, so ownership never leaves the tree.
    if (node->parent() == parent) {
        parent->move_child(node, parent->child_count() - 1);
        return;
    }
    // remove_child() hands over ownership, which add_child() takes on. A node without a parent is
    // not owned here, so it yields null and stays where it is.
    std::unique_ptr<Node> owned = node->parent() ? node->parent()->remove_child(node) : nullptr;
    if (owned) parent->add_child(std::move(owned));
}

// Puts `node` beside `sibling`, just before or just after it.
void place_by(Node* node, Node* sibling, bool after) {
    Node* parent = sibling->parent();
    place(node, parent);
    // The node is last by now, so taking it out does not shift the sibling's index. With [A, B,
    // N], placing N before B moves it to index 1 and gives [A, N, B]; placing it after A gives the
    // same. The parent check skips a node that place() could not move.
    if (node->parent() == parent) parent->move_child(node, sibling->index_in_parent() + (after ? 1 : 0));
}

// A connection card: a panel with its margin and its column of content.
struct Card {
    // These pointers do not own anything: the row owns the panel, which owns the margin, which
    // owns the column.
    PanelContainer* panel;
    MarginContainer* margin;
    VBoxContainer* content;
};

Card add_card(HBoxContainer& row, const std::string& name, bool available) {
    auto* panel = row.add(std::make_unique<PanelContainer>(name));
    panel->style = ui_style::panel(available ? Color(1, 1, 1) : ui_style::LINE, available ? ui_style::ORANGE : ui_style::LINE, 14);
    panel->size_flags_horizontal = size_flags::ExpandFill;
    panel->size_flags_stretch_ratio = 1.0f;
    auto* margin = panel->add(std::make_unique<MarginContainer>("CardMargin"));
    auto* content = margin->add(std::make_unique<VBoxContainer>("CardContent"));
    return {panel, margin, content};
}

}  // namespace

LocalLobbyView::LocalLobbyView() : Node("LocalLobbyView") {}

// The lobby must already have its setup view, join page and invitation toggle, since all three are
// used here. The lobby and the spacer are kept as plain pointers for later refreshes.
void LocalLobbyView::setup(FriendsLobby& lobby, Control& spacer) {
    lobby_ = &lobby;
    spacer_ = &spacer;
    VBoxContainer& setup_view = *lobby.setup_view;

    auto row = std::make_unique<HBoxContainer>("LocalConnectionChoices");
    // Taken before the move, which leaves `row` null.
    choices = row.get();
    setup_view.add_child(std::move(row));
    setup_view.move_child(choices, 0);
    choices->separation = 12;
    const Card wifi = add_card(*choices, "ExistingWifiCard", true);
    wifi_card = wifi.panel;
    headings_[0] = wifi.content->add(ui_style::label("Wi-Fi existant", 28, true));
    captions_[0] = wifi.content->add(ui_style::label("Connecte les téléphones au même réseau Wi-Fi.", 17, false, ui_style::MUTED));
    captions_[0]->set_autowrap(true);
    const Card direct = add_card(*choices, "DirectConnectionCard", false);
    direct_card = direct.panel;
    auto* direct_heading = direct.content->add(std::make_unique<HBoxContainer>("DirectHeading"));
    headings_[1] = direct_heading->add(ui_style::label("Connexion directe", 28, true, ui_style::MUTED));
    Label* badge = direct_heading->add(ui_style::label("INDISPONIBLE", 17, true, ui_style::MUTED));
    badge->set_name("DirectBadge");
    badge->size_flags_vertical = size_flags::ShrinkCenter;
    captions_[1] = direct.content->add(ui_style::label("Entre téléphones, sans box ni Internet.", 17, false, ui_style::MUTED));
    captions_[1]->set_autowrap(true);
    direct_button = direct.content->add(ui_style::button("CRÉER EN CONNEXION DIRECTE", false, 26));
    direct_button->set_name("CreateDirectRoom");
    direct_button->set_disabled(true);
    direct_button->focus_mode = FocusMode::None;
    direct_button->tooltip_text = "La connexion directe n’est pas disponible dans cette version.";
    card_margins_[0] = wifi.margin;
    card_margins_[1] = direct.margin;
    card_contents_[0] = wifi.content;
    card_contents_[1] = direct.content;

    auto panel = std::make_unique<PanelContainer>("LocalJoinPanel");
    join_panel = panel.get();
    setup_view.add_child(std::move(panel));
    // The panel sits right behind the join page, so it holds that place in the column once apply()
    // has moved the page inside it.
    setup_view.move_child(join_panel, lobby.join_page->index_in_parent() + 1);
    join_panel->style = ui_style::panel(Color(1, 1, 1), ui_style::LINE, 14);
    join_panel->size_flags_vertical = size_flags::ExpandFill;
    join_margin_ = join_panel->add(std::make_unique<MarginContainer>("JoinMargin"));
    join_content_ = join_margin_->add(std::make_unique<VBoxContainer>("JoinContent"));
    join_heading = join_content_->add(std::make_unique<HBoxContainer>("JoinHeading"));
    headings_[2] = join_heading->add(ui_style::label("REJOINDRE UN SALON", 28, true));
    headings_[2]->size_flags_horizontal = size_flags::ExpandFill;
    choices->hide();
    join_panel->hide();
    // applied_ is still false, so this sizes only the view's own controls and leaves the lobby's
    // alone.
    resize(REGULAR);

    lobby.invitation_toggle->pressed.connect(this, [this] { queue_refresh(); });
    lobby.resized.connect(this, [this] { queue_refresh(); });
}

// Outside a scene tree nothing can be deferred, so the refresh runs at once. Inside one, the first
// request sets queued_ and later ones are dropped until the deferred call has run.
void LocalLobbyView::queue_refresh() {
    SceneTree* t = tree();
    if (!t) {
        refresh();
        return;
    }
    if (queued_) return;
    queued_ = true;
    t->call_deferred(this, [this] {
        // Cleared before the refresh, so that a request raised while it runs can queue another one
        // instead of being lost.
        queued_ = false;
        refresh();
    });
}

void LocalLobbyView::refresh() {
    if (!lobby_ || !lobby_->setup_view) return;
    const RoomSession* session = lobby_->session;
    // A missing session counts as no room. As soon as a session turns active, the next refresh
    // takes the restore() branch.
    const bool applies = lobby_->mode == "local" && !(session && session->active) && lobby_->setup_view->is_visible();
    if (applies) apply();
    else restore();
}

void LocalLobbyView::apply() {
    FriendsLobby& l = *lobby_;
    if (!applied_) {
        // The label is saved only on the first application, before the text is replaced below.
        // Saving it on each refresh would store the local wording, and restore() could not bring
        // back the lobby's.
        create_text_ = l.create_button->text();
        place(l.create_button, card_contents_[0]);
        place(l.join_page, join_content_);
        applied_ = true;
    }
    // The nearby list's rebuilds bring new rows, which need their cards.
    LanDiscovery* discovery = l.session ? l.session->discovery : nullptr;
    // One connection per discovery object: without the comparison every refresh would add another
    // handler. A session that brings a different discovery is connected in its turn.
    if (discovery && watched_discovery_ != discovery) {
        watched_discovery_ = discovery;
        discovery->changed.connect(this, [this] { queue_refresh(); });
    }

    // With the invitation box open, the cards and the nearby header give way to the lobby's action
    // row; otherwise it is the other way round.
    const bool box = l.invitation_shown();
    choices->set_visible(!box);
    join_panel->show();
    spacer_->hide();
    l.action_row->set_visible(box);
    l.join_page->size_flags_vertical = size_flags::ExpandFill;
    // With the filler gone the setup view takes the free height, which the join panel fills.
    l.setup_view->size_flags_vertical = size_flags::ExpandFill;

    l.title->set_text("PARTIE LOCALE");
    l.network_hint->hide();
    l.status_line->set_visible(l.session && !l.session->status.empty());
    // Drops the reserved height that restore() gives back, so the line takes only what its text
    // needs.
    l.status_line->set_custom_minimum_size({0.0f, 0.0f});
    l.create_button->set_text("CRÉER SUR MON WI-FI  ›");
    l.create_button->show();
    l.invitation_toggle->size_flags_horizontal = size_flags::ShrinkBegin;
    l.invitation_toggle->set_text(box ? "REVENIR AUX SALONS" : "REJOINDRE AVEC UNE INVITATION");
    l.nearby_header->set_visible(!box);

    const bool compact = l.is_compact();
    // Short screens put the toggle beside the panel's heading, where it costs no line.
    if (compact && !box) place(l.invitation_toggle, join_heading);
    else place_by(l.invitation_toggle, l.invitation_box, false);
    const Sizes& sizes = compact ? COMPACT : REGULAR;
    // Needs applied_ to be true already, or the lobby's own controls would keep their old sizes.
    resize(sizes);
    wrap_rooms(sizes);
}

// Works in two halves: the view's own cards and panel are sized each time, the lobby's controls
// only while they are on loan. restore() therefore calls it before clearing applied_.
void LocalLobbyView::resize(const Sizes& s) {
    for (Label* heading : headings_) heading->set_font_size(s.heading_font);
    for (Label* caption : captions_) caption->set_font_size(s.caption_font);
    for (MarginContainer* m : card_margins_) m->set_margin_all(s.card_margin);
    for (VBoxContainer* c : card_contents_) c->separation = static_cast<float>(s.card_spacing);
    join_margin_->set_margin_all(s.join_panel_margin);
    join_content_->separation = static_cast<float>(s.join_panel_spacing);
    direct_button->set_font_size(s.direct_font);
    direct_button->set_custom_minimum_size({0.0f, s.direct_height});
    if (!lobby_ || !applied_) return;
    FriendsLobby& l = *lobby_;
    l.settings_button->set_custom_minimum_size({0.0f, s.bar_button});
    l.back_button->set_custom_minimum_size({0.0f, s.bar_button});
    l.margin->set_margin_all(s.lobby_margin);
    l.column->separation = static_cast<float>(s.column_spacing);
    l.setup_view->separation = static_cast<float>(s.setup_spacing);
    l.join_page->separation = static_cast<float>(s.join_page_spacing);
    l.create_button->set_font_size(s.create_font);
    l.create_button->set_custom_minimum_size({0.0f, s.create_height});
    l.paste_button->set_custom_minimum_size({0.0f, s.paste_height});
    l.join_button->set_font_size(s.join_font);
    l.join_button->set_custom_minimum_size({0.0f, s.join_height});
    l.help_text->set_font_size(s.help_font);
    l.nearby_status->set_font_size(s.list_status_font);
    l.nearby_scroll->set_custom_minimum_size({0.0f, s.list_least_height});
}

// Wraps each bare row in a card, then sets the vertical margins of old and new cards alike, since
// the size set may have changed since they were made. Cards have another name than rows, so a
// second run wraps nothing twice.
void LocalLobbyView::wrap_rooms(const Sizes& s) {
    VBoxContainer& list = *lobby_->nearby_list;
    for (int i = 0; i < list.child_count(); ++i) {
        Node* child = list.child(i);
        if (child->name() != "NearbyRoom") continue;
        auto card = std::make_unique<PanelContainer>("NearbyRoomCard");
        PanelContainer* panel = card.get();
        panel->style = ui_style::panel(ui_style::PAPER, ui_style::LINE, 12);
        auto* inner = panel->add(std::make_unique<MarginContainer>("NearbyMargin"));
        inner->set_margin(Side::Left, 12.0f);
        inner->set_margin(Side::Right, 12.0f);
        list.add_child(std::move(card));
        // The card takes the row's index before the row moves into it, so the count is unchanged
        // after each step. With [R0, R1] and i = 0 the list goes [R0, R1, C], [C, R0, R1], [C,
        // R1], and i = 1 is R1 as expected.
        list.move_child(panel, i);
        place(child, inner);
    }
    for (int i = 0; i < list.child_count(); ++i) {
        if (list.child(i)->name() != "NearbyRoomCard") continue;
        if (auto* inner = list.child(i)->find_child_as<MarginContainer>("NearbyMargin", false)) {
            inner->set_margin(Side::Top, s.room_card_margin);
            inner->set_margin(Side::Bottom, s.room_card_margin);
        }
    }
}

void LocalLobbyView::unwrap_rooms() {
    VBoxContainer& list = *lobby_->nearby_list;
    // Walked from the end because dropping a card that holds no row shortens the list, and a
    // forward walk would then skip its neighbour.
    for (int i = list.child_count() - 1; i >= 0; --i) {
        Node* card = list.child(i);
        if (card->name() != "NearbyRoomCard") continue;
        auto* inner = card->find_child_as<MarginContainer>("NearbyMargin", false);
        if (inner && inner->child_count() > 0) place_by(inner->child(0), card, false);
        // The row (and its button) lives on. The empty card leaves the list now and is freed at
        // the frame's end: the press that asked for this may still be passing through it.
        place(card, this);
        if (auto* panel = dynamic_cast<Control*>(card)) panel->hide();
        // Without a tree there is no frame's end to wait for: the discarded result of
        // remove_child() owns the card, so it is destroyed on the spot.
        if (tree()) card->queue_free();
        else remove_child(card);
    }
}

void LocalLobbyView::restore() {
    choices->hide();
    join_panel->hide();
    // Nothing is on loan, so the lobby's controls must not be touched; hiding the two containers
    // is enough.
    if (!applied_) return;
    FriendsLobby& l = *lobby_;
    place_by(l.invitation_toggle, l.invitation_box, false);
    place_by(l.create_button, l.join_button, false);
    // Takes the join page out of the join panel and puts it back right behind the create page.
    place_by(l.join_page, l.create_page, true);
    l.join_page->size_flags_vertical = size_flags::Fill;
    l.setup_view->size_flags_vertical = size_flags::Fill;

    l.action_row->show();
    spacer_->show();
    l.status_line->show();
    l.status_line->set_custom_minimum_size({0.0f, 46.0f});
    l.create_button->set_text(create_text_);
    l.invitation_toggle->size_flags_horizontal = size_flags::Fill;
    l.nearby_header->show();
    resize(REGULAR);
    // Must follow resize(), which has just set this minimum to REGULAR's 96.
    l.nearby_scroll->set_custom_minimum_size({0.0f, 140.0f});
    unwrap_rooms();
    // Cleared last, because resize() above skips the lobby's controls once it is false.
    applied_ = false;
}

}  // namespace velkstra::game
