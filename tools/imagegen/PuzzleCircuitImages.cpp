// The ferry's gears: the gearbox on the quay (stuck, and turning once its puzzle is done) and
// the close-up of its puzzle: the engine-room panel with its 6 x 6 well, the tiles (a brass
// plate each, with two belts of colour from side to side: one picture for every way two pairs
// of sides can be coloured red, green or blue, named by the colours of their left, up, right
// and down sides, "mg_circuitboard_tile_rgrg"), the glow strip (cel 2c a belt's end on a left
// or right side in colour c, 2c + 1 on an up or down side) and a lamp of each colour (cel 0
// lit, cel 1 dark). The puzzle's pictures lie in the folder its type collects.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <set>
#include <string>

namespace {

// Small plates, so that the whole board, its lamps below it too, stays clear of the bar and the
// build panel; kScale is their size against the 80 pixels the shapes are measured in. The panel
// reaches well beyond the lamps to the right and below, so that a click meant for the board that
// falls just beside it lands on the panel and does not leave the puzzle.
constexpr int kTile = 60, kGlow = 15, kLamp = 42;
constexpr double kScale = kTile / 80.0;
constexpr int kPanelWidth = 650, kPanelHeight = 590, kWellX = 150, kWellY = 104;

const Rgba kColours[3] = {Hex(0xD8483A), Hex(0x42B05A), Hex(0x4A7CE0)};
const char kLetters[3] = {'r', 'g', 'b'};
const Rgba kBrass = Hex(0xC9A04E), kBrassDark = Hex(0x7E5E24), kIron = Hex(0x2E3038),
           kIronLight = Hex(0x4A4E5A);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

// A gear of the given teeth about (cx, cy).
double SdGear(double x, double y, double cx, double cy, double radius, int teeth) {
    const double angle = std::atan2(y - cy, x - cx);
    const double wave = 0.5 + 0.5 * std::cos(angle * teeth);
    const double outer = radius + radius * 0.18 * Smoothstep(0.35, 0.65, wave);
    return std::hypot(x - cx, y - cy) - outer;
}

// The side's midpoint: 0 left, 1 up, 2 right, 3 down.
void Midpoint(int side, double* x, double* y) {
    const double points[4][2] = {
        {0, kTile / 2.0}, {kTile / 2.0, 0}, {kTile, kTile / 2.0}, {kTile / 2.0, kTile}};
    *x = points[side][0];
    *y = points[side][1];
}

// The belt between two sides: straight across, or a quarter circle about their shared corner.
Canvas::Shape Belt(int a, int b, double width) {
    if ((a + 2) % 4 == b) {
        double ax, ay, bx, by;
        Midpoint(a, &ax, &ay);
        Midpoint(b, &bx, &by);
        return [=](double x, double y) { return SdCapsule(x, y, ax, ay, bx, by, width); };
    }
    const bool left = a == 0 || b == 0, up = a == 1 || b == 1;
    const double cx = left ? 0 : kTile, cy = up ? 0 : kTile;
    return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - kTile / 2.0) - width; };
}

// sides: the colour of each side; every colour appears on no side or on two.
Canvas Tile(const int sides[4]) {
    Canvas c(kTile, kTile);
    const double half = kTile / 2.0;
    c.FillShape([=](double x, double y) { return SdRoundBox(x, y, half, half, half - 1.5, half - 1.5, 5); },
                Vertical(Mix(kBrass, Hex(0xFFFFFF), 0.15), kBrassDark, 0, kTile));
    c.FillShape(
        [=](double x, double y) {
            return std::fabs(SdRoundBox(x, y, half, half, half - 1.5, half - 1.5, 5)) - 1;
        },
        Solid(Hex(0x4A3414)));
    bool drawn[4] = {false, false, false, false};
    int pairsDrawn = 0;
    for (int a = 0; a < 4; ++a) {
        if (drawn[a]) continue;
        for (int b = a + 1; b < 4; ++b) {
            if (drawn[b] || sides[a] != sides[b]) continue;
            drawn[a] = drawn[b] = true;
            const Rgba colour = kColours[sides[a]];
            // The second belt of a crossing passes over the first.
            if (pairsDrawn > 0) c.FillShape(Belt(a, b, 8 * kScale), Solid(Hex(0x2A1C0C, 0.8)));
            c.FillShape(Belt(a, b, 5.5 * kScale), Solid(colour));
            c.FillShape(Belt(a, b, 1.5 * kScale), Solid(Mix(colour, Hex(0xFFFFFF), 0.35)));
            ++pairsDrawn;
            break;
        }
    }
    c.FillShape([=](double x, double y) { return SdGear(x, y, half, half, 9 * kScale, 8); },
                Solid(kIronLight));
    c.FillShape([=](double x, double y) { return SdCircle(x, y, half, half, 3 * kScale); }, Solid(kIron));
    return c;
}

std::string TileName(const int sides[4]) {
    std::string name = "mg_circuitboard_tile_";
    for (int side = 0; side < 4; ++side)
        name += kLetters[sides[side]];
    return name;
}

