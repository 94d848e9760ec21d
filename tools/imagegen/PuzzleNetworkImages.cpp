// The harbour's nets: the network puzzle on Bruin's mending frame. The frame with the torn net
// behind it and the lines the cord may follow marked out in chalk, the cork floats the cord is
// drawn between (four looks side by side: plain, where the cord is now, one the cord may reach,
// a wrong move), the cord stretched along each link (with an empty cel for the link's own scene
// object, which stays in the puzzle unseen), the latch that lifts when the net is mended, and
// the frame on the quay that opens it.
#include "tools/imagegen/ImageSets.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kFloat = 56;

const Rgba kWood = Hex(0x7A5434), kWoodDark = Hex(0x3E2A1A), kTwine = Hex(0xC8B890), kCork = Hex(0xB07A48);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Grain(const Rgba& wood, const Rgba& dark) {
    return [=](double x, double y) {
        return Mix(wood, dark, 0.3 + 0.12 * std::sin(x / 11.0 + std::sin(y / 29.0) * 3));
    };
}

// The centres of the floats as the minigame lays them out (each float's object at its top left,
// 56 across), and the links between them: the lines a player may draw the cord along.
constexpr double kFloatCentres[6][2] = {{150, 174}, {400, 134}, {650, 174},
                                        {650, 354}, {400, 394}, {150, 354}};
constexpr int kLinks[7][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 4}};

// A chalk line from a to b in dashes, stopping short of the floats at both ends.
double SdDashedLine(double x, double y, double ax, double ay, double bx, double by) {
    constexpr double kGap = 30, kDash = 12, kSpace = 8, kHalfWidth = 2.2;
    const double length = std::hypot(bx - ax, by - ay);
    const double ux = (bx - ax) / length, uy = (by - ay) / length;
    const double start = kGap, end = length - kGap, period = kDash + kSpace;
    const double t = (x - ax) * ux + (y - ay) * uy - start;
    const double k = std::floor(t / period), local = t - k * period;
    double nearest = start + k * period + std::clamp(local, 0.0, kDash);
    if (local > kDash + kSpace / 2) nearest = start + (k + 1) * period;
    nearest = std::clamp(nearest, start, end);
    return std::hypot(x - (ax + ux * nearest), y - (ay + uy * nearest)) - kHalfWidth;
}

// The mending frame: a wooden border round the sea, a faint torn net hanging in it, and the lines
// of the new net chalked across it.
Canvas Frame() {
    Canvas c(800, 520);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 400, 260, 398, 258, 16); },
                Grain(kWood, kWoodDark));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 400, 260, 360, 220, 6); },
                [](double, double y) { return Mix(Hex(0x2E5A78), Hex(0x16324A), y / 520.0); });
    // The old net: a diagonal mesh with holes where it tore.
    c.FillShape(
        [](double x, double y) {
            if (SdRoundBox(x, y, 400, 260, 360, 220, 6) > 0) return 1.0;
            const double u = std::fmod(x + y + 4000, 40.0) - 20, v = std::fmod(x - y + 4000, 40.0) - 20;
            const double line = std::fmin(std::fabs(u), std::fabs(v)) - 1.0;
            const double hole =
                std::fmin(std::hypot(x - 260, y - 250) - 70, std::hypot(x - 540, y - 230) - 60);
            return hole < 0 ? 1.0 : line;
        },
        Solid(Hex(0xC8B890, 0.2)));
    for (const auto& link : kLinks) {
        const double ax = kFloatCentres[link[0]][0], ay = kFloatCentres[link[0]][1];
        const double bx = kFloatCentres[link[1]][0], by = kFloatCentres[link[1]][1];
        c.FillShape([=](double x, double y) { return SdDashedLine(x, y, ax, ay, bx, by) - 1.2; },
                    Solid(Hex(0x0A1A2A, 0.45)));
        c.FillShape([=](double x, double y) { return SdDashedLine(x, y, ax, ay, bx, by); },
                    Solid(Hex(0xEDE4CC, 0.85)));
    }
    return c;
}

// One float in each of its four looks.
Canvas Floats() {
    Canvas c(4 * kFloat, kFloat);
    const Rgba rims[4] = {Hex(0x5A3A20), Hex(0xF0D060), Hex(0x60D080), Hex(0xD04030)};
    for (int cel = 0; cel < 4; ++cel) {
        const double cx = cel * kFloat + kFloat / 2.0, cy = kFloat / 2.0;
        c.Shadow([=](double x, double y) { return SdCircle(x, y, cx, cy, 20); }, 1, 2, 3, Hex(0x000000, 0.5));
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 24); }, Solid(rims[cel]));
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 18); },
                    [=](double x, double y) {
                        return Mix(Hex(0xD8A470), kCork, Clamp01(std::hypot(x - cx + 6, y - cy + 6) / 24));
                    });
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 4); }, Solid(kWoodDark));
    }
    return c;
}

// The cord: a twisted strand 40 long, and an empty cel beside it.
Canvas Cord() {
    Canvas c(80, 8);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 20, 4, 20, 3, 2); },
                [](double x, double y) {
                    return Mix(kTwine, Hex(0x6A5A3A), 0.3 + 0.3 * std::sin((x + y * 2) * 0.9));
                });
    return c;
}

// The latch across the frame's top: a bar with an iron hasp.
Canvas Latch() {
    Canvas c(200, 44);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 100, 22, 98, 14, 5); },
                Grain(Hex(0x8A6440), kWoodDark));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 100, 22, 14, 20, 3); },
                Solid(Hex(0x3A3A40)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 100, 22, 5); }, Solid(Hex(0x9A9AA4)));
    return c;
}

// The frame on the quay: a small wooden square with net in it and a float hanging on; torn, a
// ragged hole gapes in the net.
Canvas QuayFrame(bool torn) {
    Canvas c(120, 110);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 60, 55, 58, 53, 6); },
                Grain(kWood, kWoodDark));
    c.FillShape(
        [torn](double x, double y) {
            if (SdRoundBox(x, y, 60, 55, 46, 41, 3) > 0) return 1.0;
            if (torn && SdEllipse(x, y, 52, 50, 24, 18) + 3 * std::sin(x * 0.9 + y * 0.7) < 0) return 1.0;
            const double u = std::fmod(x + y + 400, 16.0) - 8, v = std::fmod(x - y + 400, 16.0) - 8;
            return std::fmin(std::fabs(u), std::fabs(v)) - 0.8;
        },
        Solid(kTwine));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 88, 80, 11); }, Solid(kCork));
    return c;
}

bool WritePuzzleNetworkImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/knots/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_nets_frame.png", Frame());
    ok = WriteCanvasPng(dataFolder, folder + "mg_net_float.png", Floats()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_net_cord.png", Cord()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_nets_latch.png", Latch()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_net_frame.png", QuayFrame(false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_net_frame_torn.png", QuayFrame(true)) && ok;
    return ok;
}

const ImageSetEntry kPuzzleNetworkImages("puzzle-network", WritePuzzleNetworkImages);

} // namespace
