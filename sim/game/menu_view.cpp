/*
 * Rebuilds menus from the texts and rectangles of one frame. Each rectangle is paired with the
 * text drawn just before it, the pair is classed by font and colour, and a title opens a menu that
 * collects the items after it. The next title, or the end of the frame, closes the menu, which is
 * when its layout and item order are settled.
 */
#include "game/menu_view.h"

#include <algorithm>
#include <cmath>

namespace {

enum class LineKind { title, item, highlighted, other };

// Compares red, green and blue only; the fourth value is ignored, so a bar matches at any opacity.
bool colour_is(const int (&colour)[4], int r, int g, int b) {
    return colour[0] == r && colour[1] == g && colour[2] == b;
}

LineKind kind_of(const TextCommand& text, const RectCommand& bar) {
    if (text.style.font == 1 && colour_is(bar.colour, 0, 0, 0)) {
        return LineKind::title;
    }
    if (colour_is(bar.colour, 0, 145, 255) && colour_is(text.style.colour, 0, 0, 0)) {
        return LineKind::highlighted;
    }
    if (colour_is(bar.colour, 200, 200, 200)) {
        return LineKind::item;
    }
    return LineKind::other;
}

MenuLineView line_view(const TextCommand& text, const RectCommand& bar, int w, int h) {
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    MenuLineView line;
    line.text = text.text;
    line.text_x = text.x * fw;
    line.text_y = text.y * fh;
    // A bar is given by its centre in fractions of the screen. With centre_x 0.5, width 0.2 and a
    // screen 1280 wide, left is (0.5 - 0.1) * 1280 = 512.
    line.left = (bar.centre_x - bar.width * 0.5f) * fw;
    line.top = (bar.centre_y - bar.height * 0.5f) * fh;
    line.width = bar.width * fw;
    line.height = bar.height * fh;
    std::copy(std::begin(text.style.colour), std::end(text.style.colour), line.text_colour);
    std::copy(std::begin(bar.colour), std::end(bar.colour), line.bar_colour);
    line.text_size = text.style.size;
    line.font = text.style.font;
    return line;
}

// A menu still being collected. is_highlighted runs parallel to view.items in drawing order, so
// both must be appended to together.
struct Pending {
    MenuView view;
    std::vector<bool> is_highlighted;
};

// Items stacked under the title share its left edge; a row spreads them out.
void finish(Pending& pending, std::vector<MenuView>& menus) {
    MenuView& view = pending.view;
    // A title with no items under it is dropped and never reaches the list.
    if (view.items.empty()) {
        return;
    }
    bool stacked = true;
    for (const MenuLineView& item : view.items) {
        stacked = stacked && std::fabs(item.left - view.title_line.left) < 0.5f;
    }
    view.layout = stacked ? MenuViewLayout::vertical : MenuViewLayout::horizontal;

    std::vector<std::size_t> order(view.items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Sorts indices rather than items, so is_highlighted can still be looked up by drawing order.
    // Items drawn at tops 120, 80 and 100 give the order 1, 2, 0; if the first drawn was
    // highlighted, its index becomes 2.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return stacked ? view.items[a].top < view.items[b].top
                       : view.items[a].left > view.items[b].left;
    });
    std::vector<MenuLineView> items;
    for (std::size_t i : order) {
        if (pending.is_highlighted[i]) {
            view.highlighted = static_cast<int>(items.size());
            view.highlighted_label = view.items[i].text;
        }
        view.labels.push_back(view.items[i].text);
        items.push_back(view.items[i]);
    }
    view.items = std::move(items);
    menus.push_back(std::move(view));
}

} // namespace

std::vector<MenuView> menus_on_screen(const FrameDrawing& frame) {
    // A menu line is a text followed at once by its bar, in drawing order.
    std::vector<MenuView> menus;
    std::optional<Pending> pending;
    for (const RectCommand& bar : frame.rects) {
        const auto text =
            std::find_if(frame.texts.begin(), frame.texts.end(),
                         [&](const TextCommand& t) { return t.sequence + 1 == bar.sequence; });
        if (text == frame.texts.end()) {
            continue;
        }
        const LineKind kind = kind_of(*text, bar);
        if (kind == LineKind::other) {
            continue;
        }
        const MenuLineView line = line_view(*text, bar, frame.width, frame.height);
        if (kind == LineKind::title) {
            if (pending) {
                finish(*pending, menus);
            }
            pending.emplace();
            pending->view.title = line.text;
            pending->view.title_line = line;
        } else if (pending) {
            pending->view.items.push_back(line);
            pending->is_highlighted.push_back(kind == LineKind::highlighted);
        }
    }
    if (pending) {
        finish(*pending, menus);
    }
    return menus;
}

std::optional<MenuView> menu_on_screen(const FrameDrawing& frame) {
    std::vector<MenuView> menus = menus_on_screen(frame);
    if (menus.empty()) {
        return std::nullopt;
    }
    return std::move(menus.front());
}
