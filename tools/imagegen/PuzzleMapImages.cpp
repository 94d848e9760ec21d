// The sea chart: the chart table on the quay (its chart torn, and whole again once its puzzle is
// done) and the close-up of its puzzle: the table with the chart's outline where the pieces
// belong, the brass frame drawn over them, and the four torn pieces of the chart (the harbour,
// the lighthouse's rock, the reef and the compass rose), the third of which the attic gives.
// The table fills the screen, since the pieces start anywhere between the HUD's buttons and
// the bar.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

constexpr int kTableWidth = 1280, kTableHeight = 720;
// The chart's place on the table (below the intro's box, above the bar and the build panel), and
// the size of each of its four pieces.
constexpr int kChartX = 400, kChartY = 160, kPieceWidth = 240, kPieceHeight = 160;
// The brass frame's picture reaches this far beyond the chart on every side.
constexpr int kFrameMargin = 30;

const Rgba kPaper = Hex(0xEEDDB4), kInk = Hex(0x5A4630), kSea = Hex(0x9EC2CC), kLand = Hex(0xD4C08A);
const Rgba kWood = Hex(0x7A5434), kWoodDark = Hex(0x4A3020), kBrass = Hex(0xC9A04E);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}

// The whole chart, in its own coordinates (0 .. 480, 0 .. 320).
Rgba ChartAt(double x, double y) {
    const double coast = 120 + 30 * std::sin(y / 40.0) + 14 * std::sin(y / 13.0);
    Rgba colour = x < coast ? kLand : kSea;
    // Depth lines along the coast, the lighthouse's rock, the reef and the compass rose.
    if (x > coast && std::fabs(std::fmod(x - coast, 36.0) - 18) < 0.7) colour = Mix(colour, kInk, 0.5);
    if (std::hypot(x - 330, y - 90) < 16) colour = kLand;
    if (std::hypot(x - 330, y - 90) < 5) colour = Hex(0xB8443A);
    if (std::fabs(std::hypot(x - 250, y - 240) - 22) < 1.2 ||
        std::fabs(y - 240) < 0.8 * (std::fabs(x - 250) < 26))
        colour = Mix(colour, kInk, 0.7);
    const double rose = std::hypot(x - 400, y - 250);
    if (rose < 40) {
        const double a = std::atan2(y - 250, x - 400);
        const double star = 40 * std::pow(std::fabs(std::cos(2 * a)), 8) + 8;
        if (rose < star) colour = Mix(kPaper, kInk, rose < 6 ? 0.9 : 0.55);
    }
    if (std::fabs(std::fmod(x, 60.0)) < 0.6 || std::fabs(std::fmod(y, 60.0)) < 0.6)
        colour = Mix(colour, kInk, 0.25);
    return Mix(colour, kPaper, 0.25);
}

// A piece's outline: its rectangle with torn edges where it meets the others.
Canvas::Shape Torn(int seed) {
    return [=](double x, double y) {
        const double tear = 1.6 * std::sin(x * 0.9 + seed) + 1.2 * std::sin(y * 1.3 + 2 * seed);
        return SdRoundBox(x, y, kPieceWidth / 2.0, kPieceHeight / 2.0, kPieceWidth / 2.0 - 3,
                          kPieceHeight / 2.0 - 3, 2) +
               tear;
    };
}

// Piece n (1 .. 4): left to right, then top to bottom.
Canvas Piece(int n) {
    Canvas c(kPieceWidth, kPieceHeight);
    const double ox = ((n - 1) % 2) * kPieceWidth, oy = ((n - 1) / 2) * kPieceHeight;
    c.Shadow(Torn(n), 2, 2, 2, Hex(0x000000, 0.35));
    c.FillShape(Torn(n), [=](double x, double y) { return ChartAt(x + ox, y + oy); });
    return c;
}

Canvas Table() {
    Canvas c(kTableWidth, kTableHeight);
    c.Fill([](double x, double y) {
        const int plank = static_cast<int>(y / 90);
        const double grain = 0.1 * std::sin(x / 17.0 + plank * 3.1) + 0.05 * std::sin(x / 3.7 + y);
        const double seam = std::fabs(std::fmod(y, 90.0) - 45) > 43.5 ? 0.6 : 0.0;
        return Mix(kWood, kWoodDark, 0.25 + grain + seam);
    });
    // The chart's outline and its faint quarters: where the pieces go.
    const double cx = kChartX + kPieceWidth, cy = kChartY + kPieceHeight;
    c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, cy, kPieceWidth, kPieceHeight, 3); },
                Solid(Hex(0x2A1A10, 0.45)));
    c.FillShape(
        [=](double x, double y) {
            return std::fmin(std::fabs(x - cx), std::fabs(y - cy)) - 0.8 +
                   100 * (SdRoundBox(x, y, cx, cy, kPieceWidth, kPieceHeight, 3) > 0);
        },
        Solid(Hex(0xEEDDB4, 0.3)));
    return c;
}

// The frame, in a picture of its own that stands kFrameMargin above and left of the chart.
Canvas Frame() {
    Canvas c(2 * (kPieceWidth + kFrameMargin), 2 * (kPieceHeight + kFrameMargin));
    const double cx = kFrameMargin + kPieceWidth, cy = kFrameMargin + kPieceHeight;
    c.FillShape(
        [=](double x, double y) {
            return std::fabs(SdRoundBox(x, y, cx, cy, kPieceWidth + 12, kPieceHeight + 12, 6)) - 5;
        },
        [=](double, double y) { return Mix(kBrass, Hex(0x7E5E24), 0.15 + 0.7 * Clamp01(y / (2 * cy))); });
    for (double px : {cx - kPieceWidth - 12, cx + kPieceWidth + 12})
        for (double py : {cy - kPieceHeight - 12, cy + kPieceHeight + 12})
            c.FillShape([=](double x, double y) { return SdCircle(x, y, px, py, 9); }, Solid(kBrass));
    return c;
}

// The chart table on the quay: an easel with the chart pinned to it, a quarter torn away.
Canvas HarbourChart(bool whole) {
    Canvas c(130, 90);
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 20, 88, 40, 10, 3); }, Solid(kWoodDark));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 110, 88, 90, 10, 3); }, Solid(kWoodDark));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 65, 38, 52, 32, 2); }, Solid(kWood));
    c.FillShape(
        [=](double x, double y) {
            const double d = SdRoundBox(x, y, 65, 38, 48, 28, 1);
            return whole ? d : std::fmax(d, -SdRoundBox(x, y, 89, 52, 24, 14, 0));
        },
        [](double x, double y) { return ChartAt((x - 17) * 5, (y - 10) * 5.7); });
    return c;
}

bool WriteChartImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/mg_sea_chart/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_chart_table.png", Table());
    ok = WriteCanvasPng(dataFolder, folder + "mg_chart_frame.png", Frame()) && ok;
    for (int n = 1; n <= 4; ++n)
        ok = WriteCanvasPng(dataFolder, folder + "mg_chart_piece_" + std::to_string(n) + ".png", Piece(n)) &&
             ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_chart.png", HarbourChart(false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_chart_whole.png", HarbourChart(true)) && ok;
    return ok;
}

const ImageSetEntry kChartImages("puzzle-chart", WriteChartImages);

} // namespace
