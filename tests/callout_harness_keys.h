// The callout harness's own keys (tests/callout_harness_plugin.cpp), which
// the plugin does not read: F10 puts the officer on duty and available at
// once, F11 makes the officer unavailable.
#pragma once

inline constexpr int vk_on_duty_available = 0x79; // F10
inline constexpr int vk_unavailable = 0x7A;       // F11
