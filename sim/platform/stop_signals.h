// Ctrl+C (SIGINT) and SIGTERM ask a long run to stop at its next frame, so
// the timeline and the log written so far are flushed and the run can say
// where it stopped.
#pragma once

// Catches SIGINT and SIGTERM from now on. The second one ends the process at
// once, unless every one is caught: for a process that never stops answering
// itself, since its games play in processes of their own (a signal sent to a
// whole process group arrives twice, once to the process and once to the
// group).
void catch_stop_signals(bool every_signal = false);

// The caught signal's name ("SIGINT", "SIGTERM"), or null before any.
const char* stop_signal_name();

// The exit status that tells the caught signal: 128 + its number.
int stop_signal_exit_status();
