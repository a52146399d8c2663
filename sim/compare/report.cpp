/*
 * Writes the results of a comparison twice: as an HTML page and as plain text. compare_html puts a
 * table of verdicts first, then a scenario_section for each scenario that differs, which draws its
 * frames through outlined_svg and close_up_svg. Both outputs are built by appending to one string
 * in reading order. The lists in a ScenarioComparison must agree with each other: details need at
 * least one run, and run_starts[i] holds the drawings for runs[i + 1].
 */
#include "compare/report.h"

#include "picture/frame_picture.h"
#include "scenario/scenario.h"
#include "scenario/words.h"

#include <algorithm>
#include <cstdio>

namespace {

// One decimal is kept, so 12.34 becomes "12.3".
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

} // namespace

std::string outlined_svg(const FrameDrawing& frame, const std::vector<PixelBox>& boxes) {
    std::string svg = frame_svg(frame, frame.width, frame.height);
    // An XML declaration may not stand inside an HTML body, so everything before the svg tag goes.
    // The text from frame_svg must hold both the opening and the closing tag, as the insert below
    // throws when it finds no place.
    svg.erase(0, svg.find("<svg"));
    std::string outlines;
    for (const PixelBox& box : boxes) {
        // The outline stands 3 units outside the box on each side, so its 3 wide stroke does not
        // cover the edge of what changed. A box at 10,20 of 50 by 30 gets a rectangle at 7,17 of
        // 56 by 36.
        outlines += "<rect class=\"changed\" x=\"" + number(box.x - 3) + "\" y=\"" +
                    number(box.y - 3) + "\" width=\"" + number(box.w + 6) + "\" height=\"" +
                    number(box.h + 6) + "\" fill=\"none\" stroke=\"#ff2fd0\" stroke-width=\"3\"/>";
    }
    // SVG paints in document order, so the outlines go in last to lie on top of the drawing.
    svg.insert(svg.rfind("</svg>"), outlines);
    return svg;
}

namespace {

// The same, showing only the part around what changed, enlarged.
std::string close_up_svg(const FrameDrawing& frame, const std::vector<PixelBox>& boxes,
                         const PixelBox& around) {
    std::string svg = outlined_svg(frame, boxes);
    // The first viewBox in the text is taken for the svg element's own. The 9 skips the length of
    // the name, the equals sign and the opening quote, so `end` is the closing quote and the whole
    // attribute is replaced. A smaller viewBox enlarges the picture because the page's styles
    // stretch each svg to its column.
    const std::size_t at = svg.find("viewBox=\"");
    const std::size_t end = svg.find('"', at + 9);
    svg.replace(at, end + 1 - at,
                "viewBox=\"" + number(around.x) + " " + number(around.y) + " " + number(around.w) +
                    " " + number(around.h) + "\"");
    return svg;
}

} // namespace

PixelBox around_boxes(const std::vector<PixelBox>& boxes, const FrameDrawing& frame) {
    // The bounds start inside out so that the first box sets all four. The list must not be empty,
    // or they stay that way and the result is meaningless; scenario_section checks this before it
    // calls.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const PixelBox& box : boxes) {
        x0 = std::min(x0, box.x);
        y0 = std::min(y0, box.y);
        x1 = std::max(x1, box.x + box.w);
        y1 = std::max(y1, box.y + box.h);
    }
    const float aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
    // The 120 leaves at least 60 on each side, and the larger of the two heights makes both
    // directions fit. In a 1920 by 1080 frame, boxes spanning x 700 to 1060 and y 500 to 560 need
    // 180 for their height but 480 / 1.78 = 270 for their width, so the view is 480 by 270 at
    // 640,395.
    float h = std::max((y1 - y0) + 120.0f, (x1 - x0 + 120.0f) / aspect);
    // Capping the height caps the width as well, since the width is derived from it.
    h = std::min(h, static_cast<float>(frame.height));
    const float w = h * aspect;
    // Near an edge the view is moved back into the frame, not made smaller: centred on x 100 and
    // 480 wide it would start at -140, so it starts at 0.
    const float x = std::clamp((x0 + x1) / 2 - w / 2, 0.0f, static_cast<float>(frame.width) - w);
    const float y = std::clamp((y0 + y1) / 2 - h / 2, 0.0f, static_cast<float>(frame.height) - h);
    return {x, y, w, h};
}

