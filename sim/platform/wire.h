// The bytes of a message between processes: little-endian integers and
// length-prefixed texts, written and read back in the same order. A reader
// that runs short stays short: every later read answers zero or empty, and
// ok() tells.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct WireWriter {
    std::string bytes;

    // A game process writes several a native call: one append of 8 bytes.
    void u64(std::uint64_t value) {
        char little[8];
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(little, &value, sizeof little);
        } else {
            for (int i = 0; i < 8; ++i) {
                little[i] = static_cast<char>(value >> (8 * i) & 0xFF);
            }
        }
        bytes.append(little, sizeof little);
    }
    void text(std::string_view value) {
        u64(value.size());
        bytes += value;
    }
};

struct WireReader {
    std::string_view bytes;
    bool short_read = false;

    bool ok() const { return !short_read; }
    std::uint64_t u64() {
        if (bytes.size() < 8) {
            short_read = true;
            bytes = {};
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i) {
            value = value << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        }
        bytes.remove_prefix(8);
        return value;
    }
    std::string text() {
        const std::uint64_t length = u64();
        if (length > bytes.size()) {
            short_read = true;
            bytes = {};
            return {};
        }
        std::string value(bytes.substr(0, static_cast<std::size_t>(length)));
        bytes.remove_prefix(static_cast<std::size_t>(length));
        return value;
    }
};
