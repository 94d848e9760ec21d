// The front end's pictures: the name-entry banner of the title screen, the main menu's title,
// its backdrop scene (the harbour at night under the lighthouse) with the lamp's glow, and the
// check boxes of the difficulty chooser.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kScreenWidth = 1280, kScreenHeight = 720;

const Rgba kDeepNavy = Hex(0x111A30), kCream = Hex(0xFBEED6), kGold = Hex(0xF3C05A), kAmber = Hex(0xE8923C);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

double Hash(int a, int b) {
    uint32_t h = static_cast<uint32_t>(a) * 2246822519u + static_cast<uint32_t>(b) * 3266489917u;
    h = (h ^ (h >> 15)) * 668265263u;
    return ((h ^ (h >> 13)) & 0xFFFFFF) / 16777216.0;
}

// Text with a dark outline and a soft shadow, a vertical gradient inside; its left edge at x,
// its top at y.
void DrawTitleText(Canvas& c, const TextFace& face, const std::string& text, int pixels, int x, int y,
                   const Rgba& top, const Rgba& bottom, double outline) {
    const TextMask t = face.Render(text, pixels, 2);
    const Mask border = Dilated(t.mask, outline);
    const int r = static_cast<int>(std::ceil(outline));
    c.ShadowMask(border, x - r + 3, y - r + 5, 6.0, Hex(0x000000, 0.45));
    c.FillMask(border, x - r, y - r, Solid(kDeepNavy));
    c.FillMask(t.mask, x, y, Vertical(top, bottom, y + t.baseline - pixels * 0.75, y + t.baseline));
}

// The text's mask width at that size, for centring.
int TextWidth(const TextFace& face, const std::string& text, int pixels) {
    return face.Render(text, pixels, 2).mask.width;
}

// A lighthouse on its base at (x, y), h tall, its lamp lit.
void DrawLighthouse(Canvas& c, double x, double y, double h) {
    const Rgba body = Hex(0xD9CFC4), stripe = Hex(0xB4483E), dark = Hex(0x1C1A2C);
    const double baseHalf = h * 0.15, topHalf = h * 0.09, towerTop = y - h * 0.78;
    c.FillShape(
        [=](double px, double py) {
            return SdPolygon(
                px, py, {x - baseHalf, y, x + baseHalf, y, x + topHalf, towerTop, x - topHalf, towerTop});
        },
        [=](double px, double py) {
            const int band = static_cast<int>(std::floor((y - py) / (h * 0.14)));
            const Rgba color = band % 2 ? stripe : body;
            // The sea side is lit by the lamp, the land side in shadow.
            return Mix(color, dark, 0.55 * Smoothstep(-topHalf, baseHalf, px - x));
        });
    const double gallery = towerTop - h * 0.03;
    c.FillShape(
        [=](double px, double py) { return SdRoundBox(px, py, x, gallery, topHalf * 1.6, h * 0.025, 1.5); },
        Solid(dark));
    const double lampY = gallery - h * 0.08;
    c.FillShape(
        [=](double px, double py) { return SdRoundBox(px, py, x, lampY, topHalf * 0.8, h * 0.07, 2); },
        Solid(Hex(0xFFE7A8)));
    c.FillShape(
        [=](double px, double py) {
            return std::fmax(SdCircle(px, py, x, lampY - h * 0.11, topHalf * 1.05), py - (lampY - h * 0.1));
        },
        Solid(dark));
}

