// Ctrl+C (SIGINT) and SIGTERM ask a long run to stop at its next frame, so
// the timeline and the log written so far are flushed and the run can say
// where it stopped. A second signal ends the process at once, as usual.
#pragma once

// Catches SIGINT and SIGTERM from now on.
void catch_stop_signals();

// The caught signal's name ("SIGINT", "SIGTERM"), or null before any.
const char* stop_signal_name();

// The exit status that tells the caught signal: 128 + its number.
int stop_signal_exit_status();
