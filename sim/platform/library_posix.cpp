#include "platform/library.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

void* library_open(const std::string& path, std::string& error) {
    // RTLD_LOCAL keeps each load's symbols to itself, so a closed library is
    // really unloaded and the next load starts from its initial state.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown error";
    }
    return library;
}

void library_close(void* library) { dlclose(library); }

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

std::uintptr_t library_offset(void*, const void* inside, const void* address) {
    Dl_info info{};
    if (inside == nullptr || dladdr(inside, &info) == 0) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(address) -
           reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

namespace {

std::uint64_t little_endian(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// A 64-bit little-endian ELF shared library whose program headers, every
// segment they load and its section headers all lie inside its size. The
// bytes hold at least the file's header and its program headers.
std::string elf_fault(std::string_view bytes, std::uint64_t size) {
    if (bytes.size() < 64 ||
        bytes.compare(0, 4,
                      "\x7f"
                      "ELF") != 0 ||
        bytes[4] != 2 || bytes[5] != 1) {
        return "not a 64-bit shared library";
    }
    if (little_endian(bytes, 0x10, 2) != 3) {
        return "not a shared library";
    }
    const auto inside = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    const std::uint64_t ph_offset = little_endian(bytes, 0x20, 8);
    const std::uint64_t sh_offset = little_endian(bytes, 0x28, 8);
    const std::uint64_t ph_size = little_endian(bytes, 0x36, 2);
    const std::uint64_t ph_count = little_endian(bytes, 0x38, 2);
    const std::uint64_t sh_size = little_endian(bytes, 0x3a, 2);
    const std::uint64_t sh_count = little_endian(bytes, 0x3c, 2);
    if (ph_size < 56 || !inside(ph_offset, ph_size * ph_count) ||
        !inside(sh_offset, sh_size * sh_count) || ph_offset + ph_size * ph_count > bytes.size()) {
        return "cut short (its headers run past its end)";
    }
    for (std::uint64_t i = 0; i < ph_count; ++i) {
        const std::size_t at = static_cast<std::size_t>(ph_offset + i * ph_size);
        if (!inside(little_endian(bytes, at + 8, 8), little_endian(bytes, at + 32, 8))) {
            return "cut short (a segment runs past its end)";
        }
    }
    return {};
}

} // namespace

std::string library_image_fault(std::string_view bytes) { return elf_fault(bytes, bytes.size()); }

std::string library_file_fault(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!file || ec) {
        return "cannot read it";
    }
    // The header, then as far as the program headers reach, within the
    // file and a few MiB: a real library's are a few hundred bytes.
    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, 64)), '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (bytes.size() == 64) {
        constexpr std::uint64_t most_read = 4 << 20;
        const std::uint64_t ph_offset = little_endian(bytes, 0x20, 8);
        const std::uint64_t ph_bytes =
            little_endian(bytes, 0x36, 2) * little_endian(bytes, 0x38, 2);
        const std::uint64_t ph_end =
            ph_offset <= most_read && ph_bytes <= most_read ? ph_offset + ph_bytes : 0;
        if (ph_end > bytes.size() && ph_end <= size) {
            bytes.resize(static_cast<std::size_t>(ph_end));
            file.read(bytes.data() + 64, static_cast<std::streamsize>(ph_end - 64));
        }
    }
    if (!file) {
        return "cannot read it";
    }
    return elf_fault(bytes, size);
}
