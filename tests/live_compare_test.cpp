// Comparing a rebuilt plugin live: each run captured frame by frame as it
// plays (a replay of frames already kept adds nothing, a bound holds), the
// run before a rebuild kept as the previous build, and the search for the
// next and previous frame where the two builds differ.
#include "compare/frame_compare.h"
#include "host/trace.h"
#include "live/live_compare.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// One frame as a build plays it: the calls it makes, what it adds to the log,
// and where it draws its one menu row (0: no menu).
struct Played {
    std::vector<std::string> calls;
    std::string log;
    float row_y = 0;
};

FrameDrawing drawing_of(const Played& frame) {
    FrameDrawing drawing; // 1920x1080
    if (frame.row_y > 0) {
        RectCommand row;
        row.centre_x = 0.1f;
        row.centre_y = frame.row_y / 1080.0f;
        row.width = 0.2f;
        row.height = 30.0f / 1080.0f;
        row.colour[3] = 200;
        TextCommand text;
        text.text = "Female LSPD";
        text.style.size = 0.35f;
        text.x = 0.01f;
        text.y = (frame.row_y - 10) / 1080.0f;
        drawing.rects.push_back(row);
        drawing.texts.push_back(text);
    }
    return drawing;
}

// Plays frames `first`, `first + 1`, ... into the capture as the session's
// hooks would, the log growing as it goes.
void play(FrameCapture& capture, CallTexts& texts, const std::vector<Played>& frames,
          std::size_t first = 1) {
    PendingCalls pending;
    std::string log;
    for (std::size_t i = 0; i < first - 1 && i < frames.size(); ++i) {
        log += frames[i].log;
    }
    for (std::size_t frame = first; frame <= frames.size(); ++frame) {
        const Played& played = frames[frame - 1];
        for (const std::string& call : played.calls) {
            if (capture_wants(capture, frame)) {
                capture_call(pending, call);
            }
        }
        log += played.log;
        capture_frame(capture, texts, pending, frame, static_cast<std::uint32_t>(16 * frame),
                      drawing_of(played), log);
    }
}

// A short play: the menu opens in frame 3 and closes in frame 5, opens again
// in frame 8; a key's log line in frame 9.
std::vector<Played> old_build() {
    std::vector<Played> frames(10, Played{{"s1 player_ped_id() -> 0x00000108"}, "", 0});
    for (std::size_t frame : {3, 4, 8, 9, 10}) {
        frames[frame - 1].row_y = 150;
        frames[frame - 1].calls.push_back("s1 draw_rect(0.1, 0.138889, ...)");
    }
    frames[0].calls.insert(frames[0].calls.begin(), "s0 before the first frame");
    frames[8].log = "KEYBIND: KP0031\n";
    return frames;
}

// The rebuilt plugin: the row 2 px lower, the key's log line worded otherwise.
std::vector<Played> new_build() {
    std::vector<Played> frames = old_build();
    for (Played& frame : frames) {
        if (frame.row_y > 0) {
            frame.row_y += 2;
            frame.calls.back() = "s1 draw_rect(0.1, 0.140741, ...)";
        }
    }
    frames[8].log = "KEYBIND: KP0031 medics\n";
    return frames;
}

TEST(LiveCompare, CapturesEachFrameOnceAndCompactly) {
    CallTexts texts;
    FrameCapture capture;
    play(capture, texts, old_build());
    ASSERT_EQ(capture.frames.size(), 10u);
    // The same drawing in frames in a row is kept once: none, menu, none, menu.
    EXPECT_EQ(capture.drawings.size(), 4u);
    EXPECT_EQ(capture.frames[3].drawing, capture.frames[2].drawing);
    // Calls before the first frame count as the first frame's.
    EXPECT_EQ(capture.frames[0].trace_end, 2u);
    // Each distinct call once.
    EXPECT_EQ(texts.texts.size(), 3u);
    EXPECT_EQ(capture.log, "KEYBIND: KP0031\n");
    EXPECT_EQ(capture.frames[8].log_end, capture.log.size());
    EXPECT_EQ(capture.frames[7].log_end, 0u);

    // The same build replaying the same play (after a go-to) adds nothing.
    const std::size_t calls = capture.calls.size();
    play(capture, texts, old_build());
    EXPECT_EQ(capture.frames.size(), 10u);
    EXPECT_EQ(capture.calls.size(), calls);
    EXPECT_FALSE(capture_wants(capture, 0));
    EXPECT_FALSE(capture_wants(capture, 10));
    EXPECT_TRUE(capture_wants(capture, 11));

    // A cut play: frames from 6 on belong to another play and are played again.
    capture_cut(capture, 5);
    EXPECT_EQ(capture.frames.size(), 5u);
    EXPECT_EQ(capture.drawings.size(), 3u);
    EXPECT_EQ(capture.log, "");
    std::vector<Played> other = old_build();
    other[8].log = "another line\n";
    play(capture, texts, other, 6);
    EXPECT_EQ(capture.frames.size(), 10u);
    EXPECT_EQ(capture.log, "another line\n");
}

