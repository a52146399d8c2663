// Frame pictures: an SVG of what a frame drew, placed as the game places it,
// and a PNG of it where a converter is installed.
#include "picture/frame_picture.h"
#include "platform/files.h"
#include "ui_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct PlacedText {
    float x = 0.0f;
    float y = 0.0f;
    std::string attributes;         // the group's, after its placement
    std::vector<std::string> lines; // one <text> per laid-out line
};

// Each text of the picture: its group's translation is where the game put it.
std::map<std::string, PlacedText> texts_in(const std::string& svg) {
    std::map<std::string, PlacedText> found;
    const std::regex group(
        R"re(<g transform="translate\(([-0-9.]+) ([-0-9.]+)\)"([^>]*)>\n((?:<text[^\n]*\n)+)</g>)re");
    const std::regex line(R"(<text[^>]*>([^<]*)</text>)");
    for (auto g = std::sregex_iterator(svg.begin(), svg.end(), group); g != std::sregex_iterator();
         ++g) {
        PlacedText text{std::stof((*g)[1]), std::stof((*g)[2]), (*g)[3], {}};
        const std::string body = (*g)[4];
        for (auto l = std::sregex_iterator(body.begin(), body.end(), line);
             l != std::sregex_iterator(); ++l) {
            text.lines.push_back((*l)[1]);
        }
        // A shadow repeats the lines; the text proper is the last set.
        std::string whole;
        for (std::size_t i = 0; i < text.lines.size(); ++i) {
            whole += (i > 0 ? " " : "") + text.lines[i];
        }
        found[whole] = text;
    }
    return found;
}

struct PlacedRect {
    float x, y, width, height;
    std::string fill;
};

