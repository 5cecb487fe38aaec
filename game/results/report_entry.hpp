// The report entry of a results table: the button "SIGNALER" / "REPORT" (`ReportEncounter`) that
// leads a player who met someone in an online match to the privacy and safety screen's list of
// recent players. It shows only on the results of an online King match: when one of the table's
// ancestors is a scene whose network session is marked for global matches (solo and local rooms,
// and the Coliseum and Fugitif scenes of online rounds, carry no such mark).
//
// The screen lives above the results' layer, so the program installs what a press opens
// (scene/result_pictures); until then a press opens nothing.
#pragma once

#include <functional>

namespace velkstra {
class Button;
class Control;
class Node;
}  // namespace velkstra

namespace velkstra::game::report_entry {

// Whether `source` stands in an online match, as asked now.
bool online(const Node& source);

// Adds the button to `parent`, visible only when `online(source)` holds now, and returns it. A
// press is handled after its event and opens the screen only if the match is still online then.
Button* attach(Node& source, Control& parent);

// What a press opens, for the source of the entry.
void install(std::function<void(Node& source)> open);

}  // namespace velkstra::game::report_entry
