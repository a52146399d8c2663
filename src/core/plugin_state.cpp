/*
 * Defines the one PluginState object, which starts with the header's default values.
 */
#include "core/plugin_state.h"

PluginState state;
