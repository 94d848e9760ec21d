// The attic under the keeper's roof, the hidden-object picture of the cottage: the room (its
// pitched roof and rafters, the round gable window with the moon's light falling in, the old
// trunk, the crates and the shelf), and the things hidden in it, each a picture of its own with
// real alpha, since hits and hints go by the pixels (hiddenobject.xml places them). The room
// leaves the objects' places for their own pictures.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// Paints the hidden-object attic in code and writes it to disk: one full-screen background and
// fourteen separate objects. A shape is a function of a point that is negative inside and near
// zero at the edge; a paint is a function that gives the colour at a point. Each builder lays
// pairs of the two on its own canvas, so order is depth and later shapes cover earlier ones.
// WriteAtticImages runs the builders and sends each canvas to a file, and the entry at the end
// offers it under a set name. The builders share nothing but the constants and helpers.
constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFloor = 600;

const Rgba kWood = Hex(0x6E4E34), kWoodDark = Hex(0x3A281C), kWoodLight = Hex(0x9A7450);
const Rgba kBrass = Hex(0xC9A04E), kBrassDark = Hex(0x7A5A22), kCream = Hex(0xF4ECDA), kMoon = Hex(0xBFD4F0);

Canvas::Paint Solid(const Rgba& color) {
    // The colour is captured by value, so the paint does not depend on the argument, which is
    // often a temporary from Hex.
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    // The share is 0 at y0 and 1 at y1 and is not clamped here, so callers pass the top and bottom
    // of the shape they fill. The two must differ, since their difference is the divisor.
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}
Canvas::Paint Radial(const Rgba& inner, const Rgba& outer, double cx, double cy, double radius) {
    // The centre may lie off the shape's own centre, which moves the bright spot to one side, as
    // on the medal and the teapot. The radius must not be zero.
    return [=](double x, double y) { return Mix(inner, outer, std::hypot(x - cx, y - cy) / radius); };
}

double Hash(int a, int b) {
    uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0;
}

// Boards of the given height running along x, each a little different.
Canvas::Paint Boards(const Rgba& wood, const Rgba& dark, double height, double y0) {
    // The seam value is the distance from the board's middle line, so it is largest at the edges.
    // With a height of 30 the edge is at 15, and points above 13.5 go dark: 1.5 pixels on either
    // side of a joint, a line of 3.
    return [=](double x, double y) {
        const int row = static_cast<int>(std::floor((y - y0) / height));
        // Adding a thousand boards keeps the fmod argument positive for points above y0, as fmod
        // takes the sign of its argument. The floor needs this: at y 540 with y0 600 the offset is
        // -60, which becomes 29940 and gives a remainder of 0, a joint.
        const double seam = std::fabs(std::fmod(y - y0 + 1000 * height, height) - height / 2);
        const double grain = 0.08 * std::sin(x / 19.0 + row * 2.3) + 0.1 * Hash(row, 7);
        // The wave adds up to 0.08 either way and the hash up to 0.1, so the share of dark wood
        // stays between 0.07 and 0.33 and the seams, at 0.75, stand out on any board.
        const Rgba board = Mix(wood, dark, 0.15 + grain);
        return seam > height / 2 - 1.5 ? Mix(board, dark, 0.75) : board;
    };
}

