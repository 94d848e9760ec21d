// The HUD's pictures: the four round buttons (hint, map, back, menu) in their four states, the
// minigame skip button and its timer bar, the bottom panel for the inventory and for a find
// list, the inventory's page arrows, and each item's icon in the bar and held at the mouse.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

// Draws the HUD's pictures from signed-distance shapes and writes each to images/hud/. A Shape
// gives a distance for a point, negative inside, and a Canvas::Paint gives the colour there; the
// picture functions layer shadow, rim, body and glyph in that order, since later fills cover
// earlier ones. States are passed as numbers 0 to 3, which also index kStates for the file names.
// WriteHudImages runs through the buttons, panels, arrows and items and returns one combined
// result. These colours are defined above kHudImages, so they are initialized before it.
const Rgba kNavy = Hex(0x1B2A4A), kDeepNavy = Hex(0x111A30), kCream = Hex(0xFBEED6), kGold = Hex(0xF3C05A);
const Rgba kBrass = Hex(0xC9A04E), kTeal = Hex(0x2A7F8A);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    // Clamping holds the end colours outside y0 to y1, which must differ because their difference
    // is the divisor. With 5 and 67, y = 36 gives an even mix.
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

using Shape = std::function<double(double, double)>;

// The glyph of each HUD button, about a centre of (36, 36) within a radius of 18.
Shape HudGlyph(const std::string& base) {
    // The returned lambdas capture this by value, so they stay valid after the function returns.
    const double c = 36;
    if (base == "IconHint") // a lit bulb
        return [=](double x, double y) {
            return std::fmin(SdCircle(x, y, c, c - 4, 11), SdRoundBox(x, y, c, c + 12, 6, 5, 2));
        };
    if (base == "IconMap") // a folded sheet
        return [=](double x, double y) {
            // Top and bottom edges zigzag together by 4, so the sheet stays 26 high at each fold:
            // 25 to 51 at its left edge, 21 to 47 at the next fold.
            return SdPolygon(x, y,
                             {c - 17, c - 11, c - 6, c - 15, c + 6, c - 11, c + 17, c - 15, c + 17, c + 11,
                              c + 6, c + 15, c - 6, c + 11, c - 17, c + 15});
        };
    if (base == "IconBack") // an arrow to the left
        return [=](double x, double y) {
            // The shaft starts at c - 6, inside the head whose base is at c - 3, so no gap shows
            // where they join.
            return std::fmin(SdCapsule(x, y, c - 6, c, c + 15, c, 3.5),
                             SdPolygon(x, y, {c - 17, c, c - 3, c - 13, c - 3, c + 13}));
        };
    // The menu: three bars.
    return [=](double x, double y) {
        // Starts far above any distance on the canvas, so the first bar replaces it. The bars
        // cover y 23 to 29, 33 to 39 and 43 to 49. Any name not matched above also ends up here.
        double d = 1e9;
        for (int k = -1; k <= 1; ++k)
            d = std::fmin(d, SdRoundBox(x, y, c, c + 10 * k, 15, 3, 2.5));
        return d;
    };
}

// state: 0 up, 1 over, 2 down, 3 disabled.
Canvas HudButtonPicture(const std::string& base, int state) {
    Canvas c(72, 72);
    const auto disc = [](double x, double y) { return SdCircle(x, y, 36, 36, 31); };
    c.Shadow(disc, 0, state == 2 ? 1 : 3, 4, Hex(0x000000, 0.5));
    const Rgba rim = state == 3 ? Hex(0x7A7A80) : state == 1 ? kGold : kBrass;
    // The rim is a full disc of radius 33; the radius 31 disc painted over it leaves a ring 2
    // pixels wide, so this must come first.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 36, 36, 33); }, Solid(rim));
    const Rgba top = state == 3 ? Hex(0x4A4E58) : state == 1 ? Hex(0x34507E) : Hex(0x2A3E64);
    const Rgba bottom = state == 3 ? Hex(0x30323A) : state == 2 ? kDeepNavy : kNavy;
    c.FillShape(disc, Vertical(top, bottom, 5, 67));
    const Rgba glyph = state == 3 ? Hex(0x9A9CA4) : state == 1 ? Hex(0xFFF4DC) : kCream;
    const Shape shape = HudGlyph(base);
    // Sampling the shape at x - 1, y - 1 moves the glyph one pixel right and down, which together
    // with the shorter shadow makes the button look pressed.
    const double shift = state == 2 ? 1 : 0;
    c.FillShape([=](double x, double y) { return shape(x - shift, y - shift); }, Solid(glyph));
    return c;
}

