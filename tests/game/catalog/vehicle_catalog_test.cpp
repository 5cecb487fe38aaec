/*
 * Pins the vehicle catalogue and the rules that read it. ROWS is a second copy of the expected
 * figures, indexed by vehicle id, and is compared with both the catalogue's tables and the
 * metadata that configure writes on a body. The other tests follow an id through ordering,
 * ownership, King and network rules, then check the sensitivity, asphalt and metadata readers on
 * defaults and out-of-range input. Ownership goes through a store access shared by the tests, so
 * those that replace it put the store's own rule back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/vehicles/driving_sensitivity.hpp"
#include "game/catalog/vehicle_asphalt.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/catalog/vehicle_trials.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct Row {
    const char* name;
    const char* key;
    std::array<int, 6> ratings;
    int ice;
    int asphalt;
    // dirt_grip is checked against the metadata key grip, and grip against asphalt_grip: the two
    // names do not line up, so swapping them here would compare the wrong surfaces.
    double mass, com_y, engine, agility, speed, dirt_grip, dirt_traction, roll_damp, grip;
};

// The whole catalogue as the garage and the driving model read it.
const Row ROWS[vehicle_catalog::COUNT] = {
    {"PUCE", "puce", {6, 8, 10, 7, 4, 8}, 7, 8, 700, 0.26, 1.16, 1.3, 17, 0.83, 0.9, 1.0, 1.08},
    {"BÉLIER", "belier", {6, 7, 7, 8, 8, 9}, 7, 7, 1140, 0.15, 1.02, 1.02, 16.8, 0.915, 0.97, 1.7, 1.04},
    {"GECKO", "gecko", {6, 9, 9, 10, 3, 6}, 10, 5, 710, 0.6, 1.21, 1.28, 17, 1.48, 1.37, 0.6, 0.94},
    {"FUSÉE", "fusee", {9, 10, 8, 5, 5, 8}, 5, 10, 650, 0.22, 1.34, 1.17, 19.2, 0.67, 0.75, 1.5, 1.12},
    {"BISON", "bison", {5, 7, 5, 8, 10, 10}, 8, 6, 1900, -0.43, 1.03, 0.94, 15.6, 0.92, 0.97, 4.6, 1.0},
    {"LÉA", "lea", {6, 8, 9, 8, 4, 8}, 6, 7, 720, 0.26, 1.15, 1.18, 17, 0.91, 0.97, 1.0, 1.04},
    {"HUGO", "hugo", {5, 7, 6, 10, 9, 9}, 8, 6, 1200, 0.15, 1.02, 0.94, 16.1, 1.23, 1.18, 1.0, 1.0},
    {"BOT", "bot", {7, 7, 9, 9, 6, 7}, 9, 6, 930, 0.36, 1.04, 1.18, 17.46, 0.98, 1.02, 1.0, 1.0},
    {"POLICE", "police", {8, 9, 7, 6, 7, 9}, 4, 9, 845, 0.15, 1.2, 1.04, 18.4, 0.75, 0.85, 1.5, 1.1},
    {"CARROSSE", "pumpkin", {6, 5, 7, 7, 8, 8}, 7, 7, 1270, 0.31, 0.9, 0.85, 16.8, 0.835, 0.92, 0.0, 1.04},
    {"TITAN", "titan", {5, 6, 3, 10, 10, 10}, 5, 4, 1750, -0.24, 0.96, 0.78, 15.2, 1.4, 1.32, 3.8, 0.92},
    {"TURBO", "turbo", {8, 9, 8, 9, 5, 8}, 5, 7, 740, 0.35, 1.2, 1.14, 18.2, 1.02, 1.1, 1.5, 1.04},
    {"MANTA", "manta", {7, 8, 8, 9, 4, 8}, 7, 6, 730, 0.44, 1.13, 1.29, 17.5, 1.0, 1.1, 1.5, 1.0},
    {"NÉON", "neon", {9, 9, 7, 4, 7, 9}, 4, 10, 850, 0.2, 1.21, 1.22, 19.2, 0.62, 0.7, 1.5, 1.12},
};

}  // namespace

// The loop index is the vehicle id, so a row's place in ROWS matters as much as its figures. It
// has to match the catalogue's parallel tables.
TEST(VehicleCatalog, EveryRowConfiguresItsBody) {
    for (int id = 0; id < vehicle_catalog::COUNT; ++id) {
        const Row& r = ROWS[id];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(vehicle_catalog::NAMES[id], r.name);
        EXPECT_EQ(vehicle_catalog::ASPHALT_KEYS[id], r.key);
        EXPECT_EQ(vehicle_catalog::RATINGS[id], r.ratings);
        EXPECT_EQ(vehicle_catalog::ICE_RATINGS[id], r.ice);
        EXPECT_EQ(vehicle_catalog::asphalt_rating(id), r.asphalt);
        EXPECT_FALSE(vehicle_catalog::DESCRIPTIONS[id].empty());

        Node body("Car");
        // configure has two outputs: the mass and centre of mass come back as a return value,
        // while the driving figures land in the body's metadata.
        const auto mass = vehicle_catalog::configure(body, id);
        EXPECT_DOUBLE_EQ(mass.mass, r.mass);
        // The centre of mass is held in floats and the row in doubles, hence the cast: 0.26 as a
        // double is not equal to 0.26 as a float.
        EXPECT_FLOAT_EQ(mass.center_of_mass.y, static_cast<float>(r.com_y));
        EXPECT_EQ(mass.center_of_mass.x, 0.0f);
        EXPECT_TRUE(vehicle_metas::is_car(body));
        const Record& m = body.meta();
        EXPECT_EQ(m.at("model"), id);
        EXPECT_DOUBLE_EQ(m.at("engine").get<double>(), r.engine);
        EXPECT_DOUBLE_EQ(m.at("agility").get<double>(), r.agility);
        EXPECT_DOUBLE_EQ(m.at("grip").get<double>(), r.dirt_grip);
        EXPECT_DOUBLE_EQ(m.at("asphalt_grip").get<double>(), r.grip);
        EXPECT_DOUBLE_EQ(m.at("dirt_traction").get<double>(), r.dirt_traction);
        EXPECT_DOUBLE_EQ(m.at("top_speed").get<double>(), r.speed);
        EXPECT_DOUBLE_EQ(m.at("roll_damp").get<double>(), r.roll_damp);
        EXPECT_EQ(m.size(), 8u) << "configure writes exactly the catalogue keys";
    }
}

TEST(VehicleCatalog, CarrosseHasNoTiltDampingAndBisonSitsLow) {
    Node carrosse, bison;
    vehicle_catalog::configure(carrosse, 9);
    // Present and zero: a missing key would fall back to the reader's 2.3.
    EXPECT_EQ(vehicle_metas::real(carrosse.meta(), vehicle_metas::ROLL_DAMP, 2.3), 0.0);
    EXPECT_FLOAT_EQ(vehicle_catalog::configure(bison, 4).center_of_mass.y, -0.43f);
}

TEST(VehicleCatalog, OrdersAndModePools) {
    EXPECT_EQ(vehicle_catalog::selectable_count(), 14);
    EXPECT_EQ(vehicle_catalog::display_order(), (std::vector<int>{0, 1, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}));
    const auto& online = vehicle_catalog::online_models();
    // The online pool is the 14 vehicles less id 10, TITAN.
    EXPECT_EQ(online.size(), 13u);
    EXPECT_EQ(std::count(online.begin(), online.end(), 10), 0);
    // auto makes a copy, so sorting leaves the catalogue's order alone. Sorted, the list has to
    // read 0 to 13, which rules out a missing or repeated id.
    auto sorted = vehicle_catalog::display_order();
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 14; ++i) EXPECT_EQ(sorted[i], i);
}

TEST(VehicleCatalog, KingRefusesTitanAndCleaningFallsBackToPuce) {
    // A pilot that owns every vehicle: only King's own rule refuses one.
    vehicle_trials::StoreAccess everything;
    everything.owned = [](const Record&, std::string_view, std::string_view) { return true; };
    vehicle_trials::set_store_access(everything);
    EXPECT_FALSE(vehicle_catalog::available_in_king(10));
    EXPECT_TRUE(vehicle_trials::available(10)) << "TITAN is owned; King refuses it anyway";
    EXPECT_EQ(vehicle_catalog::clean_for_king(10), 0);
    EXPECT_EQ(vehicle_catalog::clean_for_king(13), 13);
    // Local play keeps 10, which King turns into 0, so the refusal belongs to King and not to the
    // cleaning of local choices. Ids outside 0 to 13 become 0 in local play.
    EXPECT_EQ(vehicle_catalog::clean_local(10), 10);
    EXPECT_EQ(vehicle_catalog::clean_local(14), 0);
    EXPECT_EQ(vehicle_catalog::clean_local(-1), 0);
    for (int id = 0; id < 14; ++id) EXPECT_EQ(vehicle_catalog::available_in_king(id), id != 10) << id;
    // The store's rule with no season running: NÉON is not the pilot's to take into King.
    vehicle_trials::reset_store_access();
    EXPECT_EQ(vehicle_catalog::clean_for_king(13), 0);
    EXPECT_EQ(vehicle_catalog::clean_local(8), 0);
}

TEST(VehicleTrials, TrialIdsAndNetworkIds) {
    struct Case {
        int model;
        bool trial;
        int network;
    };
    // An id from 0 to 13 travels unchanged, trial or not; one outside that range is sent as 0, so
    // -1, 14 and 99 end up as PUCE.
    const Case cases[] = {{-1, false, 0}, {0, false, 0}, {4, false, 4}, {5, true, 5},
                          {10, true, 10}, {11, false, 11}, {13, false, 13}, {14, false, 0}, {99, false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(vehicle_trials::is_trial(c.model), c.trial) << c.model;
        EXPECT_EQ(vehicle_trials::network_model(c.model), c.network) << c.model;
    }
}

TEST(VehicleTrials, OwnershipComesFromTheStoreExceptBaseItems) {
    // Counts the calls into the store, which is how the test tells an answer the store gave from
    // one settled before asking it.
    int store_questions = 0;
    vehicle_trials::StoreAccess store;
    // The lambda refers to a local counter, so this access has to be replaced before the test
    // returns; the later set and reset calls do that.
    store.owned = [&](const Record& ledger, std::string_view kind, std::string_view item) {
        ++store_questions;
        EXPECT_EQ(kind, "vehicle");
        if (!ledger.contains("owned")) return false;
        const Record& list = ledger["owned"];
        return std::find(list.begin(), list.end(), Record(std::string(item))) != list.end();
    };
    // The pilot's active ledger holds gecko alone, id 2. Queries without a ledger argument read
    // this one.
    store.active_ledger = [] { return Record{{"owned", Record::array({"gecko"})}}; };
    vehicle_trials::set_store_access(store);

    EXPECT_FALSE(vehicle_trials::available(-1));
    EXPECT_FALSE(vehicle_trials::available(14));
    EXPECT_EQ(store_questions, 0) << "ids outside 0-13 never reach the store";

    EXPECT_TRUE(vehicle_trials::available(0)) << "base item, ready";
    EXPECT_TRUE(vehicle_trials::available(11));
    EXPECT_EQ(store_questions, 0);
    EXPECT_TRUE(vehicle_trials::available(2)) << "owned in the active ledger";
    EXPECT_FALSE(vehicle_trials::available(5));
    EXPECT_EQ(vehicle_catalog::clean_local(5), 0);
    EXPECT_TRUE(vehicle_trials::reward_trial(5));
    // A ledger passed in is read in place of the active one: it owns lea, id 5, so the same
    // vehicle is no longer a reward trial.
    EXPECT_FALSE(vehicle_trials::reward_trial(5, Record{{"owned", Record::array({"lea"})}}));
    EXPECT_FALSE(vehicle_trials::reward_trial(2));

    vehicle_trials::StoreAccess no_items;
    no_items.vehicle_items = [] { return std::vector<vehicle_trials::VehicleItem>{}; };
    vehicle_trials::set_store_access(no_items);
    EXPECT_FALSE(vehicle_trials::earned(0)) << "an id with no store item is not earned";
    vehicle_trials::StoreAccess modelless;
    // The item stops after three fields and names no model; -1 must not be taken as a match for
    // that.
    modelless.vehicle_items = [] { return std::vector<vehicle_trials::VehicleItem>{{"vehicle_mystery", "base", true}}; };
    vehicle_trials::set_store_access(modelless);
    EXPECT_FALSE(vehicle_trials::earned(-1)) << "an item without a model matches no id";
    // Back to the store's own rule: the line-up and the packs' vehicles, not the season rewards
    // while no season runs (POLICE, NÉON).
    vehicle_trials::reset_store_access();
    for (int id = 0; id < 14; ++id) EXPECT_EQ(vehicle_trials::available(id), id != 8 && id != 13) << id;
    EXPECT_TRUE(vehicle_trials::reward_trial(8)) << "a locked trial vehicle earns no XP";
}

TEST(DrivingSensitivity, LevelsAndProfiles) {
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_level(0), 0.62);
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_level(1), 0.9);
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_level(2), 1.3);
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_level(-4), 0.62);
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_level(9), 1.3);
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_profile(Record::object()), 0.9);
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_profile(Record{{"feel", 7}}), 1.3);
    // The feel level is clamped to 0 to 2, and a missing or non-numeric one counts as 1. Bots read
    // a stronger scale: -3 becomes level 0 and gives 0.95 where a player has 0.62, and the text x
    // becomes level 1 and gives 1.3 instead of 0.9.
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_profile(Record{{"feel", -3}, {"bot", true}}), 0.95);
    EXPECT_DOUBLE_EQ(driving_sensitivity::for_profile(Record{{"feel", "x"}, {"bot", true}}), 1.3);
}

TEST(VehicleAsphalt, RatingsAndMultiplier) {
    EXPECT_EQ(vehicle_asphalt::rating("fusee"), 10);
    EXPECT_EQ(vehicle_asphalt::rating("neon"), 10);
    EXPECT_EQ(vehicle_asphalt::rating("titan"), 4);
    EXPECT_EQ(vehicle_asphalt::rating("gecko"), 5);
    EXPECT_EQ(vehicle_asphalt::rating_of(0.5), 1);
    EXPECT_DOUBLE_EQ(vehicle_asphalt::multiplier(1.12, 0, 1.0, false), 1.12);
    // The third argument blends from no effect to the full figure: 1 + (1.12 - 1) * 0.5 = 1.06. It
    // is capped at 1, so 1.7 below still gives 1.12.
    EXPECT_DOUBLE_EQ(vehicle_asphalt::multiplier(1.12, 0, 0.5, false), 1.06);
    EXPECT_DOUBLE_EQ(vehicle_asphalt::multiplier(1.12, 2, 1.7, false), 1.12);
    // A second argument of 1, or a final true, cancels the bonus and gives 1.0.
    EXPECT_DOUBLE_EQ(vehicle_asphalt::multiplier(1.12, 1, 1.0, false), 1.0);
    EXPECT_DOUBLE_EQ(vehicle_asphalt::multiplier(1.12, 0, 1.0, true), 1.0);
}

// A reader returns its fallback for a missing key and for a value of the wrong type alike: axle
// holds a text, roof_height is absent.
TEST(VehicleMetas, ReadersFallBackOnMissingOrMalformedValues) {
    Record meta{{"half_width", 1.2}, {"axle", "wide"}, {"model_id", 12},
                {"wheel_contact_positions", Record::array({Record::array({-1, 0, -1}), Record::array({-1, 0, 1}),
                                                           Record::array({1, 0, -1})})}};
    EXPECT_DOUBLE_EQ(vehicle_metas::real(meta, "half_width", 1.01), 1.2);
    EXPECT_DOUBLE_EQ(vehicle_metas::real(meta, "axle", 0.9), 0.9);
    EXPECT_DOUBLE_EQ(vehicle_metas::real(meta, "roof_height", 1.0), 1.0);
    EXPECT_EQ(vehicle_metas::integer(meta, "model_id", -1), 12);
    EXPECT_FALSE(vehicle_metas::four_points(meta, "wheel_contact_positions")) << "three points are not four";
    meta["wheel_contact_positions"].push_back(Record::array({1, 0, 1}));
    const auto points = vehicle_metas::four_points(meta, "wheel_contact_positions");
    ASSERT_TRUE(points);
    EXPECT_EQ((*points)[3], Vector3(1, 0, 1));
}
