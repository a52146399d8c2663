/*
 * Holds the fixed wording of the duty menus and the callout offer, handed out as spans over static
 * arrays, so that callers copy nothing and the views stay valid for the whole run.
 */
#include "chaos/system_texts.h"

namespace {

// The groups are for reading only: the span is one flat list and does not tell which menu a text
// belongs to.
const char* const duty_menus[] = {
    // titles
    "Select Officer", "Partners", "Partner 1", "Partner 2", "Partner 3", "Partner 4", "Partner 5",
    "Partner 6", "Select Vehicle",
    // officer models
    "Male LSPD", "Female LSPD", "Highway Patrol", "Female Sheriff", "Male Sheriff", "Female Ranger",
    "Male Ranger", "Security", "Guard", "FIB Officer", "K9",
    // partner counts
    "None", "1", "2", "3", "4", "5", "6",
    // patrol vehicles
    "LSPD Stanier", "LSPD Buffalo", "LSPD Interceptor", "Unmarked Stanier", "Unmarked Buffalo",
    "Unmarked SUV", "Police Transport", "Police Bike", "Police Riot", "Sheriff Stanier",
    "Sheriff SUV", "Park Ranger", "Old Cruiser"};

const char* const offer[] = {"Respond to Suspicous Persons", "Accept", "Decline"};

} // namespace

std::span<const char* const> duty_menu_texts() { return duty_menus; }
std::span<const char* const> offer_texts() { return offer; }
