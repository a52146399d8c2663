/*
 * Runs the start of a shift as one blocking sequence: it calms the police, moves the player to the
 * station behind a black screen, applies the default officer model, goes through the officer,
 * partner and vehicle menus, and hands out weapons last. Each menu calls its handler with the
 * chosen row, and the handler's result says whether that menu closes. Handlers change the world at
 * once, so no choices are collected for later.
 */
#include "duty/go_on_duty.h"

#include "core/natives.h"
#include "core/plugin_state.h"
#include "duty/appearance.h"
#include "duty/catalogues.h"
#include "duty/models.h"
#include "duty/spawn.h"
#include "platform/host.h"
#include "ui/menu.h"

#include <cstdio>

namespace {

constexpr int fade_ms = 1500;
constexpr int pause_between_menus_ms = 1000;
constexpr const char* default_officer_model = "S_M_Y_Cop_01";

constexpr float station_x = 440.063f;
constexpr float station_y = -981.383f;
constexpr float station_z = 30.6897f;
constexpr float station_yaw = 180.0f;

// What the partner menus share while the partner-count menu's reaction runs.
struct PartnerMenus {
    // Slot of the partner being chosen, 0 to 5; on_partner_selected reads it through the menu's
    // context pointer.
    int k = 0;
    int highlight = 0; // one highlight carried from each partner's menu to the next
    char title[32] = {};
};

const char* officer_label(int index) { return officer_models[index].display_name; }
const char* vehicle_label(int index) { return patrol_vehicles[index].display_name; }
const char* partner_count_label(int index) { return partner_counts[index].label; }

// The officer menu stays open after every choice; only back closes it.
bool on_officer_selected(int index, void*) {
    switch_player_model(officer_models[index].model_name);
    return false;
}

bool on_partner_selected(int index, void* context) {
    const auto* menus = static_cast<const PartnerMenus*>(context);
    spawn_partner(menus->k, officer_models[index].model_name);
    return true;
}

bool on_partner_count_selected(int index, void*) {
    const int count = partner_counts[index].count;
    // A local is enough for the context, because each partner menu runs to its end inside this
    // function.
    PartnerMenus menus;
    for (menus.k = 0; menus.k < count; ++menus.k) {
        // Titles count from 1 while slots count from 0: k = 0 shows "Partner 1". The menu points
        // at this buffer, so it is rewritten before each menu is built.
        std::snprintf(menus.title, sizeof menus.title, "Partner %i", menus.k + 1);
        const Menu partner_menu{menus.title,
                                officer_model_count,
                                officer_label,
                                MenuLayout::vertical,
                                on_partner_selected,
                                &menus,
                                true};
        run_menu(partner_menu, menus.highlight);
        // A count of 3 pauses twice here; after the last partner the pause in run_duty_menus
        // follows instead. A count of 0 opens no partner menu at all.
        if (menus.k + 1 < count) {
            scriptWait(pause_between_menus_ms);
        }
    }
    return true;
}

// A vehicle the game can't load keeps the menu open for another choice.
bool on_vehicle_selected(int index, void*) {
    const int model = get_hash_key(patrol_vehicles[index].model_name);
    // Checked before spawning because spawn_patrol_car waits without limit for the model to load.
    if (!is_model_available(model)) {
        return false;
    }
    spawn_patrol_car(model);
    return true;
}

void run_duty_menus() {
    int officer = 0;
    run_menu(Menu{"Select Officer", officer_model_count, officer_label, MenuLayout::vertical,
                  on_officer_selected, nullptr, false},
             officer);
    scriptWait(pause_between_menus_ms);

    int partner_count = 0;
    run_menu(Menu{"Partners", partner_count_choice_count, partner_count_label, MenuLayout::vertical,
                  on_partner_count_selected, nullptr, true},
             partner_count);
    scriptWait(pause_between_menus_ms);

    int vehicle = 0;
    run_menu(Menu{"Select Vehicle", patrol_vehicle_count, vehicle_label, MenuLayout::vertical,
                  on_vehicle_selected, nullptr, false},
             vehicle);
}

} // namespace

void go_on_duty() {
    if (is_entity_dead(player_ped_id()) || !does_entity_exist(player_ped_id())) {
        return;
    }
    set_max_wanted_level(0);
    set_wanted_level_multiplier(0.0f);
    set_police_ignore_player(player_id(), true);
    state.player_group = get_player_group(player_id());

    do_screen_fade_out(fade_ms);
    // Lets the fade finish first, so the jump to the station happens on a black screen.
    scriptWait(fade_ms);
    set_entity_coords_no_offset(player_ped_id(), station_x, station_y, station_z, false, false,
                                true);
    set_entity_rotation(player_ped_id(), 0.0f, 0.0f, station_yaw, 0, true);
    freeze_entity_position(player_ped_id(), true);
    // Set before the menus, so scripts that run during the waits below already see the shift as
    // begun.
    state.on_duty = true;
    switch_player_model(default_officer_model);
    do_screen_fade_in(fade_ms);
    scriptWait(fade_ms);

    run_duty_menus();

    // Comes after the officer menu, since changing the player's model takes away the weapons
    // carried.
    arm_player();
    scriptWait(1000);
    freeze_entity_position(player_ped_id(), false);
}
