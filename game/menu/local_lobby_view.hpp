// The friends lobby's entry screen in its local mode, laid out as a connection screen: a row of
// two connection cards ("Wi-Fi existant", which holds the lobby's create button, and "Connexion
// directe", never available in this build) above the join panel "REJOINDRE UN SALON", which holds
// the lobby's join page (nearby rooms, each in a card, and the invitation fallback).
//
// It keeps no room state. While it applies (local mode, no room, setup view shown) it moves and
// restyles the lobby's own elements; when it stops applying it puts them back as they were.
// Below the lobby's compact height it takes compact sizes, so a phone held sideways keeps some
// room for the list. The lobby runs `refresh()` at the end of every redraw.
#pragma once

#include <string>

#include "engine/core/node.hpp"

namespace velkstra {
class Button;
class Control;
class HBoxContainer;
class Label;
class LineEdit;
class MarginContainer;
class PanelContainer;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class FriendsLobby;

class LocalLobbyView : public Node {
public:
    LocalLobbyView();

    // Builds the card row and the join panel (hidden) into the lobby's setup view; the toggle and
    // the lobby's resizing re-lay the screen at the frame's end.
    void setup(FriendsLobby& lobby, Control& spacer);
    void refresh();
    bool applied() const { return applied_; }

    // The regular and compact sizes (px) of what the view lays out.
    struct Sizes {
        float bar_button, lobby_margin;
        int column_spacing, setup_spacing, join_page_spacing, join_panel_spacing;
        float join_panel_margin, card_margin;
        int card_spacing, heading_font, caption_font;
        int create_font;
        float create_height;
        int direct_font;
        float direct_height, paste_height;
        int join_font;
        float join_height;
        int help_font, list_status_font;
        float list_least_height, room_card_margin;
    };
    static const Sizes REGULAR;
    static const Sizes COMPACT;

    HBoxContainer* choices = nullptr;
    PanelContainer* wifi_card = nullptr;
    PanelContainer* direct_card = nullptr;
    Button* direct_button = nullptr;
    PanelContainer* join_panel = nullptr;
    HBoxContainer* join_heading = nullptr;

private:
    void queue_refresh();
    void apply();
    void restore();
    void resize(const Sizes& sizes);
    void wrap_rooms(const Sizes& sizes);
    void unwrap_rooms();

    FriendsLobby* lobby_ = nullptr;
    Control* spacer_ = nullptr;
    bool applied_ = false;
    bool queued_ = false;
    const Node* watched_discovery_ = nullptr;
    std::string create_text_;
    Label* headings_[3] = {nullptr, nullptr, nullptr};
    Label* captions_[2] = {nullptr, nullptr};
    MarginContainer* card_margins_[2] = {nullptr, nullptr};
    VBoxContainer* card_contents_[2] = {nullptr, nullptr};
    MarginContainer* join_margin_ = nullptr;
    VBoxContainer* join_content_ = nullptr;
};

}  // namespace velkstra::game
