/*
 * Loads, searches and unloads DLLs through the Windows loader, points a single import of a mapped
 * module elsewhere, and checks a file's first two bytes. The void* that library_open gives out is
 * the HMODULE, which is also the address of the module's first byte, so offsets and table
 * addresses are computed straight from it. library_open and library_loaded turn a path into a
 * module name by the same helper, so both mean the same module.
 */
#include "platform/library_win32.h"
#include "platform/library.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <windows.h>

namespace {

std::string system_error(const char* what, DWORD code) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (Windows error %lu)", what, code);
    return text;
}

// A bare file name is searched for as Windows does, starting in the runner's folder.
std::filesystem::path module_path(const std::string& path) {
    namespace fs = std::filesystem;
    // "bin/a.dll" becomes a full path with backslashes, while "a.dll" stays as it is.
    return fs::path(path).has_parent_path() ? fs::absolute(path).make_preferred() : fs::path(path);
}

} // namespace

void* library_open(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryW(module_path(path).c_str());
    if (module == nullptr) {
        error = system_error("LoadLibrary failed", GetLastError());
    }
    return module;
}

void library_close(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(
        reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(library), name)));
}

std::uintptr_t library_offset(void* library, const void*, const void* address) {
    // A library at 0x180000000 and an address of 0x180001230 give 0x1230.
    return reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(library);
}

bool library_loaded(const std::string& path) {
    // GetModuleHandleW adds no reference to the module, so there is nothing to free afterwards.
    return GetModuleHandleW(module_path(path).c_str()) != nullptr;
}

// Finds the DLL's import descriptor, then the function's name in its lookup table, and overwrites
// the matching slot of the address table. Only this library's calls through that slot change;
// other modules and pointers already fetched keep the old target.
bool library_redirect_import(void* library, const char* dll, const char* function,
                             const void* replacement) {
    auto* base = static_cast<std::uint8_t*>(library);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Without this check a module with no imports would have its own header read as descriptors.
    if (imports.VirtualAddress == 0) {
        return false;
    }
    for (const auto* descriptor =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // DLL names are compared without regard to case, function names exactly.
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) {
            continue;
        }
        // The lookup table keeps the names; the address table is what calls go through.
        const DWORD lookup_rva = descriptor->OriginalFirstThunk != 0
                                     ? descriptor->OriginalFirstThunk
                                     : descriptor->FirstThunk;
        const auto* lookup = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + lookup_rva);
        auto* address = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
        // The two tables run in parallel, so both pointers must step together: the name at entry 3
        // belongs to the address in slot 3. A zero entry ends the list.
        for (; lookup->u1.AddressOfData != 0; ++lookup, ++address) {
            // An import by ordinal carries no name to compare, and its value is not an offset to
            // follow.
            if (IMAGE_SNAP_BY_ORDINAL64(lookup->u1.Ordinal)) {
                continue;
            }
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) {
                continue;
            }
            DWORD old_protection = 0;
            // The address table may lie in read-only pages, where the write below would fault.
            if (!VirtualProtect(&address->u1.Function, sizeof address->u1.Function, PAGE_READWRITE,
                                &old_protection)) {
                return false;
            }
            address->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
            // Puts the old protection back; the last argument must point somewhere, or the call
            // fails.
            VirtualProtect(&address->u1.Function, sizeof address->u1.Function, old_protection,
                           &old_protection);
            return true;
        }
    }
    return false;
}

// The system's loader refuses a file that is no library, or is cut short,
// with an error: only the shape is checked here.
std::string library_image_fault(std::string_view bytes) {
    return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z' ? std::string()
                                                                   : "not a Windows library";
}

std::string library_file_fault(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char head[2] = {};
    // A file of fewer than two bytes fails here too, so an empty one gives "cannot read it".
    if (!file.read(head, sizeof head)) {
        return "cannot read it";
    }
    return library_image_fault(std::string_view(head, sizeof head));
}
