/*
 * Looks the social node up by name on each call, keeping no pointer between calls.
 */
#include "game/social/pilot_social_face.hpp"

#include "engine/core/scene_tree.hpp"

namespace velkstra::game {

PilotSocialFace* pilot_social(const Node& any) {
    const SceneTree* tree = any.tree();
    // A node outside any tree gets null.
    if (!tree || !tree->root()) return nullptr;
    return tree->root()->find_child_as<PilotSocialFace>(PilotSocialFace::NODE_NAME, false);
}

}  // namespace velkstra::game
