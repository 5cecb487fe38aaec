// The weekly pages: the challenge page ("weekly": the week's challenge, its rules, the loaned
// vehicle, the podium bonus and the play button) and the challenge leaderboard page
// ("weekly_board": an archive of past weeks, pages of 20 ranked pilots, the player's own rank and
// podium bonus). One class, two instances that differ by `leaderboard`. They keep no weekly state:
// every refresh rebuilds their texts from the weekly service, and they write both languages
// themselves (laid out in a 1856 × 846 design frame scaled into the page; on a page lower than
// PHONE_HEIGHT, a phone held sideways, in a 980 × 520 frame of their own with larger texts, as
// the big frame would draw them too small to read there).
#pragma once

#include <string>
#include <vector>

#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class Label;
class OptionButton;
class TextureRect;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class WeeklyService;

class WeeklyPage : public MenuPage {
public:
    WeeklyPage();
    using MenuPage::setup;
    void setup(GarageMenu& garage, bool leaderboard);
    void refresh() override;

    bool leaderboard = false;
    Label* title = nullptr;
    Label* clock = nullptr;
    Label* status = nullptr;
    Button* play = nullptr;
    // Challenge page.
    TextureRect* preview = nullptr;
    Label* loan = nullptr;
    Label* description = nullptr;
    Label* conditions = nullptr;
    // Leaderboard page.
    OptionButton* archive = nullptr;
    VBoxContainer* rows = nullptr;
    Label* own = nullptr;
    Label* counter = nullptr;
    Button* previous = nullptr;
    Button* next = nullptr;

    static constexpr float PHONE_HEIGHT = 600.0f;
    // Whether the phone frame is in use, and the size of the frame in use.
    bool phone_layout() const { return phone_; }
    Vector2 design_size() const;

    // The window shown: the board's own on the leaderboard page when it has one.
    Record shown_window() const;
    // "Fin dans …", "Clôture en cours", "Clôturé" or "Validation des résultats".
    std::string clock_text() const;

protected:
    void process(double delta) override;

private:
    struct Bilingual {
        Control* control;
        std::string fr, en;
    };
    // Where a control sits in each frame, and its font size there (0: no text).
    struct Placement {
        Control* control;
        Rect2 desk, phone;
        int desk_size = 0, phone_size = 0;
    };
    WeeklyService* service() const;
    Label* text_at(Control& parent, const char* name, const std::string& fr, const std::string& en, int size,
                   const Rect2& rect, const Color& colour, bool heading, int phone_size, const Rect2& phone_rect);
    Button* button_at(Control& parent, const char* name, const std::string& fr, const std::string& en, bool accent,
                      const Rect2& rect, const Rect2& phone_rect);
    Control* placed(Control* control, const Rect2& phone_rect, int desk_size = 0, int phone_size = 0);
    void apply_placements();
    void build_challenge(Control& frame);
    void build_board(Control& frame);
    void refresh_challenge(const Record& challenge);
    void refresh_archive();
    void refresh_table();
    void lay_out();

    Control* frame_ = nullptr;
    std::vector<Bilingual> texts_;
    std::vector<Placement> placements_;
    bool phone_ = false;
    bool laid_out_ = false;
};

}  // namespace velkstra::game
