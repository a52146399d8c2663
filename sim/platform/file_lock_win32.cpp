// LockFileEx on one byte far past the end of the file: the file's own
// bytes stay writable through other handles while the lock is held.
#include "platform/file_lock.h"

#include "platform/files.h"

#include <filesystem>
#include <windows.h>

LockResult lock_file(const std::string& path, bool create, FileLock& lock, std::string& error) {
    unlock_file(lock);
    const std::wstring wide = std::filesystem::path(path).wstring();
    const HANDLE file =
        CreateFileW(wide.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open it (error " + std::to_string(GetLastError()) + ")";
        return LockResult::failed;
    }
    if (GetFileType(file) != FILE_TYPE_DISK ||
        (GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(file);
        error = "not a plain file";
        return LockResult::failed;
    }
    OVERLAPPED far_byte{};
    far_byte.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &far_byte)) {
        const DWORD failure = GetLastError();
        CloseHandle(file);
        if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) {
            return LockResult::held_elsewhere;
        }
        error = "cannot lock it (error " + std::to_string(failure) + ")";
        return LockResult::failed;
    }
    lock.handle = reinterpret_cast<std::intptr_t>(file);
    return LockResult::locked;
}

LockResult replace_locked_file(const std::string& path, const std::string& bytes, FileLock& lock,
                               std::string& error) {
    // Windows renames nothing over a file open elsewhere, this process's own
    // handle included: the lock is let go for the rename, and whoever takes
    // it meanwhile is told as holding it.
    unlock_file(lock);
    error = write_new_file(path, bytes);
    if (!error.empty()) {
        return LockResult::failed;
    }
    return lock_file(path, false, lock, error);
}

void unlock_file(FileLock& lock) {
    if (lock.handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(lock.handle)); // the system drops the lock
        lock.handle = -1;
    }
}
