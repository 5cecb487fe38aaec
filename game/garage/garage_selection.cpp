/*
 * Keeps one pilot's car selection in memory and in step with the pilot file. Loading builds the
 * current selection from the file; each select operation then copies or rebuilds it, changes what
 * was asked and hands the result to one save step, which writes the whole selection and adopts it
 * in memory only when the write succeeded. Load must therefore come first: before it the selection
 * holds plain defaults, and any accepted choice would write those out as well.
 */
#include "game/garage/garage_selection.hpp"

#include "engine/core/config_file.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/core/settings_writer.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game {

namespace {
// Loading and saving both build their keys here, so they agree on the spelling: "paint" and
// vehicle 3 give "paint_3".
std::string key(const char* name, int vehicle) { return std::string(name) + "_" + std::to_string(vehicle); }
}  // namespace

// A ledger that is not an object becomes an empty one, so ownership checks have an object to read.
GarageSelection::GarageSelection(std::string pilot_id, Record ledger) : pilot_(std::move(pilot_id)), ledger_(std::move(ledger)) {
    if (!ledger_.is_object()) ledger_ = Record::object();
}

// A paint id must also come through cleaning unchanged; one that cleaning would alter is refused
// before the ledger is asked.
bool GarageSelection::owns(std::string_view kind, std::string_view id) const {
    if (kind == "paint") return car_paint::clean(id) == id && store_access::owned(ledger_, "paint", id);
    return store_access::owned(ledger_, kind, id);
}

// Lays the stored values of one vehicle over the fallback, field by field, so a partly filled
// section is fine: with only paint_2 stored, vehicle 2 takes that paint and the fallback's number,
// livery and sticker.
CarSelection GarageSelection::read(const Record& file, int vehicle, const CarSelection& fallback) {
    CarSelection s = fallback;
    s.vehicle = vehicle;
    const auto value = [&](const char* name) -> Record {
        const std::string k = key(name, vehicle);
        return file.is_object() && file.contains(k) ? file[k] : Record();
    };
    if (const Record p = value("paint"); !p.is_null()) s.paint = car_paint::clean(p);
    if (const Record n = value("number"); !n.is_null()) s.number = car_number::clean(n);
    if (const Record l = value("livery"); !l.is_null()) s.livery = marking::car_livery(l);
    if (const Record t = value("sticker"); !t.is_null()) s.sticker = marking::car_sticker(t);
    // Comes last because cleaning the marking depends on the sticker just settled above.
    s.marking = marking::clean(value("marking"), s.sticker);
    return s;
}

Status GarageSelection::load() {
    const std::string path = profiles::profile_path(pilot_);
    if (path.empty()) return Status::InvalidParameter;
    const profiles::LoadedConfig loaded = profiles::load_config(path);
    if (!loaded.readable()) return Status::CantRead;
    const ConfigFile& file = loaded.config;
    int vehicle = static_cast<int>(file.get_int("driver", "vehicle", 0));
    // Settled before the cosmetics are read, since the vehicle number picks the keys: a stored but
    // unavailable vehicle 5 loads paint_0, not paint_5.
    if (!vehicle_trials::available(vehicle)) vehicle = 0;
    Record section = Record::object();
    for (const std::string& k : file.section_keys("vehicle_cosmetics")) section[k] = file.get_value("vehicle_cosmetics", k);
    CarSelection base;
    // The driver section's paint and number serve only as fallback; the vehicle's own keys win in
    // read().
    base.paint = car_paint::clean(file.get_value("driver", "paint", Record("orange")));
    base.number = car_number::clean(file.get_value("driver", "number", Record(1)));
    current_ = read(section, vehicle, base);
    return Status::Ok;
}

Status GarageSelection::save(const CarSelection& next) {
    const std::string path = profiles::profile_path(pilot_);
    if (path.empty()) return Status::InvalidParameter;
    // Both sections are written in one update, so the per-vehicle values and the driver's copy of
    // them change together.
    const Status status = profiles::update_config(path, [&](ConfigFile& f) {
        const int v = next.vehicle;
        f.set_value("vehicle_cosmetics", key("paint", v), next.paint);
        f.set_value("vehicle_cosmetics", key("number", v), next.number);
        f.set_value("vehicle_cosmetics", key("livery", v), next.livery);
        f.set_value("vehicle_cosmetics", key("sticker", v), next.sticker);
        f.set_value("vehicle_cosmetics", key("marking", v), next.marking);
        f.set_value("driver", "vehicle", v);
        f.set_value("driver", "paint", next.paint);
        f.set_value("driver", "number", next.number);
        f.set_value("driver", "livery", next.livery);
        // The sticker_<v> key above keeps the chosen sticker even while a number is shown, so
        // setting the marking back to "sticker" brings it back.
        f.set_value("driver", "sticker", marking::effective_sticker(Record(next.marking), next.sticker));
        f.set_value("driver", "marking", next.marking);
        // Fills in a missing name only; one already in the file is kept.
        if (!f.has_section_key("driver", "name")) f.set_value("driver", "name", profiles::title(pilot_));
        return Status::Ok;
    });
    // On failure the old selection stays, so memory does not run ahead of the file.
    if (status == Status::Ok) current_ = next;
    return status;
}

Status GarageSelection::select_vehicle(int id) {
    // Replaced before the comparison below, so an unavailable id while vehicle 0 is current just
    // saves vehicle 0 again.
    if (!vehicle_trials::available(id)) id = 0;
    if (id == current_.vehicle) return save(current_);
    // The new vehicle's own cosmetics, read from the file (the old one's are saved with it).
    const profiles::LoadedConfig loaded = profiles::load_config(profiles::profile_path(pilot_));
    if (!loaded.readable()) return Status::CantRead;
    Record section = Record::object();
    for (const std::string& k : loaded.config.section_keys("vehicle_cosmetics"))
        section[k] = loaded.config.get_value("vehicle_cosmetics", k);
    // A vehicle never dressed starts plain with the number shown, in the current paint and number.
    CarSelection fresh;
    fresh.paint = current_.paint;
    fresh.number = current_.number;
    return save(read(section, id, fresh));
}

Status GarageSelection::select_paint(std::string_view id) {
    if (!owns("paint", id)) return Status::Unauthorized;
    CarSelection next = current_;
    next.paint = std::string(id);
    return save(next);
}

Status GarageSelection::select_decoration(std::string_view kind, std::string_view id) {
    if ((kind != "livery" && kind != "sticker") || !store_access::known(kind, id) || !owns(kind, id))
        return Status::Unauthorized;
    CarSelection next = current_;
    if (kind == "livery") {
        // A livery leaves the marking alone, unlike a sticker.
        next.livery = marking::car_livery(Record(std::string(id)));
    } else {
        next.sticker = marking::car_sticker(Record(std::string(id)));
        next.marking = next.sticker == "none" ? "none" : "sticker";
    }
    return save(next);
}

Status GarageSelection::select_marking(std::string_view mode) {
    if (mode != "none" && mode != "number" && mode != "sticker") return Status::InvalidParameter;
    CarSelection next = current_;
    next.marking = std::string(mode);
    return save(next);
}

Status GarageSelection::select_number(int n) {
    CarSelection next = current_;
    // A number is cleaned, not refused, so the stored one may differ from n.
    next.number = car_number::clean(Record(n));
    next.marking = "number";
    return save(next);
}

}  // namespace velkstra::game
