// The global node "StorageNotice": a strip along the top of the screen saying that progress
// cannot be saved on this device, shown from the moment a save met a data folder that takes no
// file (profiles::held_in_memory) until the program ends. The run goes on with its records held
// in memory; the strip is how the player learns they will be gone at the next start.
//
// Invariants: above every menu and screen (layer 125), yet never in the way: it takes no tap,
// so the screens under it answer as they would without it. French text, translated at display.
#pragma once

#include "engine/ui/canvas_layer.hpp"

namespace velkstra {
class Control;
}

namespace velkstra::game {

class StorageNotice : public CanvasLayer {
public:
    static constexpr const char* NODE_NAME = "StorageNotice";
    static constexpr int LAYER = 125;
    static constexpr const char* TEXT =
        "Impossible d’enregistrer sur cet appareil : ta progression ne sera pas sauvegardée.";

    StorageNotice();
    bool shown() const;

protected:
    void process(double delta) override;

private:
    Control* strip_ = nullptr;
};

}  // namespace velkstra::game