// Paints from back to front: wall, roof, window, floor, moonlight, trunk, crates, shelf, and the
// dark edges last. Moving a step changes what hides what.
Canvas Room() {
    Canvas c(kWidth, kHeight);
    // The gable wall of vertical boards, lit by the window, darker towards the corners.
    c.Fill([](double x, double y) {
        // Boards are 64 wide, so twenty fill the width. The index feeds the hash, which gives each
        // board one tone from top to bottom.
        const int board = static_cast<int>(x / 64);
        const double seam = std::fabs(std::fmod(x, 64.0) - 32.0);
        Rgba wall = Mix(Hex(0x5A4230), Hex(0x3A2A1E), 0.25 * Hash(board, 3) + y / 1400.0);
        if (seam > 30.5) wall = Mix(wall, kWoodDark, 0.7);
        // A soft oval glow that is 1 at (640, 300), somewhat below the window, and falls off
        // smoothly. Even at its centre it takes just 45 percent of the light colour, so the boards
        // still show.
        const double light = std::exp(-std::pow((x - 640) / 430.0, 2) - std::pow((y - 300) / 380.0, 2));
        return Mix(wall, Hex(0x8A7A78), 0.45 * light);
    });
    // The roof slopes down to the sides, its rafters on them.
    for (double side : {-1.0, 1.0}) {
        // The outer edge of this slope: 0 for side -1 and 1280 for side 1. The same code then
        // draws both halves as mirror images.
        const double x0 = 640 + side * 640;
        c.FillShape(
            [=](double x, double y) {
                // Points are listed as x, y pairs. The top edge lies at -2, outside the canvas, so
                // no soft edge shows along the picture's top.
                return SdPolygon(x, y, {640, -2, x0, -2, x0, 420});
            },
            Vertical(Hex(0x2E2018), Hex(0x4A3424), 0, 420));
        for (int rafter = 0; rafter < 4; ++rafter) {
            const double t = rafter / 4.0;
            c.FillShape(
                [=](double x, double y) {
                    // Both ends move by the same fraction, which keeps the rafters parallel to the
                    // slope. On the right with t 0.5 the beam runs from (960, -4) to (1280, 210).
                    // With t 0 it lies along the slope's lower edge, where the thicker beam drawn
                    // after the loop covers it.
                    return SdCapsule(x, y, 640 + side * 640 * t, -4, x0, 420 - 420 * t, 9);
                },
                Solid(Mix(kWoodDark, Hex(0x1E140E), 0.3)));
        }
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, 640, 0, x0, 420, 14); },
                    Vertical(kWood, kWoodDark, 0, 420));
    }
    // The round gable window with the moon and the frame's cross.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 640, 210, 74); }, Solid(kWoodDark));
    // The sky has radius 64 over a wooden disc of 74, which leaves a frame 10 wide.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 640, 210, 64); },
                Vertical(Hex(0x1C2A4C), Hex(0x3C5680), 150, 270));
    // The moon is 40 from the window's centre (32 across, 24 up) and has radius 16, so it reaches
    // 56 and stays inside the glass of 64.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 672, 186, 16); }, Solid(Hex(0xEEF2F8)));
    c.FillShape(
        [](double x, double y) {
            // Taking the smaller of two distances joins the shapes. Each bar is 8 thick and 64
            // long from the centre, which brings its ends exactly to the frame.
            return std::fmin(SdRoundBox(x, y, 640, 210, 4, 64, 0), SdRoundBox(x, y, 640, 210, 64, 4, 0));
        },
        Solid(kWoodDark));
    // The floor, and the moon's light falling on it.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 640, 660, 660, kHeight - kFloor, 0); },
                Boards(kWood, kWoodDark, 30, kFloor));
    // The beam starts within the window and widens down to the floor. It comes before the trunk
    // and the crates, so they stand in front of it. Its alpha grows from 0.06 at y 240 to 0.16 at
    // y 720, and its foot lies 10 below the canvas to hide the edge.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {600, 240, 680, 240, 820, kHeight + 10.0, 470, kHeight + 10.0});
        },
        [](double, double y) { return Hex(0xBFD4F0, 0.06 + 0.1 * Clamp01((y - 240) / 480)); });
    // The old trunk on the left, its lid closed.
    c.Shadow([](double x, double y) { return SdRoundBox(x, y, 240, 580, 180, 60, 6); }, 6, 8, 10,
             Hex(0x000000, 0.45));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 240, 580, 180, 60, 6); },
                Vertical(Hex(0x5C3A24), Hex(0x2E1C12), 520, 640));
    for (double band : {120.0, 240.0, 360.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, band, 580, 7, 60, 1); },
                    Solid(kBrassDark));
    // The lid's strip comes after the bands and covers their top ends; it stands out 2 pixels
    // beyond the trunk on each side.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 240, 526, 182, 6, 3); }, Solid(kWoodLight));
    // Crates on the right, one on another.
    for (const std::array<double, 4>& crate :
         {std::array<double, 4>{1110, 560, 130, 66}, std::array<double, 4>{1160, 500, 70, 10}}) {
        // The four numbers are centre x, centre y, half width and half height. The first crate
        // therefore spans x 980 to 1240 and y 494 to 626.
        const auto box = [crate](double x, double y) {
            return SdRoundBox(x, y, crate[0], crate[1], crate[2], crate[3], 2);
        };
        // Boards are counted from the crate's top edge, so a joint falls there and not at a chance
        // height.
        c.FillShape(box, Boards(Hex(0x8A6A44), Hex(0x4E3A24), 22, crate[1] - crate[3]));
        // The absolute distance less 2 is negative within 2 pixels of the edge on either side,
        // which turns the filled box into an outline 4 wide.
        c.FillShape([box](double x, double y) { return std::fabs(box(x, y)) - 2; }, Solid(Hex(0x3A2A1A)));
    }
    // The shelf on the right wall.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 1120, 306, 130, 6, 1); }, Solid(kWoodLight));
    for (double bracket : {1010.0, 1230.0})
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(x, y, {bracket - 4, 312, bracket + 4, 312, bracket + 4, 350});
            },
            Solid(kWoodDark));
    // The room's edges sink into the dark.
    c.Fill([](double x, double y) {
        // The darkness starts where d squared passes 0.2 and leaves the middle clear. At the
        // corner (0, 0) d squared is about 1.23, so the clamp gives 1 and the black has its full
        // alpha of 0.55. It has to come last, to darken the furniture along with the walls.
        const double d = std::hypot((x - 640) / 760.0, (y - 340) / 470.0);
        return Hex(0x000000, 0.55 * Clamp01(d * d - 0.2));
    });
    return c;
}

