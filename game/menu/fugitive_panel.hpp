// FugitivePanel: the options of a solo Fugitif round on the mode chooser (pursuers, level,
// circuit, rounds) as four setup tiles. The Fugitif mode's own options panel takes its place
// when it lands; this one speaks the same calls (`refresh(options)`, `choices_changed`) and
// exposes its circuit and rounds tiles for the garage's overlay closing.
#pragma once

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "game/fugitif/solo_options.hpp"

namespace velkstra::game {

class CompactChoice;

class FugitivePanel : public GridContainer {
public:
    explicit FugitivePanel(Control& host);
    void refresh(const FugitiveSoloOptions& options);
    CompactChoice* bots_tile = nullptr;
    CompactChoice* difficulty_tile = nullptr;
    CompactChoice* track_tile = nullptr;
    CompactChoice* rounds_tile = nullptr;
    Signal<Record> choices_changed;

private:
    void announce();
};

}  // namespace velkstra::game
