// The kinds of callout the generator knows, and the two answers to an offer.
#pragma once

#include <cstdint>
#include <string>

struct CalloutType {
    std::string display_name; // shown in the offer's title
    std::uint8_t byte_value;
    std::string lower_name;
    std::int32_t int_value;
};

constexpr int callout_type_count = 2;

// Built when the library loads. The generator only ever offers row 0, and
// only display_name is read (docs/architecture.md, "Kept on purpose").
extern const CalloutType callout_types[callout_type_count];

struct OfferChoice {
    const char* label;
    bool accepts;
};

constexpr int offer_choice_count = 2;

inline constexpr OfferChoice offer_choices[offer_choice_count] = {
    {"Accept", true},
    {"Decline", false},
};