Canvas SkipButtonPicture(bool over) {
    Canvas c(160, 60);
    const auto body = [](double x, double y) { return SdRoundBox(x, y, 80, 28, 76, 24, 12); };
    c.Shadow(body, 0, 3, 4, Hex(0x000000, 0.5));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 80, 28, 78, 26, 13); },
                Solid(over ? kGold : kBrass));
    // The gradient's 4 to 52 matches the body's top and bottom, 28 - 24 and 28 + 24; change them
    // together.
    c.FillShape(body, Vertical(over ? Hex(0x34507E) : Hex(0x2A3E64), kNavy, 4, 52));
    // The empty track of the timer bar.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 80, 47, 61, 4, 3); }, Solid(kDeepNavy));
    return c;
}

Canvas SkipTimerPicture() {
    Canvas c(120, 8);
    // The fill is 118 by 6 and the button's track 122 by 8, so centred in the track it leaves 2
    // pixels at each end and 1 above and below. The colour follows x, so a cut-off part of the
    // picture keeps its own stretch of the gradient.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 60, 4, 59, 3, 3); },
                [](double x, double) { return Mix(kTeal, kGold, x / 120); });
    return c;
}

// The inventory's bar covers only its slots and arrows, with a tab for its label above the
// middle: the scene stays clickable at its sides. A find list's bar spans the screen.
Canvas PanelPicture(int height, bool forList) {
    Canvas c(1280, height);
    const double top = forList ? 10 : 22;
    const double half = forList ? 636 : 444;
    // The box starts at top and is 400 high, far past the canvas, so its lower corners and bottom
    // edge are cut off and the panel seems to rise from below. The inventory's bar covers x 196 to
    // 1084, the list's 4 to 1276.
    const auto bar = [=](double x, double y) { return SdRoundBox(x, y, 640, top + 200, half, 200, 18); };
    const auto tab = [](double x, double y) { return SdRoundBox(x, y, 640, 30, 76, 28, 12); };
    const auto shape = [=](double x, double y) {
        // The smaller distance joins bar and tab into one shape, so the outline drawn from it
        // below runs around both and leaves no line where they overlap. The tab starts at y 2, 20
        // above the bar.
        return forList ? bar(x, y) : std::fmin(bar(x, y), tab(x, y));
    };
    c.FillShape(shape, Vertical(Hex(0x2E4470, 0.96), Hex(0x121C34, 0.98), 0, height));
    c.FillShape([=](double x, double y) { return std::fabs(shape(x, y)) - 1.5; }, Solid(kBrass));
    if (!forList) {
        // The six slots of a page.
        for (int k = 0; k < 6; ++k) {
            // Centres run from 400 for k = 0 to 880 for k = 5, evenly around 640. A slot is 84
            // wide at a step of 96, leaving gaps of 12.
            const double cx = 640 + 96 * (k - 3) + 48;
            c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, top + 45, 42, 38, 10); },
                        Solid(Hex(0x0C1326, 0.55)));
        }
    }
    return c;
}

Canvas ArrowPicture(bool left, int state) {
    Canvas c(44, 60);
    const Rgba fill = state == 3 ? Hex(0x5A5C64) : state == 1 ? kGold : state == 2 ? Hex(0xB08A3E) : kBrass;
    // Mirrors the triangle about x = 22: the right arrow has its base at x 10 and tip at 36, the
    // left its base at 34 and tip at 8. The shadow repeats the fill's points, so edit both.
    const double s = left ? -1 : 1;
    c.Shadow(
        [=](double x, double y) {
            return SdPolygon(x, y, {22 - 12 * s, 10, 22 + 14 * s, 30, 22 - 12 * s, 50});
        },
        0, 2, 3, Hex(0x000000, 0.5));
    c.FillShape(
        [=](double x, double y) {
            return SdPolygon(x, y, {22 - 12 * s, 10, 22 + 14 * s, 30, 22 - 12 * s, 50});
        },
        Solid(fill));
    return c;
}

