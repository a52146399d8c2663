// Streaming a model in before use; the caller releases it with
// set_model_as_no_longer_needed once done.
#pragma once

// The game has the model and can load it.
bool is_model_available(int model);
// Requests the model and waits frame by frame, without limit, until it has
// loaded. A model already loaded costs no frame.
void request_model_blocking(int model);