// The harbour at night: stars, the lit lighthouse on its rock to the right with its beam over
// the water, the village's roofs and lit windows to the left, boats at the quay.
Canvas MainMenuBackdrop() {
    Canvas c(kScreenWidth, kScreenHeight);
    const double horizon = 430;
    c.Fill([&](double x, double y) {
        const double t = y / horizon;
        Rgba sky = Mix(Hex(0x0B1226), Hex(0x23305A), Smoothstep(0.0, 1.0, t));
        const double glow = std::exp(-std::pow((x - 1010) / 300.0, 2) - std::pow((y - 250) / 200.0, 2));
        return Mix(sky, Hex(0x6A5A7A), 0.4 * glow);
    });
    for (int i = 0; i < 220; ++i) {
        const double sx = Hash(i, 1) * kScreenWidth, sy = Hash(i, 2) * 360;
        const double r = 0.5 + 1.0 * Hash(i, 3);
        const double a = (0.3 + 0.7 * Hash(i, 4)) * (1.0 - sy / 400.0);
        c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, r); }, Solid(Hex(0xFFF6E2, a)));
    }
    // The beam: a soft wedge from the lamp out over the sea to the left.
    const double lampX = 1010, lampY = 169; // the lamp of the lighthouse drawn below
    c.Fill([=](double x, double y) {
        const double dx = lampX - x, dy = y - lampY;
        if (dx <= 0) return Hex(0, 0);
        const double spread = std::fabs(dy + dx * 0.08) / (dx * 0.16 + 6);
        const double a = 0.22 * std::exp(-spread * spread) * std::exp(-dx / 900.0);
        return Hex(0xFFE2A0, a);
    });
    // The far shore.
    c.FillShape(
        [&](double x, double y) {
            return horizon - 14 - 12 * std::sin(x / 120.0 + 1.3) - 7 * std::sin(x / 41.0) - y;
        },
        Solid(Hex(0x1E2444)));
    // The sea with the lamp's light broken into ripples.
    c.FillShape([&](double, double y) { return horizon - y; },
                [&](double x, double y) {
                    const double t = (y - horizon) / (kScreenHeight - horizon);
                    Rgba sea = Mix(Hex(0x2A3764), Hex(0x080E1E), Smoothstep(0.0, 1.0, t));
                    const double ripple = 0.5 + 0.5 * std::sin(y * 1.1 + std::sin(x / 29.0) * 2.2);
                    const double glint = std::exp(-std::pow((x - lampX) / (50 + 200 * t), 2)) * ripple;
                    return Mix(sea, Hex(0xFFD08A), 0.5 * glint * (1.0 - 0.7 * t));
                });
    // The rock and the lighthouse.
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdEllipse(x, y, 1030, 448, 150, 34), SdEllipse(x, y, 990, 432, 70, 26));
        },
        Vertical(Hex(0x2A2440), Hex(0x100E1C), 400, 480));
    DrawLighthouse(c, 1010, 436, 300);
    // The village on the left: roofs, walls and lit windows.
    for (int i = 0; i < 7; ++i) {
        const double hx = 30 + i * 62 + 14 * Hash(i, 7), hw = 26 + 10 * Hash(i, 8);
        const double base = 520 + 6 * std::sin(i * 1.7), top = base - 70 - 40 * Hash(i, 9);
        c.FillShape([=](double x,
                        double y) { return SdRoundBox(x, y, hx, (base + top) / 2, hw, (base - top) / 2, 2); },
                    Solid(Mix(Hex(0x1A1B30), Hex(0x262642), Hash(i, 10))));
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(
                    x, y, {hx - hw - 6, top + 2, hx, top - 34 - 12 * Hash(i, 11), hx + hw + 6, top + 2});
            },
            Solid(Hex(0x12121F)));
        const double wx = hx - hw * 0.4 + hw * 0.8 * Hash(i, 12), wy = top + 18 + 20 * Hash(i, 13);
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, wx, wy, 5, 7, 1); },
                    Solid(Mix(kGold, kAmber, Hash(i, 14))));
    }
    // The quay in front, and two boats moored at it.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {0, 505, 470, 522, 560, 590, 560, 720, 0, 720});
        },
        [](double x, double y) {
            const double plank = 0.5 + 0.5 * std::cos(x / 34.0 * 2 * kPi);
            return Mix(Mix(Hex(0x2E2636), Hex(0x221C2A), 0.5 * plank), Hex(0x0C0A12), (y - 505) / 215.0);
        });
    auto boat = [&](double bx, double by, double scale, const Rgba& hull) {
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(x, y,
                                 {bx - 90 * scale, by - 20 * scale, bx + 100 * scale, by - 24 * scale,
                                  bx + 74 * scale, by + 12 * scale, bx - 66 * scale, by + 12 * scale});
            },
            Vertical(hull, Mix(hull, Hex(0x000000), 0.6), by - 24 * scale, by + 12 * scale));
        c.FillShape([=](double x,
                        double y) { return SdCapsule(x, y, bx, by - 22 * scale, bx, by - 140 * scale, 2.0); },
                    Solid(Hex(0x121020)));
    };
    boat(700, 610, 1.0, Hex(0x5A2E30));
    boat(880, 560, 0.6, Hex(0x23464F));
    // A soft vignette leaves the middle, where the menu stands, clear.
    c.Fill([](double x, double y) {
        const double d = std::hypot((x - 640) / 720.0, (y - 360) / 460.0);
        return Hex(0x03050C, 0.6 * Smoothstep(0.7, 1.3, d));
    });
    return c;
}

// The lamp's glow over the backdrop, for its scene's script to pulse.
Canvas LampGlow() {
    Canvas c(240, 240);
    c.Fill([](double x, double y) {
        const double d = std::hypot(x - 120, y - 120) / 120.0;
        return Hex(0xFFE0A0, 0.85 * std::exp(-4.0 * d * d) * (1.0 - Smoothstep(0.85, 1.0, d)));
    });
    return c;
}