// The items, each a simple shape of its own drawn in a square of the given size.
Canvas ItemPicture(const std::string& item, int size) {
    Canvas c(size, size);
    // Shapes and paints below are laid out on a 64 by 64 grid. At size 96, k is 1.5, so pixel 48
    // samples grid position 32.
    const double k = size / 64.0;
    const auto scaled = [k](const Shape& shape) {
        return [=](double x, double y) { return shape(x / k, y / k); };
    };
    // Starts empty, and calling an empty std::function throws, so each branch has to assign it.
    // The paint may be left at its brass default.
    Shape shape;
    Canvas::Paint paint = Solid(kBrass);
    if (item == "rope") {
        shape = [](double x, double y) {
            // Two rings, 13 to 23 and 5 to 11 from the centre, leave a gap of 2 that reads as
            // separate coils.
            return std::fmin(std::fabs(SdCircle(x, y, 32, 30, 18)) - 5,
                             std::fabs(SdCircle(x, y, 32, 30, 8)) - 3);
        };
        paint = Solid(Hex(0xC8A064));
    } else if (item == "oil_can") {
        shape = [](double x, double y) {
            return std::fmin(
                SdRoundBox(x, y, 28, 40, 16, 16, 4),
                std::fmin(SdCapsule(x, y, 40, 32, 56, 14, 3), SdRoundBox(x, y, 28, 20, 6, 4, 1)));
        };
        paint = Vertical(Hex(0xA84A3A), Hex(0x6A2A22), 10, 56);
    } else if (item == "wick") {
        shape = [](double x, double y) { return SdCapsule(x, y, 20, 52, 44, 12, 4); };
        paint = Solid(kCream);
    } else if (item == "lens") {
        shape = [](double x, double y) { return SdCircle(x, y, 32, 32, 22); };
        paint = [](double x, double y) {
            return Mix(Hex(0xDDF2FF), Hex(0x6AA8D0), Clamp01((x + y - 20) / 70));
        };
    } else if (item == "keeper_key") {
        shape = [](double x, double y) {
            // The bow is a ring 7 to 13 from its centre; the shaft starts 10 out, in the middle of
            // that band, so the parts join.
            return std::fmin(
                std::fabs(SdCircle(x, y, 18, 32, 10)) - 3,
                std::fmin(SdCapsule(x, y, 28, 32, 56, 32, 3), SdRoundBox(x, y, 50, 39, 3, 6, 1)));
        };
        paint = Solid(kGold);
    } else if (item == "chest_key") { // the sea chest's small key, plainer than the keeper's
        shape = [](double x, double y) {
            return std::fmin(
                std::fabs(SdCircle(x, y, 22, 32, 8)) - 3,
                std::fmin(SdCapsule(x, y, 30, 32, 50, 32, 2.5), SdRoundBox(x, y, 46, 37, 2.5, 4, 1)));
        };
        paint = Solid(kBrass);
    } else if (item == "magnifier") {
        shape = [](double x, double y) {
            return std::fmin(std::fabs(SdCircle(x, y, 26, 26, 15)) - 3, SdCapsule(x, y, 37, 37, 54, 54, 4.5));
        };
        paint = Solid(Hex(0x8A6A3A));
    } else if (item == "brass_medal") {
        shape = [](double x, double y) {
            return std::fmin(SdCircle(x, y, 32, 40, 16), SdPolygon(x, y, {22, 6, 42, 6, 36, 26, 28, 26}));
        };
        paint = [](double, double y) {
            return y < 26 ? Hex(0xB03A3A) : Mix(kGold, kBrass, Clamp01((y - 24) / 32));
        };
    } else if (item == "fish_basket") {
        shape = [](double x, double y) {
            // Adding 100 below y = 28 pushes the lower half of the ellipse's ring outside the
            // shape, leaving only the arched handle above the basket's rim.
            return std::fmin(SdPolygon(x, y, {10, 28, 54, 28, 46, 56, 18, 56}),
                             std::fabs(SdEllipse(x, y, 32, 28, 18, 16)) - 2.5 + (y > 28 ? 100 : 0));
        };
        paint = Solid(Hex(0xA07840));
    } else if (item == "lamp") {
        shape = [](double x, double y) {
            return std::fmin(
                SdRoundBox(x, y, 32, 38, 13, 16, 5),
                std::fmin(SdRoundBox(x, y, 32, 56, 18, 4, 2), SdRoundBox(x, y, 32, 16, 9, 5, 2)));
        };
        // The inner box is 5 units smaller on each side than the lamp's body, so the gold pane
        // keeps a brass frame.
        paint = [](double x, double y) { return SdRoundBox(x, y, 32, 38, 8, 11, 4) < 0 ? kGold : kBrass; };
    } else { // the sea chart's missing piece
        // Any name without a branch of its own lands here, chart_piece among them, so a new item
        // in kItems needs a branch or it gets this picture.
        shape = [](double x, double y) { return SdPolygon(x, y, {10, 14, 50, 8, 56, 48, 16, 56}); };
        paint = Solid(Hex(0xE8D8A8));
    }
    c.Shadow(scaled(shape), 0, 2 * k, 3 * k, Hex(0x000000, 0.5));
    // The paint is sampled on the same grid as the shape, so details such as the medal's colour
    // change at y = 26 stay in place at both sizes.
    c.FillShape(scaled(shape), [=](double x, double y) { return paint(x / k, y / k); });
    return c;
}

