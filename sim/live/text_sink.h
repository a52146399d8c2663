// The texts the page shows line by line as they grow (the timeline, the log,
// the last native calls), each kept with the frame every line was written
// in, so the page goes to a line's frame by its number and reads nothing
// back from the text; and the stream the game process writes its timeline
// to, which notes each line's frame as it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

struct FramedText {
    std::string text;
    std::vector<std::size_t> line_ends;     // one past each whole line's '\n'
    std::vector<std::uint64_t> line_frames; // each line's frame, once it is known
    // The bytes unchanged since a copy was last brought up to date.
    std::size_t unchanged = 0;

    // More text: the lines it ends wait for their frame.
    void append(std::string_view more);
    // The lines ended since the last call were written in frame.
    void frame_lines(std::uint64_t frame);
    // More text, the lines it ends written in frame.
    void append(std::string_view more, std::uint64_t frame) {
        append(more);
        frame_lines(frame);
    }
    // The text cut to its first size bytes, with the lines and frames it keeps.
    void cut(std::size_t size);
    void clear() { cut(0); }
    // Brings copy, which holds what this text held when last brought, to
    // what it holds now: what was cut is cut there too, what grew appended.
    void bring(FramedText& copy);
};

// The game process's timeline: each line is given the frame in which its
// end was written, as frame_now tells it.
class FramedSink : public std::streambuf {
  public:
    FramedText lines;
    std::function<std::uint64_t()> frame_now;

  protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            const char one = traits_type::to_char_type(c);
            xsputn(&one, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        lines.append(std::string_view(s, static_cast<std::size_t>(n)), frame_now ? frame_now() : 0);
        return n;
    }
};
