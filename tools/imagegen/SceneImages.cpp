// The pictures every scene may show, whatever the scene: the twelve cursors over scene
// entities (the game's pointer with a badge telling what a click does), the dialog and
// tooltip panels, the glint of a shine, the cleared badge and the achievement animation's glow
// and keepsake.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

const Rgba kDeepNavy = Hex(0x111A30), kNavy = Hex(0x1B2A4A), kCream = Hex(0xFBEED6), kGold = Hex(0xF3C05A);
const Rgba kAmber = Hex(0xE8923C), kTeal = Hex(0x2A7F8A), kBrass = Hex(0xC9A04E);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// The game's pointer, its tip at (1, 1).
double Pointer(double x, double y) {
    return SdPolygon(x, y, {1, 1, 1, 22, 6.5, 17, 10.5, 26, 14, 24.5, 10, 15.5, 17, 15.5});
}

// The badge's glyphs, drawn around (33, 33) within a radius of 10.
double Glyph(int cursor, double x, double y) {
    const double cx = 33, cy = 33;
    switch (cursor) {
    case 0: // walk: two footprints
        return std::fmin(SdEllipse(x, y, cx - 4, cy + 3, 3, 5), SdEllipse(x, y, cx + 4, cy - 3, 3, 5));
    case 1: // look: an eye
        return std::fmin(std::fabs(SdEllipse(x, y, cx, cy, 9, 5.5)) - 1.3, SdCircle(x, y, cx, cy, 2.8));
    case 2: { // take: an open hand
        double d = SdCircle(x, y, cx, cy + 3, 5.5);
        for (int k = 0; k < 4; ++k)
            d = std::fmin(d, SdCapsule(x, y, cx - 4.5 + k * 3, cy + 1, cx - 5.5 + k * 3.6, cy - 8, 1.4));
        return std::fmin(d, SdCapsule(x, y, cx - 4, cy + 4, cx - 9, cy, 1.4));
    }
    case 3: { // use: a gear
        const double angle = std::atan2(y - cy, x - cx);
        const double r = 6.5 + 2.2 * (std::cos(8 * angle) > 0 ? 1 : 0);
        return std::fmax(std::hypot(x - cx, y - cy) - r, -SdCircle(x, y, cx, cy, 2.5));
    }
    case 4: // leave: an arrow to the right
        return std::fmin(SdCapsule(x, y, cx - 8, cy, cx + 4, cy, 1.8),
                         SdPolygon(x, y, {cx + 2, cy - 6, cx + 9, cy, cx + 2, cy + 6}));
    case 5: // puzzle: a dial and its needle
        return std::fmin(std::fabs(SdCircle(x, y, cx, cy, 8)) - 1.4,
                         SdCapsule(x, y, cx, cy, cx + 4, cy - 5, 1.4));
    case 6: // map: a folded sheet
        return SdPolygon(x, y,
                         {cx - 9, cy - 6, cx - 3, cy - 8, cx + 3, cy - 6, cx + 9, cy - 8, cx + 9, cy + 6,
                          cx + 3, cy + 8, cx - 3, cy + 6, cx - 9, cy + 8});
    case 7: // search: a magnifier
        return std::fmin(std::fabs(SdCircle(x, y, cx - 2, cy - 2, 5.5)) - 1.5,
                         SdCapsule(x, y, cx + 2, cy + 2, cx + 8, cy + 8, 2));
    case 8: { // a hidden-object picture: a star
        const double angle = std::atan2(y - cy, x - cx);
        const double r = 4 + 5 * std::pow(std::fabs(std::cos(2.5 * angle)), 3);
        return std::hypot(x - cx, y - cy) - r;
    }
    case 9: // talk: a speech bubble
        return std::fmin(SdRoundBox(x, y, cx, cy - 2, 9, 6, 3),
                         SdPolygon(x, y, {cx - 4, cy + 3, cx + 1, cy + 3, cx - 5, cy + 9}));
    case 10: // a remark: an "i"
        return std::fmin(SdCircle(x, y, cx, cy - 6, 1.8), SdCapsule(x, y, cx, cy - 1, cx, cy + 7, 1.8));
    default: // an item: a bag
        return std::fmin(SdRoundBox(x, y, cx, cy + 2, 7, 6, 2.5),
                         std::fabs(SdCircle(x, y, cx, cy - 5, 3.5)) - 1.2);
    }
}

