/*
 * Holds the per-model tables and copies one model's column onto a car body as metadata. Every
 * table is indexed by vehicle id, and the functions that read them send the id through `slot`, so
 * a bad id falls back to model 0 rather than reading outside an array. Mass and centre of mass are
 * returned instead of written, leaving the caller to set them on the rigid body. The remaining
 * functions decide which ids are listed or accepted.
 */
#include "game/catalog/vehicle_catalog.hpp"

#include "game/catalog/vehicle_asphalt.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/catalog/vehicle_trials.hpp"

namespace velkstra::game::vehicle_catalog {

const std::array<std::string_view, COUNT> NAMES = {
    "PUCE", "BÉLIER", "GECKO", "FUSÉE", "BISON", "LÉA", "HUGO",
    "BOT", "POLICE", "CARROSSE", "TITAN", "TURBO", "MANTA", "NÉON"};

// These must match the keys of the asphalt grip table exactly; a misspelt one would silently get
// the neutral coefficient 1.0.
const std::array<std::string_view, COUNT> ASPHALT_KEYS = {
    "puce", "belier", "gecko", "fusee", "bison", "lea", "hugo",
    "bot", "police", "pumpkin", "titan", "turbo", "manta", "neon"};

const std::array<std::string_view, 6> CATEGORIES = {
    "Vitesse", "Accélération", "Maniabilité", "Adhérence sur terre", "Poussée", "Stabilité"};

// Shown ratings are written by hand, not derived from the driving columns below, so changing a
// factor does not update them.
const std::array<std::array<int, 6>, COUNT> RATINGS = {{
    {6, 8, 10, 7, 4, 8}, {6, 7, 7, 8, 8, 9}, {6, 9, 9, 10, 3, 6}, {9, 10, 8, 5, 5, 8},
    {5, 7, 5, 8, 10, 10}, {6, 8, 9, 8, 4, 8}, {5, 7, 6, 10, 9, 9}, {7, 7, 9, 9, 6, 7},
    {8, 9, 7, 6, 7, 9}, {6, 5, 7, 7, 8, 8}, {5, 6, 3, 10, 10, 10}, {8, 9, 8, 9, 5, 8},
    {7, 8, 8, 9, 4, 8}, {9, 9, 7, 4, 7, 9}}};

const std::array<int, COUNT> ICE_RATINGS = {7, 7, 10, 5, 8, 6, 8, 9, 4, 7, 5, 5, 7, 4};

const std::array<std::string_view, COUNT> DESCRIPTIONS = {
    "Vive et précise. Change de ligne rapidement, cède face aux lourdes.",
    "Basse et robuste. Résiste aux basculements et pousse les rivales.",
    "Accroche la terre. Freine et remet les gaz plus tôt dans les ornières.",
    "La plus rapide. Décolle au départ, exige du dosage sur la terre.",
    "Pare-chocs lourd : pousse fort et encaisse les chocs. Lent, demande de larges virages.",
    "Vive à la relance, à l\u2019aise sur terre. Évite les duels de poussée.",
    "Solide et accrocheur sur les terrains difficiles. Lent, son gabarit haut demande de soigner les appuis.",
    "Précis et stable, très à l\u2019aise sur glace. Vitesse intermédiaire, appuis à surveiller.",
    "Rapide et stable sur route, solide au contact. Tourne moins court et glisse sur terre et glace.",
    "Carrosse citrouille. Lourd au contact, relance modérée et appuis à soigner.",
    "Monster truck large et stable. Pousse et écrase sous ses roues ; lent, peu agile, vulnérable sur les flancs.",
    "Sportive de rallye. Relance fort et accroche la terre ; moins incisive sur asphalte.",
    "Buggy large et agile, à l\u2019aise sur terre. Cockpit ouvert vulnérable sur le dessus.",
    "Grand coupé taillé pour l\u2019asphalte. Stable et solide en poussée ; moins vif en virage serré, exigeant hors route."};

const Column MASS = {700, 1140, 710, 650, 1900, 720, 1200, 930, 845, 1270, 1750, 740, 730, 850};
// Negative values put the centre of mass below the body origin, as for BISON (-0.43) and TITAN
// (-0.24), which makes them harder to tip over.
const Column COM_Y = {0.26, 0.15, 0.6, 0.22, -0.43, 0.26, 0.15, 0.36, 0.15, 0.31, -0.24, 0.35, 0.44, 0.2};
const Column ENGINE = {1.16, 1.02, 1.21, 1.34, 1.03, 1.15, 1.02, 1.04, 1.2, 0.9, 0.96, 1.2, 1.13, 1.21};
const Column AGILITY = {1.3, 1.02, 1.28, 1.17, 0.94, 1.18, 0.94, 1.18, 1.04, 0.85, 0.78, 1.14, 1.29, 1.22};
const Column SPEED = {17, 16.8, 17, 19.2, 15.6, 17, 16.1, 17.46, 18.4, 16.8, 15.2, 18.2, 17.5, 19.2};
const Column DIRT_GRIP = {0.83, 0.915, 1.48, 0.67, 0.92, 0.91, 1.23, 0.98, 0.75, 0.835, 1.4, 1.02, 1.0, 0.62};
const Column DIRT_TRACTION = {0.9, 0.97, 1.37, 0.75, 0.97, 0.97, 1.18, 1.02, 0.85, 0.92, 1.32, 1.1, 1.1, 0.7};
const Column ROLL_DAMP = {1.0, 1.7, 0.6, 1.5, 4.6, 1.0, 1.0, 1.0, 1.5, 0.0, 3.8, 1.5, 1.5, 1.5};

// Same ten values in the same order as the base paints of `car_paint`; the two lists are separate,
// so a change in one must be repeated in the other.
const std::array<std::string_view, 10> COLORS = {
    "#FF6B35", "#258BDB", "#E84550", "#60AD55", "#F6C945", "#9661D4", "#F4F0E5", "#34404E", "#10151C", "#FF36A6"};

namespace {
// Ids of -1 or 14 both give 0, which also makes the cast to an unsigned index valid.
std::size_t slot(int model) { return static_cast<std::size_t>(model >= 0 && model < COUNT ? model : 0); }
}  // namespace

BodyMass body_mass(int model) {
    const std::size_t i = slot(model);
    return {MASS[i], Vector3(0.0f, static_cast<float>(COM_Y[i]), 0.0f)};
}

// Calling it again with another model overwrites all eight keys, so no factor of the previous
// model lingers. The returned mass must be applied as well, or the car keeps its old weight with
// new factors.
BodyMass configure(Node& body, int model) {
    const std::size_t i = slot(model);
    // Stores the corrected id, so readers of the metadata see the model whose factors were really
    // written.
    body.set_meta(vehicle_metas::MODEL, static_cast<int>(i));
    body.set_meta(vehicle_metas::ENGINE, ENGINE[i]);
    body.set_meta(vehicle_metas::AGILITY, AGILITY[i]);
    body.set_meta(vehicle_metas::GRIP, DIRT_GRIP[i]);
    // The one factor kept outside this catalogue, fetched by key instead of by id.
    body.set_meta(vehicle_metas::ASPHALT_GRIP, vehicle_asphalt::grip(ASPHALT_KEYS[i]));
    body.set_meta(vehicle_metas::DIRT_TRACTION, DIRT_TRACTION[i]);
    body.set_meta(vehicle_metas::TOP_SPEED, SPEED[i]);
    body.set_meta(vehicle_metas::ROLL_DAMP, ROLL_DAMP[i]);
    return body_mass(static_cast<int>(i));
}

int asphalt_rating(int model) { return vehicle_asphalt::rating(ASPHALT_KEYS[slot(model)]); }

int selectable_count() { return COUNT; }

const std::vector<int>& display_order() {
    // A permutation of all ids that places TURBO and MANTA right after BÉLIER. A new model must be
    // added here by hand, since `selectable_count` follows COUNT but this list does not.
    static const std::vector<int> order = {0, 1, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};
    return order;
}

const std::vector<int>& online_models() {
    // 10 (TITAN) is left out, so positions and ids differ from there on: position 10 holds id 11.
    static const std::vector<int> models = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};
    return models;
}

// TITAN is refused before its trial availability is even asked.
bool available_in_king(int model) { return model != TITAN && vehicle_trials::available(model); }

int clean_local(int model) { return vehicle_trials::available(model) ? model : 0; }

int clean_for_king(int model) { return available_in_king(model) ? model : 0; }

}  // namespace velkstra::game::vehicle_catalog
