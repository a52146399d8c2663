// The compare report: one self-contained HTML file that opens offline (the
// frames are inline SVG), and a few lines of text for CI logs.
#pragma once

#include "compare/compare_runs.h"
#include "compare/drawing_diff.h"

#include <string>
#include <vector>

struct CompareBuilds {
    std::string old_label, new_label;
};

// The frame as drawn (an SVG element, without the XML declaration), with the
// boxes that changed outlined.
std::string outlined_svg(const FrameDrawing& frame, const std::vector<PixelBox>& boxes);

// Every box, with room around it, in the frame's proportions: a close-up.
PixelBox around_boxes(const std::vector<PixelBox>& boxes, const FrameDrawing& frame);

std::string compare_html(const CompareBuilds& builds,
                         const std::vector<ScenarioComparison>& scenarios);
// quiet: each scenario's verdict and faults only, without the builds' labels
// and the first difference.
std::string compare_summary(const CompareBuilds& builds,
                            const std::vector<ScenarioComparison>& scenarios, bool quiet = false);
