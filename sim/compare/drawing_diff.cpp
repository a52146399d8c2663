/*
 * Compares two drawings and describes their differences as sentences with pixel boxes. Texts go
 * through several matching passes, from strictest to loosest, then rectangles do the same; an item
 * paired in one pass is out of reach of the later ones, so the order of the passes decides what a
 * change is called. Positions are stored as shares of the screen and are turned into pixels with
 * the size of the frame they come from. Moved items are held back until both kinds are matched, so
 * that a rectangle and its text can be joined into one row. Whatever is still unpaired at the end
 * was removed or added.
 */
#include "compare/drawing_diff.h"

#include "compare/capture.h"
#include "game/text_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Differences under this many pixels are the same place.
constexpr float same_place_px = 0.05f;

// The width and height from the text metrics are shares of the screen, so they are scaled like the
// position. A centred text stores its middle as x: at x 0.5 on a 1280 px wide frame, a text 100 px
// wide starts at 640 - 50 = 590.
PixelBox text_box(const TextCommand& text, const FrameDrawing& frame) {
    const float w = text_width(text.text, text.style, frame.width, frame.height) *
                    static_cast<float>(frame.width);
    const float h =
        text_line_height(text.style.size, text.style.font) * static_cast<float>(frame.height);
    const float x = text.x * static_cast<float>(frame.width) - (text.style.centre ? w / 2 : 0);
    return {x, text.y * static_cast<float>(frame.height), w, h};
}

// A rectangle is stored by its centre, a box by its top-left corner, hence the half width and half
// height taken off.
PixelBox rect_box(const RectCommand& rect, const FrameDrawing& frame) {
    const float w = rect.width * static_cast<float>(frame.width);
    const float h = rect.height * static_cast<float>(frame.height);
    return {rect.centre_x * static_cast<float>(frame.width) - w / 2,
            rect.centre_y * static_cast<float>(frame.height) - h / 2, w, h};
}

// Gives the amount without its sign, since movement() puts the direction in words. Amounts close
// to a whole number lose their decimal: 2.04 gives "2 px", 1.5 gives "1.5 px". The limit equals
// same_place_px, so an amount that movement() lets through does not come out as "0 px".
std::string pixels(float amount) {
    char text[32];
    const float rounded = std::round(amount);
    if (std::fabs(amount - rounded) < 0.05f) {
        std::snprintf(text, sizeof text, "%d px", static_cast<int>(std::fabs(rounded)));
    } else {
        std::snprintf(text, sizeof text, "%.1f px", std::fabs(amount));
    }
    return text;
}

// "2 px down", "3 px left and 1 px up".
std::string movement(float dx, float dy) {
    // Stays empty when both distances are below same_place_px; the restyled text pass relies on
    // that to leave out "and moved".
    std::string out;
    if (std::fabs(dx) >= same_place_px) {
        out = pixels(dx) + (dx > 0 ? " right" : " left");
    }
    if (std::fabs(dy) >= same_place_px) {
        out += (out.empty() ? "" : " and ") + pixels(dy) + (dy > 0 ? " down" : " up");
    }
    return out;
}

// Sizes are compared exactly and as shares of the screen, not in pixels, so a rectangle keeps its
// look when just the screen size differs. The four colour components must all match.
bool same_look(const RectCommand& a, const RectCommand& b) {
    return a.width == b.width && a.height == b.height &&
           std::equal(a.colour, a.colour + 4, b.colour);
}

// Text longer than 60 bytes is cut to 57 plus three dots, so what stands between the quotes is at
// most 60 bytes.
std::string quoted(const std::string& text) {
    return "\"" + (text.size() > 60 ? text.substr(0, 57) + "..." : text) + "\"";
}

// A matched pair whose place changed: indices into the old and the new frame's list, and the way
// from old to new in pixels, positive to the right and down.
struct Moved {
    std::size_t old_index, new_index;
    float dx, dy;
};

// One pixel of slack on every side, so a text anchored right on the edge, or rounded just past it,
// still counts as on the rectangle.
bool inside(const PixelBox& box, float x, float y) {
    return x >= box.x - 1 && x <= box.x + box.w + 1 && y >= box.y - 1 && y <= box.y + box.h + 1;
}

} // namespace