Canvas Glows() {
    Canvas c(6 * kGlow, kGlow);
    for (int colour = 0; colour < 3; ++colour) {
        for (int vertical = 0; vertical < 2; ++vertical) {
            const double cx = (2 * colour + vertical) * kGlow + kGlow / 2.0, cy = kGlow / 2.0;
            const double hw = (vertical ? 5 : 9) * kScale, hh = (vertical ? 9 : 5) * kScale;
            const Rgba light = Mix(kColours[colour], Hex(0xFFFFFF), 0.55);
            c.Shadow([=](double x, double y) { return SdRoundBox(x, y, cx, cy, hw - 1.5, hh - 1.5, 1.5); }, 0,
                     0, 2, light);
            c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, cy, hw - 2.2, hh - 2.2, 1.5); },
                        Solid(Hex(0xFFFFFF, 0.9)));
        }
    }
    return c;
}

Canvas Lamp(int colour) {
    Canvas c(2 * kLamp, kLamp);
    for (int cel = 0; cel < 2; ++cel) {
        const double cx = cel * kLamp + kLamp / 2.0, cy = kLamp / 2.0;
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 24 * kScale); }, Solid(kIron));
        c.FillShape(
            [=](double x, double y) { return std::fabs(SdCircle(x, y, cx, cy, 22 * kScale)) - 2 * kScale; },
            Solid(kBrass));
        const Rgba glass =
            cel == 0 ? Mix(kColours[colour], Hex(0xFFFFFF), 0.3) : Mix(kColours[colour], kIron, 0.7);
        if (cel == 0)
            c.Shadow([=](double x, double y) { return SdCircle(x, y, cx, cy, 12 * kScale); }, 0, 0,
                     6 * kScale, Mix(kColours[colour], Hex(0xFFFFFF), 0.5));
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 15 * kScale); }, Solid(glass));
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx - 4, cy - 4, 3); },
                    Solid(Hex(0xFFFFFF, cel == 0 ? 0.7 : 0.2)));
    }
    return c;
}

Canvas Panel() {
    Canvas c(kPanelWidth, kPanelHeight);
    c.FillShape(
        [](double x, double y) {
            return SdRoundBox(x, y, kPanelWidth / 2.0, kPanelHeight / 2.0, kPanelWidth / 2.0 - 2,
                              kPanelHeight / 2.0 - 2, 20);
        },
        Vertical(kIronLight, kIron, 0, kPanelHeight));
    for (double rx : {24.0, kPanelWidth - 24.0})
        for (double ry : {24.0, kPanelHeight - 24.0})
            c.FillShape([=](double x, double y) { return SdCircle(x, y, rx, ry, 7); }, Solid(kBrassDark));
    constexpr double well = 3 * kTile;
    c.Shadow([](double x,
                double y) { return SdRoundBox(x, y, kWellX + well, kWellY + well, well + 5, well + 5, 8); },
             0, 3, 6, Hex(0x000000, 0.6));
    c.FillShape(
        [](double x, double y) {
            return SdRoundBox(x, y, kWellX + well, kWellY + well, well + 5, well + 5, 8);
        },
        Solid(Hex(0x16171C)));
    // Gears half seen behind the panel's corners: it is the ferry's engine.
    c.FillShape([](double x, double y) { return SdGear(x, y, 50, kPanelHeight - 40, 36, 12); },
                Solid(Hex(0x3A3E48)));
    c.FillShape([](double x, double y) { return SdGear(x, y, kPanelWidth - 50, 40, 30, 10); },
                Solid(Hex(0x3A3E48)));
    return c;
}

Canvas Gearbox(bool turning) {
    Canvas c(110, 80);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 55, 48, 50, 30, 6); },
                Vertical(Hex(0x5A5E6A), Hex(0x2E3038), 18, 78));
    c.FillShape([=](double x, double y) { return SdGear(x, y, 38, 30, 20, 10); },
                Solid(turning ? kBrass : Hex(0x8A6A3A)));
    c.FillShape([=](double x, double y) { return SdGear(x, y, 76, 38, 14, 8); },
                Solid(turning ? kBrass : Hex(0x8A6A3A)));
    for (double cx : {38.0, 76.0})
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cx < 50 ? 30 : 38, 4); },
                    Solid(kIron));
    if (!turning)
        c.FillShape([](double x, double y) { return SdCapsule(x, y, 20, 62, 92, 58, 2.5); },
                    Solid(Hex(0x9A4A22)));
    return c;
}

bool WriteCircuitImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/mg_circuitboard/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_circuitboard_board.png", Panel());
    ok = WriteCanvasPng(dataFolder, folder + "mg_circuitboard_glows.png", Glows()) && ok;
    for (int colour = 0; colour < 3; ++colour)
        ok = WriteCanvasPng(dataFolder, folder + "mg_circuitboard_lamp_" + kLetters[colour] + ".png",
                            Lamp(colour)) &&
             ok;
    // Every way of pairing the four sides, each pair in one of the three colours.
    const int pairings[3][4] = {{0, 2, 1, 3}, {0, 1, 2, 3}, {0, 3, 1, 2}};
    std::set<std::string> written;
    for (const auto& pairing : pairings) {
        for (int first = 0; first < 3; ++first) {
            for (int second = 0; second < 3; ++second) {
                int sides[4];
                sides[pairing[0]] = sides[pairing[1]] = first;
                sides[pairing[2]] = sides[pairing[3]] = second;
                const std::string name = TileName(sides);
                if (!written.insert(name).second) continue;
                ok = WriteCanvasPng(dataFolder, folder + name + ".png", Tile(sides)) && ok;
            }
        }
    }
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_gearbox.png", Gearbox(false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_gearbox_turning.png", Gearbox(true)) && ok;
    return ok;
}

const ImageSetEntry kCircuitImages("puzzle-gears", WriteCircuitImages);

} // namespace
