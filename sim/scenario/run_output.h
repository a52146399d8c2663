// Where a run's words and files go: the timeline to the caller and to
// timeline.txt at once, the trace to trace.txt up to its size limit, and a
// scratch folder for runs that keep no files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <streambuf>
#include <string>

// Writes everything to two streams, either of which may be absent: the
// caller's timeline and timeline.txt.
class TeeBuffer : public std::streambuf {
  public:
    TeeBuffer(std::streambuf* first, std::streambuf* second) : first_(first), second_(second) {}

  protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    std::streambuf* first_;
    std::streambuf* second_;
};

// trace.txt: one line per native call until the limit is reached, then one
// closing line that says so. A long run cannot fill the disk with it.
struct TraceFile {
    std::ofstream file;
    std::uint64_t limit = 0;
    std::uint64_t written = 0;
    bool cut = false;

    void open(const std::filesystem::path& path, std::uint64_t limit_bytes);
    void write(const std::string& line);
};

// "30s", "1.5s", "250ms", "2m", "1m30s": as a scenario file writes it.
std::string format_duration(std::uint32_t ms);
