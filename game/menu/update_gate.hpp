// update_gate: the update requirement's gate on the menu's network entries. While an update is
// required, `gate` shows the required-update notice ("RequiredUpdateNotice", one at a time) on
// the garage and answers true; otherwise it answers false. Nothing tells this build yet that an
// update is required (no release check, no server refusal), so `required` is false unless
// `set_required` said so (the release check will).
#pragma once

#include "engine/ui/control.hpp"

namespace velkstra::game {

class GarageMenu;

// "MISE À JOUR REQUISE", the update message and "OK", over everything (layer 120).
class RequiredUpdateNotice : public Control {
public:
    RequiredUpdateNotice();
    void dismiss();
};

namespace update_gate {
bool required();
void set_required(bool value);
bool gate(GarageMenu& garage);
}  // namespace update_gate

}  // namespace velkstra::game
