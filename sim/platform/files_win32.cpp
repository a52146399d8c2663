// Windows keeps who may write in a folder in its access list, which no
// cheap call reads (the read-only attribute means nothing on a folder): the
// run tells a folder it could not write in when it tries.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <system_error>
#include <windows.h>

bool can_write_in(const std::string&) { return true; }

namespace {

std::string system_words(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
}

// The C library's error number nearest to a system error, for callers that
// tell errors by those.
int error_number(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

std::string write_new_file(const std::string& path, const std::string& bytes) {
    const std::wstring target = std::filesystem::path(path).wstring();
    const std::wstring scratch = std::filesystem::path(path + new_file_scratch_suffix).wstring();
    // CREATE_NEW: never an existing file, and never through a link.
    const HANDLE file = CreateFileW(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return system_words(GetLastError());
    }
    DWORD error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) {
            error = GetLastError();
        } else if (wrote == 0) {
            error = ERROR_DISK_FULL;
        }
        done += wrote;
    }
    if (error == 0 && !FlushFileBuffers(file)) {
        error = GetLastError();
    }
    CloseHandle(file);
    if (error == 0 && !MoveFileExW(scratch.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != 0) {
        DeleteFileW(scratch.c_str());
        return system_words(error);
    }
    return {};
}

int open_run_file(const std::string& path, bool append, int& error) {
    const std::wstring name = std::filesystem::path(path).wstring();
    if (!append && !DeleteFileW(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = error_number(GetLastError());
        return -1;
    }
    // The link itself is opened, never what it points to, and refused below.
    const HANDLE file = CreateFileW(name.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    append ? OPEN_ALWAYS : CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = error_number(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    constexpr DWORD not_plain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & not_plain) != 0 ||
        info.nNumberOfLinks != 1) {
        error = (info.dwFileAttributes & not_plain) == 0 ? EMLINK : EINVAL;
        CloseHandle(file);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file),
                                   _O_WRONLY | _O_BINARY | (append ? _O_APPEND : 0));
    if (fd < 0) {
        error = EMFILE;
        CloseHandle(file);
    }
    return fd;
}

int cut_open_file(int fd, std::uint64_t size) {
    const auto at = static_cast<long long>(size);
    if (const errno_t error = _chsize_s(fd, at); error != 0) {
        return error;
    }
    return _lseeki64(fd, at, SEEK_SET) == at ? 0 : errno;
}