std::vector<DrawingChange> drawing_changes(const FrameDrawing& old_frame,
                                           const FrameDrawing& new_frame) {
    std::vector<DrawingChange> changes;
    const float old_w = static_cast<float>(old_frame.width);
    const float old_h = static_cast<float>(old_frame.height);
    const float new_w = static_cast<float>(new_frame.width);
    const float new_h = static_cast<float>(new_frame.height);
    // This change belongs to no item, so both flags are false and the boxes stay empty. The
    // comparison goes on afterwards, with each frame scaled by its own size.
    if (old_frame.width != new_frame.width || old_frame.height != new_frame.height) {
        changes.push_back({"the screen changed from " + std::to_string(old_frame.width) + "x" +
                               std::to_string(old_frame.height) + " to " +
                               std::to_string(new_frame.width) + "x" +
                               std::to_string(new_frame.height),
                           false,
                           false,
                           {},
                           {}});
    }

    // Texts: the same first, then the same text and style elsewhere (moved),
    // then the same text restyled, then another text in the same place.
    std::vector<bool> old_text_done(old_frame.texts.size()), new_text_done(new_frame.texts.size());
    // Filled by the second text pass but reported after the rectangles, because a moved text may
    // turn out to belong to a moved rectangle.
    std::vector<Moved> moved_texts;
    // Runs one pass: each old text still free takes the first free new text that fits, in drawing
    // order. Marking both sides keeps an item from being in two pairs, and setting
    // old_text_done[i] also ends the inner loop. Equal texts pair off in order: with two old "OK"
    // and three new ones, one new "OK" is left over.
    const auto match_texts = [&](auto matches, auto on_match) {
        for (std::size_t i = 0; i < old_frame.texts.size(); ++i) {
            for (std::size_t j = 0; j < new_frame.texts.size() && !old_text_done[i]; ++j) {
                if (!new_text_done[j] && matches(old_frame.texts[i], new_frame.texts[j])) {
                    old_text_done[i] = new_text_done[j] = true;
                    on_match(i, j);
                }
            }
        }
    };
    // The first argument must be from the old frame and the second from the new one, since each is
    // scaled by its own frame's size.
    const auto same_position = [&](const TextCommand& a, const TextCommand& b) {
        return std::fabs(a.x * old_w - b.x * new_w) < same_place_px &&
               std::fabs(a.y * old_h - b.y * new_h) < same_place_px;
    };
    // Unchanged texts are taken out first and reported nowhere. Without this pass a text that
    // stayed put could be paired with a twin elsewhere and be called moved.
    match_texts(
        [&](const TextCommand& a, const TextCommand& b) {
            return a.text == b.text && same_style(a.style, b.style) && same_position(a, b);
        },
        [](std::size_t, std::size_t) {});
    // Pairs left here differ in place by at least same_place_px in one direction, as the pass
    // before took the others, so movement() has something to say about them.
    match_texts(
        [&](const TextCommand& a, const TextCommand& b) {
            return a.text == b.text && same_style(a.style, b.style);
        },
        [&](std::size_t i, std::size_t j) {
            moved_texts.push_back({i, j,
                                   new_frame.texts[j].x * new_w - old_frame.texts[i].x * old_w,
                                   new_frame.texts[j].y * new_h - old_frame.texts[i].y * old_h});
        });
    // Adds a change that has a box in both frames, each measured with its own frame's size.
    const auto both = [&](std::size_t i, std::size_t j, const std::string& what) {
        changes.push_back({what, true, true, text_box(old_frame.texts[i], old_frame),
                           text_box(new_frame.texts[j], new_frame)});
    };
    // The texts still free have no partner of the same style, so an equal text here means another
    // style, perhaps in another place too.
    match_texts([&](const TextCommand& a, const TextCommand& b) { return a.text == b.text; },
                [&](std::size_t i, std::size_t j) {
                    const std::string moved =
                        movement(new_frame.texts[j].x * new_w - old_frame.texts[i].x * old_w,
                                 new_frame.texts[j].y * new_h - old_frame.texts[i].y * old_h);
                    both(i, j,
                         "text " + quoted(old_frame.texts[i].text) + " restyled" +
                             (moved.empty() ? "" : " and moved " + moved));
                });
    // The loosest text pass: whatever now stands at the same position is taken for the old text's
    // replacement. It must come last, or a text that moved onto another's place would be read as a
    // change of wording.
    match_texts(same_position, [&](std::size_t i, std::size_t j) {
        both(i, j,
             "text " + quoted(old_frame.texts[i].text) + " became " +
                 quoted(new_frame.texts[j].text));
    });

    // Rectangles: the same, then the same look elsewhere (moved), then
    // another look in the same place.
    std::vector<bool> old_rect_done(old_frame.rects.size()), new_rect_done(new_frame.rects.size());
    std::vector<Moved> moved_rects;
    // Works as match_texts does, with its own marks for the rectangles.
    const auto match_rects = [&](auto matches, auto on_match) {
        for (std::size_t i = 0; i < old_frame.rects.size(); ++i) {
            for (std::size_t j = 0; j < new_frame.rects.size() && !old_rect_done[i]; ++j) {
                if (!new_rect_done[j] && matches(old_frame.rects[i], new_frame.rects[j])) {
                    old_rect_done[i] = new_rect_done[j] = true;
                    on_match(i, j);
                }
            }
        }
    };
    const auto rect_dx = [&](std::size_t i, std::size_t j) {
        return new_frame.rects[j].centre_x * new_w - old_frame.rects[i].centre_x * old_w;
    };
    const auto rect_dy = [&](std::size_t i, std::size_t j) {
        return new_frame.rects[j].centre_y * new_h - old_frame.rects[i].centre_y * old_h;
    };
    // The same place: the same centre, or the same top-left corner.
    const auto rect_same_place = [&](const RectCommand& a, const RectCommand& b) {
        // The corner matters for a rectangle that grows from a fixed edge: from x 100 and width 50
        // to width 80, its centre goes from 125 to 140 while the left edge stays at 100.
        const PixelBox old_box = rect_box(a, old_frame), new_box = rect_box(b, new_frame);
        const auto near = [](float p, float q) { return std::fabs(p - q) < same_place_px; };
        return (near(old_box.x + old_box.w / 2, new_box.x + new_box.w / 2) &&
                near(old_box.y + old_box.h / 2, new_box.y + new_box.h / 2)) ||
               (near(old_box.x, new_box.x) && near(old_box.y, new_box.y));
    };
    match_rects([&](const RectCommand& a,
                    const RectCommand& b) { return same_look(a, b) && rect_same_place(a, b); },
                [](std::size_t, std::size_t) {});
    // Distances are measured between centres; as the sizes are equal shares, this is the way the
    // whole rectangle went.
    match_rects([&](const RectCommand& a, const RectCommand& b) { return same_look(a, b); },
                [&](std::size_t i, std::size_t j) {
                    moved_rects.push_back({i, j, rect_dx(i, j), rect_dy(i, j)});
                });
    // Rectangles have no text to be known by, so they go by their place in the drawing order,
    // counted from 1.
    const auto rect_name = [](std::size_t i) { return "rectangle " + std::to_string(i + 1); };
    // No two rectangles of the same look are left by now, so at least one of resized and
    // recoloured is true, and the last branch can say " recoloured" without asking.
    match_rects(rect_same_place, [&](std::size_t i, std::size_t j) {
        const RectCommand& a = old_frame.rects[i];
        const RectCommand& b = new_frame.rects[j];
        const bool resized = a.width != b.width || a.height != b.height;
        const bool recoloured = !std::equal(a.colour, a.colour + 4, b.colour);
        changes.push_back({rect_name(i) + (resized && recoloured ? " resized and recoloured"
                                           : resized             ? " resized"
                                                                 : " recoloured"),
                           true, true, rect_box(a, old_frame), rect_box(b, new_frame)});
    });

    // A rectangle and the text on it that moved alike are one row.
    std::vector<bool> text_in_row(moved_texts.size());
    // Each moved rectangle takes at most one moved text: the first free one that went the same
    // way, within same_place_px, and whose anchor lay on the rectangle in the old frame. Further
    // texts on it are reported by themselves below.
    for (const Moved& rect : moved_rects) {
        const PixelBox old_box = rect_box(old_frame.rects[rect.old_index], old_frame);
        std::string what = rect_name(rect.old_index);
        for (std::size_t k = 0; k < moved_texts.size(); ++k) {
            const Moved& text = moved_texts[k];
            const TextCommand& old_text = old_frame.texts[text.old_index];
            if (!text_in_row[k] && std::fabs(text.dx - rect.dx) < same_place_px &&
                std::fabs(text.dy - rect.dy) < same_place_px &&
                inside(old_box, old_text.x * old_w, old_text.y * old_h)) {
                text_in_row[k] = true;
                // The text names the row and the rectangle follows in brackets, as in: row "Play"
                // (rectangle 3) moved 2 px down.
                what = "row " + quoted(old_text.text) + " (" + what + ")";
                break;
            }
        }
        changes.push_back({what + " moved " + movement(rect.dx, rect.dy), true, true, old_box,
                           rect_box(new_frame.rects[rect.new_index], new_frame)});
    }
    // Moved texts that no rectangle claimed.
    for (std::size_t k = 0; k < moved_texts.size(); ++k) {
        if (!text_in_row[k]) {
            const Moved& text = moved_texts[k];
            both(text.old_index, text.new_index,
                 "text " + quoted(old_frame.texts[text.old_index].text) + " moved " +
                     movement(text.dx, text.dy));
        }
    }

    // What no pass paired exists on one side only: old items are removed, new items are added, and
    // the box of the other side stays empty.
    for (std::size_t i = 0; i < old_frame.texts.size(); ++i) {
        if (!old_text_done[i]) {
            changes.push_back({"text " + quoted(old_frame.texts[i].text) + " removed",
                               true,
                               false,
                               text_box(old_frame.texts[i], old_frame),
                               {}});
        }
    }
    for (std::size_t j = 0; j < new_frame.texts.size(); ++j) {
        if (!new_text_done[j]) {
            changes.push_back({"text " + quoted(new_frame.texts[j].text) + " added",
                               false,
                               true,
                               {},
                               text_box(new_frame.texts[j], new_frame)});
        }
    }
    for (std::size_t i = 0; i < old_frame.rects.size(); ++i) {
        if (!old_rect_done[i]) {
            changes.push_back({rect_name(i) + " removed",
                               true,
                               false,
                               rect_box(old_frame.rects[i], old_frame),
                               {}});
        }
    }
    for (std::size_t j = 0; j < new_frame.rects.size(); ++j) {
        if (!new_rect_done[j]) {
            // The number counts the new frame's rectangles, unlike in the other messages, where it
            // counts the old frame's; "(new)" tells them apart.
            changes.push_back({"rectangle " + std::to_string(j + 1) + " (new) added",
                               false,
                               true,
                               {},
                               rect_box(new_frame.rects[j], new_frame)});
        }
    }
    return changes;
}
