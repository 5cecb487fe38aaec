// The keyboard layout in use, for help texts that show the keys the game reads by position (a
// French layout names the place of a US W "Z"). One per process, as the keyboard is.
#pragma once

#include <functional>

#include "engine/input/input_event.hpp"

namespace velkstra::keyboard_layout {

// The key the layout names at the place `physical` has on a US layout: the platform's answer
// when it has one, else the name the last key event from that place carried, else `physical`.
Key key_at(Key physical);
// The platform's answer (the window's input installs it); empty: none.
void set_resolver(std::function<Key(Key)> resolver);
// A key event's place and name; every event the input service dispatches is told.
void observe(Key physical, Key named);
// Forgets what was observed and the resolver (tests).
void reset();

}  // namespace velkstra::keyboard_layout
