// Two builds compared frame by frame as their frames arrive, one build
// running ahead of the other: the verdict, the runs of differing frames and
// what is kept while they play; and the calls as they are shown.
#include "compare/call_stream.h"
#include "compare/compare_runs.h"
#include "host/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t frames = 6000;

// Frame n of a build as its game process sends it: one call that differs
// from frame to frame (the game's clock), one text drawn, now and then a
// log line. The new build draws the text lower in frames 100-104 and 200,
// words frame 150's log line otherwise, and crashes after frame 5990. A call
// comes by its text, or numbered as the parent numbers the calls a game
// process sends.
void note_call(RunsCompared& compared, StreamedRun& run, bool numbered) {
    const std::string text =
        "s1 get_game_timer() -> " + std::to_string(16 * (last_frame(run.capture) + 1));
    if (numbered) {
        capture_call_numbered(run.pending, call_text_number(compared.texts, text));
    } else {
        capture_call(run.pending, text);
    }
}

void end_frame(RunsCompared& compared, StreamedRun& run, bool new_build) {
    const std::size_t frame = last_frame(run.capture) + 1;
    const bool lower = new_build && ((frame >= 100 && frame <= 104) || frame == 200);
    FrameDrawing drawing;
    TextCommand text;
    text.text = "On duty";
    text.y = lower ? 0.5f : 0.4f;
    drawing.texts.push_back(text);
    run.log_growth.clear();
    if (frame % 50 == 0) {
        run.log_growth = frame == 150 && new_build ? "line 150 changed\n"
                                                   : "line " + std::to_string(frame) + "\n";
    }
    capture_frame(run.capture, compared.texts, run.pending, frame,
                  static_cast<std::uint32_t>(16 * frame), drawing, run.log_growth, run.log_from);
    run.log_from += run.log_growth.size();
    run.log_growth.clear(); // all of it is the frame's
    compare_ready_frames(compared);
}

void send_frame(RunsCompared& compared, StreamedRun& run, bool new_build) {
    note_call(compared, run, false);
    end_frame(compared, run, new_build);
}

TEST(CompareStream, ComparesAsTheFramesArriveAndKeepsLittle) {
    RunsCompared compared;
    begin_comparison(compared, "demo.scn", "old", "new", 0);
    std::size_t most_kept = 0;
    // The new build plays ahead as far as it may, then the old one catches up.
    while (last_frame(compared.old_run.capture) < frames) {
        while (last_frame(compared.new_run.capture) < frames - 10 &&
               !run_is_ahead(compared, compared.new_run)) {
            send_frame(compared, compared.new_run, true);
        }
        send_frame(compared, compared.old_run, false);
        most_kept = std::max({most_kept, compared.new_run.capture.frames.size(),
                              compared.old_run.capture.frames.size()});
        if (last_frame(compared.new_run.capture) == frames - 10 && !compared.new_run.ended) {
            compared.new_run.ended = true; // it crashed
            compared.new_run.fault = "FAULT: a crash";
        }
    }
    finish_comparison(compared);
    const ScenarioComparison& result = compared.result;
    EXPECT_FALSE(result.identical);
    EXPECT_EQ(result.old_frames, frames);
    EXPECT_EQ(result.new_frames, frames - 10);
    ASSERT_EQ(result.runs.size(), 4u);
    const std::pair<std::size_t, std::size_t> runs[] = {
        {100, 104}, {150, 150}, {200, 200}, {frames - 9, frames}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.runs[i].first, runs[i].first) << i;
        EXPECT_EQ(result.runs[i].last, runs[i].second) << i;
    }
    EXPECT_EQ(result.differing_frames, 17u);
    EXPECT_EQ(result.log_frames, 2u); // frame 150, and frame 6000's line in the old build only
    EXPECT_EQ(result.new_fault, "FAULT: a crash");
    ASSERT_FALSE(result.first_changes.empty());
    EXPECT_NE(result.first_changes.front().what.find("moved"), std::string::npos);
    ASSERT_GE(result.details.size(), 7u);
    EXPECT_EQ(result.details[0].frame, 100u);
    EXPECT_EQ(result.details[5].log.old_lines, std::vector<std::string>{"line 150"});
    EXPECT_EQ(result.details[5].log.new_lines, std::vector<std::string>{"line 150 changed"});
    // Past the new build's end, the old build's calls are all the difference.
    const FrameDifference& alone = result.details[7];
    EXPECT_EQ(alone.frame, frames - 9);
    EXPECT_EQ(alone.natives.old_lines, std::vector<std::string>{"s1 get_game_timer() -> " +
                                                                std::to_string(16 * (frames - 9))});
    EXPECT_TRUE(alone.natives.new_lines.empty());

    // Only the frames one build ran ahead by (at most 256) and those compared
    // since frames were last let go of (256 at a time) were kept, and the
    // texts the kept frames use, not the whole play's.
    EXPECT_LE(most_kept, 516u);
    EXPECT_TRUE(compared.old_run.capture.frames.empty());
    EXPECT_LT(compared.texts.texts.size(), frames);
}