namespace {

std::string frame_time(std::size_t frame, std::uint32_t game_ms) {
    return "frame " + std::to_string(frame) + " at " + format_game_time(game_ms);
}

// The most lines one cell lists; it counts the rest.
constexpr std::size_t max_cell_lines = 40;

// With 50 lines, 40 are listed and the last row says 10 more. The mark tells the builds apart: '-'
// for the old one, '+' for the new.
std::string lines_cell(const std::vector<std::string>& lines, char mark) {
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < max_cell_lines; ++i) {
        out += std::string(1, mark) + " " + xml_text(lines[i]) + "\n";
    }
    if (lines.size() > max_cell_lines) {
        out += "… and " + std::to_string(lines.size() - max_cell_lines) + " more\n";
    }
    return out;
}

std::string plural(std::size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// "frames 197–210", or "frame 197" for a run of one.
std::string run_frames(const DifferingRun& run) {
    return run.first == run.last
               ? "frame " + std::to_string(run.first)
               : "frames " + std::to_string(run.first) + "–" + std::to_string(run.last);
}

// Only a run's first frame is pictured, so the others are counted: 197 to 210 gives 13 more
// frames, and a run of one adds nothing.
std::string run_rest(const DifferingRun& run) {
    const std::size_t rest = run.last - run.first;
    return rest == 0 ? "" : " (first pictured; " + plural(rest, "more frame") + ")";
}

// Each part is left out when its data is empty, so a scenario that differs only outside its frames
// still gets a section, with no pictures.
std::string scenario_section(const ScenarioComparison& c) {
    std::string out = "<section class=\"scenario\"><h2>" + xml_text(c.path) + ": differs</h2>\n";
    // The longer run gives the total: with 300 and 280 frames it says "of 300".
    out += "<p>" + std::to_string(c.differing_frames) + " of " +
           std::to_string(std::max(c.old_frames, c.new_frames)) + " frames differ, in " +
           std::to_string(c.runs.size()) + " run" + (c.runs.size() == 1 ? "" : "s") +
           "; the native calls differ in " + std::to_string(c.native_frames) +
           " frames, the log lines in " + std::to_string(c.log_frames) + ".";
    if (c.old_frames != c.new_frames) {
        out += " The old build's run has " + std::to_string(c.old_frames) + " frames, the new's " +
               std::to_string(c.new_frames) + ".";
    }
    // Only the first pair spells out its type; the second is built to match it.
    for (const auto& [side, capped] : {std::pair{"old", c.old_capped}, {"new", c.new_capped}}) {
        if (capped) {
            out += std::string(" The ") + side + " build's run stopped at the game-time cap.";
        }
    }
    out += "</p>\n";
    // The pairs hold pointers so that the fault texts are not copied.
    for (const auto& [side, fault] : {std::pair{"old", &c.old_fault}, {"new", &c.new_fault}}) {
        if (!fault->empty()) {
            out += std::string("<h3 class=\"fault\">The ") + side +
                   " build crashed or stopped answering</h3>\n<pre class=\"fault\">" +
                   xml_text(*fault) + "</pre>\n";
        }
    }
    if (!c.details.empty()) {
        const FrameDifference& first = c.details.front();
        out += "<h3>The first frame that differs: " + frame_time(first.frame, first.game_ms) +
               "</h3>\n<p>The first run of differing frames: " + run_frames(c.runs.front()) +
               run_rest(c.runs.front()) + ".</p>\n<ul class=\"changes\">";
        std::vector<PixelBox> old_boxes, new_boxes;
        // A change is outlined only in the builds that have it: something added gets a box on the
        // new side alone, while a change present in both is outlined twice.
        for (const DrawingChange& change : c.first_changes) {
            out += "<li>" + xml_text(change.what) + "</li>";
            if (change.in_old) {
                old_boxes.push_back(change.old_box);
            }
            if (change.in_new) {
                new_boxes.push_back(change.new_box);
            }
        }
        // The frame can be listed for its calls or log alone. The two pictures still follow,
        // without outlines, and the close up is skipped because there is no box to centre it on.
        if (c.first_changes.empty()) {
            out += "<li>the drawing is the same; the native calls or the log differ</li>";
        }
        out += "</ul>\n<div class=\"pair\"><figure><figcaption>old build</figcaption>" +
               outlined_svg(c.first_old, old_boxes) +
               "</figure><figure><figcaption>new build</figcaption>" +
               outlined_svg(c.first_new, new_boxes) + "</figure></div>\n";
        // Both close ups share one view that covers the boxes of both builds, so that the same
        // spot lines up side by side and a thing gone from one build shows as a gap there.
        std::vector<PixelBox> all = old_boxes;
        all.insert(all.end(), new_boxes.begin(), new_boxes.end());
        if (!all.empty()) {
            const PixelBox around = around_boxes(all, c.first_new);
            out += "<h3>Close up</h3>\n<div class=\"pair close\"><figure><figcaption>old "
                   "build</figcaption>" +
                   close_up_svg(c.first_old, old_boxes, around) +
                   "</figure><figure><figcaption>new build</figcaption>" +
                   close_up_svg(c.first_new, new_boxes, around) + "</figure></div>\n";
        }
    }
    if (!c.run_starts.empty()) {
        out += "<h3>Later runs of differing frames</h3>\n<div class=\"thumbs\">";
        for (std::size_t i = 0; i < c.run_starts.size(); ++i) {
            // The first run was pictured above, so the thumbnails begin with the second:
            // run_starts[0] goes with runs[1].
            const DifferingRun& run = c.runs[i + 1];
            const auto& [old_frame, new_frame] = c.run_starts[i];
            // Only the drawings are stored for later runs, so their changes are worked out here.
            // The descriptions go into the tooltip, one to a line, since a thumbnail has no room
            // for a list.
            const std::vector<DrawingChange> changes = drawing_changes(old_frame, new_frame);
            std::vector<PixelBox> old_boxes, new_boxes;
            std::string title;
            for (const DrawingChange& change : changes) {
                title += change.what + "\n";
                if (change.in_old) {
                    old_boxes.push_back(change.old_box);
                }
                if (change.in_new) {
                    new_boxes.push_back(change.new_box);
                }
            }
            out += "<figure class=\"thumb\" title=\"" + xml_text(title) + "\"><figcaption>" +
                   run_frames(run) + run_rest(run) + "</figcaption><div class=\"pair\">" +
                   outlined_svg(old_frame, old_boxes) + outlined_svg(new_frame, new_boxes) +
                   "</div></figure>";
        }
        out += "</div>\n";
        // With 12 runs and 8 thumbnails, 9 runs are pictured in all, so the loop adds up the
        // frames of the last 3, from index 9 on. Both ends of a run belong to it, hence the + 1.
        if (c.runs.size() - 1 > c.run_starts.size()) {
            std::size_t frames = 0;
            for (std::size_t i = 1 + c.run_starts.size(); i < c.runs.size(); ++i) {
                frames += c.runs[i].last - c.runs[i].first + 1;
            }
            out += "<p>And " + plural(c.runs.size() - 1 - c.run_starts.size(), "more run") + " (" +
                   plural(frames, "frame") + "), not pictured.</p>\n";
        }
    }
    out += "<h3>Native calls and log lines that differ, by frame</h3>\n<table class=\"lines\">"
           "<tr><th>frame</th><th>what</th><th>old build</th><th>new build</th></tr>\n";
    std::size_t shown = 0;
    std::vector<const FrameDifference*> listed;
    for (const FrameDifference& frame : c.details) {
        listed.push_back(&frame);
    }
    // Frame 0 means that no log difference was found. One that comes after the last detailed frame
    // gets its own row at the end, so that it is not lost when the details stop short of it; an
    // earlier one is taken to be among them already. This relies on details being in frame order.
    if (c.first_log.frame != 0 &&
        (c.details.empty() || c.first_log.frame > c.details.back().frame)) {
        listed.push_back(&c.first_log);
    }
    for (const FrameDifference* listed_frame : listed) {
        const FrameDifference& frame = *listed_frame;
        // A frame takes up to two rows, one for calls and one for log lines, and none where both
        // are the same.
        for (const auto& [what, lines] :
             {std::pair{"native calls", &frame.natives}, std::pair{"log lines", &frame.log}}) {
            if (lines->empty()) {
                continue;
            }
            ++shown;
            out += "<tr><td>" + frame_time(frame.frame, frame.game_ms) + "</td><td>" + what +
                   "</td><td><pre>" + lines_cell(lines->old_lines, '-') + "</pre></td><td><pre>" +
                   lines_cell(lines->new_lines, '+') + "</pre></td></tr>\n";
        }
    }
    out += "</table>\n";
    if (shown == 0) {
        out += "<p>None: only the drawings differ.</p>\n";
    }
    // With 120 differing frames and 50 detailed, the note says that 70 more differ.
    if (c.differing_frames > c.details.size()) {
        out += "<p>The first " + plural(c.details.size(), "differing frame") + " are listed; " +
               plural(c.differing_frames - c.details.size(), "more frame") +
               " differ, not listed.</p>\n";
    }
    return out + "</section>\n";
}

} // namespace

