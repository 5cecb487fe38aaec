// TruckGarage: the Fugitif truck garage, a full-screen page where the player picks who drives the
// truck, sees the settings of the coming match and launches it; the match then runs as a child of
// the garage, which takes the player to the next round of the series, back to its page or back to
// the menu. Two hosts:
//   - from the mode chooser (the launch context's entry, taken on entry): always solo, always the
//     active pilot, back to the mode chooser with Fugitif selected (the launch context's menu
//     return and the main scene);
//   - stand-alone (`--scene=fugitif/garage`): also a local duel of two trucks on one device, a
//     pilot choice per slot, and no way back.
// A third host, network selection (`network_selection` set by the lobby), only chooses the truck look
// a pilot brings into a room: its launch button writes the look into the pilot file's section
// [fugitive_cosmetics] and answers with `network_selected`.
// The player dresses the truck with a paint, a livery, a sticker and a marking; in the other two
// hosts the look lasts as long as the garage (drafts per pilot and slot). Choosing a livery,
// sticker or paint the pilot does not own shows it on the preview only (a locked preview) and
// equips nothing.
// The solo settings are the mode chooser's (saved per pilot there); the garage only reads them.
// Every round of a series is handed to the ledger once, by its match; "REJOUER  ›" after the last
// round, an interrupted round or a duel starts a new series (a new id).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/match/solo_series.hpp"

namespace velkstra {
class Button;
class CanvasLayer;
class Control;
class Label;
class TextureRect;
class TouchScroll;
class VBoxContainer;
class HBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class FugitifMatch;
class FugitifPresentation;
class PaintPalette;
class TruckPreview;

class TruckGarage : public Node {
public:
    TruckGarage();
    ~TruckGarage() override;

    // --- set before entering the tree ---
    // Pilots offered (PilotSource records); read from the roster on entry when empty.
    std::vector<Record> available_pilots;
    // Switches to the main scene (the menu); the garage sets the menu return first.
    std::function<void()> go_to_main;
    // Whether matches build their picture (false in tests that need none).
    bool render_matches = true;
    bool uses_pilot_file = true;
    // Chooses and saves a truck look for a room; launches nothing.
    bool network_selection = false;
    // A host whose match is set elsewhere (the online page) names the course, the settings and
    // the launch itself; empty: the garage's own lines.
    std::string course_text, settings_text, launch_text;

    // --- state ---
    bool from_mode_chooser = false;
    bool read_profiles_on_launch = false;
    std::array<Record, 2> selections;
    int edit_slot = 0;
    bool duel = false;
    // Edited looks of this visit, by draft key.
    std::map<std::string, Record> drafts;
    // The locked item on the preview; an empty id: none.
    std::string preview_kind, preview_id;
    std::string section = "livery";  // cosmetic strip shown: "livery" or "sticker"
    FugitiveSoloOptions solo_choices;
    SoloSeries series;
    FugitifMatch* game = nullptr;
    FugitifPresentation* presentation = nullptr;
    std::string page_locale;

    CanvasLayer* page_layer = nullptr;
    Control* page = nullptr;
    Button* back_button = nullptr;
    Label* title = nullptr;
    TextureRect* badge_avatar = nullptr;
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
    // The shared paint palette; its ownership test reads the edited selection's progression.
    PaintPalette* palette = nullptr;
    std::array<Button*, 2> tabs{nullptr, nullptr};
    TouchScroll* livery_strip = nullptr;
    TouchScroll* sticker_strip = nullptr;
    std::array<Button*, 3> marking_buttons{nullptr, nullptr, nullptr};
    Button* number_picker = nullptr;
    Button* close_preview = nullptr;
    std::array<TruckPreview*, 3> pattern_thumbs{nullptr, nullptr, nullptr};

    Signal<const Record&> network_selected;
    Signal<> network_cancelled;

    void build_page();
    void refresh();
    void choose_profile(int index);
    void choose_variant(bool duel_value);
    // kind "paint", "livery", "sticker", "marking" or "number".
    void choose_cosmetic(const std::string& kind, const Record& value);
    void choose_section(const std::string& value);
    void end_preview();
    // "profile:<id>", or "guest:<slot>" for a source without a profile.
    static std::string draft_key(const Record& source, int slot);
    // The card the main preview shows: the edited card, with the previewed item over it.
    Record shown_card() const;
    void start_match();
    void return_to_garage();
    void replay();
    void back_to_modes();
    void refresh_language();
    static std::string tr_text(const std::string& fr, const std::string& en);

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    unsigned language_revision_ = 0;
    void start_round(bool continuing);
    void build_looks(Control& right);
    void refresh_looks();
    void save_network_look();
    void free_match();
    bool previous_quit_on_go_back_ = true;
    bool entered_ = false;
};

}  // namespace velkstra::game
