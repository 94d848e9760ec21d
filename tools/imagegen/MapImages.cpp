// The map screen: the village drawn on an old chart (the sea and the quay to the west, the
// keeper's cottage on its hill with the cellar door beside it, the lighthouse on its rock), the
// four badges that tell what waits at a place (done, a search, something to do, nothing known),
// the ring that marks where the player stands, and the legend's panel with the four badges.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

const Rgba kPaper = Hex(0xEAD8AE), kPaperDark = Hex(0xC9AE7A), kInk = Hex(0x4E3A26), kSea = Hex(0x8FB5BE);
const Rgba kLand = Hex(0xD8C28C), kGrass = Hex(0xA9B57A), kRoof = Hex(0x9A4A32), kBrass = Hex(0xC9A04E);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}

// The coast: land east of this x at the row y.
double Coast(double y) {
    return 470 + 60 * std::sin(y / 110.0) + 18 * std::sin(y / 31.0);
}

Canvas Chart() {
    Canvas c(1280, 720);
    c.Fill([](double x, double y) {
        const double coast = Coast(y);
        Rgba colour = x < coast ? kSea : kLand;
        if (x < coast && std::fabs(std::fmod(coast - x, 44.0) - 22) < 0.8) colour = Mix(colour, kInk, 0.35);
        if (x > coast + 160 && std::sin(x / 23.0) * std::sin(y / 19.0) > 0.55)
            colour = Mix(colour, kGrass, 0.6);
        if (std::fabs(std::fmod(x, 80.0)) < 0.7 || std::fabs(std::fmod(y, 80.0)) < 0.7)
            colour = Mix(colour, kInk, 0.18);
        // The paper darkens towards its edges.
        const double edge = std::fmin(std::fmin(x, 1280 - x), std::fmin(y, 720 - y));
        return Mix(Mix(colour, kPaper, 0.3), kPaperDark, Clamp01(1 - edge / 70.0) * 0.8);
    });
    // The coast line.
    c.FillShape([](double x, double y) { return std::fabs(x - Coast(y)) - 1.6; }, Solid(kInk));
    // The quay and its boats.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 360, 430, 120, 14, 3); },
                Solid(Hex(0x8A7050)));
    for (double bx : {270.0, 340.0, 410.0})
        c.FillShape([=](double x, double y) { return SdEllipse(x, y, bx, 470, 24, 8); },
                    Solid(Hex(0x6A4A30)));
    // The path from the quay up to the cottage.
    c.FillShape(
        [](double x, double y) {
            double d = 1e9;
            for (double t = 0; t < 1.0; t += 0.02) {
                const double px = 480 + 220 * t, py = 430 - 170 * t + 30 * std::sin(t * 6);
                d = std::fmin(d, std::hypot(x - px, y - py));
            }
            return d - 3;
        },
        Solid(Hex(0x9C8460)));
    // The cottage on its hill, and the cellar door beside it.
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 740, 300, 130, 60); },
                Solid(Mix(kGrass, kInk, 0.15)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 700, 262, 34, 22, 2); }, Solid(kPaper));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {660, 242, 700, 212, 740, 242});
        },
        Solid(kRoof));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 790, 346, 18, 12, 3); },
                Solid(Hex(0x5A3A22)));
    // The lighthouse on its rock, out in the sea to the north-west.
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 180, 170, 46, 20); }, Solid(Hex(0x8A8478)));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {168, 160, 174, 96, 186, 96, 192, 160});
        },
        Solid(Hex(0xF2EEE4)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 180, 90, 9, 7, 2); }, Solid(kRoof));
    // A compass rose in the south-west corner.
    c.FillShape(
        [](double x, double y) {
            const double r = std::hypot(x - 140, y - 600);
            const double a = std::atan2(y - 600, x - 140);
            return r - (52 * std::pow(std::fabs(std::cos(2 * a)), 10) + 10);
        },
        Solid(Mix(kInk, kPaper, 0.2)));
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 140, 600, 40)) - 1.0; },
                Solid(kInk));
    return c;
}

