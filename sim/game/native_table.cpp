/*
 * Joins the natives of every game area into one table sorted by hash, and answers lookups by hash
 * through an index or by name through a plain scan. Both the table and the index are built on
 * first use and then left unchanged, so row addresses stay good and both lookups give the same row
 * for the same native.
 */
#include "game/native_call.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<NativeInfo> build_table() {
    std::vector<NativeInfo> table;
    for (auto part : {player_natives(), entity_natives(), ped_natives(), vehicle_natives(),
                      model_natives(), blip_natives(), screen_natives()}) {
        table.insert(table.end(), part.begin(), part.end());
    }
    std::sort(table.begin(), table.end(),
              [](const NativeInfo& a, const NativeInfo& b) { return a.hash < b.hash; });
    return table;
}

const std::vector<NativeInfo>& natives_by_hash() {
    static const std::vector<NativeInfo> table = build_table();
    return table;
}

// Every call the plugin makes is looked up here, so the table is also kept
// as an open-addressed index: one multiply and, nearly always, one probe.
constexpr std::size_t index_bits = 9;
constexpr std::size_t index_size = std::size_t{1} << index_bits;

std::size_t index_slot(std::uint64_t hash) {
    // Keeps the top 9 bits of the wrapped product, so the slot is between 0 and 511.
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - index_bits));
}

using NativeIndex = std::array<const NativeInfo*, index_size>;

NativeIndex build_index() {
    NativeIndex index{};
    // Kept at most half full, so a probe ends soon and always ends.
    if (natives_by_hash().size() * 2 > index_size) {
        std::abort();
    }
    for (const NativeInfo& info : natives_by_hash()) {
        std::size_t slot = index_slot(info.hash);
        while (index[slot] != nullptr) {
            slot = (slot + 1) % index_size;
        }
        index[slot] = &info;
    }
    return index;
}

} // namespace

std::span<const NativeInfo> all_natives() { return natives_by_hash(); }

const NativeInfo* find_native(std::uint64_t hash) {
    static const NativeIndex index = build_index();
    // Rows that met a taken slot were put in the next free one, wrapping from 511 to 0, so the
    // first empty slot proves the hash absent.
    for (std::size_t slot = index_slot(hash); index[slot] != nullptr;
         slot = (slot + 1) % index_size) {
        if (index[slot]->hash == hash) {
            return index[slot];
        }
    }
    return nullptr;
}

const NativeInfo* find_native_named(const char* name) {
    for (const NativeInfo& info : natives_by_hash()) {
        if (std::strcmp(info.name, name) == 0) {
            return &info;
        }
    }
    return nullptr;
}
