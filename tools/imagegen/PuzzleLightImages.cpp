// The harbour's buoys: the three buoys off the quay (dark, and lit once their puzzle is done)
// and the close-up of their puzzle, a night sea on which a 3 x 3 grid of buoys bob, each lit
// (cel 0) or dark (cel 1), and the small ring that marks a buoy lit at the start. The puzzle's
// pictures lie in the folder its type collects ("mg_iron_gate").
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

// The close-up is low enough to stay clear of the bar and the build panel; the moon stands
// to the right of the buoys, below the intro's box, above the Reset button.
constexpr int kSeaWidth = 720, kSeaHeight = 500;
constexpr int kBuoy = 120;

const Rgba kRed = Hex(0xC8463C), kRedDark = Hex(0x7A2420), kWhite = Hex(0xEDE8DC), kIron = Hex(0x34343C);
const Rgba kLampOn = Hex(0xFFE9A0), kLampOff = Hex(0x5A5A64);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

// One buoy standing in its ripples, its lamp at the top; (cx, base) is where it meets the water.
void DrawBuoy(Canvas& c, double cx, double base, double size, bool lit) {
    const double half = size * 0.22, height = size * 0.62;
    if (lit)
        c.Shadow(
            [=](double x, double y) { return SdCircle(x, y, cx, base - height - size * 0.06, size * 0.1); },
            0, 0, size * 0.14, Hex(0xFFD870, 0.9));
    c.FillShape([=](double x, double y) { return SdEllipse(x, y, cx, base, half * 1.9, size * 0.07); },
                Solid(Hex(0x9CC4E0, 0.35)));
    const auto body = [=](double x, double y) {
        return SdPolygon(x, y,
                         {cx - half, base, cx + half, base, cx + half * 0.45, base - height, cx - half * 0.45,
                          base - height});
    };
    c.FillShape(body, [=](double x, double y) {
        const int band = static_cast<int>(std::floor((base - y) / (height / 3)));
        const Rgba colour = band % 2 == 0 ? kRed : kWhite;
        return Mix(colour, kRedDark, 0.35 * Smoothstep(-half, half, x - cx));
    });
    c.FillShape(
        [=](double x, double y) { return SdRoundBox(x, y, cx, base - height, half * 0.6, size * 0.025, 1); },
        Solid(kIron));
    c.FillShape(
        [=](double x, double y) { return SdCircle(x, y, cx, base - height - size * 0.06, size * 0.055); },
        Solid(lit ? kLampOn : kLampOff));
}

// A lit and a dark buoy side by side: the puzzle's two cels.
Canvas BuoyCels() {
    Canvas c(2 * kBuoy, kBuoy);
    DrawBuoy(c, kBuoy / 2.0, kBuoy * 0.86, kBuoy, true);
    DrawBuoy(c, kBuoy * 1.5, kBuoy * 0.86, kBuoy, false);
    return c;
}

Canvas Sea() {
    Canvas c(kSeaWidth, kSeaHeight);
    c.Fill(Vertical(Hex(0x18244A), Hex(0x0C1430), 0, kSeaHeight));
    for (int row = 0; row < 24; ++row) {
        const double y = 20 + row * 20.0;
        c.FillShape(
            [=](double x, double py) { return std::fabs(py - y - 3 * std::sin(x / 23.0 + row * 1.7)) - 0.8; },
            Solid(Hex(0x6E8CC0, 0.18)));
    }
    // The moon's path on the water, and a rim that frames the close-up.
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 590, 170, 30, 30); }, Solid(Hex(0xF4EED8)));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 590, 300, 24, 100); },
                Solid(Hex(0xF4EED8, 0.08)));
    c.FillShape(
        [](double x, double y) {
            return std::fabs(SdRoundBox(x, y, kSeaWidth / 2.0, kSeaHeight / 2.0, kSeaWidth / 2.0 - 6,
                                        kSeaHeight / 2.0 - 6, 18)) -
                   5;
        },
        Solid(Hex(0x8A6A44)));
    return c;
}

Canvas Mark() {
    Canvas c(20, 20);
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 10, 10, 7)) - 1.5; },
                Solid(Hex(0xFFE9A0, 0.8)));
    return c;
}

// The three buoys as the harbour shows them.
Canvas HarbourBuoys(bool lit) {
    Canvas c(200, 90);
    DrawBuoy(c, 40, 80, 90, lit);
    DrawBuoy(c, 104, 70, 76, lit);
    DrawBuoy(c, 162, 82, 84, lit);
    return c;
}

bool WriteBuoyImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/mg_iron_gate/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_buoy_sea.png", Sea());
    ok = WriteCanvasPng(dataFolder, folder + "mg_buoy.png", BuoyCels()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_buoy_mark.png", Mark()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_buoys.png", HarbourBuoys(false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_buoys_lit.png", HarbourBuoys(true)) && ok;
    return ok;
}

const ImageSetEntry kBuoyImages("puzzle-buoys", WriteBuoyImages);

} // namespace
