/*
 * Polls the keyboard on each call and combines single keys into the menu's four groups.
 */
#include "ui/keys.h"

#include "platform/host.h"

// The high bit means held now; the other bits are masked out.
bool key_down(int virtual_key) { return (GetAsyncKeyState(virtual_key) & 0x8000) != 0; }

void read_menu_keys(bool& bSelect, bool& bBack, bool& bUp, bool& bDown) {
    bSelect = key_down(vk_space) || key_down(vk_numpad5);
    bBack = key_down(vk_back) || key_down(vk_numpad0) || key_down(vk_return);
    bUp = key_down(vk_numpad8);
    bDown = key_down(vk_numpad2);
}
