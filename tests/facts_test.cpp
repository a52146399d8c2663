// Facts written once and held to where they are written again in another
// form: the plugin's keys, which the simulator states on its own, against
// the plugin's list of them.
#include "game/plugin_facts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string source_text(const std::string& path) {
    std::ifstream in(std::string(VARNEL_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The simulator never includes the plugin's sources, so its key table is
// held here to the constants the plugin reads its keys by.
TEST(PluginFacts, TheKeysAreThePluginsKeys) {
    const std::string header = source_text("src/ui/keys.h");
    const std::regex constant(R"(constexpr int vk_\w+ = (0x[0-9A-Fa-f]+);)");
    std::multiset<int> plugin;
    for (auto at = std::sregex_iterator(header.begin(), header.end(), constant);
         at != std::sregex_iterator(); ++at) {
        plugin.insert(std::stoi((*at)[1], nullptr, 16));
    }
    std::multiset<int> simulator;
    std::set<std::string> names;
    for (const KeyRow& key : key_rows) {
        simulator.insert(key.code);
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
        if (key.other_name != nullptr) {
            EXPECT_TRUE(names.insert(key.other_name).second) << key.other_name;
        }
    }
    EXPECT_FALSE(plugin.empty());
    EXPECT_EQ(simulator, plugin);
}

} // namespace