// Calls are told as the trace has them: a call made before is known by what
// it is made of, a text argument by its characters (its number in each run's
// text pool differs), and reads as its trace line without frame and tick.
TEST(LiveCompare, KnowsACallByWhatItIsMadeOf) {
    static const NativeInfo add_text{0x1234, "add_text_component_string", "s", '-', nullptr};
    CallTexts texts;
    FrameCapture capture;
    PendingCalls pending;
    const auto call = [&](Trace& trace, const char* text, std::uint64_t frame) {
        TraceEntry entry;
        entry.frame = frame;
        entry.tick = 100000 + 16 * static_cast<std::uint32_t>(frame);
        entry.script = 3;
        entry.native = &add_text;
        entry.argc = 1;
        entry.args[0] = trace_text(trace, text);
        capture_call(pending, trace, entry);
    };
    Trace first, second;
    trace_text(second, "something else first"); // the same texts at other numbers
    call(first, "Highway Patrol", 1);
    call(first, "Female LSPD", 1);
    capture_frame(capture, texts, pending, 1, 0, FrameDrawing{}, "");
    call(second, "Female LSPD", 2);
    call(second, "Highway Patrol", 2);
    call(second, "Highway Patrol ", 2);
    capture_frame(capture, texts, pending, 2, 0, FrameDrawing{}, "");
    ASSERT_EQ(capture.calls.size(), 5u);
    EXPECT_EQ(capture.calls[2], capture.calls[1]);
    EXPECT_EQ(capture.calls[3], capture.calls[0]);
    EXPECT_NE(capture.calls[4], capture.calls[0]);
    EXPECT_EQ(texts.texts[capture.calls[0]], "s3 add_text_component_string(\"Highway Patrol\")");
    EXPECT_EQ(texts.texts.size(), 3u);
}

TEST(LiveCompare, StopsAtItsBound) {
    CallTexts texts;
    FrameCapture capture;
    PendingCalls pending;
    const std::string big(1 << 20, 'x');
    std::size_t frame = 1;
    for (; capture_wants(capture, frame) && frame < 1000; ++frame) {
        // A different call each frame: nothing to share.
        capture_call(pending, std::to_string(frame) + big);
        capture_frame(capture, texts, pending, frame, 0, FrameDrawing{}, "");
    }
    EXPECT_TRUE(capture.full);
    EXPECT_GE(capture.bytes, max_capture_bytes);
    EXPECT_LT(capture.bytes, max_capture_bytes + (2u << 20));
    EXPECT_EQ(capture.frames.size(), frame - 1);
    capture_frame(capture, texts, pending, frame, 0, FrameDrawing{}, "");
    EXPECT_EQ(capture.frames.size(), frame - 1);
}