// The same play is identical, though one build's calls come numbered and
// the texts are renumbered (let go of) while a frame of it is half sent.
TEST(CompareStream, TheSamePlayIsIdentical) {
    RunsCompared compared;
    begin_comparison(compared, "demo.scn", "old", "old", 0);
    // The new build one frame ahead, its next frame's call noted by number
    // as the old build's frame is compared.
    note_call(compared, compared.new_run, true);
    for (std::size_t frame = 1; frame <= frames; ++frame) {
        end_frame(compared, compared.new_run, false);
        if (frame < frames) {
            note_call(compared, compared.new_run, true);
        }
        send_frame(compared, compared.old_run, false);
    }
    finish_comparison(compared);
    EXPECT_TRUE(compared.result.identical);
    EXPECT_EQ(compared.result.differing_frames, 0u);
    EXPECT_EQ(compared.result.old_frames, frames);
    EXPECT_LT(compared.texts.texts.size(), frames);
}

// Ten frames of each build, played in step: the verdict counts a call or a
// log line sent after the last frame's end, and a drawing that changed in
// one build only, the other's staying the same.
TEST(CompareStream, TheVerdictSeesWhatOneBuildAloneDid) {
    struct Tail {
        const char* call; // sent after the last frame's end (empty: none)
        const char* log;
    };
    const struct {
        const char* what;
        Tail old_tail, new_tail;
        bool new_text_moves; // the new build draws its text lower in frames 4-6
        bool identical;
        std::size_t differing_frames;
    } cases[] = {
        {"nothing after the last frame", {"", ""}, {"", ""}, false, true, 0},
        {"the same after the last frame",
         {"s1 shutdown_loading_screen()", "unloaded\n"},
         {"s1 shutdown_loading_screen()", "unloaded\n"},
         false,
         true,
         0},
        {"a call in one build only",
         {"", ""},
         {"s1 shutdown_loading_screen()", ""},
         false,
         false,
         0},
        {"another call",
         {"s1 get_game_timer() -> 0", ""},
         {"s1 get_game_timer() -> 1", ""},
         false,
         false,
         0},
        {"a log line in one build only", {"", ""}, {"", "unloaded\n"}, false, false, 0},
        {"another log line", {"", "unloaded\n"}, {"", "unloaded twice\n"}, false, false, 0},
        {"a drawing changed in one build only", {"", ""}, {"", ""}, true, false, 3},
    };
    for (const auto& c : cases) {
        RunsCompared compared;
        begin_comparison(compared, "demo.scn", "old", "new", 0);
        for (std::size_t frame = 1; frame <= 10; ++frame) {
            for (StreamedRun* run : {&compared.old_run, &compared.new_run}) {
                const bool lower =
                    run == &compared.new_run && c.new_text_moves && frame >= 4 && frame <= 6;
                capture_call(run->pending, "s1 get_game_timer() -> " + std::to_string(16 * frame));
                FrameDrawing drawing;
                TextCommand text;
                text.text = "On duty";
                text.y = lower ? 0.5f : 0.4f;
                drawing.texts.push_back(text);
                capture_frame(run->capture, compared.texts, run->pending, frame,
                              static_cast<std::uint32_t>(16 * frame), drawing, "");
                compare_ready_frames(compared);
            }
        }
        for (auto [run, tail] : {std::pair{&compared.old_run, &c.old_tail},
                                 std::pair{&compared.new_run, &c.new_tail}}) {
            if (*tail->call != '\0') {
                capture_call(run->pending, tail->call);
            }
            run->log_growth = tail->log;
        }
        finish_comparison(compared);
        EXPECT_EQ(compared.result.identical, c.identical) << c.what;
        EXPECT_EQ(compared.result.differing_frames, c.differing_frames) << c.what;
        if (c.differing_frames != 0) {
            ASSERT_EQ(compared.result.runs.size(), 1u) << c.what;
            EXPECT_EQ(compared.result.runs[0].first, 4u) << c.what;
            EXPECT_EQ(compared.result.runs[0].last, 6u) << c.what;
        }
    }
}

} // namespace

