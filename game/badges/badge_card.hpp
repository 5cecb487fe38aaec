// BadgeCard: one card of the badge grid — artwork under a dark fade, grade mark, earned ribbon,
// action icon, title, scope, condition, progress figures and bar, status and reward, earned date
// and the equip button (a ShortTapButton, reached through the tap-safe scroll of the grid).
//
// A card shows one of six states: "locked", "in_progress", "obtained", "equipped", "new",
// "upcoming"; anything else shows as locked. The snapshot it is given is honoured only when it is
// for this card's pilot and badge (`allowed`); otherwise the card shows the badge locked at 0,
// without an equip button, whatever the snapshot claimed.
//
// Invariants: the card and its labels ignore pointer input; its texts are chosen when it is built
// (French or English) and never translated again. Figures are range-checked: a missing or
// non-finite target counts as 1, a non-finite value as 0, a value past the target shows the
// target, a display scale below 1 (or not finite) counts as 1.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace velkstra::game {

class ShortTapButton;

class BadgeCard : public Control {
public:
    static constexpr float MIN_WIDTH = 248.0f;

    explicit BadgeCard(std::string name = "BadgeCard");

    // Keeps copies of the visual and the snapshot {profile_id, badge_id, state, value,
    // earned_date_label, availability_label} and builds the card from nothing.
    void configure(const Record& definition, const Record& snapshot, const std::string& profile_id,
                   const std::string& locale = "fr");

    Signal<std::string, std::string> equip_requested;  // (profile id, badge id)

    const std::string& state() const { return state_; }
    bool allowed() const { return allowed_; }
    bool english() const { return locale_ == "en"; }
    ShortTapButton* equip_button() const { return equip_; }

    // The figures "value / target" of a visual and a value, as the card writes them.
    static std::string figures(const Record& visual, const Record& value);
    // The state a snapshot shows as ("locked" for anything outside the six).
    static std::string shown_state(const Record& state);
    static bool earned_state(const std::string& state);

    // As tall as its contents need: the parts are laid over the artwork, not in a container.
    Vector2 get_minimum_size() const override;

protected:
    void draw() override;

private:
    void build();
    Control* content_ = nullptr;
    std::string txt(const char* fr, const char* en) const { return english() ? en : fr; }
    void request_equip();

    Record visual_ = Record::object();
    Record snapshot_ = Record::object();
    std::string profile_id_;
    std::string locale_ = "fr";
    std::string state_ = "locked";
    bool allowed_ = false;
    ShortTapButton* equip_ = nullptr;
};

// RecordCard: a vehicle's best sustained speed, over the speed-limit artwork.
class RecordCard : public Control {
public:
    RecordCard();
    // Vehicle name and best speed in km/h; names the card "Record_<vehicle>".
    void configure(const std::string& vehicle, double speed);
    // "87,3 km/h" (French) or "87.3 km/h" (English); "—" for no valid speed.
    static std::string speed_text(double speed, bool english);

protected:
    void draw() override;
};

}  // namespace velkstra::game
