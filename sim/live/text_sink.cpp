/*
 * Keeps a growing text, its line ends and its lines' frames in step through appends and cuts, and
 * carries the changes to a copy. The field unchanged ties the two sides together: a cut lowers it,
 * so the next bring drops that much of the copy before it appends the rest.
 */
#include "live/text_sink.h"

#include <algorithm>

void FramedText::append(std::string_view more) {
    const std::size_t from = text.size();
    text += more;
    for (std::size_t at = more.find('\n'); at != std::string_view::npos;
         at = more.find('\n', at + 1)) {
        line_ends.push_back(from + at + 1);
    }
}

// Only the entries added by the resize take frame; lines that already had a frame keep it.
void FramedText::frame_lines(std::uint64_t frame) { line_frames.resize(line_ends.size(), frame); }

void FramedText::cut(std::size_t size) {
    size = std::min(size, text.size());
    text.resize(size);
    // A line end equal to size stays, being one past its '\n': "ab\ncd" cut to 3 bytes keeps its
    // first line.
    const auto kept = std::upper_bound(line_ends.begin(), line_ends.end(), size);
    line_ends.erase(kept, line_ends.end());
    line_frames.resize(std::min(line_frames.size(), line_ends.size()));
    unchanged = std::min(unchanged, size);
}

void FramedText::bring(FramedText& copy) {
    copy.cut(unchanged);
    copy.append(std::string_view(text).substr(copy.text.size()));
    copy.line_frames.insert(copy.line_frames.end(),
                            line_frames.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                      copy.line_frames.size(), line_frames.size())),
                            line_frames.end());
    unchanged = text.size();
}