namespace {

// The natives as the plugin may declare them: the game's kinds, found by
// hash, decide how a call reads, whatever the plugin's row says.
const NativeInfo set_text_scale{0x07C837F9A01C34C9, "set_text_scale", "ii", '-', nullptr};
const NativeInfo set_text_centre{0xC02F4DBFB51D988B, "set_text_centre", "b", '-', nullptr};
const NativeInfo get_hash_key{0xD24D37CC275948CC, "get_hash_key", "s", 'i', nullptr};
const NativeInfo rendered_height{0xDB88A37483346780, "get_rendered_character_height", "fi", 'f',
                                 nullptr};
const NativeInfo add_blip{0x5CDE92C702A8FCE7, "add_blip_for_entity", "i", 'i', nullptr};
const NativeInfo set_ped_combat_ability{0xC7622C0D36B2FDA8, "set_ped_combat_ability", "ii", '-',
                                        nullptr};
const NativeInfo set_player_model{0x00A1CADD00108836, "set_player_model", "ii", '-', nullptr};

std::uint64_t float_slot(float value) { return std::bit_cast<std::uint32_t>(value); }

} // namespace

TEST(CompareCalls, ReadByTheGamesKinds) {
    Trace trace;
    const struct {
        const NativeInfo* native;
        std::vector<std::uint64_t> args;
        std::uint64_t result;
        const char* reads;
    } cases[] = {
        {&set_text_scale, {float_slot(0.0f), float_slot(0.35f)}, 0, "s2 set_text_scale(0, 0.35)"},
        {&set_text_centre, {1}, 0, "s2 set_text_centre(true)"},
        {&set_text_centre, {0}, 0, "s2 set_text_centre(false)"},
        {&set_text_centre, {7}, 0, "s2 set_text_centre(7)"},
        {&get_hash_key,
         {trace_text(trace, "s_m_y_cop_01")},
         0x5E3DA4A4,
         "s2 get_hash_key(\"s_m_y_cop_01\") -> 0x5e3da4a4"},
        {&rendered_height,
         {float_slot(-1.5f), 0},
         float_slot(0.0129629625f),
         "s2 get_rendered_character_height(-1.5, 0) -> 0.0129629625"},
        {&add_blip, {264}, 0x10A, "s2 add_blip_for_entity(0x108) -> 0x10A"},
        {&set_ped_combat_ability, {264, 100}, 0, "s2 set_ped_combat_ability(0x108, 100)"},
        {&set_player_model, {1, 0x5E3DA4A4}, 0, "s2 set_player_model(0x1, 0x5e3da4a4)"},
    };
    for (const auto& c : cases) {
        TraceEntry entry;
        entry.script = 2;
        entry.native = c.native;
        entry.argc = static_cast<int>(c.args.size());
        std::copy(c.args.begin(), c.args.end(), entry.args);
        entry.result[0] = c.result;
        EXPECT_EQ(readable_trace_call(trace, entry), c.reads);
    }
}

// A game process sends a frame that repeats the frame before call for call
// as one word, and any other frame (longer, shorter, one call otherwise) by
// its calls' numbers; read back as the parent reads them, every frame has
// its own calls.
TEST(CompareCalls, AFrameThatRepeatsTheOneBeforeIsSentAsOneWord) {
    static const NativeInfo add_text{0x1234, "add_text_component_string", "s", '-', nullptr};
    using Frame = std::vector<std::string>;
    const struct {
        Frame calls;
        bool repeats;
    } frames[] = {
        {{"A", "B"}, false}, {{"A", "B"}, true},  {{"A", "B", "C"}, false},
        {{"A", "B"}, false}, {{"A", "C"}, false}, {{"A", "C"}, true},
        {{}, false},         {{}, true},          {{"C"}, false},
    };
    Trace trace;
    FrameCalls calls;
    std::map<std::uint64_t, std::string> texts; // the parent's, by the numbers sent
    Frame before;
    for (const auto& frame : frames) {
        for (const std::string& text : frame.calls) {
            TraceEntry entry;
            entry.script = 1;
            entry.native = &add_text;
            entry.argc = 1;
            entry.args[0] = trace_text(trace, text.c_str());
            frame_call(calls, trace, entry);
        }
        const bool repeated = frame_calls_end(calls);
        EXPECT_EQ(repeated, frame.repeats) << frame.calls.size();
        Frame read = before;
        if (!repeated) {
            read.clear();
            WireReader in{calls.message.bytes};
            while (!in.bytes.empty()) {
                const std::uint64_t word = in.u64();
                if ((word & fresh_call) != 0) {
                    texts[word & (fresh_call - 1)] = in.text();
                }
                read.push_back(texts[word & (fresh_call - 1)]);
            }
            calls.message.bytes.clear();
        }
        Frame expected;
        for (const std::string& text : frame.calls) {
            expected.push_back("s1 add_text_component_string(\"" + text + "\")");
        }
        EXPECT_EQ(read, expected);
        before = read;
    }
}