Canvas Medal() {
    Canvas c(56, 70);
    // The ribbon reaches down to y 32 while the disc begins at 26, so the disc, painted
    // afterwards, hides its lower end. The stripes are 4 pixels each.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {16, 0, 40, 0, 34, 32, 22, 32});
        },
        [](double x, double) { return std::fmod(x, 8.0) < 4 ? Hex(0x2C4A8A) : Hex(0xB8443C); });
    c.Shadow([](double x, double y) { return SdCircle(x, y, 28, 46, 20); }, 1, 2, 2, Hex(0x000000, 0.4));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 28, 46, 20); },
                Radial(Hex(0xF2D27A), kBrassDark, 22, 40, 28));
    c.FillShape(
        [](double x, double y) {
            // The large start value lets the first spoke win the comparison. The spokes are 72
            // degrees apart from -90, which points up because y grows downwards: the first ends at
            // (28, 35).
            double d = 1e9;
            for (int k = 0; k < 5; ++k) {
                const double a = -kPi / 2 + k * 2 * kPi / 5;
                d = std::fmin(d, SdCapsule(x, y, 28, 46, 28 + 11 * std::cos(a), 46 + 11 * std::sin(a), 2.2));
            }
            return d;
        },
        Solid(kBrassDark));
    return c;
}

Canvas Lens() {
    Canvas c(64, 64);
    c.FillShape([](double x, double y) { return SdCircle(x, y, 32, 32, 30); }, Solid(kBrassDark));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 32, 32, 25); },
                [](double x, double y) {
                    const double r = std::hypot(x - 32, y - 32);
                    // The cosine repeats about every 5.7 pixels of radius, which draws faint rings
                    // in the glass. With the slope in y the share reaches 0.6 at most.
                    const double ring = 0.5 + 0.5 * std::cos(r * 1.1);
                    return Mix(Hex(0xBFE4F4, 0.85), Hex(0x6AA8D0, 0.9), 0.4 * ring + 0.2 * (y / 64.0));
                });
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 24, 22, 8, 4); }, Solid(Hex(0xFFFFFF, 0.7)));
    return c;
}