TEST(LiveCompare, FindsTheFramesThatDiffer) {
    CallTexts texts;
    FrameCapture old_run, new_run;
    play(old_run, texts, old_build());
    play(new_run, texts, new_build());
    // The new run went on after the old one's end: those frames have nothing
    // to compare with.
    std::vector<Played> longer = new_build();
    longer.push_back(longer.back());
    play(new_run, texts, longer, 11);
    ASSERT_EQ(new_run.frames.size(), 11u);

    // The menu's frames differ, in two runs: 3-4 and 8-10. A step goes from
    // run to run; back from inside a run, to its first frame.
    const struct {
        std::size_t from, next, previous;
    } cases[] = {{0, 3, 0}, {1, 3, 0}, {3, 8, 0},  {4, 8, 3},  {5, 8, 3}, {7, 8, 3},
                 {8, 0, 3}, {9, 0, 8}, {10, 0, 8}, {11, 0, 8}, {12, 0, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(next_differing_run(old_run, new_run, c.from), c.next) << "after " << c.from;
        EXPECT_EQ(previous_differing_run(old_run, new_run, c.from), c.previous)
            << "before " << c.from;
    }
    EXPECT_EQ(differing_run_end(old_run, new_run, 3), 4u);
    EXPECT_EQ(differing_run_end(old_run, new_run, 8), 10u);

    // Frame 9: the row moved, one call and one log line each.
    const FrameComparison nine = compare_frame(old_run, new_run, texts, 9);
    ASSERT_NE(nine.old_drawing, nullptr);
    ASSERT_NE(nine.new_drawing, nullptr);
    EXPECT_TRUE(nine.difference.drawing);
    ASSERT_EQ(nine.changes.size(), 1u);
    EXPECT_EQ(nine.changes[0].what, "row \"Female LSPD\" (rectangle 1) moved 2 px down");
    EXPECT_EQ(nine.difference.natives.old_lines,
              std::vector<std::string>{"s1 draw_rect(0.1, 0.138889, ...)"});
    EXPECT_EQ(nine.difference.natives.new_lines,
              std::vector<std::string>{"s1 draw_rect(0.1, 0.140741, ...)"});
    EXPECT_EQ(nine.difference.log.old_lines, std::vector<std::string>{"KEYBIND: KP0031"});
    EXPECT_EQ(nine.difference.log.new_lines, std::vector<std::string>{"KEYBIND: KP0031 medics"});
    // Frame 6: the same.
    const FrameComparison six = compare_frame(old_run, new_run, texts, 6);
    EXPECT_FALSE(six.difference.drawing);
    EXPECT_TRUE(six.difference.natives.empty() && six.difference.log.empty());
    // Frame 11: the old build never played it.
    EXPECT_EQ(compare_frame(old_run, new_run, texts, 11).old_drawing, nullptr);
}

nlohmann::json ask(LiveCompare& compare, const std::string& frame, const std::string& go = "") {
    std::map<std::string, std::string> params{{"frame", frame}};
    if (!go.empty()) {
        params["go"] = go;
    }
    return nlohmann::json::parse(compare_json(compare, params));
}

TEST(LiveCompare, KeepsTheBuildBeforeARebuild) {
    LiveCompare compare;
    compare_run_begins(compare, PlayChange::first, "old build", 0, "");
    play(compare.current, compare.texts, old_build());
    nlohmann::json reply = ask(compare, "9");
    EXPECT_FALSE(reply["ready"]);
    EXPECT_NE(reply["note"].get<std::string>().find("No previous build yet"), std::string::npos);

    // A rebuild that cannot be loaded keeps the build before for the next.
    compare_run_begins(compare, PlayChange::rebuilt, "broken build", 0, "cut short");
    reply = ask(compare, "9");
    EXPECT_TRUE(reply["ready"]);
    EXPECT_EQ(reply["previous"]["label"], "old build");
    EXPECT_NE(reply["note"].get<std::string>().find("could not be loaded (cut short)"),
              std::string::npos);
    compare_run_begins(compare, PlayChange::rebuilt, "new build", 0, "");
    play(compare.current, compare.texts, new_build());
    // The texts only the broken build's predecessor used are still there.
    reply = ask(compare, "9");
    EXPECT_EQ(reply["previous"]["label"], "old build");
    EXPECT_EQ(reply["current"]["label"], "new build");
    EXPECT_TRUE(reply["differs"]);
    EXPECT_EQ(reply["note"], "");
    EXPECT_EQ(reply["changes"][0], "row \"Female LSPD\" (rectangle 1) moved 2 px down");
    EXPECT_EQ(reply["natives"]["new"][0], "s1 draw_rect(0.1, 0.140741, ...)");
    EXPECT_EQ(reply["log"]["new"][0], "KEYBIND: KP0031 medics");
    EXPECT_EQ(reply["run"], nlohmann::json::array({8, 10}));
    // Both frames drawn, the changed row outlined in each.
    for (const char* side : {"old_svg", "new_svg"}) {
        EXPECT_NE(reply[side].get<std::string>().find("class=\"changed\""), std::string::npos);
    }

    reply = ask(compare, "4", "next");
    EXPECT_EQ(reply["frame"], 8);
    EXPECT_TRUE(reply["found"]);
    reply = ask(compare, "10", "next");
    EXPECT_FALSE(reply["found"]);
    EXPECT_EQ(reply["frame"], 10);
    reply = ask(compare, "10", "first");
    EXPECT_EQ(reply["frame"], 3);

    // Played on past the previous build's end: said so.
    std::vector<Played> longer = new_build();
    longer.push_back(longer.back());
    play(compare.current, compare.texts, longer, 11);
    reply = ask(compare, "11");
    EXPECT_NE(reply["note"].get<std::string>().find("past the end of the previous build's play"),
              std::string::npos);

    // The play cut after frame 5: both builds' later frames are gone.
    compare_cut(compare, 5);
    EXPECT_EQ(ask(compare, "1", "next")["frame"], 3);
    EXPECT_FALSE(ask(compare, "4", "next")["found"]);

    // Another rebuild: the build that ran last becomes the previous one.
    compare_run_begins(compare, PlayChange::rebuilt, "third build", 0, "");
    EXPECT_EQ(ask(compare, "1")["previous"]["label"], "new build");

    // Start over: nothing of the same play to compare with.
    compare_run_begins(compare, PlayChange::restarted, "third build", 0, "");
    reply = ask(compare, "1");
    EXPECT_FALSE(reply["ready"]);
    EXPECT_NE(reply["note"].get<std::string>().find("Start over"), std::string::npos);
}

} // namespace