Canvas SceneCursor(int cursor) {
    Canvas c(48, 48);
    c.Shadow(Pointer, 1.5, 2, 1.5, Hex(0x000000, 0.4));
    c.FillShape([](double x, double y) { return Pointer(x, y) - 1.3; }, Solid(kDeepNavy));
    c.FillShape(Pointer, Solid(kCream));
    const auto badge = [](double x, double y) { return SdCircle(x, y, 33, 33, 13); };
    const Rgba colour = cursor == 4 ? kTeal : cursor == 9 || cursor == 10 ? kNavy : kAmber;
    c.Shadow(badge, 1, 2, 2, Hex(0x000000, 0.35));
    c.FillShape(badge, Vertical(Mix(colour, kCream, 0.25), colour, 20, 46));
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 33, 33, 13)) - 0.8; },
                Solid(kDeepNavy));
    c.FillShape([cursor](double x, double y) { return Glyph(cursor, x, y); }, Solid(kCream));
    return c;
}

// A rounded panel of night blue with a gold rim.
Canvas Panel(int width, int height) {
    Canvas c(width, height);
    const double hw = width / 2.0 - 8, hh = height / 2.0 - 8;
    const auto body = [=](double x, double y) {
        return SdRoundBox(x, y, width / 2.0, height / 2.0, hw, hh, 18);
    };
    c.Shadow(body, 0, 4, 6, Hex(0x000000, 0.45));
    c.FillShape(body, Vertical(Hex(0x243760, 0.94), Hex(0x111A30, 0.94), 0, height));
    c.FillShape([=](double x, double y) { return std::fabs(body(x, y) + 4) - 1.2; },
                Solid(Hex(0xF3C05A, 0.8)));
    return c;
}

// The nine parts of the text box: the corners' side and the middle's.
constexpr int kBoxSide = 16;
constexpr int kBoxMiddle = 32;

// The panel's look with tighter corners, square, cut into the text box's parts.
Canvas BoxPanel(int side) {
    Canvas c(side, side);
    const double half = side / 2.0;
    const auto body = [=](double x, double y) {
        return SdRoundBox(x, y, half, half, half - 5, half - 5, 10);
    };
    c.Shadow(body, 0, 2, 3, Hex(0x000000, 0.45));
    c.FillShape(body, Solid(Hex(0x1A2948, 0.94)));
    c.FillShape([=](double x, double y) { return std::fabs(body(x, y) + 3) - 1.0; },
                Solid(Hex(0xF3C05A, 0.8)));
    return c;
}

// A four-pointed star of light.
Canvas Glint() {
    Canvas c(24, 24);
    c.Fill([](double x, double y) {
        const double dx = std::fabs(x - 12), dy = std::fabs(y - 12);
        const double star = std::exp(-dx * dy / 3.0) * std::exp(-std::hypot(dx, dy) / 7.0);
        return Hex(0xFFF6D8, Clamp01(star * 1.4));
    });
    return c;
}

// A gold seal with a tick: the scene is done.
Canvas ClearBadge() {
    Canvas c(120, 120);
    const auto seal = [](double x, double y) {
        const double angle = std::atan2(y - 60, x - 60);
        return std::hypot(x - 60, y - 60) - (50 + 3 * std::cos(16 * angle));
    };
    c.Shadow(seal, 0, 3, 5, Hex(0x000000, 0.4));
    c.FillShape(seal, Vertical(Hex(0xF8D784), Hex(0xC98A2E), 10, 110));
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 60, 60, 38)) - 1.5; },
                Solid(Hex(0x8A5A1C)));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCapsule(x, y, 42, 62, 55, 75, 5), SdCapsule(x, y, 55, 75, 80, 46, 5));
        },
        Solid(Hex(0x1B2A4A)));
    return c;
}