std::vector<PlacedRect> rects_in(const std::string& svg) {
    std::vector<PlacedRect> found;
    const std::regex rect(R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" )re"
                          R"re(height="([-0-9.]+)" fill="(#[0-9a-f]{6})")re");
    for (auto r = std::sregex_iterator(svg.begin(), svg.end(), rect); r != std::sregex_iterator();
         ++r) {
        found.push_back({std::stof((*r)[1]), std::stof((*r)[2]), std::stof((*r)[3]),
                         std::stof((*r)[4]), (*r)[5]});
    }
    return found;
}

std::unique_ptr<Sim> offer_on_screen() {
    auto sim = start_ui(menu_setup("Respond to Suspicious Vehicle", {"Accept", "Decline"}, true));
    EXPECT_TRUE(sim->run_frames(1)) << sim->failure();
    return sim;
}

// A vertical menu over the status lines and a notification, as during the duty start.
std::unique_ptr<Sim> duty_menu_on_screen() {
    UiPluginSetup setup =
        menu_setup("Select Officer", {"Male LSPD", "Female LSPD", "Highway Patrol",
                                      "Female Sheriff", "Male Sheriff", "Female Ranger"});
    setup.start_index = 2;
    setup.on_duty = true;
    setup.action_count = 1;
    setup.actions[0] = {1, UiActionKind::notify, "Backup requested", 3500};
    auto sim = start_ui(setup);
    EXPECT_TRUE(sim->run_frames(1)) << sim->failure();
    return sim;
}

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Pictures go to VARNEL_PICTURE_DIR when it is set, to look at; else to a
// temporary folder removed afterwards.
fs::path picture_dir() {
    if (const char* dir = std::getenv("VARNEL_PICTURE_DIR")) {
        fs::create_directories(dir);
        return dir;
    }
    // A folder of this run's own: every build's tests run at once on one
    // machine, and another run's clean-up must not take these pictures.
    const fs::path dir = make_temp_dir("varnel-pictures");
    EXPECT_FALSE(dir.empty()) << temp_dir_problem();
    return dir;
}

bool converter_installed() { return std::system("command -v rsvg-convert > /dev/null 2>&1") == 0; }

} // namespace

TEST(Picture, SvgHoldsTheMenusTextsWhereTheLayoutPutsThem) {
    auto sim = offer_on_screen();
    const std::string svg = frame_svg(sim->world().screen.current, 1920, 1080);
    EXPECT_NE(svg.find("width=\"1920\" height=\"1080\""), std::string::npos);
    const auto texts = texts_in(svg);
    const float bar_top = 820.0f + 0.00278f * 1080.0f;
    const struct {
        const char* text;
        float x;
        float y;
    } expected[] = {
        {"Respond to Suspicious Vehicle", 5.0f, 720.0f + 0.00278f * 1080.0f + 15.0f - 5.4f},
        {"Accept", 835.0f + 7.0f, bar_top + 11.0f - 5.4f},
        {"Decline", 585.0f + 9.0f, bar_top + 9.0f - 5.4f},
    };
    for (const auto& e : expected) {
        ASSERT_EQ(texts.count(e.text), 1u) << e.text;
        EXPECT_NEAR(texts.at(e.text).x, e.x, 0.01f) << e.text;
        EXPECT_NEAR(texts.at(e.text).y, e.y, 0.01f) << e.text;
        EXPECT_EQ(texts.at(e.text).attributes.find("text-anchor"), std::string::npos) << e.text;
    }

    const auto rects = rects_in(svg);
    auto bar_at = [&](float x, const char* fill) {
        for (const PlacedRect& rect : rects) {
            if (std::fabs(rect.x - x) < 0.01f && rect.fill == fill) {
                return &rect;
            }
        }
        return static_cast<const PlacedRect*>(nullptr);
    };
    const PlacedRect* accept = bar_at(835.0f, "#0091ff");
    const PlacedRect* decline = bar_at(585.0f, "#c8c8c8");
    const PlacedRect* title = bar_at(0.0f, "#000000");
    ASSERT_TRUE(accept && decline && title);
    EXPECT_NEAR(accept->y, bar_top, 0.01f);
    EXPECT_NEAR(accept->width, 250.0f, 0.01f);
    EXPECT_NEAR(decline->y, bar_top, 0.01f);
    // Bars are painted first, texts over them.
    EXPECT_LT(svg.rfind("<rect"), svg.find("<text"));
}

TEST(Picture, CentredTextsStandOnTheirMiddleWithAlphaAndNoEdge) {
    auto sim = duty_menu_on_screen();
    const auto texts = texts_in(frame_svg(sim->world().screen.current, 1920, 1080));
    ASSERT_EQ(texts.count(banner_line_text), 1u);
    const PlacedText& banner = texts.at(banner_line_text);
    EXPECT_NEAR(banner.x, 960.0f, 0.01f);
    EXPECT_NEAR(banner.y, 0.95f * 1080.0f, 0.01f);
    EXPECT_NE(banner.attributes.find("text-anchor=\"middle\""), std::string::npos);
    const std::string svg = frame_svg(sim->world().screen.current, 1920, 1080);
    // Banner: blue at alpha 200. The plugin asks for a black edge, but the
    // game's set_text_edge does nothing, so no text has a stroke.
    EXPECT_NE(svg.find("fill=\"#0091ff\" fill-opacity=\"0.784\">"), std::string::npos);
    EXPECT_EQ(svg.find("stroke"), std::string::npos);
    EXPECT_EQ(texts.count("Backup requested"), 1u);
    EXPECT_EQ(texts.count("Unavailable"), 1u);
}

TEST(Picture, WrappedTextIsDrawnLineByLine) {
    std::string long_label;
    while (long_label.size() < 500) {
        long_label += "Suspicious vehicle reported near the pier ";
    }
    auto sim = start_ui(menu_setup("Select Officer", {long_label.c_str(), "Male LSPD"}));
    ASSERT_TRUE(sim->run_frames(1)) << sim->failure();
    std::size_t wrapped = 0;
    for (const auto& [text, placed] :
         texts_in(frame_svg(sim->world().screen.current, 1920, 1080))) {
        if (placed.lines.size() == 2) {
            ++wrapped;
        }
    }
    EXPECT_EQ(wrapped, 1u);
}

TEST(Picture, PngOfAMenuOverTheStatusLinesAndOfTheOffer) {
    if (!converter_installed()) {
        GTEST_SKIP() << "no rsvg-convert here";
    }
    const fs::path dir = picture_dir();
    // One session at a time: each picture's run ends before the next starts.
    const struct {
        const char* file;
        std::unique_ptr<Sim> (*run)();
    } pictures[] = {{"duty-menu.png", duty_menu_on_screen}, {"offer.png", offer_on_screen}};
    for (const auto& picture : pictures) {
        const fs::path path = dir / picture.file;
        {
            auto sim = picture.run();
            ASSERT_EQ(write_frame_png(sim->world().screen.current, 1920, 1080, path.string()),
                      Conversion::done)
                << path;
        }
        const std::string png = read_file(path);
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        // The header's width and height, big-endian, after the chunk's length and type.
        auto be32 = [&](std::size_t at) {
            return (static_cast<unsigned char>(png[at]) << 24) |
                   (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) |
                   static_cast<unsigned char>(png[at + 3]);
        };
        EXPECT_EQ(be32(16), 1920);
        EXPECT_EQ(be32(20), 1080);
        EXPECT_FALSE(fs::exists(path.string() + ".svg.tmp"));
    }
    if (std::getenv("VARNEL_PICTURE_DIR") == nullptr) {
        fs::remove_all(dir);
    }
}

TEST(Picture, PngWithoutAConverterIsRefused) {
    auto sim = offer_on_screen();
    const fs::path dir = make_temp_dir("varnel-no-converter");
    ASSERT_FALSE(dir.empty()) << temp_dir_problem();
    const fs::path path = dir / "no-converter.png";
    EXPECT_EQ(write_frame_png(sim->world().screen.current, 1920, 1080, path.string(),
                              "varnel-no-such-converter"),
              Conversion::no_converter);
    EXPECT_FALSE(fs::exists(path.string() + ".svg.tmp"));
    remove_dir_tree(dir.string());
}
