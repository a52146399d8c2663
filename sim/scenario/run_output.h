// Where a run's words and files go: the timeline to the caller and to
// timeline.txt at once, the trace to trace.txt up to its size limit, and a
// scratch folder for runs that keep no files.
#pragma once

#include <cstdint>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

// A run's file written as it goes (its trace, its timeline): opened by
// open_run_file, so never through a link planted at its name.
struct StreamedFile {
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer;
    std::ostream stream{nullptr};

    // 0, or the system's error number when the file cannot be opened. With
    // std::ios::app in mode, writes go to the end of the file there.
    int open(const std::filesystem::path& path, std::ios::openmode mode = std::ios::out);
    bool is_open() const { return buffer != nullptr; }
    void flush() { stream.flush(); }
    // Flushes, then shortens the file to size bytes through its descriptor
    // and goes on writing there: 0, or the system's error number. Not for a
    // file opened with std::ios::app.
    int cut_to(std::uint64_t size);
    // Flushes and closes the file: 0, or the error number of a failed write.
    int close();
};

// Writes everything to two streams, either of which may be absent: the
// caller's timeline and timeline.txt. The caller's is dropped at its first
// failed write (a reader that closed the pipe wants no more); a failed write
// to the file is kept, to be told.
class TeeBuffer : public std::streambuf {
  public:
    TeeBuffer(std::streambuf* shown, std::streambuf* file) : shown_(shown), file_(file) {}
    // The system's error number of the first failed write to the file; 0
    // while every one went through.
    int file_error() const { return file_error_; }
    // Writes to the caller's timeline alone from now on (the file is closed).
    void drop_file() { file_ = nullptr; }

  protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    std::streambuf* shown_;
    std::streambuf* file_;
    int file_error_ = 0;
};

// trace.txt: one line per native call until the limit is reached, then one
// closing line that says so. A long run cannot fill the disk with it. Every
// write is checked: error holds the system's error number of the first that
// failed.
struct TraceFile {
    StreamedFile file;
    std::uint64_t limit = 0;
    std::uint64_t written = 0;
    bool cut = false;
    int error = 0;

    void open(const std::filesystem::path& path, std::uint64_t limit_bytes);
    void write(const std::string& line);
    // Flushes and closes the file; false when any of it could not be written.
    bool close();
};

// The system's words for a failed write's error number.
std::string write_error_text(int error);

// The first of a run's files in out_dir that could not be written in full,
// and why; empty when none. Closes the trace. The plugin's log is written by
// the plugin, which checks nothing (as in the game): a size limit reached or
// a full disk tells it.
std::string unwritten_file(const std::filesystem::path& out_dir, TraceFile& trace_file,
                           const TeeBuffer& tee);

// "30s", "1.5s", "250ms", "2m", "1m30s": as a scenario file writes it.
std::string format_duration(std::uint32_t ms);
