// pilot_card: every small view of a pilot that the screens around a match show — the identity
// row (avatar, name, facts line, equipped badge), the score row of the results screens, the lobby
// card of a room, the vehicle portrait, the badge icon, the facts line as text — and the pilot
// detail popup (PilotDetail, a layer above the HUD and the round-end announcement).
//
// A pilot is any record with the fields of a public pilot, a bot pilot or a room member. Nothing
// here changes it; a name is shown as it is (never translated, never used as a format). The
// identity row's word column holds the name first and the facts line second: the rosters find
// them there and rewrite them live, so that order is fixed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/math/vector2.hpp"
#include "engine/ui/canvas_layer.hpp"

namespace velkstra {
class Button;
class Control;
class HBoxContainer;
class Label;
class PanelContainer;
class TextureRect;
}  // namespace velkstra

namespace velkstra::game::pilot_card {

inline constexpr int DETAIL_LAYER = 90;

std::string txt(std::string_view fr, std::string_view en);
// The pilot's equipped badge definition (id, name, tier...), or an empty record: bots wear
// none, and an id the public identity rejects or the catalogue lacks is none.
Record badge_data(const Record& pilot);
// "Bronze", "Argent", "Or" through the translation catalogue; "" for another tier.
std::string tier_word(const Record& definition);
// A square badge picture of `extent` px with its tooltip; hidden when the pilot wears none.
std::unique_ptr<TextureRect> badge_icon(const Record& pilot, float extent = 30);
// "IA" / "AI" for a bot, else "Niv. %d" (level above 0) and "#%02d" (a race number) joined by " · ".
std::string metadata(const Record& pilot);
// The name shown: the record's own, "Pilote" when it has none.
std::string name_of(const Record& pilot);
// The identity row `PilotIdentity`.
std::unique_ptr<HBoxContainer> row(const Record& pilot, float extent = 36, bool dark = false, bool interactive = false,
                                   bool show_badge = true, float badge_extent = -1);
// The name and facts controls of an identity row (by position), or null.
Control* row_name(Control& identity);
Label* row_meta(Control& identity);
// An interactive identity row without badge, the vehicle portrait, then the badge at 28 px.
std::unique_ptr<HBoxContainer> score_row(const Record& pilot, float extent = 40, Vector2 vehicle_extent = {64, 42},
                                         bool truck = false);
std::unique_ptr<Control> portrait(const Record& pilot, Vector2 extent = {100, 60}, bool truck = false);
// The lobby card: "TOI · " / "YOU · " before the status of the local player.
std::unique_ptr<PanelContainer> card(const Record& pilot, const std::string& status = "", bool local = false);
// Opens the detail popup at the tree's root; it closes by itself when `source` leaves the tree.
class PilotDetail;
PilotDetail* detail(Control& source, const Record& pilot);

class PilotDetail : public CanvasLayer {
public:
    explicit PilotDetail(const Record& pilot);
    ~PilotDetail() override;
    void close();
    Button* close_button = nullptr;
    const Record& pilot() const { return pilot_; }

protected:
    void ready() override;
    void exit_tree() override;

private:
    Record pilot_;
    std::uint64_t input_connection_ = 0;
    bool closing_ = false;
};

}  // namespace velkstra::game::pilot_card
