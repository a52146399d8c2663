// Windows keeps who may write in a folder in its access list, which no
// cheap call reads (the read-only attribute means nothing on a folder): the
// run tells a folder it could not write in when it tries.
#include "platform/files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <windows.h>

bool can_write_in(const std::string&) { return true; }

namespace {

std::string system_words(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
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
