/*
 * Holds the rows behind the duty menus and the weapon hand-out. A menu reports only a row index,
 * and its handler looks the same row up again for the model name or count.
 */
#include "duty/catalogues.h"

// Used for the player and for partners alike. A new row needs the count in the header raised too;
// raising the count alone leaves a row of null pointers.
const ModelChoice officer_models[officer_model_count] = {
    {"Male LSPD", "s_m_y_cop_01"},
    {"Female LSPD", "s_f_y_cop_01"},
    {"Highway Patrol", "s_m_y_hwaycop_01"},
    {"Female Sheriff", "s_f_y_sheriff_01"},
    {"Male Sheriff", "s_m_y_sheriff_01"},
    {"Male Sheriff", "s_m_m_snowcop_01"},
    {"Male Sheriff", "csb_cop"},
    {"Female Ranger", "s_f_y_ranger_01"},
    {"Male Ranger", "s_m_y_ranger_01"},
    {"Security", "s_m_m_security_01"},
    {"Guard", "s_m_m_prisguard_01"},
    {"FIB Officer", "s_m_m_fiboffice_01"},
    {"FIB Officer", "s_m_m_fiboffice_02"},
    {"K9", "a_c_husky"},
};

const ModelChoice patrol_vehicles[patrol_vehicle_count] = {
    {"LSPD Stanier", "POLICE"},      {"LSPD Buffalo", "POLICE2"},   {"LSPD Interceptor", "POLICE3"},
    {"Unmarked Stanier", "POLICE4"}, {"Unmarked Buffalo", "FBI"},   {"Unmarked SUV", "FBI2"},
    {"Police Transport", "POLICET"}, {"Police Bike", "POLICEB"},    {"Police Riot", "RIOT"},
    {"Sheriff Stanier", "SHERIFF"},  {"Sheriff SUV", "SHERIFF2"},   {"Park Ranger", "PRANGER"},
    {"Old Cruiser", "POLICEOLD1"},   {"Old Cruiser", "POLICEOLD2"},
};

// The largest count must not exceed the six slots of state.partners, which spawn_partner fills
// without a bounds check.
const PartnerCountChoice partner_counts[partner_count_choice_count] = {
    {"None", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6},
};

// Names are hashed on each hand-out, for player and partners alike.
const char* const duty_weapons[duty_weapon_count] = {
    "WEAPON_NIGHTSTICK",       "WEAPON_COMBATPISTOL",          "WEAPON_PUMPSHOTGUN",
    "WEAPON_STUNGUN",          "WEAPON_GRENADELAUNCHER_SMOKE", "WEAPON_SMOKEGRENADE",
    "WEAPON_FIREEXTINGUISHER",
};
