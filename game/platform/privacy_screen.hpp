// PrivacyScreen: the privacy and safety screen, as far as this build has it. The safety service it
// runs on is not built yet, so the screen is its frame only: a full-screen layer "PrivacySafety"
// (level 70) on the scene root with the header "RETOUR" / "MON COMPTE" / "FERMER", the title
// "CONFIDENTIALITÉ ET SÉCURITÉ" and a line saying the page is coming. Back, "RETOUR" and "FERMER"
// close it. At most one stands on the root.
#pragma once

#include "engine/ui/canvas_layer.hpp"

namespace velkstra::game {

class PrivacyScreen : public CanvasLayer {
public:
    static constexpr const char* NODE_NAME = "PrivacySafety";
    static constexpr int LAYER = 70;

    PrivacyScreen();
    // Adds the screen to the root of `parent`'s tree (the one already there, if any).
    static PrivacyScreen* open(Node& parent);
    void close();

protected:
    void enter_tree() override;
    void exit_tree() override;
};

}  // namespace velkstra::game
