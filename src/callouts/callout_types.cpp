#include "callouts/callout_types.h"

// The titles players know, misspelling included (docs/architecture.md, "Kept on purpose").
const CalloutType callout_types[callout_type_count] = {
    {"Suspicous Persons", 50, "suspicious persons", 0},
    {"Shots Fired", 50, "shots fired", 0},
};
