/*
 * Hashes model names as the game does and decides whether a name is one of a fixed list of models.
 * model_known first checks the shape of the name, then compares its hash with that of each listed
 * name. Because joaat lower-cases as it goes, the list may mix upper and lower case freely.
 */
#include "game/model_names.h"

#include <algorithm>
#include <cctype>

// Works on 32-bit unsigned numbers, where overflow wraps and is part of the hash. For "a" the loop
// turns 97 into 99425 and then 98928, and the three closing steps give 0xCA2E9442. The name must
// be a non-null, null-terminated text; one with no characters gives 0.
std::uint32_t joaat(const char* name) {
    std::uint32_t hash = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        // tolower is defined only for values of unsigned char and EOF, so a char that may be
        // negative has to be converted first.
        hash += static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(*c)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

// Every model the plugin can ask the game for: the officers, the patrol cars,
// the callout's civilian vehicles and the default character.
const std::vector<const char*>& game_model_names() {
    // Built once, on the first call, and shared by reference afterwards. A model missing from this
    // list is refused by model_known, so a new one has to be added here.
    static const std::vector<const char*> names = {
        "player_zero",
        // officers
        "s_m_y_cop_01",
        "s_f_y_cop_01",
        "s_m_y_hwaycop_01",
        "s_f_y_sheriff_01",
        "s_m_y_sheriff_01",
        "s_m_m_snowcop_01",
        "csb_cop",
        "s_f_y_ranger_01",
        "s_m_y_ranger_01",
        "s_m_m_security_01",
        "s_m_m_prisguard_01",
        "s_m_m_fiboffice_01",
        "s_m_m_fiboffice_02",
        "a_c_husky",
        // patrol cars
        "POLICE",
        "POLICE2",
        "POLICE3",
        "POLICE4",
        "FBI",
        "FBI2",
        "POLICET",
        "POLICEB",
        "RIOT",
        "SHERIFF",
        "SHERIFF2",
        "PRANGER",
        "POLICEOLD1",
        "POLICEOLD2",
        // civilian vehicles
        "SUNTRAP",
        "COACH",
        "AIRBUS",
        "ASTEROPE",
        "BALLER",
        "BARRACKS",
        "BARRACKS2",
        "BALLER2",
        "BJXL",
        "BANSHEE",
        "BENSON",
        "BFINJECTION",
        "BIFF",
        "BLAZER",
        "BLAZER2",
        "BLAZER3",
        "BISON",
        "BISON2",
        "BISON3",
        "BOXVILLE",
        "BOXVILLE2",
        "BOXVILLE3",
        "BOBCATXL",
        "BODHI2",
        "BUCCANEER",
        "BUFFALO",
        "BUFFALO2",
        "BULLDOZER",
        "BULLET",
        "BLIMP",
        "BURRITO",
        "BURRITO2",
        "BURRITO3",
        "BURRITO4",
        "BURRITO5",
        "CAVALCADE",
        "CAVALCADE2",
        "POUNDER",
        "GBURRITO",
        "CABLECAR",
        "CADDY",
        "CADDY2",
        "CAMPER",
        "CARBONIZZARE",
        "CHEETAH",
        "COMET2",
        "COGCABRIO",
        "COQUETTE",
        "DUMP",
        "RUBBLE",
        "DOCKTUG",
        "DOMINATOR",
        "EMPEROR",
        "EMPEROR2",
        "EMPEROR3",
        "ENTITYXF",
        "EXEMPLAR",
        "ELEGY2",
        "FUSILADE",
        "FUGITIVE",
        "FUTO",
        "GRANGER",
        "GAUNTLET",
        "HABANERO",
        "HAULER",
        "HANDLER",
        "INFERNUS",
        "INGOT",
        "INTRUDER",
        "ISSI2",
        "JACKAL",
        "JOURNEY",
        "JB700",
        "KHAMELION",
        "LANDSTALKER",
        "LGUARD",
        "MANANA",
        "MESA",
        "MESA2",
        "MESA3",
        "CRUSADER",
        "MINIVAN",
        "MIXER",
        "MIXER2",
        "MONROE",
        "MOWER",
        "MULE",
        "MULE2",
        "ORACLE",
        "ORACLE2",
        "PACKER",
        "PATRIOT",
        "PBUS",
        "PENUMBRA",
        "PEYOTE",
        "PHANTOM",
        "PHOENIX",
        "PICADOR",
        "PREMIER",
        "PRIMO",
        "PROPTRAILER",
        "RANCHERXL",
        "RANCHERXL2",
        "RAPIDGT",
        "RAPIDGT2",
        "RADI",
        "RATLOADER",
        "ROCOTO",
        "ROMERO",
        "SABREGT",
        "SADLER",
        "SADLER2",
        "SANDKING",
        "SANDKING2",
        "SCHAFTER2",
        "SCHWARZER",
        "SCRAP",
        "STANIER",
        "STINGER",
        "STINGERGT",
        "STOCKADE",
        "STOCKADE3",
        "STRATUM",
        "SULTAN",
        "SUPERD",
        "SURANO",
        "SURFER",
        "SURFER2",
        "SURGE",
        "TACO",
        "TAILGATER",
        "TAXI",
        "TRASH",
        "TRACTOR",
        "TRACTOR2",
        "TRACTOR3",
        "GRAINTRAILER",
        "BAGGER",
        "BATI",
        "BATI2",
        "RUFFIAN",
        "DAEMON",
        "DOUBLE",
        "PCJ",
        "VADER",
        "VIGERO",
        "FAGGIO2",
        // a few ordinary people the game picks random drivers from
        "a_m_y_downtown_01",
        "a_f_y_hipster_01",
    };
    return names;
}

bool model_known(const std::string& name) {
    // Plain ASCII ranges are used rather than isalnum, so the answer doesn't change with the
    // locale.
    const auto name_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    // A name of 64 characters passes and one of 65 doesn't. The character test must come before
    // the hashing: it also refuses a null character inside the string, where joaat would stop and
    // hash only the part in front, so that "taxi" followed by a null and more text would pass as
    // "taxi".
    if (name.empty() || name.size() > 64 || !std::all_of(name.begin(), name.end(), name_char)) {
        return false;
    }
    const std::uint32_t hash = joaat(name.c_str());
    for (const char* known : game_model_names()) {
        // Comparing hashes makes the match blind to case: "police2" finds "POLICE2". The list is
        // hashed anew on each call, up to the first match.
        if (joaat(known) == hash) {
            return true;
        }
    }
    return false;
}