// Soft rays behind a keepsake.
Canvas AchievementGlow() {
    Canvas c(300, 300);
    c.Fill([](double x, double y) {
        const double r = std::hypot(x - 150, y - 150) / 150.0;
        const double angle = std::atan2(y - 150, x - 150);
        const double rays = 0.55 + 0.45 * std::pow(std::fabs(std::cos(6 * angle)), 6);
        return Hex(0xFFE3A0, Clamp01((1.0 - r) * rays) * 0.85);
    });
    return c;
}

// The keeper's brass compass, held up large.
Canvas CompassBig() {
    Canvas c(200, 200);
    const auto body = [](double x, double y) { return SdCircle(x, y, 100, 104, 82); };
    c.Shadow(body, 0, 5, 7, Hex(0x000000, 0.45));
    c.FillShape(body, Vertical(Hex(0xE8C36E), Hex(0x8C6424), 20, 190));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 100, 104, 66); },
                Vertical(kCream, Hex(0xE6D6B8), 40, 170));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 100, 14, 12); }, Solid(kBrass));
    for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4;
        const double len = k % 2 ? 48 : 60;
        c.FillShape(
            [=](double x, double y) {
                return SdCapsule(x, y, 100 + 52 * std::cos(a), 104 + 52 * std::sin(a),
                                 100 + len * std::cos(a), 104 + len * std::sin(a), 1.5);
            },
            Solid(kNavy));
    }
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {100, 54, 110, 104, 100, 112, 90, 104});
        },
        Solid(Hex(0xC8553E)));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {100, 154, 110, 104, 100, 96, 90, 104});
        },
        Solid(kNavy));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 100, 104, 5); }, Solid(kGold));
    return c;
}

bool WriteSceneImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/scene/";
    bool ok = true;
    for (int cursor = 0; cursor <= 7; ++cursor)
        ok = WriteCanvasPng(dataFolder, folder + "scene_cursor" + std::to_string(cursor) + ".png",
                            SceneCursor(cursor)) &&
             ok;
    ok = WriteCanvasPng(dataFolder, folder + "mghog_cursor.png", SceneCursor(8)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "dialog_cursor.png", SceneCursor(9)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "tooltip_cursor.png", SceneCursor(10)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "inventory_cursor.png", SceneCursor(11)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "dialog_panel.png", Panel(800, 150)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "tooltip_panel.png", Panel(660, 72)) && ok;
    // The panel of a hidden-object screen's debug list: its count and four names under it.
    ok = WriteCanvasPng(dataFolder, folder + "item_list_panel.png", Panel(660, 212)) && ok;
    // The panel in nine parts, for a text box that grows with its text (a script's "textbox"):
    // corners, edges stretched along, and the middle stretched both ways.
    const Canvas whole = BoxPanel(kBoxSide * 2 + kBoxMiddle);
    const char* const columns = "lcr";
    const char* const rows = "tcb";
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            const int x = c == 0 ? 0 : c == 1 ? kBoxSide : kBoxSide + kBoxMiddle;
            const int y = r == 0 ? 0 : r == 1 ? kBoxSide : kBoxSide + kBoxMiddle;
            Canvas part(c == 1 ? kBoxMiddle : kBoxSide, r == 1 ? kBoxMiddle : kBoxSide);
            part.Draw(whole, -x, -y);
            ok = WriteCanvasPng(dataFolder, folder + "text_box_" + columns[c] + rows[r] + ".png", part) && ok;
        }
    ok = WriteCanvasPng(dataFolder, folder + "glint.png", Glint()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "scene_clear_badge.png", ClearBadge()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "achievement_glow.png", AchievementGlow()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "compass_big.png", CompassBig()) && ok;
    return ok;
}

const ImageSetEntry kSceneImages("scenes", WriteSceneImages);

} // namespace