Canvas ChartPiece() {
    Canvas c(70, 54);
    // One outline serves the shadow and the sheet, so a change to the torn edge keeps the two in
    // step.
    const auto torn = [](double x, double y) {
        return SdPolygon(x, y, {4, 6, 40, 2, 66, 10, 62, 28, 68, 48, 30, 52, 6, 46, 10, 26});
    };
    c.Shadow(torn, 1, 2, 2, Hex(0x000000, 0.35));
    c.FillShape(torn, Vertical(Hex(0xECDDB4), Hex(0xCDB27C), 0, 54));
    // A coast, a compass rose and two lines of soundings.
    c.FillShape([](double x, double y) { return std::fabs(y - 30 - 8 * std::sin(x / 9.0)) - 1.2; },
                Solid(Hex(0x3A5A8A)));
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 48, 18, 7)) - 0.8; },
                Solid(Hex(0x8A3A2A)));
    for (double dot : {16.0, 24.0, 32.0})
        c.FillShape([=](double x, double y) { return SdCircle(x, y, dot, 42, 1.4); }, Solid(Hex(0x3A5A8A)));
    return c;
}

Canvas Teapot() {
    Canvas c(90, 70);
    const auto body = [](double x, double y) { return SdEllipse(x, y, 44, 44, 28, 22); };
    c.Shadow(body, 2, 3, 3, Hex(0x000000, 0.4));
    // The handle is a full oval ring, and the body painted after it hides the part that would lie
    // inside the pot. The spout's root is covered the same way.
    c.FillShape([](double x, double y) { return std::fabs(SdEllipse(x, y, 16, 40, 12, 14)) - 3.5; },
                Solid(Hex(0x2E5A6A)));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {66, 40, 86, 22, 88, 26, 72, 52});
        },
        Solid(Hex(0x2E5A6A)));
    c.FillShape(body, Radial(Hex(0x6AB4C4), Hex(0x24505E), 36, 34, 34));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 44, 22, 16, 3, 2); }, Solid(Hex(0x24505E)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 44, 16, 4); }, Solid(kCream));
    // This shape is a stripe across the whole canvas. The paint limits it, with alpha 0 beyond 24
    // from the middle, so the cream band runs from x 20 to 68, inside the body.
    c.FillShape([](double, double y) { return std::fabs(y - 46) - 1.5; },
                [](double x, double) { return Hex(0xF4ECDA, std::fabs(x - 44) < 24 ? 0.8 : 0.0); });
    return c;
}

Canvas Compass() {
    Canvas c(56, 56);
    c.FillShape([](double x, double y) { return SdCircle(x, y, 28, 28, 26); },
                Radial(Hex(0x7A6A40), Hex(0x2A2010), 24, 22, 30));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 28, 28, 19); }, Solid(Hex(0x3A4A5A)));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {28, 12, 32, 28, 28, 31, 24, 28});
        },
        Solid(Hex(0xFF9A6A)));
    // The second half of the needle overlaps the first between y 25 and 31 and lies on top there,
    // as it is painted later.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {28, 44, 32, 28, 28, 25, 24, 28});
        },
        Solid(Hex(0x9AC8E8)));
    return c;
}

Canvas Quill() {
    Canvas c(30, 90);
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {16, 2, 26, 14, 24, 46, 16, 70, 8, 46, 6, 14});
        },
        Vertical(kCream, Hex(0xC8BCA8), 0, 70));
    // The shaft goes on to y 88, past the feather's tip at 70, which leaves a bare end to write
    // with.
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 16, 6, 15, 88, 1.3); }, Solid(Hex(0x8A7A60)));
    for (int barb = 0; barb < 6; ++barb)
        c.FillShape(
            [=](double x, double y) {
                // Odd barbs go right to x 24 and even ones left to x 8, each starting 9 lower than
                // the last.
                return SdCapsule(x, y, 16, 14 + barb * 9, barb % 2 ? 24 : 8, 20 + barb * 9, 0.6);
            },
            Solid(Hex(0xA89C88)));
    return c;
}

