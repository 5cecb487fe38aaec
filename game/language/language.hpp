// Language: the global node that makes the program bilingual. Added under the scene root before
// the main scene, it stays for the whole run: it registers the French and the English
// translations with the translation layer, applies the saved language, owns the language picker
// and saves the player's choice.
//
// "language.cfg" (per-user data directory), INI-style:
//   [language]
//   locale="fr"        "fr" or "en"
// Anything else there, a missing key or a missing or unreadable file means no choice yet: French
// is shown and, where there is a display, the picker opens at start. The file holds only this
// key; it is written whole through a temporary file renamed over it, so a torn write leaves the
// old file or the new one, never an empty one. "language.cfg.bak" holds the same choice, written
// after it: a file that does not hold a choice is read from there, and when neither does the
// picker says why it asks again (DAMAGED).
//
// Invariants: `current()` is "fr" or "en". Until a language is chosen the picker cannot be
// dismissed (Escape and the system Back are swallowed). The node and its picker run while the tree
// is paused. On leaving the tree the picker closes and both translations are unregistered.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/input/input_event.hpp"

namespace velkstra {
class CanvasLayer;
class SceneTree;
class Translation;
}  // namespace velkstra

namespace velkstra::game {

class Language : public Node {
public:
    static constexpr const char* NODE_NAME = "Language";
    static constexpr const char* FILE_NAME = "language.cfg";
    static constexpr int PICKER_LAYER = 120;
    // Shown in the picker when a saved choice is there but could not be read.
    static constexpr const char* DAMAGED =
        "Ton choix de langue n’a pas pu être relu. Choisis-la de nouveau. / Your language choice could not be read. "
        "Choose it again.";

    // `has_display`: the program shows something to someone (not the dedicated server); only
    // then does the picker open by itself at start.
    explicit Language(bool has_display);
    ~Language() override;

    const std::string& current() const { return current_; }
    bool chosen() const { return chosen_; }
    // The open picker, null while it is closed.
    CanvasLayer* overlay() const;
    // Whether the tree's language picker is open: the back request is then the picker's.
    static bool picker_open(const SceneTree* tree);

    // "fr" or "en" (anything else does nothing): applies it, saves it, closes the picker and
    // emits language_selected.
    void select_language(const std::string& value);
    void open_picker();
    void close_picker();

    Signal<std::string> language_selected;

    // The saved choice, from the file else its backup: "fr", "en", or "" when none is valid.
    static std::string read_saved();
    // A file is there but neither it nor its backup holds a choice.
    static bool saved_damaged();
    static bool save(const std::string& locale);

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    void build_picker();
    void on_input(InputEvent& event);
    void on_back();

    bool has_display_;
    std::string current_ = "fr";
    bool chosen_ = false;
    bool damaged_ = false;
    ObjectId overlay_;
    std::shared_ptr<Translation> french_;
    std::shared_ptr<Translation> english_;
};

}  // namespace velkstra::game
