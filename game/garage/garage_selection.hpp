// The garage's selection of one pilot: the vehicle and, per vehicle, its paint, race number,
// livery, sticker and marking, kept in the pilot file:
//   [vehicle_cosmetics]  paint_<v>, number_<v>, livery_<v>, sticker_<v>, marking_<v>
//   [driver]             vehicle, paint, number, livery, sticker (the sticker shown, so "none"
//                        unless the marking is "sticker"), marking
// Every change is a read-modify-write of the pilot file through the shared writer: a pilot file
// that exists but neither it nor its backup loads refuses the change with CantRead, nothing is
// replaced and the selection stays as it was. Ids the pilot does not own are refused
// (Unauthorized) and change nothing; ids read back from the file are cleaned first.
//
// This is what the garage page calls; the menu shell's selection operations have the same
// names and meaning, so the shell can hand its own object over.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

struct CarSelection {
    int vehicle = 0;
    std::string paint = "orange";
    int number = 1;
    std::string livery = "plain";
    std::string sticker = "none";
    std::string marking = "number";
    // A colour text ("#RRGGBB" or "#RRGGBBAA") that a pilot record may carry instead of a paint
    // id; when it parses it is the car's colour, else the paint id's colour is. Never saved.
    std::string paint_color;
};

class GarageSelection {
public:
    // The pilot's file ("" for the active pilot) and the progression ledger ownership reads.
    explicit GarageSelection(std::string pilot_id = "", Record ledger = Record::object());
    virtual ~GarageSelection() = default;

    const CarSelection& current() const { return current_; }
    const Record& ledger() const { return ledger_; }
    bool owns(std::string_view kind, std::string_view id) const;

    // Reads the selection back from the pilot file (defaults where it has none).
    Status load();
    // The vehicle when available, else 0; the old vehicle's cosmetics are saved and the new one's
    // loaded.
    virtual Status select_vehicle(int id);
    virtual Status select_paint(std::string_view id);
    // kind "livery" or "sticker"; a sticker sets the marking to "sticker", or "none" for "none".
    virtual Status select_decoration(std::string_view kind, std::string_view id);
    virtual Status select_marking(std::string_view mode);
    // The cleaned number and the marking "number".
    virtual Status select_number(int n);

private:
    Status save(const CarSelection& next);
    static CarSelection read(const Record& section, int vehicle, const CarSelection& fallback);

    std::string pilot_;
    Record ledger_;
    CarSelection current_;
};

}  // namespace velkstra::game