// The main menu's title: the game's name in gold with its wake below.
Canvas MainMenuTitle(const TextFace& face) {
    const int pixels = 88;
    const TextMask t = face.Render("Brindlewick", pixels, 2);
    Canvas c(t.mask.width + 40, t.mask.height + 40);
    DrawTitleText(c, face, "Brindlewick", pixels, 20, 10, kCream, kGold, 4.0);
    const double y0 = 10 + t.baseline + 14, x0 = 50, x1 = c.Width() - 50.0;
    c.FillShape(
        [=](double x, double y) {
            const double u = Clamp01((x - x0) / (x1 - x0));
            return std::fabs(y - (y0 + 4 * std::sin(2 * kPi * u))) - (0.5 + 2.8 * std::sin(kPi * u)) +
                   (x < x0 || x > x1 ? 100 : 0);
        },
        Solid(Hex(0xF3C05A, 0.9)));
    return c;
}

// The banner that stands in the logo's place while the player types a name: a welcome under
// a small lit lighthouse, and below it the box the name is typed into (the title screen puts
// its name field 292 below the banner's top, 260 x 26, centred), 640 x 330.
Canvas EnterName(const TextFace& face) {
    Canvas c(640, 330);
    const auto field = [](double x, double y) { return SdRoundBox(x, y, 320, 305, 138, 18, 8); };
    c.Shadow(field, 0, 2, 3, Hex(0x000000, 0.5));
    c.FillShape(field, Solid(Hex(0x4A6498, 0.92)));
    c.FillShape([=](double x, double y) { return std::fabs(field(x, y) + 1.2) - 1.0; },
                Solid(Hex(0xF3C05A, 0.9)));
    const std::string welcome = "Welcome, keeper";
    const int pixels = 64;
    DrawTitleText(c, face, welcome, pixels, (640 - TextWidth(face, welcome, pixels)) / 2, 118, kCream, kGold,
                  3.5);
    c.Fill([](double x, double y) {
        const double d = std::hypot((x - 320) / 90.0, (y - 46) / 46.0);
        return Hex(0xFFE0A0, 0.35 * std::exp(-3.0 * d * d) * (1.0 - Smoothstep(0.7, 1.0, d)));
    });
    DrawLighthouse(c, 320, 112, 100);
    return c;
}

enum class BoxState { Unchecked, UncheckedHover, Checked, CheckedHover };

// A check box of 44 x 44: a rounded frame, lit gold under the pointer, with a tick when checked.
Canvas Checkbox(BoxState state) {
    Canvas c(44, 44);
    const bool hover = state == BoxState::UncheckedHover || state == BoxState::CheckedHover;
    const bool checked = state == BoxState::Checked || state == BoxState::CheckedHover;
    auto box = [](double x, double y) { return SdRoundBox(x, y, 22, 22, 16, 16, 6); };
    if (hover) c.Shadow(box, 0, 0, 4, Hex(0xF3C05A, 0.6));
    c.Shadow(box, 0, 2, 2, Hex(0x000000, 0.5));
    c.FillShape(box, Vertical(Hex(0x1B2A4A), Hex(0x2A4068), 6, 38));
    c.FillShape([&](double x, double y) { return std::fabs(box(x, y) + 1.2) - 1.2; },
                Solid(hover ? Hex(0xFFDB8A) : kCream));
    if (checked) {
        c.FillShape(
            [](double x, double y) {
                return std::fmin(SdCapsule(x, y, 13, 23, 19.5, 30, 3.2),
                                 SdCapsule(x, y, 19.5, 30, 32, 13, 3.2));
            },
            Solid(hover ? Hex(0xFFE7A8) : kGold));
    }
    return c;
}

bool WriteMenuImages(const std::string& dataFolder, const TextFace& face) {
    bool ok = true;
    ok = WriteCanvasPng(dataFolder, "images/EnterName.png", EnterName(face)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/MainMenuTitle.png", MainMenuTitle(face)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/main_menu_glow.png", LampGlow()) && ok;
    ok = WriteJpegImage(dataFolder + "/images/main_menu_backdrop.jpg", *MainMenuBackdrop().ToImage()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/Checkbox.png", Checkbox(BoxState::Unchecked)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/Checkbox_hover.png", Checkbox(BoxState::UncheckedHover)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/Checkbox_checked.png", Checkbox(BoxState::Checked)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/Checkbox_Checked_hover.png", Checkbox(BoxState::CheckedHover)) &&
         ok;
    return ok;
}

const ImageSetEntry kMenuImages("menus", WriteMenuImages);

} // namespace