Canvas Spectacles() {
    Canvas c(80, 32);
    for (double cx : {20.0, 60.0}) {
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, 18, 12); },
                    Solid(Hex(0xDDE8F0, 0.35)));
        c.FillShape([=](double x, double y) { return std::fabs(SdCircle(x, y, cx, 18, 12)) - 2; },
                    Solid(kBrassDark));
    }
    // A whole ring of which the paint shows just the part above y 16. There the arc is at about x
    // 33 and 47 and meets the rims of the two lenses. The colour is that of kBrassDark, written
    // out to carry the alpha.
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 40, 20, 8)) - 1.6; },
                [](double, double y) { return Hex(0x7A5A22, y < 16 ? 1.0 : 0.0); });
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 2, 14, 8, 16, 1.6); }, Solid(kBrassDark));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 72, 16, 78, 14, 1.6); }, Solid(kBrassDark));
    return c;
}

// A scallop (a) or a whelk (b).
Canvas Shell(bool scallop) {
    Canvas c(scallop ? 44 : 40, scallop ? 40 : 44);
    if (scallop) {
        // The larger of two distances keeps what both shapes share: the circle cut flat at y 34.
        const auto fan = [](double x, double y) { return std::fmax(SdCircle(x, y, 22, 30, 21), y - 34); };
        c.Shadow(fan, 1, 2, 2, Hex(0x000000, 0.4));
        c.FillShape(fan, [](double x, double y) {
            const double a = std::atan2(y - 30, x - 22);
            // Nine ribs would fill a full turn around the hinge, so about four and a half show in
            // the upper half. The factor has to be whole, or the colour would jump where atan2
            // goes from pi to -pi.
            return Mix(Hex(0xF6C8A8), Hex(0xC07A58), 0.5 + 0.5 * std::cos(a * 9));
        });
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 22, 35, 8, 4, 2); },
                    Solid(Hex(0xC07A58)));
    } else {
        const auto spire = [](double x, double y) {
            return SdPolygon(x, y, {20, 2, 34, 26, 28, 40, 12, 40, 6, 26});
        };
        c.Shadow(spire, 1, 2, 2, Hex(0x000000, 0.4));
        c.FillShape(spire, [](double, double y) {
            return Mix(Hex(0xF2E4C8), Hex(0xB89A70), 0.5 + 0.5 * std::sin(y / 2.6));
        });
        c.FillShape([](double x, double y) { return SdEllipse(x, y, 22, 32, 5, 7); }, Solid(Hex(0xE89A8A)));
    }
    return c;
}

Canvas Kite() {
    Canvas c(80, 100);
    // The points are made once here, and the shape refers to them, so the list must outlive the
    // fill.
    const std::vector<double> diamond = {40, 0, 80, 35, 40, 100, 0, 35};
    c.FillShape([&](double x, double y) { return SdPolygon(x, y, diamond); },
                [](double x, double y) {
                    const bool upper = y < 35;
                    const bool left = x < 40;
                    // Equal flags mean upper left or lower right, so opposite quarters share a
                    // colour. The two spars painted next cover the joints between them.
                    return upper == left ? Hex(0xD8503C) : Hex(0xF0C040);
                });
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCapsule(x, y, 40, 2, 40, 98, 1.4), SdCapsule(x, y, 2, 35, 78, 35, 1.4));
        },
        Solid(kWoodDark));
    return c;
}

