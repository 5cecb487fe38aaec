// LocalRoomPage: the garage page "local-create", where the future host of a friends room picks
// the room's mode, its settings and, for the two car modes, the vehicle, then creates the room.
// It is the mode chooser page with its layout, hero and per-mode controls, but its choices live
// only in memory for the program's run (no pilot file is read or written, a new pilot keeps
// them), its car counts are the room's, and its action asks the main scene for "local:create";
// the lobby then reads `room_options()`.
#pragma once

#include "engine/core/record.hpp"
#include "game/menu/modes_page.hpp"

namespace velkstra::game {

class LocalRoomPage : public ModesPage {
public:
    LocalRoomPage();

    void setup(GarageMenu& garage) override;
    void refresh() override;
    std::vector<int> available_counts() const override;
    bool uses_solo_settings() const override { return false; }
    void refresh_selection() override;
    void choose(const std::string& mode) override;
    void set_count(int value) override;
    void set_surface(const std::string& value) override;
    void set_rounds(int value) override;
    void set_difficulty(int value) override;
    void set_solo_choices(const Record& value) override;
    void play() override;

    // The room options of the current choices, cleaned as the room protocol keeps them.
    Record room_options() const;
    // The vehicle choice in the garage; its course button brings the player back here.
    void open_vehicle();
    // Whether the garage's vehicle may be used on the current tab.
    bool vehicle_supported() const;
};

}  // namespace velkstra::game
