// Facts written once and held to where they are written again in another
// form: the plugin's keys, log name and menu window, which the simulator
// states on its own, against the plugin's sources; the banner the scenarios
// expect against the build's; the page's count of native calls against the
// session's; the scenario language's commands and conditions against
// docs/scenarios.md.
#include "driving.h"
#include "game/plugin_facts.h"
#include "scenario/grammar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string source_text(const std::string& path) {
    std::ifstream in(std::string(VARNEL_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The simulator never includes the plugin's sources, so its key table is
// held here to the constants the plugin reads its keys by, and the guide to
// the table.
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

    // docs/scenarios.md names them all, in the table's order.
    const std::string page = source_text("docs/scenarios.md");
    const std::size_t from = page.find("\nKeys: ");
    ASSERT_NE(from, std::string::npos);
    const std::string list = page.substr(from, page.find(", or any", from) - from);
    std::vector<std::string> documented;
    const std::regex name("`([A-Z0-9]+)`");
    for (auto at = std::sregex_iterator(list.begin(), list.end(), name);
         at != std::sregex_iterator(); ++at) {
        documented.push_back((*at)[1]);
    }
    std::vector<std::string> names_in_order;
    for (const KeyRow& key : key_rows) {
        names_in_order.push_back(key.name);
        if (key.other_name != nullptr) {
            names_in_order.push_back(key.other_name);
        }
    }
    EXPECT_EQ(documented, names_in_order);
}

// A constant of another part's source, by its name: the text after "NAME = "
// up to the semicolon, quotes and all.
std::string constant_in(const std::string& path, const std::string& name) {
    const std::string text = source_text(path);
    const std::regex constant(name + R"( = ([^;]+);)");
    std::smatch found;
    EXPECT_TRUE(std::regex_search(text, found, constant)) << name << " in " << path;
    return found.empty() ? std::string() : found[1].str();
}

// What the simulator states of the plugin on its own (plugin_facts.h) is what the plugin's sources
// say.
TEST(PluginFacts, TheLogsNameAndTheMenusInputWindowAreThePluginsOwn) {
    EXPECT_EQ(constant_in("src/core/event_log.cpp", "log_file_name"),
              '"' + std::string(log_file_name) + '"');
    EXPECT_EQ(constant_in("src/ui/menu.cpp", "input_window_ms"), std::to_string(menu_window_ms));
}

// The scenarios that expect the banner expect this build's.
TEST(PluginFacts, TheScenariosExpectThisBuildsBanner) {
    int banners = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VARNEL_SOURCE_DIR) + "/scenarios")) {
        const std::string path = "scenarios/" + entry.path().filename().string();
        std::istringstream lines(source_text(path));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("expect banner ", 0) == 0) {
                ++banners;
                EXPECT_EQ(line, "expect banner \"" + std::string(version_banner) + '"') << path;
            }
        }
    }
    EXPECT_GT(banners, 0);
}

// The page's button says how many native calls the session publishes.
TEST(PluginFacts, ThePageSaysHowManyNativeCallsItShows) {
    const std::string shown = constant_in("sim/live/game_child.cpp", "natives_shown");
    EXPECT_NE(source_text("sim/live/page.html").find("Show the last " + shown + " native calls"),
              std::string::npos)
        << shown;
}

// The first cells of the page's tables headed "| HEAD |", each a usage in
// backticks (a | inside one written \|), counted.
std::map<std::string, int> documented(const std::string& page, const std::string& head) {
    std::map<std::string, int> usages;
    std::istringstream lines(page);
    std::string line;
    bool in_table = false;
    while (std::getline(lines, line)) {
        if (line.rfind("| " + head + " |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (line.empty() || line[0] != '|') {
            in_table = false;
        }
        if (!in_table || line.rfind("|---", 0) == 0) {
            continue;
        }
        std::string cell;
        std::size_t at = 2;
        for (; at < line.size() && line.compare(at, 2, " |") != 0; ++at) {
            if (line.compare(at, 2, "\\|") == 0) {
                ++at;
            }
            cell += line[at];
        }
        EXPECT_TRUE(cell.size() > 2 && cell.front() == '`' && cell.back() == '`' &&
                    cell.find('`', 1) == cell.size() - 1)
            << head << " row is not one usage in backticks: " << line;
        ++usages[cell.substr(1, cell.size() - 2)];
    }
    return usages;
}

template <class Row> std::map<std::string, int> usages_of(std::span<const Row> rows) {
    std::map<std::string, int> usages;
    for (const Row& row : rows) {
        ++usages[row.usage];
        EXPECT_EQ(std::string(row.usage).rfind(std::string(row.name) + " ", 0) == 0 ||
                      row.usage == std::string(row.name),
                  true)
            << row.usage;
        EXPECT_NE(row.meaning[0], '\0') << row.usage;
    }
    return usages;
}

// docs/scenarios.md shows every command and condition the parser reads, each
// once and in the form --help prints, and nothing else.
TEST(ScenarioGrammar, TheGuideDocumentsTheParsersCommands) {
    const std::string page = source_text("docs/scenarios.md");
    EXPECT_EQ(documented(page, "Command"), usages_of(command_rows()));
    EXPECT_EQ(documented(page, "Condition"), usages_of(condition_rows()));
}

// --help prints the same rows: each usage at the start of a line, its
// meaning beside it or below it, no line past the 79th column.
TEST(ScenarioGrammar, HelpListsEveryRow) {
    const std::string help = "\n" + command_help() + condition_help();
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;
    }
    std::map<std::string, int> usages = usages_of(command_rows());
    usages.merge(usages_of(condition_rows()));
    for (const auto& [usage, count] : usages) {
        const std::size_t at = help.find("\n  " + usage);
        ASSERT_NE(at, std::string::npos) << usage;
        const char after = help[at + 3 + usage.size()];
        EXPECT_TRUE(after == ' ' || after == '\n') << usage;
    }
}

} // namespace
