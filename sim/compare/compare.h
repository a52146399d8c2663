// varnel-sim --compare: the same scenarios played on two builds of the
// plugin, compared frame by frame.
#pragma once

// Reads the --compare command line, plays, compares, writes DIR/compare.html
// and a summary; 0: identical, 1: different, 2: bad input.
int compare_main(int argc, char** argv);
