/*
 * Tests whether a model is usable and waits for it to load, yielding between polls so the game can
 * stream it.
 */
#include "duty/models.h"

#include "core/natives.h"
#include "platform/host.h"

bool is_model_available(int model) { return is_model_in_cdimage(model) && is_model_valid(model); }

void request_model_blocking(int model) {
    request_model(model);
    while (!has_model_loaded(model)) {
        scriptWait(0);
    }
}