const char* const kStates[] = {"Up", "Over", "Down", "Disabled"};
// Each name both picks the branch in ItemPicture and forms the file names, so the spelling must
// match there.
const char* const kItems[] = {"rope",        "oil_can",     "wick", "lens",        "keeper_key", "magnifier",
                              "brass_medal", "fish_basket", "lamp", "chart_piece", "chest_key"};

bool WriteHudImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/hud/";
    // The writes below stand to the left of "&& ok", so one failure makes the result false but the
    // remaining pictures are still written.
    bool ok = true;
    for (const char* base : {"IconHint", "IconMap", "IconBack", "IconMenu"})
        for (int state = 0; state < 4; ++state)
            ok = WriteCanvasPng(dataFolder, folder + base + kStates[state] + ".png",
                                HudButtonPicture(base, state)) &&
                 ok;
    ok = WriteCanvasPng(dataFolder, folder + "MinigameSkip.png", SkipButtonPicture(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "MinigameSkipOver.png", SkipButtonPicture(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "MinigameSkipTimer.png", SkipTimerPicture()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "UI_hudpanel_inventory.png", PanelPicture(112, false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "UI_hudpanel_hog.png", PanelPicture(150, true)) && ok;
    for (int state = 0; state < 4; ++state) {
        ok = WriteCanvasPng(dataFolder, folder + "LeftArrowButton" + kStates[state] + ".png",
                            ArrowPicture(true, state)) &&
             ok;
        ok = WriteCanvasPng(dataFolder, folder + "RightArrowButton" + kStates[state] + ".png",
                            ArrowPicture(false, state)) &&
             ok;
    }
    for (const char* item : kItems) {
        // Each item is redrawn at both sizes rather than enlarged, giving for example
        // icon_rope.png at 64 and icon_large_rope.png at 96 pixels.
        ok = WriteCanvasPng(dataFolder, folder + "icon_" + item + ".png", ItemPicture(item, 64)) && ok;
        ok = WriteCanvasPng(dataFolder, folder + "icon_large_" + item + ".png", ItemPicture(item, 96)) && ok;
    }
    return ok;
}

const ImageSetEntry kHudImages("hud", WriteHudImages);

} // namespace
