// The harbour knots: the tile puzzle of the quay. A sailor's knot tied on a square of
// sailcloth, cut into sixteen tiles the player turns upright ("mg_knot_<m>_<n>", row m and
// column n), the wooden frame they lie in, and the board on the quay that opens it. The knot,
// a rope laid round the cloth's edge and a compass point on it show which way up a tile
// belongs: every tile carries a piece of rope, so every turn of every tile can be seen.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The knot is drawn on a square of kDrawn and cut, scaled down, into tiles of kTile, small
// enough that the board stays clear of the bar and the build panel.
constexpr int kDrawn = 440;
constexpr int kTile = 100;
constexpr int kPicture = 4 * kTile;

const Rgba kRope = Hex(0xD8B878), kRopeDark = Hex(0x6A4A22), kCloth = Hex(0xE8DDC4),
           kClothDark = Hex(0xBFAE8A);
const Rgba kWood = Hex(0x7A5434), kWoodDark = Hex(0x3E2A1A);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}

// The knot's path: a trefoil laid over a ring, scaled into the picture.
std::vector<std::pair<double, double>> KnotPath(double cx, double cy, double scale) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 360; ++i) {
        const double t = 2 * kPi * i / 360.0;
        const double x = std::sin(t) + 2 * std::sin(2 * t);
        const double y = std::cos(t) - 2 * std::cos(2 * t);
        points.push_back({cx + scale * x, cy + scale * y});
    }
    return points;
}

// A rope along the path: a dark rim under the whole length, then the strand with a twist of
// light and dark across it.
void Rope(Canvas& c, const std::vector<std::pair<double, double>>& path, double radius) {
    for (const double width : {radius + 3, radius}) {
        for (size_t i = 1; i < path.size(); ++i) {
            const double ax = path[i - 1].first, ay = path[i - 1].second;
            const double bx = path[i].first, by = path[i].second;
            const auto shape = [=](double x, double y) { return SdCapsule(x, y, ax, ay, bx, by, width); };
            if (width > radius)
                c.FillShape(shape, Solid(kRopeDark));
            else
                c.FillShape(shape, [](double x, double y) {
                    return Mix(kRope, kRopeDark, 0.3 + 0.25 * std::sin((x + y) * 0.45));
                });
        }
    }
}

// A rope laid round a rounded rectangle, as points along it.
std::vector<std::pair<double, double>> BorderPath(double left, double top, double right, double bottom,
                                                  double radius) {
    std::vector<std::pair<double, double>> points;
    const double corners[4][3] = {{right - radius, top + radius, -90},
                                  {right - radius, bottom - radius, 0},
                                  {left + radius, bottom - radius, 90},
                                  {left + radius, top + radius, 180}};
    for (const auto& corner : corners)
        for (int i = 0; i <= 18; ++i) {
            const double a = (corner[2] + 5.0 * i) * kPi / 180.0;
            points.push_back({corner[0] + radius * std::cos(a), corner[1] + radius * std::sin(a)});
        }
    points.push_back(points.front());
    return points;
}

Canvas Drawn() {
    Canvas c(kDrawn, kDrawn);
    c.Fill([](double x, double y) {
        const double weave = 0.06 * (std::sin(x * 0.9) + std::sin(y * 0.9));
        return Mix(kCloth, kClothDark, 0.2 + weave + (x + y) / (4.0 * kDrawn));
    });
    // A compass point in the top left corner and a wind rose line under the knot, inside the
    // rope round the edge.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {70, 44, 84, 88, 70, 80, 56, 88});
        },
        Solid(Hex(0xA0302A)));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 70, 94, 70, 118, 2); }, Solid(kWoodDark));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 56, 386, 384, 386, 3); },
                Solid(Hex(0x2A4A6A)));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {384, 376, 404, 386, 384, 396});
        },
        Solid(Hex(0x2A4A6A)));
    Rope(c, BorderPath(24, 24, kDrawn - 24, kDrawn - 24, 30), 8);
    Rope(c, KnotPath(220, 215, 52), 12);
    // The two ends hanging down to the right.
    Rope(c, {{300, 300}, {330, 340}, {350, 380}}, 12);
    return c;
}

Canvas Picture() {
    Canvas c(kPicture, kPicture);
    c.Draw(Drawn().Transformed(0, 0, 0, double(kPicture) / kDrawn, double(kPicture) / kDrawn), 0, 0);
    return c;
}

Canvas Tile(const Canvas& picture, int m, int n) {
    Canvas c(kTile, kTile);
    c.Draw(picture, -(n - 1) * kTile, -(m - 1) * kTile);
    // A thin seam so the tiles read as tiles.
    c.FillShape(
        [](double x, double y) {
            const double inner =
                -SdRoundBox(x, y, kTile / 2.0, kTile / 2.0, kTile / 2.0 - 1, kTile / 2.0 - 1, 2);
            return std::fmax(SdRoundBox(x, y, kTile / 2.0, kTile / 2.0, kTile / 2.0, kTile / 2.0, 0), inner);
        },
        Solid(Hex(0x5A4028, 0.6)));
    return c;
}

// The frame the tiles lie in: 500 x 540, the tiles' square at (50, 88), below the intro's box.
Canvas Frame() {
    Canvas c(500, 540);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 250, 270, 248, 268, 18); },
                [](double x, double y) {
                    const double grain = 0.1 * std::sin(x / 13.0 + std::sin(y / 37.0) * 3);
                    return Mix(kWood, kWoodDark, 0.3 + grain);
                });
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 250, 288, 206, 206, 4); },
                Solid(Hex(0x2A1C12)));
    return c;
}

// The board on the quay: a small square with the knot on it, tied; or, tangled, its sixteen
// pieces turned every which way as the puzzle deals them.
Canvas QuayBoard(const Canvas& picture, bool tangled) {
    Canvas c(80, 80);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 40, 40, 38, 38, 6); }, Solid(kWood));
    Canvas small = picture.Transformed(0, 0, 0, 64.0 / kPicture, 64.0 / kPicture);
    if (!tangled) {
        c.Draw(small, 8, 8);
        return c;
    }
    const int turns[16] = {1, 0, 3, 2, 2, 1, 0, 3, 3, 2, 1, 0, 0, 3, 2, 1};
    for (int m = 0; m < 4; ++m)
        for (int n = 0; n < 4; ++n) {
            Canvas piece(16, 16);
            piece.Draw(small, -n * 16, -m * 16);
            c.Draw(piece.Transformed(90.0 * turns[m * 4 + n], 8, 8), 8 + n * 16, 8 + m * 16);
        }
    return c;
}

bool WritePuzzleTileImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/knots/";
    const Canvas picture = Picture();
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_knots_frame.png", Frame());
    for (int m = 1; m <= 4; ++m)
        for (int n = 1; n <= 4; ++n)
            ok = WriteCanvasPng(dataFolder,
                                folder + "mg_knot_" + std::to_string(m) + "_" + std::to_string(n) + ".png",
                                Tile(picture, m, n)) &&
                 ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_knot_board.png", QuayBoard(picture, false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/harbour/harbour_knot_board_tangled.png",
                        QuayBoard(picture, true)) &&
         ok;
    return ok;
}

const ImageSetEntry kPuzzleTileImages("puzzle-tile", WritePuzzleTileImages);

} // namespace