Canvas Cobweb() {
    Canvas c(160, 120);
    c.FillShape(
        [](double x, double y) {
            double d = 1e9;
            for (int k = 0; k <= 6; ++k) {
                // Seven threads leave the corner at the top left, 15 degrees apart, from level to
                // straight down. Their ends lie beyond the canvas on purpose, since the cut below
                // shortens them.
                const double a = k * kPi / 12;
                d = std::fmin(d, SdCapsule(x, y, 0, 0, 170 * std::cos(a), 130 * std::sin(a), 0.5));
            }
            for (int ring = 1; ring <= 4; ++ring)
                d = std::fmin(d,
                              std::fabs(std::hypot(x / 1.25, y) - ring * 26.0 - 3 * std::sin(x / 9.0)) - 0.5);
            // Keeps what lies inside an oval about 153 wide and 118 high, so the threads end
            // within the 160 by 120 canvas and are not chopped by its border.
            return std::fmax(d, std::hypot(x / 1.3, y) - 118);
        },
        Solid(Hex(0xE8E8F0, 0.5)));
    return c;
}

Canvas Rafter() {
    // As wide as the screen. The beam's half width is 4 more than half the canvas, which puts its
    // rounded ends out of sight.
    Canvas c(kWidth, 40);
    c.FillShape(
        [](double x, double y) { return SdRoundBox(x, y, kWidth / 2.0, 20, kWidth / 2.0 + 4, 14, 2); },
        Vertical(kWoodLight, kWoodDark, 6, 34));
    // Knots are 140 apart with a shift below 40 each, so two centres stay more than 100 apart and
    // the last stays left of x 1230.
    for (int knot = 0; knot < 9; ++knot)
        c.FillShape([=](double x,
                        double y) { return SdEllipse(x, y, 70 + knot * 140 + 40 * Hash(knot, 1), 20, 7, 3); },
                    Solid(Hex(0x3A281C, 0.7)));
    return c;
}

Canvas Candle() {
    Canvas c(36, 70);
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 18, 62, 16, 6); }, Solid(kBrass));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 18, 42, 7, 20, 2); },
                Vertical(kCream, Hex(0xD8CCB0), 22, 62));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 18, 22, 18, 16, 0.8); },
                Solid(Hex(0x1E1410)));
    return c;
}

Canvas Bottle() {
    Canvas c(36, 80);
    const auto glass = [](double x, double y) {
        // Body and neck overlap from y 30 to 36. They are one shape and one fill, because two
        // fills of half-clear glass would leave a darker patch there.
        return std::fmin(SdRoundBox(x, y, 18, 54, 14, 24, 6), SdRoundBox(x, y, 18, 20, 5, 16, 2));
    };
    c.FillShape(glass, Vertical(Hex(0x4A8A5A, 0.85), Hex(0x1E4A2A, 0.95), 4, 78));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 18, 6, 6, 4, 1); }, Solid(Hex(0x8A6240)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 11, 52, 2, 16, 2); },
                Solid(Hex(0xFFFFFF, 0.35)));
    return c;
}

// For the background, which covers its whole canvas; JPEG holds no alpha, so the objects go out as
// PNG. The folder is made first, without throwing: its error code is not looked at, and the result
// is that of the image writer alone.
bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

bool WriteAtticImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/attic/";
    bool ok = Jpeg(dataFolder, folder + "hog_attic.jpg", Room());
    // The call stands before the && so that it runs even after an earlier failure; the other way
    // round, one failed file would skip the rest. Once false, ok stays false.
    ok = WriteCanvasPng(dataFolder, folder + "hog_medal.png", Medal()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_lens.png", Lens()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_chart_piece.png", ChartPiece()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_teapot.png", Teapot()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_compass.png", Compass()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_quill.png", Quill()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_spectacles.png", Spectacles()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_shell_a.png", Shell(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_shell_b.png", Shell(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_kite.png", Kite()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_cobweb.png", Cobweb()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_rafter.png", Rafter()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_candle.png", Candle()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "hog_bottle.png", Bottle()) && ok;
    return ok;
}

// Built at program start. Constants in one source file are set from top to bottom, so the colours
// above are ready before this entry exists.
const ImageSetEntry kAtticImages("attic", WriteAtticImages);

} // namespace
