// RulesPage: the short guide to the three modes and to progression under the key "rules": four
// tabs of four cards. Every number a card states is read from the rule constant it names (the
// round score, the deck hold, the boosts, recovery, the Coliseum and Fugitif configurations), so
// the page can never disagree with the game. Card texts are French templates translated through
// the catalogue first, then filled with the numbers in the reader's decimal mark.
//
// The page is built once and has no refresh step: showing it again keeps its tab and scroll.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class GridContainer;
class Label;
class TouchScroll;
}  // namespace velkstra

namespace velkstra::game {

class RulesPage : public MenuPage {
public:
    struct Card {
        std::string title, body;  // body: the filled French text
    };
    static const std::array<const char*, 4> ORDER;

    RulesPage();
    void setup(GarageMenu& garage) override;
    void select(const std::string& mode);
    // The four cards of a tab with the numbers filled in, French or in the display language
    // (an unknown tab has none).
    static std::vector<Card> cards(const std::string& tab, bool translated = false);
    // A number as the cards write it: at most one decimal, a comma unless the reader is English.
    static std::string number(double value);

    std::string tab = "King";
    Label* status = nullptr;
    GridContainer* grid = nullptr;
    TouchScroll* scroll = nullptr;
    std::vector<Button*> tabs;

protected:
    // A change of language rewrites the cards of the tab shown, keeping where the page stands.
    void process(double delta) override;

private:
    void fill_cards();
    unsigned locale_ = 0;
};

}  // namespace velkstra::game
