// What a friends lobby shows, read the way a player sees it: the texts and buttons of its shown
// controls, and a room member record as a session holds it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/menu/friends_lobby.hpp"

namespace velkstra::test_support {

inline void collect_shown(Node* node, std::vector<std::string>& texts, std::vector<Button*>& buttons) {
    if (auto* c = dynamic_cast<Control*>(node); c && !c->is_visible()) return;
    if (auto* l = dynamic_cast<Label*>(node)) texts.push_back(l->text());
    if (auto* b = dynamic_cast<Button*>(node)) buttons.push_back(b);
    for (int i = 0; i < node->child_count(); ++i) collect_shown(node->child(i), texts, buttons);
}

struct Drawn {
    std::vector<std::string> texts;
    std::vector<Button*> buttons;
    bool has(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    int count(const std::string& text) const { return static_cast<int>(std::count(texts.begin(), texts.end(), text)); }
    Button* button(const std::string& text) const {
        for (Button* b : buttons)
            if (b->text() == text) return b;
        return nullptr;
    }
};

inline Drawn draw(game::FriendsLobby& lobby) {
    Drawn d;
    collect_shown(&lobby, d.texts, d.buttons);
    return d;
}

// Its pid is made of its name's length: give members of one room names of distinct lengths
// where the pid matters.
inline Record member(const std::string& name, int vehicle, bool ready, bool connected) {
    return {{"name", name}, {"vehicle", vehicle}, {"pid", std::string(32, 'a' + static_cast<char>(name.size()))},
            {"ready", ready}, {"connected", connected}};
}

}  // namespace velkstra::test_support
