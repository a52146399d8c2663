// The keyboard, read as levels at the moment of asking: no events, no queue.
#pragma once

// Virtual-key codes the plugin reads.
constexpr int vk_back = 0x08;
constexpr int vk_return = 0x0D;
constexpr int vk_space = 0x20;
constexpr int vk_e = 0x45;
constexpr int vk_numpad0 = 0x60;
constexpr int vk_numpad2 = 0x62;
constexpr int vk_numpad5 = 0x65;
constexpr int vk_numpad8 = 0x68;
constexpr int vk_f5 = 0x74;
constexpr int vk_f6 = 0x75;
constexpr int vk_f7 = 0x76;
constexpr int vk_f8 = 0x77;
constexpr int vk_f9 = 0x78;
constexpr int vk_lshift = 0xA0;

// True while the key is held down.
bool key_down(int virtual_key);

// The four menu key groups, each true while any of its keys is held.
void read_menu_keys(bool& bSelect, bool& bBack, bool& bUp, bool& bDown);
