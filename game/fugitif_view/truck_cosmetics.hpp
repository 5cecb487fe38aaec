// Dresses the Fugitif truck in a pilot's look: the paint and livery of the tractor's cab and of
// the accents of both bodies, and the marking (racing number or sticker) on the cab roof and the
// trailer's headboard. Surfaces are recognised by their model material's name:
//   - paint: "Cabine_graphite", "Accent_orange" (tractor and trailer);
//   - headboard: the trailer mesh node "Acier_sombre" with that material, painted in its own
//     colour so it can carry the trailer's decal;
//   - headboard decals: "Marquage_securite", "Signature_Velkstra"; when a marking shows and their
//     mesh reaches into the headboard panel they get the overlay material, which keeps their
//     look but leaves the panel to the headboard's decal.
// The racing number is only ever painted on the headboard, never on the roof. Every mesh first
// gets its model materials back, so a truck can be dressed any number of times. Ids are cleaned
// here (unknown liveries paint plain, unknown stickers show nothing); ownership is not checked:
// the card was cleaned against its pilot's progression already, or is a preview.
#pragma once

#include <string_view>

#include "engine/core/node3d.hpp"
#include "engine/core/record.hpp"

namespace velkstra::game::truck_cosmetics {

inline constexpr std::string_view PAINT_SHADER = "fugitif/truck_paint";
inline constexpr std::string_view OVERLAY_SHADER = "progression/panel_overlay";

// `tractor` and `trailer` are the bodies; their models hang under "TowTruckVisual" and
// "TrailerVisuals". A null body, or one without its visual child, is skipped. `pilot` is a
// PublicPilot card (missing fields take their defaults).
void apply(Node3D* tractor, Node3D* trailer, const Record& pilot);

}  // namespace velkstra::game::truck_cosmetics
