// Writes that fail come back as errors the caller checks, never as a signal
// that ends the process: a closed pipe on standard output (SIGPIPE) and a
// file grown past the size limit (SIGXFSZ). A run checks every write of its
// own; the limit is also noted here for the writes it cannot check, those
// of the plugin.
#pragma once

// From now on.
void catch_write_signals();

// Whether any write of this process went past the file-size limit since the
// last call; the note is cleared.
bool file_size_limit_reached();
