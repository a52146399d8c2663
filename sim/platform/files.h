// Temporary folders and file status, for everything in the simulator: the one
// place that knows how the system names and guards them.
#pragma once

#include <cstdint>
#include <string>

// Makes a new, empty folder under the system's temporary directory, named
// <prefix>-<eight hex digits> and open to this user only. Never returns a
// folder that existed before; empty when none could be made.
std::string make_temp_dir(const std::string& prefix);
// Why make_temp_dir made nothing, naming the system's temporary folder: for
// an error that is the environment's, not the plugin's.
std::string temp_dir_problem();

// Removes the folder and everything in it. Quiet when it is gone already.
void remove_dir_tree(const std::string& path);

struct FileStatus {
    bool exists = false;
    bool regular = false;   // a plain file, not a folder or anything else
    std::uint64_t size = 0; // of a regular file; 0 otherwise
};

FileStatus file_status(const std::string& path);

// Whether this user may make and remove files in the folder, as the system
// tells it (the superuser may everywhere).
bool can_write_in(const std::string& folder);

// Whether the disk holding path has no room left for this user: files
// written there by someone who does not check (the plugin's log) may be cut.
bool disk_full(const std::string& path);

// Writes bytes as the file at path, made anew in path's folder: written under
// path + new_file_scratch_suffix (never through a link: a file or link already
// at that name is an error), flushed to the disk, then renamed over path. So a
// link or a hard-linked file at path is replaced, never written through, and
// path holds either its old bytes or all the new ones. Empty when the whole
// file is there; otherwise the system's reason, the scratch name gone.
std::string write_new_file(const std::string& path, const std::string& bytes);
constexpr const char* new_file_scratch_suffix = ".part";

// Opens path to be written as it goes, never through a link, as a descriptor
// (-1, with the system's error number in error, when it cannot). Without
// append, whatever stands at the name is removed (the caller holds the
// folder's lock) and the file is made anew, failing if anything was put there
// meanwhile. With append, the writes go to the end of the regular file at
// path, made if missing; a link, a file linked elsewhere or anything but a
// plain file there is refused.
int open_run_file(const std::string& path, bool append, int& error);

// Shortens the file open as fd (from open_run_file, opened anew) to size
// bytes and moves its writing there: through the descriptor, so whatever was
// put at the file's name meanwhile is never touched. 0, or the system's
// error number.
int cut_open_file(int fd, std::uint64_t size);
