// Advisory locks on files, which the system drops when the process ends: a
// run that crashed or was killed never leaves its folder locked.
#pragma once

#include <cstdint>
#include <string>

struct FileLock {
    std::intptr_t handle = -1; // a descriptor or a Windows handle; -1: none
};

enum class LockResult {
    locked,         // this process holds the lock now
    held_elsewhere, // another process holds it
    failed,         // the file could not be opened (why in error)
};

// Locks the regular file at path, without waiting. With create, a missing
// file is made (empty); a symbolic link is never followed.
LockResult lock_file(const std::string& path, bool create, FileLock& lock, std::string& error);

// Writes bytes as the locked file at path, made anew (write_new_file), and
// moves the lock to the new file: locked when both are done. Otherwise the
// lock is dropped, and error tells why (failed: the write, and the file is
// as it was; held_elsewhere: another process locked the new file first).
LockResult replace_locked_file(const std::string& path, const std::string& bytes, FileLock& lock,
                               std::string& error);

// Drops the lock and closes the file; quiet when none is held.
void unlock_file(FileLock& lock);
