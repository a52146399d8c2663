// A stand-in plugin that calls every wrapper of the native catalogue once,
// in catalogue order, so a test can compare each call with the game's table.
#include "core/natives.h"
#include "platform/host.h"
#include "varnel_version.h"

namespace {

// Runs as two scripts that DllMain registers when the library is loaded. The first makes its tour
// of the wrappers in one go, then stays in a loop that polls two keys once per pass. The second
// loops on its own and reports the time through a native's argument. The variables here are shared
// targets for the wrappers that take a pointer, so whatever one native writes there is what a
// later one given the same pointer finds.
int out_a = 11;
int out_b = 22;
Vector3 node;

// There is no wait between the calls, so they all fall in one pass of the script. A new wrapper
// belongs at its catalogue position, not at the end. Arguments are fixed values and results are
// dropped: the ped calls use 1, whatever create_ped returned.
void call_every_native() {
    player_id();
    player_ped_id();
    set_player_model(0, 1);
    get_player_group(0);
    set_max_wanted_level(0);
    set_wanted_level_multiplier(0.0f);
    set_police_ignore_player(0, true);
    get_player_wanted_level(0);
    clear_player_wanted_level(0);
    set_fake_wanted_level(3);
    set_dispatch_cops_for_player(0, true);
    set_police_radar_blips(true);
    is_player_targetting_anything(0);
    get_player_target_entity(0, &out_a);
    is_player_free_aiming(0);
    get_entity_player_is_free_aiming_at(0, &out_a);

    does_entity_exist(1);
    is_entity_dead(1);
    get_entity_coords(1, true);
    get_offset_from_entity_in_world_coords(1, 1.0f, 2.0f, 3.0f);
    set_entity_coords_no_offset(1, 440.063f, -981.383f, 30.6897f, false, false, true);
    set_entity_rotation(1, 0.0f, 0.0f, 180.0f, 0, true);
    freeze_entity_position(1, true);

    create_ped(26, 1, 1.0f, 2.0f, 3.0f, 1.0f, true, true);
    create_random_ped_as_driver(1, true);
    set_ped_into_vehicle(1, 2, -1);
    create_group(50);
    set_ped_as_group_member(1, 50);
    set_ped_never_leaves_group(1, true);
    set_relationship_between_groups(5, 50, 42);
    set_ped_combat_ability(1, 99);
    set_ped_can_switch_weapon(1, true);
    set_driver_aggressiveness(1, 5.0f);
    give_delayed_weapon_to_ped(1, 2, 1000, false);
    set_ped_as_no_longer_needed(&out_b);
    set_ped_default_component_variation(1);
    is_ped_component_variation_valid(1, 2, 3, 4);
    set_ped_component_variation(1, 2, 3, 4, 0);
    task_hands_up(1, 10000, 2, 0, true);
    task_vehicle_drive_wander(1, 2, 60.0f, 5);
    native_340e61de(1, 4, true);
    native_39ff19c6(1, 4, true);
    native_e0a7d1e4(1, false);
    native_a18afb39(true);

    create_vehicle(1, 437.297f, -1015.23f, 28.3292f, 0.0f, true, true);
    set_vehicle_on_ground_properly(1);
    set_vehicle_as_no_longer_needed(&out_b);
    get_closest_vehicle_node(-12.0f, 12.0f, 30.0f, &node, 12, 30.0f, 32.0f);

    get_hash_key("s_m_y_cop_01");
    is_model_in_cdimage(1);
    is_model_valid(1);
    request_model(1);
    has_model_loaded(1);
    set_model_as_no_longer_needed(1);

    add_blip_for_entity(1);
    set_blip_sprite(1, 225);
    remove_blip(&out_b);
    create_incident(3, 1.0f, 2.0f, 3.0f, 4, 3.0f, &out_b);
    create_incident_with_entity(7, 1, 10, 1.0f, &out_b);
    is_incident_valid(1);
    delete_incident(1);

    do_screen_fade_out(1500);
    do_screen_fade_in(1500);
    get_screen_resolution(&out_a, &out_b);
    set_text_font(0);
    set_text_scale(0.0f, 0.35f);
    set_text_colour(255, 255, 255, 255);
    set_text_wrap(0.0f, 1.0f);
    set_text_centre(true);
    set_text_dropshadow(0, 0, 0, 0, 0);
    set_text_edge(1, 0, 0, 0, 205);
    begin_text_display("STRING");
    add_text_component_string(version_banner);
    end_text_display(0.5f, 0.95f);
    begin_text_line_count("STRING");
    end_text_line_count(0.5f, 0.95f);
    get_text_scale_height(0.35f, 0);
    draw_rect(0.5f, 0.5f, 0.1f, 0.1f, 0, 145, 255, 255);
    draw_spot_light(1.0f, 2.0f, 3.0f, 0.0f, 90.0f, 0.0f, 200, 200, 200, 10.0f, 20.6f, 1.0f, 30.0f,
                    1.0f);
    play_sound_frontend(-1, "NAV_UP_DOWN", "HUD_FRONTEND_DEFAULT_SOUNDSET", false);
}

// Misbehaviour on request, for the host's checks: key 0x01 calls a native
// the game doesn't have, key 0x02 calls one with an argument too few.
void catalogue_script() {
    // Stays outside the loop: inside it, the tour would be repeated with every pass.
    call_every_native();
    for (;;) {
        // The high bit means the key is down now, so the bad call is repeated on each pass while
        // the key is held.
        if (GetAsyncKeyState(0x01) & 0x8000) {
            invoke_native<void>(0x0123456789ABCDEFull, 1);
        }
        if (GetAsyncKeyState(0x02) & 0x8000) {
            // Goes to invoke_native directly because a wrapper's parameter list would not compile
            // with an argument missing.
            invoke_native<void>(0x7239B21A38F536BAull);
        }
        scriptWait(0);
    }
}

// Shows when the host resumes a script: the tick goes to the game with every pass.
void clock_script() {
    for (;;) {
        // The tick is unsigned and the parameter is an int, so from 2147483648 on it arrives
        // negative, starting at -2147483648. Convert it back to unsigned before taking
        // differences.
        set_max_wanted_level(static_cast<int>(GetTickCount()));
        scriptWait(100);
    }
}

} // namespace

extern "C" BOOL VARNEL_API DllMain(HINSTANCE module, DWORD reason, void*) {
    // The loader also calls DllMain for threads and on unload; without this test the scripts would
    // be registered again then.
    if (reason == DLL_PROCESS_ATTACH) {
        scriptRegister(module, catalogue_script);
        scriptRegister(module, clock_script);
    }
    return 1;
}
