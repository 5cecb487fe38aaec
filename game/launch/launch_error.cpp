/*
 * Picks a French or English sentence from the launch stage alone and appends the stage and status
 * number as a tag.
 */
#include "game/launch/launch_error.hpp"

namespace velkstra::game {

std::string launch_error(std::string_view stage, Status error, bool english) {
    std::string text;
    if (stage == "resume") {
        text = english ? "Quit or resume the current match." : "Quitte ou reprends la partie en cours.";
    } else if (stage == "profile") {
        text = english ? "Unable to prepare this pilot." : "Impossible de préparer ce pilote.";
    } else if (stage == "save") {
        text = english ? "Unable to save settings. Check free storage, then retry."
                       : "Impossible d’enregistrer les réglages. Vérifie l’espace libre puis réessaie.";
    } else if (stage == "scene") {
        text = english ? "Unable to load the mode. Restart the game or install the latest update."
                       : "Impossible de charger le mode. Relance le jeu ou installe la dernière mise à jour.";
    } else {
        text = english ? "Unable to start." : "Impossible de démarrer.";
    }
    // The tag is the same in both languages. Example: stage "save" with a status whose value is 3
    // ends in " [save:3]". An unknown stage gets the general sentence but still appears here by
    // name.
    return text + " [" + std::string(stage) + ":" + std::to_string(static_cast<int>(error)) + "]";
}

}  // namespace velkstra::game
