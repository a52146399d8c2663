// varnel-sim --live: the plugin played in real time from a browser page.
#pragma once

// Reads the --live command line and runs the session until Ctrl+C.
int live_main(int argc, char** argv);
