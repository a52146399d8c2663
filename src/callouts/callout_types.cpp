#include "callouts/callout_types.h"

// The names are the game-facing texts as players know them, misspelling included.
const CalloutType callout_types[callout_type_count] = {
    {"Suspicous Persons", 50, "suspicious persons", 0},
    {"Shots Fired", 50, "shots fired", 0},
};
