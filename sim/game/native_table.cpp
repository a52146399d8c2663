#include "game/native_call.h"

#include <algorithm>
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

} // namespace

const NativeInfo* find_native(std::uint64_t hash) {
    const std::vector<NativeInfo>& table = natives_by_hash();
    const auto found = std::lower_bound(
        table.begin(), table.end(), hash,
        [](const NativeInfo& info, std::uint64_t value) { return info.hash < value; });
    return found != table.end() && found->hash == hash ? &*found : nullptr;
}

const NativeInfo* find_native_named(const char* name) {
    for (const NativeInfo& info : natives_by_hash()) {
        if (std::strcmp(info.name, name) == 0) {
            return &info;
        }
    }
    return nullptr;
}
