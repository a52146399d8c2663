// varnel-sim's exit statuses, as --help and docs/scenarios.md tell them;
// --compare ends with the same ones, 0 and 1 meaning identical and different.
#pragma once

inline constexpr int exit_passed = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_bad_input = 2;
inline constexpr int exit_cap_reached = 3;
inline constexpr int exit_unwritten = 4;
inline constexpr int exit_plugin_fault = 5;

inline constexpr int exit_identical = exit_passed;
inline constexpr int exit_different = exit_failed;
