// TruckGarage: the Fugitif truck garage, a full-screen page where the player picks who drives the
// truck, sees the settings of the coming match and launches it; the match then runs as a child of
// the garage, which takes the player to the next round of the series, back to its page or back to
// the menu. Two hosts:
//   - integrated: entered from the mode chooser (the root mark "qz_fugitif_entry", read and
//     removed on entry): always solo, always the active pilot, back to the mode chooser with
//     Fugitif selected (the root mark "qz_fugitif_return" and the main scene);
//   - stand-alone (`--scene=fugitif/garage`): also a local duel of two trucks on one device, a
//     pilot choice per slot, and no way back.
// The solo settings are the mode chooser's (saved per pilot there); the garage only reads them.
// Every round of a series is handed to the ledger once, by its match; "REJOUER  ›" after the last
// round, an interrupted round or a duel starts a new series (a new id).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/match/solo_series.hpp"

namespace velkstra {
class Button;
class CanvasLayer;
class Control;
class Label;
class VBoxContainer;
class HBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class FugitifMatch;
class FugitifPresentation;
class TruckPreview;

class TruckGarage : public Node {
public:
    static constexpr const char* ENTRY_META = "qz_fugitif_entry";
    static constexpr const char* RETURN_META = "qz_fugitif_return";

    TruckGarage();
    ~TruckGarage() override;

    // --- set before entering the tree ---
    // Pilots offered (PilotSource records); read from the roster on entry when empty.
    std::vector<Record> available_pilots;
    // Switches to the main scene (the menu); the garage sets the return mark first.
    std::function<void()> go_to_main;
    // Whether matches build their picture (false in tests that need none).
    bool render_matches = true;
    bool uses_pilot_file = true;

    // --- state ---
    bool integrated = false;
    bool read_profiles_on_launch = false;
    std::array<Record, 2> selections;
    int edit_slot = 0;
    bool duel = false;
    FugitiveSoloOptions solo_choices;
    SoloSeries series;
    FugitifMatch* game = nullptr;
    FugitifPresentation* presentation = nullptr;
    std::string page_locale;

    CanvasLayer* page_layer = nullptr;
    Control* page = nullptr;
    Button* back_button = nullptr;
    Label* title = nullptr;
    Label* badge_name = nullptr;
    Label* badge_level = nullptr;
    Label* course_label = nullptr;
    Label* settings_label = nullptr;
    Label* status = nullptr;
    HBoxContainer* variant_row = nullptr;
    VBoxContainer* profile_picker = nullptr;
    std::array<Button*, 2> slot_buttons{nullptr, nullptr};
    Button* launch = nullptr;
    TruckPreview* preview = nullptr;

    void build_page();
    void refresh();
    void choose_profile(int index);
    void choose_variant(bool duel_value);
    void start_match();
    void return_to_garage();
    void replay();
    void back_to_modes();
    void refresh_language();
    static std::string tr_text(const std::string& fr, const std::string& en);

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    void start_round(bool continuing);
    void free_match();
    bool previous_quit_on_back_ = true;
    bool entered_ = false;
};

}  // namespace velkstra::game
