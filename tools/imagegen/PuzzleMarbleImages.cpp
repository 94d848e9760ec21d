// The marble board: the keeper's tray of marbles on the cottage floor (scrambled, and sorted),
// and its close-up, a board with two ring grooves that share one cup, each cup tinted with the
// colour of the marble that belongs in it; the marbles (amber, sea-green and rose, each plain and
// glowing once in its own cup, side by side), the hub that turns with each ring and the knob that
// turns it. The board leaves the marbles', hubs' and knobs' places for their pictures.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 900, kHeight = 560;
constexpr int kMarble = 64;

const Rgba kAmber = Hex(0xE8A030), kSea = Hex(0x3AA6A0), kRose = Hex(0xE0607A);
const Rgba kWood = Hex(0x7A5434), kWoodDark = Hex(0x40281A), kBrass = Hex(0xC9A04E),
           kBrassDark = Hex(0x7A5A22);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}
Canvas::Paint Radial(const Rgba& inner, const Rgba& outer, double cx, double cy, double radius) {
    return
        [=](double x, double y) { return Mix(inner, outer, Clamp01(std::hypot(x - cx, y - cy) / radius)); };
}

struct Cup {
    double x, y;
    Rgba goal;
};
// The rings' middle line; it stands high enough that the lower cups stay clear of what the HUD
// shows along the bottom of the screen.
constexpr double kRingsY = 250;
const Cup kCups[] = {{450, kRingsY, kSea},
                     {270, kRingsY + 104, kAmber},
                     {270, kRingsY - 104, kAmber},
                     {630, kRingsY + 104, kRose},
                     {630, kRingsY - 104, kRose}};

Canvas Board() {
    Canvas c(kWidth, kHeight);
    c.Fill(Vertical(Hex(0x2A1C12), Hex(0x160E08), 0, kHeight));
    const auto board = [](double x, double y) { return SdRoundBox(x, y, 450, 280, 380, 240, 24); };
    c.Shadow(board, 4, 8, 10, Hex(0x000000, 0.6));
    c.FillShape(board, [](double x, double y) {
        return Mix(kWood, kWoodDark, 0.3 + 0.08 * std::sin(x / 9.0 + std::sin(y / 50.0)) + y / 1800.0);
    });
    for (double cx : {330.0, 570.0})
        c.FillShape([=](double x, double y) { return std::fabs(SdCircle(x, y, cx, kRingsY, 120)) - 9; },
                    Solid(Hex(0x2A1A0E)));
    for (const Cup& cup : kCups) {
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cup.x, cup.y, 38); },
                    Radial(Mix(cup.goal, Hex(0x1A1008), 0.45), Hex(0x1A1008), cup.x, cup.y, 40));
        c.FillShape([=](double x, double y) { return std::fabs(SdCircle(x, y, cup.x, cup.y, 38)) - 2.5; },
                    Solid(Mix(cup.goal, kBrass, 0.3)));
    }
    return c;
}

// Two cels: the marble, and the marble glowing in its own cup.
Canvas Marble(const Rgba& colour) {
    Canvas c(2 * kMarble, kMarble);
    for (int cel = 0; cel < 2; ++cel) {
        const double cx = cel * kMarble + 32.0, cy = 32.0;
        if (cel == 1)
            c.Shadow([=](double x, double y) { return SdCircle(x, y, cx, cy, 24); }, 0, 0, 6,
                     Mix(colour, Hex(0xFFFFFF), 0.4));
        c.FillShape(
            [=](double x, double y) { return SdCircle(x, y, cx, cy, 24); },
            Radial(Mix(colour, Hex(0xFFFFFF), 0.55), Mix(colour, Hex(0x000000), 0.35), cx - 8, cy - 9, 34));
        c.FillShape([=](double x, double y) { return SdEllipse(x, y, cx - 8, cy - 10, 7, 4); },
                    Solid(Hex(0xFFFFFF, 0.7)));
    }
    return c;
}

// The hub of a ring: a brass star that turns as the ring does.
Canvas Hub() {
    Canvas c(80, 80);
    std::vector<double> points;
    for (int i = 0; i < 12; ++i) {
        const double angle = i * kPi / 6, radius = i % 2 == 0 ? 36 : 22;
        points.push_back(40 + radius * std::cos(angle));
        points.push_back(40 + radius * std::sin(angle));
    }
    c.FillShape([&](double x, double y) { return SdPolygon(x, y, points); },
                Radial(Hex(0xE8CC84), kBrassDark, 34, 32, 44));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 40, 40, 8); }, Solid(kBrassDark));
    return c;
}

// The knob that turns a ring, with a curved arrow.
Canvas Knob() {
    Canvas c(70, 70);
    c.Shadow([](double x, double y) { return SdCircle(x, y, 35, 35, 30); }, 2, 3, 3, Hex(0x000000, 0.45));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 35, 35, 30); },
                Radial(Hex(0xE8CC84), kBrass, 28, 26, 36));
    c.FillShape(
        [](double x, double y) {
            const double ring = std::fabs(SdCircle(x, y, 35, 35, 16)) - 3;
            return std::fmax(ring, -(y - 35) - (x - 35) * 0.2);
        },
        Solid(kBrassDark));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {13, 33, 27, 33, 20, 22});
        },
        Solid(kBrassDark));
    return c;
}

// The tray on the cottage floor: marbles mixed, or sorted by colour.
Canvas Tray(bool sorted) {
    Canvas c(140, 70);
    const auto tray = [](double x, double y) { return SdRoundBox(x, y, 70, 40, 66, 26, 8); };
    c.Shadow(tray, 2, 3, 3, Hex(0x000000, 0.4));
    c.FillShape(tray, Vertical(kWood, kWoodDark, 14, 66));
    const Rgba mixed[] = {kRose, kSea, kAmber, kAmber, kRose};
    const Rgba order[] = {kAmber, kAmber, kSea, kRose, kRose};
    for (int i = 0; i < 5; ++i) {
        const Rgba colour = sorted ? order[i] : mixed[i];
        const double cx = 26 + 22 * i;
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, 38, 9); },
                    Radial(Mix(colour, Hex(0xFFFFFF), 0.5), Mix(colour, Hex(0x000000), 0.3), cx - 3, 34, 12));
    }
    return c;
}

bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

bool WriteMarbleImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/marbles/";
    bool ok = Jpeg(dataFolder, folder + "mg_marble_board.jpg", Board());
    ok = WriteCanvasPng(dataFolder, folder + "mg_marble_amber.png", Marble(kAmber)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_marble_sea.png", Marble(kSea)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_marble_rose.png", Marble(kRose)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_marble_hub.png", Hub()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_marble_knob.png", Knob()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_marble_tray.png", Tray(false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_marble_tray_sorted.png", Tray(true)) && ok;
    return ok;
}

const ImageSetEntry kMarbleImages("puzzle-marbles", WriteMarbleImages);

} // namespace
