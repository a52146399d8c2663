// A refusal changes nothing: every check is made before any folder is
// touched, and a comparison refused after its checks keeps the last good
// report.
#include "scenario/run_folder.h"
#include "scenario_support.h"

TEST(VarnelSimRefusals, ARefusedRunOrComparisonLeavesEveryFolderAsItWas) {
    const fs::path good = write_file("shot.scn", "wait 50ms\npicture shot\n");
    const fs::path typo = write_file("typo.scn", "wait 50ms\npicture shot\nwiat 1s\n");
    const fs::path not_a_library = write_file("notes.so", "not a library at all");
    // A 64-bit library, but no plugin: the game cannot start with it.
    const std::string no_plugin = "/lib/x86_64-linux-gnu/libm.so.6";
    struct Case {
        const char* what;
        std::string arguments; // OUT stands for the folder the earlier run made
        std::string message;
    };
    const std::string compare = "--compare " VARNEL_PLUGIN_LIB " ";
    const Case cases[] = {
        {"a run of a file with a typo", good.string() + " " + typo.string() + " --out OUT", "wiat"},
        {"a run with an option it does not know", "--out OUT --frobnicate " + good.string(),
         "unknown option"},
        {"a run of a build that is no library",
         "--plugin " + not_a_library.string() + " --out OUT " + good.string(), "notes.so is "},
        {"a comparison of a file with a typo", compare + typo.string() + " --out OUT/shot", "wiat"},
        {"a comparison with an option it does not know",
         compare + good.string() + " --frobnicate --out OUT/shot", "--frobnicate"},
        {"a comparison with a build that is no library",
         "--compare " + not_a_library.string() + " " + good.string() + " --out OUT/shot",
         "notes.so is "},
        {"a comparison whose build the game cannot start",
         "--compare " + no_plugin + " " + good.string() + " --out OUT/shot", "did not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = fresh_dir("refusals");
        std::string output;
        ASSERT_EQ(run_command("--out " + out.string() + " " + good.string(), output), 0) << output;
        ASSERT_EQ(
            run_command(compare + good.string() + " --out " + (out / "shot").string() + "-compared",
                        output),
            0)
            << output;
        // The comparison's folder is a run's folder too: the same rules, its own files.
        std::string arguments = c.arguments;
        if (c.arguments.rfind("--compare", 0) == 0) {
            arguments.replace(arguments.find("OUT/shot"), 8, (out / "shot-compared").string());
        } else {
            arguments.replace(arguments.find("OUT"), 3, out.string());
        }
        const auto before = folder_contents(out);
        EXPECT_EQ(run_command(arguments, output), 2) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(folder_contents(out), before);
    }
}