// The badges, 56 x 56 about their centre: a disc with a sign of what waits there.
Canvas Badge(const std::string& kind) {
    Canvas c(56, 56);
    const auto disc = [](double x, double y) { return SdCircle(x, y, 28, 28, 22); };
    c.Shadow(disc, 0, 2, 3, Hex(0x000000, 0.45));
    const Rgba fill = kind == "cleared" ? Hex(0x4C8A4A)
                      : kind == "hog"   ? Hex(0x2E5E9A)
                      : kind == "goal"  ? Hex(0xC07A22)
                                        : Hex(0x8A8478);
    c.FillShape([](double x, double y) { return SdCircle(x, y, 28, 28, 24); }, Solid(kBrass));
    c.FillShape(disc, Solid(fill));
    const Rgba sign = Hex(0xFBF3DE);
    if (kind == "cleared") // a tick
        c.FillShape(
            [](double x, double y) {
                return std::fmin(SdCapsule(x, y, 18, 29, 25, 36, 3), SdCapsule(x, y, 25, 36, 38, 20, 3));
            },
            Solid(sign));
    else if (kind == "hog") // a magnifying glass
        c.FillShape(
            [](double x, double y) {
                return std::fmin(std::fabs(SdCircle(x, y, 25, 25, 8)) - 2.5,
                                 SdCapsule(x, y, 31, 31, 38, 38, 3));
            },
            Solid(sign));
    else if (kind == "goal") // an exclamation mark
        c.FillShape(
            [](double x, double y) {
                return std::fmin(SdCapsule(x, y, 28, 16, 28, 31, 3.5), SdCircle(x, y, 28, 39, 3.5));
            },
            Solid(sign));
    else // a small dot: nothing known
        c.FillShape([](double x, double y) { return SdCircle(x, y, 28, 28, 5); }, Solid(sign));
    return c;
}

// The ring around the current place, 96 x 96.
Canvas Here() {
    Canvas c(96, 96);
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 48, 48, 38)) - 3; },
                Solid(Hex(0xB8443A)));
    for (int k = 0; k < 4; ++k) {
        const double a = k * M_PI / 2;
        const double cx = 48 + 42 * std::cos(a), cy = 48 + 42 * std::sin(a);
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 4); }, Solid(Hex(0xB8443A)));
    }
    return c;
}

// The legend's panel: a card with the four badges in a column (their centres 68, 124, 180 and
// 236 from its top, 54 from its left); the texts come from the script, beside them.
Canvas LegendPanel() {
    Canvas c(380, 300);
    const auto card = [](double x, double y) { return SdRoundBox(x, y, 190, 150, 180, 140, 10); };
    c.Shadow(card, 0, 4, 6, Hex(0x000000, 0.4));
    c.FillShape(card, [](double, double y) { return Mix(Hex(0x2A3E64), Hex(0x1B2A4A), Clamp01(y / 300)); });
    c.FillShape([&card](double x, double y) { return std::fabs(card(x, y) + 6) - 1.2; }, Solid(kBrass));
    int row = 0;
    for (const char* kind : {"cleared", "hog", "goal", "idle"})
        c.Draw(Badge(kind), 26, 40 + 56 * row++);
    return c;
}

bool WriteMapImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/map/";
    const std::filesystem::path chart = std::filesystem::path(dataFolder) / (folder + "map_chart.jpg");
    std::error_code ec;
    std::filesystem::create_directories(chart.parent_path(), ec);
    bool ok = WriteJpegImage(chart.string(), *Chart().ToImage());
    for (const char* kind : {"cleared", "hog", "goal", "idle"})
        ok = WriteCanvasPng(dataFolder, folder + "map_badge_" + kind + ".png", Badge(kind)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "map_here.png", Here()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "map_legend.png", LegendPanel()) && ok;
    return ok;
}

const ImageSetEntry kMapImages("map", WriteMapImages);

} // namespace
