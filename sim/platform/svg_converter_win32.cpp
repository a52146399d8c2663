/*
 * Creates the PNG, starts the converter with that file as its standard output, waits for it
 * without a time limit, and deletes the PNG unless the child exited with 0.
 */
#include "platform/svg_converter.h"

#include <filesystem>
#include <windows.h>

namespace {
// The child's command line: each argument quoted, for paths with blanks.
std::wstring quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }
} // namespace

Conversion convert_svg_to_png(const char* converter, const std::string& svg_path,
                              const std::string& png_path) {
    // Made here, CREATE_NEW: never an existing file, never through a link.
    const std::wstring png = std::filesystem::path(png_path).wstring();
    // TRUE lets the child inherit the handle, and CreateProcessW must be told to pass handles on
    // as well; both are needed for the output to reach the file.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE out = CreateFileW(png.c_str(), GENERIC_WRITE, 0, &inherited, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return Conversion::failed;
    }
    // Held in a string of its own because CreateProcessW may write into the command line it is
    // given.
    std::wstring command = quoted(std::filesystem::path(converter).wstring()) + L" --format=png " +
                           quoted(std::filesystem::path(svg_path).wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // Found on the search path, as the converter is named.
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &child);
    // Starts as a failure, so a status that could not be fetched does not pass for success.
    DWORD status = 1;
    if (started) {
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &status);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    // CloseHandle stands first so that it runs in every case, and before the deletion: the file
    // was opened without sharing, so it cannot be deleted while this handle is open.
    const bool done = CloseHandle(out) && started && status == 0;
    if (!done) {
        DeleteFileW(png.c_str());
    }
    return !started ? Conversion::no_converter : done ? Conversion::done : Conversion::failed;
}
