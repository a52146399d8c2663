// The compare report: one self-contained HTML file that opens offline (the
// frames are inline SVG), and a few lines of text for CI logs.
#pragma once

#include "compare/compare_runs.h"

#include <string>
#include <vector>

struct CompareBuilds {
    std::string old_label, new_label;
};

std::string compare_html(const CompareBuilds& builds,
                         const std::vector<ScenarioComparison>& scenarios);
std::string compare_summary(const CompareBuilds& builds,
                            const std::vector<ScenarioComparison>& scenarios);
