// Model names, availability and streaming.
#include "game/native_call.h"
#include "game/world.h"

namespace {

// The hash is an unsigned 32-bit number but script integers are signed, so a hash with the top bit
// set goes out negative. The bits are unchanged: 0xFFFFFFFF leaves as -1, and model_of casts -1
// back to 0xFFFFFFFF.
void get_hash_key(World&, NativeCall& call) {
    call.return_int(static_cast<std::int32_t>(joaat(call.text(0))));
}

ModelInfo* model_of(World& world, const NativeCall& call) {
    return find_model(world, static_cast<std::uint32_t>(call.i(0)));
}

void is_model_in_cdimage(World& world, NativeCall& call) {
    const ModelInfo* model = model_of(world, call);
    call.return_bool(model != nullptr && model->in_cdimage);
}

void is_model_valid(World& world, NativeCall& call) {
    const ModelInfo* model = model_of(world, call);
    call.return_bool(model != nullptr && model->valid);
}

void request_model(World& world, NativeCall& call) {
    ModelInfo* model = model_of(world, call);
    // A model already requested is left alone. Without that test, a caller that repeats the
    // request while it waits would put frames_left back to load_frames each time and lose the
    // progress made.
    if (model == nullptr || !model->in_cdimage || !model->valid || model->requested) {
        return;
    }
    model->requested = true;
    model->frames_left = model->load_frames;
    // A model with load_frames of 0 is loaded at once, within this call. With 3 it starts as not
    // loaded with 3 frames left, and has_model_loaded answers false for now.
    model->loaded = model->load_frames == 0;
}

void has_model_loaded(World& world, NativeCall& call) {
    const ModelInfo* model = model_of(world, call);
    call.return_bool(model != nullptr && model->loaded);
}

// Clears both flags, so a later request_model passes its already-requested test and starts the
// load again from load_frames. The counter needs no reset here, since the request sets it.
void set_model_as_no_longer_needed(World& world, NativeCall& call) {
    if (ModelInfo* model = model_of(world, call)) {
        model->requested = false;
        model->loaded = false;
    }
}

const NativeInfo natives[] = {
    {0xD24D37CC275948CC, "get_hash_key", "s", 'i', get_hash_key},
    {0x35B9E0803292B641, "is_model_in_cdimage", "i", 'b', is_model_in_cdimage},
    {0xC0296A2EDF545E92, "is_model_valid", "i", 'b', is_model_valid},
    {0x963D27A58DF860AC, "request_model", "i", '-', request_model},
    {0x98A4EB5D89A0C952, "has_model_loaded", "i", 'b', has_model_loaded},
    {0xE532F5D78798DAAB, "set_model_as_no_longer_needed", "i", '-', set_model_as_no_longer_needed},
};

} // namespace

std::span<const NativeInfo> model_natives() { return natives; }
