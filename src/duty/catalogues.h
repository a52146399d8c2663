// The fixed tables the duty start offers and applies. Rows are shown, and
// weapons handed out, in table order; repeated display names are separate
// choices told apart only by their row.
#pragma once

struct ModelChoice {
    const char* display_name;
    const char* model_name;
};

struct PartnerCountChoice {
    const char* label;
    int count;
};

constexpr int officer_model_count = 14;
constexpr int patrol_vehicle_count = 14;
constexpr int partner_count_choice_count = 7;
constexpr int duty_weapon_count = 7;

extern const ModelChoice officer_models[officer_model_count];
extern const ModelChoice patrol_vehicles[patrol_vehicle_count];
extern const PartnerCountChoice partner_counts[partner_count_choice_count];
extern const char* const duty_weapons[duty_weapon_count];
