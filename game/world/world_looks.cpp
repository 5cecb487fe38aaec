/*
 * Supplies the looks that draw nothing: each base accessor returns one static object, built on
 * first call and shared by all callers.
 */
#include "game/world/world_looks.hpp"

namespace velkstra::game {

ForestLooks& WorldLooks::forest() {
    static ForestLooks none;
    return none;
}

GlacierLooks& WorldLooks::glacier() {
    static GlacierLooks none;
    return none;
}

TerrainLooks& WorldLooks::terrain() {
    static TerrainLooks none;
    return none;
}

CanyonLooks& WorldLooks::canyon() {
    static CanyonLooks none;
    return none;
}

DecorLooks& WorldLooks::decor() {
    static DecorLooks none;
    return none;
}

DocksLooks& WorldLooks::docks() {
    static DocksLooks none;
    return none;
}

WorldLooks& unseen_world() {
    // Lives until the program ends, so hosts can hold its address.
    static WorldLooks none;
    return none;
}

}  // namespace velkstra::game