std::string compare_html(const CompareBuilds& builds,
                         const std::vector<ScenarioComparison>& scenarios) {
    // The styles are inline so that the page needs no other file, and the empty data: icon keeps
    // the browser from requesting one.
    std::string out = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Varnel: two builds compared</title>
<link rel="icon" href="data:,">
<style>
  body { font: 14px/1.45 system-ui, sans-serif; margin: 16px 24px; color: #1d2126; }
  h1 { font-size: 20px; } h2 { font-size: 17px; margin-top: 28px; } h3 { font-size: 15px; }
  table { border-collapse: collapse; } td, th { text-align: left; padding: 3px 8px; border-bottom: 1px solid #ddd; vertical-align: top; }
  .same { color: #1a7f37; font-weight: 600; } .differs { color: #cf222e; font-weight: 600; }
  .pair { display: grid; grid-template-columns: 1fr 1fr; gap: 12px; }
  .pair svg { width: 100%; height: auto; display: block; border: 1px solid #999; }
  figure { margin: 0; } figcaption { font-weight: 600; margin-bottom: 4px; }
  .thumbs { display: grid; grid-template-columns: repeat(auto-fill, minmax(360px, 1fr)); gap: 14px; }
  .thumb .pair { gap: 4px; }
  pre { margin: 0; font: 12px/1.35 ui-monospace, monospace; white-space: pre-wrap; }
  .changes li { font-weight: 600; }
  .fault { color: #a00; } pre.fault { color: inherit; background: #fdeaea; padding: 6px; }
</style></head><body>
<h1>Varnel: two builds compared</h1>
<table><tr><th>old build</th><td>)" +
                      xml_text(builds.old_label) + "</td></tr><tr><th>new build</th><td>" +
                      xml_text(builds.new_label) +
                      "</td></tr></table>\n<p>Drawings are compared as drawn (texts and "
                      "rectangles), not as pixels; outlined: what changed.</p>\n"
                      "<h2>Verdicts</h2>\n<table><tr><th>scenario</th><th>verdict</th><th>"
                      "frames</th><th>first difference</th></tr>\n";
    for (const ScenarioComparison& c : scenarios) {
        // The chosen verdict text first finishes the class attribute and then opens the cell, so
        // name and colour cannot drift apart. Frame counts are given as "300 / 280" only when they
        // differ. A scenario can differ without a detailed frame, which the last cell reports as
        // outside the frames.
        out +=
            "<tr><td>" + xml_text(c.path) + "</td><td class=\"" +
            (c.identical ? "same\">identical" : "differs\">differs") + "</td><td>" +
            std::to_string(c.old_frames) +
            (c.old_frames == c.new_frames ? "" : " / " + std::to_string(c.new_frames)) +
            "</td><td>" +
            (c.details.empty() ? (c.identical ? "" : "outside the frames")
                               : frame_time(c.details.front().frame, c.details.front().game_ms)) +
            "</td></tr>\n";
    }
    out += "</table>\n";
    // A second pass, so that every verdict stands above the first section; identical scenarios
    // have only their row in the table.
    for (const ScenarioComparison& c : scenarios) {
        if (!c.identical) {
            out += scenario_section(c);
        }
    }
    return out + "</body></html>\n";
}

std::string compare_summary(const CompareBuilds& builds,
                            const std::vector<ScenarioComparison>& scenarios, bool quiet) {
    // A label holds the library's file name, which is outside input.
    std::string out = quiet ? ""
                            : "old: " + printable(builds.old_label, std::string::npos) +
                                  "\nnew: " + printable(builds.new_label, std::string::npos) + "\n";
    std::size_t differ = 0;
    for (const ScenarioComparison& c : scenarios) {
        if (c.identical) {
            out += c.path + ": identical (" + std::to_string(c.old_frames) + " frames)\n";
            continue;
        }
        ++differ;
        out += c.path + ": differs in " + std::to_string(c.differing_frames) + " frames (" +
               std::to_string(c.runs.size()) + " runs; native calls in " +
               std::to_string(c.native_frames) + ", log lines in " + std::to_string(c.log_frames) +
               ")\n";
        for (const auto& [side, fault] : {std::pair{"old", &c.old_fault}, {"new", &c.new_fault}}) {
            if (!fault->empty()) {
                // Only the fault's first line is printed, to keep the summary short; without a
                // line break, find gives npos and substr takes it whole.
                out += std::string("  ") + side + " build: " +
                       printable(fault->substr(0, fault->find('\n')), std::string::npos) + "\n";
            }
        }
        if (c.after_last_frame) {
            out += "  after the last frame: the native calls or the log lines differ\n";
        }
        for (const auto& [side, capped] : {std::pair{"old", c.old_capped}, {"new", c.new_capped}}) {
            if (capped) {
                out += std::string("  ") + side + " build: stopped at the game-time cap\n";
            }
        }
        // Quiet mode drops only what follows. The verdict, the faults, the note on what came after
        // the last frame and the game-time caps are already written.
        if (quiet) {
            continue;
        }
        if (!c.details.empty()) {
            out +=
                "  first: " + frame_time(c.details.front().frame, c.details.front().game_ms) + "\n";
        }
        for (const DrawingChange& change : c.first_changes) {
            out += "  " + change.what + "\n";
        }
        // An empty first_log prints nothing, as both loops run over its lines. Unlike the page's
        // cells, this list has no limit.
        const FrameDifference& log = c.first_log;
        for (const std::string& line : log.log.old_lines) {
            out += "  log, " + frame_time(log.frame, log.game_ms) + ": - " + line + "\n";
        }
        for (const std::string& line : log.log.new_lines) {
            out += "  log, " + frame_time(log.frame, log.game_ms) + ": + " + line + "\n";
        }
    }
    // The total is printed in quiet mode too, and counts the scenarios that are not identical.
    out += std::to_string(differ) + " of " + std::to_string(scenarios.size()) + " scenario" +
           (scenarios.size() == 1 ? "" : "s") + " differ\n";
    return out;
}
