// The cellar under the keeper's cottage and the close-ups of its three puzzles: the vault of
// stone blocks, dark or lit by the lamp room, with the beam of runes, the steam pipes and their
// valves, the shelf of oil lamps, the last door, the stair to the lamp room, the stair up to the
// cottage and the loose rune stones on the floor (each a picture of its own with real alpha,
// since hits go by the pixels; the door and the lamp room's stair are whole-screen pictures
// placed at the origin, as their entities have no place of their own). The close-ups: the beam
// with its three sockets and the carvings that tell which stone goes where, the rune stones
// (dull, then alight), the brass panel of the valves with its gauge, lamps, lever and needle,
// and the niche of the six oil lamps with their lit pictures, their glow and the taper that
// serves as the cursor.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 1280, kHeight = 720;

const Rgba kStone = Hex(0x3A3C46), kStoneDark = Hex(0x1C1D24), kMortar = Hex(0x121218);
const Rgba kWood = Hex(0x5E4430), kWoodDark = Hex(0x2E2016), kWoodLight = Hex(0x8A6848);
const Rgba kBrass = Hex(0xC9A04E), kBrassDark = Hex(0x6A4C1E), kCopper = Hex(0xA8603A), kIron = Hex(0x2A2A30);
const Rgba kFlame = Hex(0xFFD27A), kEmber = Hex(0xFF9A3C), kRuneGlow = Hex(0x9FE8FF);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}
Canvas::Paint Radial(const Rgba& inner, const Rgba& outer, double cx, double cy, double radius) {
    return [=](double x, double y) { return Mix(inner, outer, std::hypot(x - cx, y - cy) / radius); };
}

double Hash(int a, int b) {
    uint32_t h = static_cast<uint32_t>(a) * 2654435761u + static_cast<uint32_t>(b) * 2246822519u;
    h = (h ^ (h >> 15)) * 2246822519u;
    return ((h ^ (h >> 13)) & 0xFFFFFF) / 16777216.0;
}

// Stone blocks in courses, each block a shade of its own, the mortar dark between them.
Canvas::Paint Blocks(const Rgba& stone, const Rgba& dark, double width, double height) {
    return [=](double x, double y) {
        const int row = static_cast<int>(std::floor(y / height));
        const double shifted = x + (row % 2) * width / 2;
        const int column = static_cast<int>(std::floor(shifted / width));
        const double mx = std::fabs(std::fmod(shifted + 1000 * width, width) - width / 2);
        const double my = std::fabs(std::fmod(y + 1000 * height, height) - height / 2);
        if (mx > width / 2 - 2 || my > height / 2 - 2) return kMortar;
        const Rgba block = Mix(stone, dark, 0.2 + 0.45 * Hash(row, column));
        return Mix(block, dark, 0.12 * std::sin(x / 7.0 + y / 11.0));
    };
}

// Boards along x with a little grain.
Canvas::Paint Grain(const Rgba& wood, const Rgba& dark) {
    return [=](double x, double y) {
        const double grain = 0.5 + 0.5 * std::sin(y / 3.1 + 2.0 * std::sin(x / 41.0));
        return Mix(wood, dark, 0.1 + 0.25 * grain);
    };
}

// The light falling from the lamp room (lit) or the gloom of a cellar without it.
void Light(Canvas& c, bool lit) {
    if (lit) {
        c.Fill([](double x, double y) {
            const double d = std::hypot((x - 840) / 700.0, (y - 450) / 520.0);
            return Hex(0xFFB860, 0.45 * std::exp(-d * d * 2.2));
        });
    } else {
        c.Fill([](double x, double y) {
            const double d = std::hypot((x - 640) / 760.0, (y - 360) / 480.0);
            return Hex(0x04040A, Clamp01(0.15 + 0.6 * d * d));
        });
    }
}

Canvas Vault(bool lit) {
    Canvas c(kWidth, kHeight);
    c.Fill(Blocks(kStone, kStoneDark, 96, 48));
    // The vaulted ceiling and the floor of flags.
    c.FillShape([](double x, double y) { return y - 90 - 40 * std::pow((x - 640) / 640.0, 2); },
                Vertical(Hex(0x14141A), Hex(0x24242C), 0, 130));
    c.FillShape([](double, double y) { return 610 - y; }, Blocks(Hex(0x34302C), Hex(0x18161A), 140, 36));
    // Where the beam rests: two posts.
    for (double post : {330.0, 950.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, post, 380, 22, 240, 3); },
                    Grain(kWood, kWoodDark));
    // The pipes come down the left wall into the floor.
    for (double pipe : {70.0, 300.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, pipe, 300, 10, 320, 5); },
                    Vertical(kCopper, Hex(0x5A3020), 0, 620));
    Light(c, lit);
    return c;
}

// A canvas of the whole screen with nothing but what the paint function draws.
Canvas LastDoor() {
    Canvas c(kWidth, kHeight);
    const auto arch = [](double x, double y) {
        return std::fmin(SdRoundBox(x, y, 640, 470, 100, 140, 4), SdCircle(x, y, 640, 330, 100));
    };
    c.Shadow(arch, 0, 8, 14, Hex(0x000000, 0.6));
    c.FillShape([&](double x, double y) { return arch(x, y) - 14; },
                Blocks(Hex(0x4A4C56), kStoneDark, 40, 30));
    c.FillShape(arch, Grain(Hex(0x4A3424), Hex(0x22160E)));
    // Iron bands and the three gem sockets of the door.
    for (double band : {380.0, 520.0})
        c.FillShape(
            [=](double x, double y) { return std::fmax(SdRoundBox(x, y, 640, band, 104, 7, 1), arch(x, y)); },
            Solid(kIron));
    for (int gem = 0; gem < 3; ++gem)
        c.FillShape([=](double x, double y) { return SdCircle(x, y, 590 + 50 * gem, 450, 13); },
                    Radial(Hex(0x505058), Hex(0x101014), 590 + 50 * gem, 446, 14));
    return c;
}

Canvas LampRoom() {
    Canvas c(kWidth, kHeight);
    // A low arch on the right with steps going up into the dark.
    const auto arch = [](double x, double y) {
        return std::fmin(SdRoundBox(x, y, 840, 520, 60, 90, 2), SdCircle(x, y, 840, 430, 60));
    };
    c.FillShape([&](double x, double y) { return arch(x, y) - 10; }, Solid(Hex(0x4A4A54)));
    c.FillShape(arch, Vertical(Hex(0x08080C), Hex(0x201C1A), 370, 610));
    for (int step = 0; step < 5; ++step)
        c.FillShape(
            [=](double x, double y) {
                return std::fmax(SdRoundBox(x, y, 840, 600 - step * 24, 58, 6, 1), arch(x, y));
            },
            Solid(Mix(Hex(0x5A5048), Hex(0x141214), step / 5.0)));
    return c;
}

// The wooden stair up the right wall to the cottage: a stone landing, two stringers with
// their treads and a rail, rising into the open hatch, where the cottage's warm light falls
// down the steps. Placed at (1030, 120), clear of the HUD and beside the lamp shelf.
Canvas Stair() {
    Canvas c(240, 206);
    // The hatch in the vault: its wooden frame, the lamplit room above and the lid swung up.
    const auto hatch = [](double x, double y) { return SdRoundBox(x, y, 172, 24, 58, 16, 3); };
    c.Shadow(hatch, 0, 4, 6, Hex(0x000000, 0.6));
    c.FillShape([&](double x, double y) { return hatch(x, y) - 7; }, Grain(kWood, kWoodDark));
    c.FillShape(hatch, Vertical(Hex(0xFFE2AE), Hex(0xB07438), 8, 40));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {118, 10, 150, 0, 150, 6, 122, 16});
        },
        Grain(kWoodLight, kWoodDark));
    // The light falling through it along the stair.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {120, 40, 226, 40, 120, 200, 14, 200});
        },
        [](double, double y) { return Hex(0xFFC880, 0.22 * Clamp01(1.0 - (y - 40) / 170.0)); });
    // The landing the stair stands on.
    c.Shadow([](double x, double y) { return SdRoundBox(x, y, 46, 192, 44, 10, 3); }, 0, 3, 4,
             Hex(0x000000, 0.55));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 46, 192, 44, 10, 3); },
                Vertical(Hex(0x5A5C66), Hex(0x2A2B32), 182, 202));
    // The back stringer, the treads, then the front stringer and the rail with its posts.
    const double bottomX = 30, bottomY = 184, topX = 150, topY = 40;
    c.FillShape([=](double x,
                    double y) { return SdCapsule(x, y, bottomX + 24, bottomY - 4, topX + 24, topY - 4, 5); },
                Solid(kWoodDark));
    constexpr int kTreads = 7;
    for (int step = 0; step < kTreads; ++step) {
        const double t = (step + 0.5) / kTreads;
        const double tx = bottomX + (topX - bottomX) * t + 12, ty = bottomY + (topY - bottomY) * t - 6;
        const Rgba lit = Mix(kWoodLight, Hex(0xE0B070), 0.2 + 0.6 * t);
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, tx, ty, 18, 4, 1.5); },
                    Vertical(lit, kWood, ty - 4, ty + 4));
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, tx, ty + 6, 16, 2, 1); },
                    Solid(Hex(0x1A120C, 0.8)));
    }
    c.FillShape([=](double x, double y) { return SdCapsule(x, y, bottomX, bottomY, topX, topY, 6); },
                Grain(kWood, kWoodDark));
    const double rail = 34;
    c.FillShape([=](double x,
                    double y) { return SdCapsule(x, y, bottomX, bottomY - rail, topX, topY - rail + 8, 3); },
                Solid(kWoodLight));
    for (double t : {0.0, 0.5, 0.9}) {
        const double px = bottomX + (topX - bottomX) * t, py = bottomY + (topY - bottomY) * t;
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, px, py, px, py - rail + 8 * t, 2.5); },
                    Solid(kWood));
    }
    return c;
}

// The three carvings that tell the stones' places: a wave, a star and a gull.
double Glyph(int kind, double x, double y, double cx, double cy, double s) {
    const double u = (x - cx) / s, v = (y - cy) / s;
    double d = 1e9;
    if (kind == 0) {
        for (int line = -1; line <= 1; ++line) {
            const double wave = 0.12 * std::sin(u * 9.0) + line * 0.3;
            d = std::fmin(d, std::fmax(std::fabs(v - wave) - 0.055, std::fabs(u) - 0.6));
        }
    } else if (kind == 1) {
        std::vector<double> points;
        for (int k = 0; k < 10; ++k) {
            const double a = -kPi / 2 + k * kPi / 5;
            const double r = k % 2 ? 0.28 : 0.7;
            points.push_back(r * std::cos(a));
            points.push_back(r * std::sin(a));
        }
        d = SdPolygon(u, v, points);
    } else {
        // Two arcs meeting at the body: the gull's wings.
        for (double side : {-1.0, 1.0}) {
            const double ax = side * 0.32, ay = 0.25;
            d = std::fmin(d, std::fmax(std::fabs(std::hypot(u - ax, v - ay) - 0.34) - 0.06, v - 0.2));
        }
    }
    return d * s;
}

// A cut gem lying where a solved puzzle gives it up: a soft halo, the faceted stone and a
// glint, so that it shows from across the vault until it is taken.
void LooseGem(Canvas& c, double cx, double cy, double r, const Rgba& color) {
    c.Shadow([=](double x, double y) { return SdCircle(x, y, cx, cy, r); }, 0, 0, r * 0.9,
             Mix(color, Hex(0xFFFFFF), 0.3));
    c.Shadow([=](double x, double y) { return SdCircle(x, y, cx, cy + 2, r); }, 0, 2, 3, Hex(0x000000, 0.5));
    c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, r); },
                [=](double x, double y) {
                    const double facet = 0.5 + 0.5 * std::cos(std::atan2(y - cy, x - cx) * 4);
                    const double light = Clamp01(1.0 - std::hypot(x - cx + r * 0.3, y - cy + r * 0.3) / r);
                    return Mix(Mix(color, Hex(0x000000), 0.3 * facet), Hex(0xFFFFFF), 0.6 * light * light);
                });
    c.FillShape(
        [=](double x, double y) {
            return std::fmin(
                SdCapsule(x, y, cx - r * 0.5, cy - r * 0.45, cx - r * 0.15, cy - r * 0.45, 1.5),
                SdCapsule(x, y, cx - r * 0.32, cy - r * 0.62, cx - r * 0.32, cy - r * 0.28, 1.5));
        },
        Solid(Hex(0xFFFFFF, 0.9)));
}

const Rgba kAmber = Hex(0xE8A030), kSeaGreen = Hex(0x3AA8B0), kRose = Hex(0xD8607A);

// The beam across the vault with its three sockets, empty or alight with their carvings.
Canvas Beam(bool lit, double width, double height) {
    Canvas c(static_cast<int>(width), static_cast<int>(height));
    c.FillShape(
        [=](double x, double y) {
            return SdRoundBox(x, y, width / 2, height / 2, width / 2 - 2, height / 2 - 6, 4);
        },
        Grain(kWoodLight, kWoodDark));
    for (int place = 0; place < 3; ++place) {
        const double cx = width * (0.25 + 0.25 * place), cy = height / 2, r = height * 0.32;
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, r); },
                    Radial(Hex(0x1A120C), Hex(0x3A2A1C), cx, cy, r));
        if (lit) {
            c.Shadow([=](double x, double y) { return SdCircle(x, y, cx, cy, r * 0.8); }, 0, 0, r * 0.5,
                     Hex(0x9FE8FF, 0.8));
            c.FillShape([=](double x, double y) { return Glyph(place, x, y, cx, cy, r * 0.8); },
                        Solid(Hex(0xE8FCFF)));
        }
    }
    return c;
}

// The boiler's gauge shows what the close-up's does: the green mark straight up, the red of too
// much to its right; the needle there while the pipes hiss, straight up once they are quiet.
Canvas Pipes(bool hissing) {
    Canvas c(280, 320);
    // The two pipes join a manifold with three wheels; a plume of steam leaks while it hisses.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 140, 150, 120, 18, 8); },
                Vertical(kCopper, Hex(0x5A3020), 130, 170));
    for (int wheel = 0; wheel < 3; ++wheel) {
        const double cx = 60 + 80 * wheel;
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, cx, 150, cx, 230, 8); },
                    Solid(kBrassDark));
        c.FillShape([=](double x, double y) { return std::fabs(SdCircle(x, y, cx, 240, 26)) - 5; },
                    Solid(kBrass));
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, 240, 6); }, Solid(kBrassDark));
    }
    c.FillShape([](double x, double y) { return SdCircle(x, y, 140, 80, 44); }, Solid(kBrassDark));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 140, 80, 38); }, Solid(Hex(0xE8E0C8)));
    c.FillShape(
        [](double x, double y) {
            const double a = std::atan2(x - 140, 80 - y);
            return std::fmax(std::fmax(std::fabs(std::hypot(x - 140, y - 80) - 31) - 4, 0.2 - a),
                             a - kPi / 2);
        },
        Solid(Hex(0xB03020, 0.7)));
    c.FillShape(
        [](double x, double y) {
            const double a = std::atan2(x - 140, 80 - y);
            return std::fmax(std::fabs(std::hypot(x - 140, y - 80) - 31) - 4, std::fabs(a) - 0.14);
        },
        Solid(Hex(0x2A8A3A)));
    const double needle = hissing ? 52 * kPi / 180 : 0;
    c.FillShape(
        [=](double x, double y) {
            return SdCapsule(x, y, 140, 80, 140 + 25 * std::sin(needle), 80 - 25 * std::cos(needle), 3);
        },
        Solid(Hex(0x1A1410)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 140, 80, 5); }, Solid(kBrassDark));
    if (hissing)
        for (int puff = 0; puff < 4; ++puff)
            c.Shadow(
                [=](double x, double y) {
                    return SdCircle(x, y, 220 + puff * 12, 120 - puff * 26, 12 + puff * 6);
                },
                0, 0, 8, Hex(0xE0E8F0, 0.35));
    return c;
}

// The quiet pipes with the sea-green gem on the manifold, right of the gauge.
Canvas PipesWithGem() {
    Canvas c = Pipes(false);
    LooseGem(c, 222, 114, 16, kSeaGreen);
    return c;
}

// An oil lamp, lit or dark, with its base on (cx, bottom), h tall.
void Lamp(Canvas& c, double cx, double bottom, double h, bool lit) {
    const double s = h / 150.0;
    c.FillShape([=](double x, double y) { return SdEllipse(x, y, cx, bottom - 14 * s, 40 * s, 14 * s); },
                Vertical(kBrass, kBrassDark, bottom - 28 * s, bottom));
    c.FillShape(
        [=](double x, double y) { return SdRoundBox(x, y, cx, bottom - 50 * s, 10 * s, 26 * s, 3 * s); },
        Solid(kBrassDark));
    // The glass chimney.
    c.FillShape([=](double x, double y) { return SdEllipse(x, y, cx, bottom - 100 * s, 30 * s, 40 * s); },
                Solid(lit ? Hex(0xFFF0C0, 0.55) : Hex(0x9AA8B0, 0.35)));
    c.FillShape(
        [=](double x, double y) { return SdRoundBox(x, y, cx, bottom - 144 * s, 16 * s, 5 * s, 2 * s); },
        Solid(kBrassDark));
    if (lit) {
        c.FillShape([=](double x, double y) { return SdEllipse(x, y, cx, bottom - 96 * s, 8 * s, 20 * s); },
                    Vertical(Hex(0xFFFFF0), kEmber, bottom - 116 * s, bottom - 76 * s));
    } else {
        c.FillShape(
            [=](double x, double y) {
                return SdCapsule(x, y, cx, bottom - 82 * s, cx, bottom - 90 * s, 2 * s);
            },
            Solid(Hex(0x1A1410)));
    }
}

Canvas Shelf(bool lit) {
    Canvas c(300, 170);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 150, 150, 148, 10, 2); },
                Grain(kWood, kWoodDark));
    for (int lamp = 0; lamp < 6; ++lamp)
        Lamp(c, 28 + 49 * lamp, 142, 110, lit);
    if (lit)
        c.Fill([](double x, double y) {
            const double d = std::hypot((x - 150) / 160.0, (y - 70) / 70.0);
            return Hex(0xFFC070, 0.25 * std::exp(-d * d * 3));
        });
    return c;
}

// The burning lamps with the rose gem on the shelf's edge between the third and the fourth.
Canvas ShelfWithGem() {
    Canvas c = Shelf(true);
    LooseGem(c, 150, 149, 16, kRose);
    return c;
}

// The glowing beam with the amber gem between its first two sockets.
Canvas BeamWithGem() {
    Canvas c = Beam(true, 640, 90);
    LooseGem(c, 240, 45, 20, kAmber);
    return c;
}

// A rune stone: a grey disc with its carving, alight in the second cel.
void Stone(Canvas& c, double cx, double cy, double r, int kind, bool lit) {
    c.Shadow([=](double x, double y) { return SdCircle(x, y, cx, cy + r * 0.08, r * 0.95); }, 0, 2, 3,
             Hex(0x000000, 0.5));
    c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, r); },
                Radial(Hex(0x8A8C94), Hex(0x44464E), cx - r * 0.3, cy - r * 0.3, r * 1.6));
    if (lit) {
        c.Shadow([=](double x, double y) { return Glyph(kind, x, y, cx, cy, r * 0.75); }, 0, 0, r * 0.18,
                 Hex(0x9FE8FF, 0.9));
        c.FillShape([=](double x, double y) { return Glyph(kind, x, y, cx, cy, r * 0.75); },
                    Solid(Hex(0xF0FCFF)));
    } else {
        c.FillShape([=](double x, double y) { return Glyph(kind, x, y, cx, cy, r * 0.75); },
                    Solid(Hex(0x24252C)));
    }
}

Canvas RuneStones() {
    Canvas c(170, 80);
    for (int kind = 0; kind < 3; ++kind)
        Stone(c, 35 + 50 * kind, 44 - 6 * (kind % 2), 26, kind, false);
    return c;
}

// The close-up of the beam: 900 x 600, the sockets at (230 + 220 k, 260), their carvings below.
Canvas RuneBoard() {
    Canvas c(900, 600);
    c.Fill(Blocks(kStone, kStoneDark, 150, 75));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 450, 300, 460, 190, 6); },
                Grain(kWoodLight, kWoodDark));
    for (int place = 0; place < 3; ++place) {
        const double cx = 230 + 220 * place;
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, 260, 64); },
                    Radial(Hex(0x140E08), Hex(0x3A2A1C), cx, 255, 66));
        // The carving beneath tells the stone: burnt into the wood.
        c.FillShape([=](double x, double y) { return Glyph(place, x, y, cx, 410, 40); },
                    Solid(Hex(0x24160C)));
    }
    Light(c, false);
    return c;
}

// A stone's two cels side by side: dull, then alight.
Canvas RunePiece(int kind) {
    Canvas c(240, 120);
    Stone(c, 60, 60, 56, kind, false);
    Stone(c, 180, 60, 56, kind, true);
    return c;
}

// The gauge's scale: the needle turns 1.8 degrees a unit of pressure (the needle's script), 0
// pointing down to the left and 75, the pressure the boiler wants, straight up; clockwise from
// the top is positive, as the ticks are laid out.
constexpr double kGaugeX = 450, kGaugeY = 200, kGaugeFace = 100;
double GaugeAngle(int pressure) {
    return (pressure - 75) * 1.8 * kPi / 180;
}

// The close-up of the valves: 900 x 600, a gauge at (450, 200) numbered as the valves' plates
// are, whose straight-up mark is the pressure the boiler wants, low enough to be clear of the
// words at the top; four valves at (150 + 180 k, 392), each with its plate at its right, all
// above the bar and the construction panel.
Canvas PressureBoard(const TextFace& face) {
    Canvas c(900, 600);
    c.Fill(Vertical(Hex(0x5A4A2E), Hex(0x2E2418), 0, 600));
    c.Fill(
        [](double x, double y) { return Hex(0x000000, 0.08 * (0.5 + 0.5 * std::sin(x / 3.0 + y / 97.0))); });
    // The pipes from each valve up into the gauge.
    for (int valve = 0; valve < 4; ++valve) {
        const double cx = 150 + 180 * valve;
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, 340, 12, 60, 4); },
                    Vertical(kCopper, Hex(0x5A3020), 290, 400));
    }
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 420, 290, 282, 12, 6); },
                Vertical(kCopper, Hex(0x5A3020), 278, 302));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 450, 250, 14, 50, 4); }, Solid(kCopper));
    // The gauge: a brass rim, a cream face with the green mark straight up at 75 and the red
    // beyond it, a tick every 15 from -15 to 150, numbered from 0 as the valves' plates add up.
    c.Shadow([](double x, double y) { return SdCircle(x, y, kGaugeX, kGaugeY, kGaugeFace + 14); }, 4, 6, 10,
             Hex(0x000000, 0.5));
    c.FillShape([](double x, double y) { return SdCircle(x, y, kGaugeX, kGaugeY, kGaugeFace + 14); },
                Radial(kBrass, kBrassDark, kGaugeX - 30, kGaugeY - 30, 140));
    c.FillShape([](double x, double y) { return SdCircle(x, y, kGaugeX, kGaugeY, kGaugeFace); },
                Solid(Hex(0xF0E8D2)));
    const auto band = [](double x, double y, double from, double to) {
        const double a = std::atan2(x - kGaugeX, kGaugeY - y);
        // The angles' distances in pixels along the band, so that its ends are sharp.
        return std::fmax(std::fabs(std::hypot(x - kGaugeX, y - kGaugeY) - 90) - 5,
                         90 * std::fmax(from - a, a - to));
    };
    c.FillShape([=](double x, double y) { return band(x, y, -0.13, 0.13); }, Solid(Hex(0x2A9A3A)));
    c.FillShape([=](double x, double y) { return band(x, y, 0.15, GaugeAngle(150)); },
                Solid(Hex(0xB03020, 0.6)));
    for (int pressure = -15; pressure <= 150; pressure += 15) {
        const double a = GaugeAngle(pressure);
        const double len = pressure == 75 ? 16 : 11;
        c.FillShape(
            [=](double x, double y) {
                return SdCapsule(x, y, kGaugeX + 96 * std::sin(a), kGaugeY - 96 * std::cos(a),
                                 kGaugeX + (96 - len) * std::sin(a), kGaugeY - (96 - len) * std::cos(a), 1.6);
            },
            Solid(pressure == 75 ? Hex(0x1E6A2A) : Hex(0x302820)));
        if (pressure < 0) continue;
        const TextMask t = face.Render(std::to_string(pressure), 16, 0);
        const int tx = static_cast<int>(std::lround(kGaugeX + 68 * std::sin(a))) - t.mask.width / 2;
        const int ty = static_cast<int>(std::lround(kGaugeY - 68 * std::cos(a))) - t.mask.height / 2;
        c.FillMask(t.mask, tx, ty,
                   Solid(pressure == 75  ? Hex(0x1E6A2A)
                         : pressure > 75 ? Hex(0x902818)
                                         : Hex(0x2A1C0C)));
    }
    // The red and green lamps' sockets beside the gauge.
    for (double lamp : {250.0, 650.0})
        c.FillShape([=](double x, double y) { return SdCircle(x, y, lamp, 90, 26); }, Solid(kIron));
    // The valves' plates, with the pressure each lets in.
    const char* const pressures[] = {"30", "45", "-15", "60"};
    for (int valve = 0; valve < 4; ++valve) {
        const double cx = 150 + 180 * valve;
        const double px = cx + 86;
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, px, 392, 31, 20, 4); },
                    Vertical(kBrass, kBrassDark, 372, 412));
        const TextMask t = face.Render(pressures[valve], 26, 1);
        const int tx = static_cast<int>(px) - t.mask.width / 2;
        const int ty = 392 - t.mask.height / 2;
        c.FillMask(t.mask, tx, ty, Solid(Hex(0x2A1C0C)));
    }
    // The lever's slot on the right.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 820, 380, 14, 110, 6); },
                Solid(Hex(0x140E08)));
    return c;
}

Canvas ValveWheel() {
    Canvas c(110, 110);
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 55, 55, 46)) - 7; },
                Radial(Hex(0xD8403A), Hex(0x701810), 45, 45, 60));
    for (int spoke = 0; spoke < 4; ++spoke) {
        const double a = spoke * kPi / 4;
        c.FillShape(
            [=](double x, double y) {
                return SdCapsule(x, y, 55 - 44 * std::cos(a), 55 - 44 * std::sin(a), 55 + 44 * std::cos(a),
                                 55 + 44 * std::sin(a), 5);
            },
            Solid(Hex(0xA02820)));
    }
    c.FillShape([](double x, double y) { return SdCircle(x, y, 55, 55, 12); },
                Radial(kBrass, kBrassDark, 52, 52, 14));
    return c;
}

// A little lamp over a valve: dark, then lit (two cels of 36 x 36).
Canvas ValveLight() {
    Canvas c(72, 36);
    for (int cel = 0; cel < 2; ++cel) {
        const double cx = 18 + 36 * cel;
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, 18, 16); }, Solid(kIron));
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, 18, 12); },
                    cel == 0 ? Radial(Hex(0x6A5020), Hex(0x2A2010), cx - 3, 15, 14)
                             : Radial(Hex(0xFFF6C0), Hex(0xF0A020), cx - 3, 15, 14));
    }
    return c;
}

Canvas Indicator(const Rgba& color) {
    Canvas c(52, 52);
    c.Shadow([](double x, double y) { return SdCircle(x, y, 26, 26, 16); }, 0, 0, 6,
             Mix(color, Hex(0xFFFFFF), 0.2));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 26, 26, 20); },
                Radial(Mix(color, Hex(0xFFFFFF), 0.6), color, 22, 22, 22));
    return c;
}

Canvas Lever() {
    Canvas c(60, 190);
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 30, 30, 30, 175, 7); },
                Vertical(Hex(0x9A9AA4), kIron, 20, 180));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 30, 26, 22); },
                Radial(Hex(0x202020), Hex(0x050505), 24, 20, 24));
    return c;
}

Canvas LeverCover() {
    Canvas c(90, 60);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 30, 43, 26, 8); },
                Vertical(kBrass, kBrassDark, 4, 56));
    for (double bolt : {14.0, 76.0})
        c.FillShape([=](double x, double y) { return SdCircle(x, y, bolt, 30, 5); }, Solid(kBrassDark));
    return c;
}

// The needle points up from its pivot at (8, 90), reaching the ticks.
Canvas Needle() {
    Canvas c(16, 100);
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {8, 6, 11, 88, 8, 98, 5, 88});
        },
        Solid(Hex(0x1A1410)));
    return c;
}

Canvas GaugeCap() {
    Canvas c(30, 30);
    c.FillShape([](double x, double y) { return SdCircle(x, y, 15, 15, 13); },
                Radial(kBrass, kBrassDark, 11, 11, 16));
    return c;
}

// The close-up of the lamp niche: 900 x 600, six dark lamps on the shelf at (125 + 130 k, 400).
Canvas LampBoard() {
    Canvas c(900, 600);
    c.Fill(Blocks(kStone, kStoneDark, 150, 75));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 450, 300, 420, 220, 30); },
                Vertical(Hex(0x141418), Hex(0x24242A), 80, 520));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 450, 420, 430, 20, 3); },
                Grain(kWood, kWoodDark));
    for (int lamp = 0; lamp < 6; ++lamp)
        Lamp(c, 125 + 130 * lamp, 400, 150, false);
    Light(c, false);
    return c;
}

// A lit lamp as the row's lit picture: 90 x 150, its base on the bottom.
Canvas LitLamp() {
    Canvas c(90, 150);
    Lamp(c, 45, 150, 150, true);
    return c;
}

Canvas LampGlow() {
    Canvas c(240, 240);
    c.Fill([](double x, double y) {
        const double d = std::hypot(x - 120, y - 120) / 120.0;
        return Hex(0xFFC878, 0.55 * Clamp01(1 - d) * Clamp01(1 - d));
    });
    return c;
}

Canvas Taper() {
    Canvas c(24, 70);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 12, 44, 3, 24, 1); },
                Vertical(Hex(0xF0E6C8), Hex(0xB8A880), 20, 68));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 12, 12, 6, 11); },
                Vertical(Hex(0xFFFFE0), kEmber, 2, 22));
    c.Shadow([](double x, double y) { return SdCircle(x, y, 12, 12, 4); }, 0, 0, 4, Hex(0xFFD27A, 0.6));
    return c;
}

bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

// The last door swung open: its stone frame round the dark lamp room, a warm light on the
// stair going up to the lighthouse, and the lamp's stand in the doorway, empty or with the
// lamp set on it.
Canvas LastDoorOpen(bool lamp) {
    Canvas c(kWidth, kHeight);
    const auto arch = [](double x, double y) {
        return std::fmin(SdRoundBox(x, y, 640, 470, 100, 140, 4), SdCircle(x, y, 640, 330, 100));
    };
    c.Shadow(arch, 0, 8, 14, Hex(0x000000, 0.6));
    c.FillShape([&](double x, double y) { return arch(x, y) - 14; },
                Blocks(Hex(0x4A4C56), kStoneDark, 40, 30));
    c.FillShape(arch, Vertical(Hex(0x0A0A10), Hex(0x2A2018), 230, 610));
    for (int step = 0; step < 6; ++step)
        c.FillShape(
            [=](double x, double y) {
                return std::fmax(SdRoundBox(x, y, 640, 596 - step * 30, 96, 8, 1), arch(x, y));
            },
            Solid(Mix(Hex(0x6A5A48), Hex(0x18140F), step / 6.0)));
    c.Fill([&](double x, double y) {
        const double d = std::hypot((x - 640) / 120.0, (y - 300) / 120.0);
        return Hex(0xFFB860, arch(x, y) < 0 ? 0.3 * std::exp(-d * d) : 0.0);
    });
    // The stand: an iron post with a dish for the lamp.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 640, 540, 6, 60, 2); }, Solid(kIron));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 640, 478, 34, 8); }, Solid(kIron));
    if (lamp) Lamp(c, 640, 480, 120, false);
    return c;
}

// The end of the story, in the lamp room's popup: the lighthouse on its rock at night, its
// beam over the sea, and the fleet's lights coming home on it.
Canvas LighthouseLit() {
    Canvas c(900, 560);
    c.Fill(Vertical(Hex(0x0C1430), Hex(0x24304E), 0, 330));
    c.FillShape([](double, double y) { return 330 - y; }, Vertical(Hex(0x142038), Hex(0x060A16), 330, 560));
    for (int star = 0; star < 40; ++star) {
        const double sx = std::fmod(star * 211.0, 900.0), sy = std::fmod(star * 97.0, 300.0);
        c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, 1.2); },
                    Solid(Hex(0xE8ECFF, 0.8)));
    }
    // The beam: a soft wedge from the lantern out over the sea to the left.
    c.Fill([](double x, double y) {
        const double dx = x - 690, dy = y - 150;
        if (dx > 0) return Hex(0xFFE8A0, 0.0);
        const double spread = std::fabs(dy - dx * 0.12) / (-dx * 0.18 + 6);
        return Hex(0xFFE8A0, 0.5 * Clamp01(1 - spread) * Clamp01(1 + dx / 900.0));
    });
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 700, 400, 170, 46); }, Solid(Hex(0x1A1A20)));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {668, 170, 712, 170, 730, 380, 650, 380});
        },
        Vertical(Hex(0xE8E4DC), Hex(0x8A8680), 170, 380));
    for (double band : {230.0, 300.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 690, band, 34, 12, 1); },
                    Solid(Hex(0xA83030)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 690, 150, 26, 20, 3); }, Solid(kBrassDark));
    c.Shadow([](double x, double y) { return SdCircle(x, y, 690, 150, 14); }, 0, 0, 18, Hex(0xFFE8A0, 0.9));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 690, 150, 12); }, Solid(Hex(0xFFF8E0)));
    // The boats of the fleet, each with its little light.
    for (int boat = 0; boat < 5; ++boat) {
        const double bx = 90 + boat * 95, by = 420 + (boat % 2) * 40;
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(x, y, {bx - 26, by, bx + 26, by, bx + 16, by + 12, bx - 16, by + 12});
            },
            Solid(Hex(0x0A0C12)));
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, bx, by, bx, by - 30, 1.5); },
                    Solid(Hex(0x0A0C12)));
        c.Shadow([=](double x, double y) { return SdCircle(x, y, bx, by - 32, 3); }, 0, 0, 6,
                 Hex(0xFFC870, 0.9));
    }
    return c;
}

// The story's second page, from the lamp room high in the lighthouse: the lit lens at the
// right behind the window's frame, its beam laid across the sea, and along it the boats of the
// fleet coming home to the quay's lamps, the water below them dark for the words.
Canvas LighthouseFleet() {
    Canvas c(900, 560);
    c.Fill(Vertical(Hex(0x0A1028), Hex(0x1E2A48), 0, 200));
    c.FillShape([](double, double y) { return 200 - y; }, Vertical(Hex(0x14203A), Hex(0x04060E), 200, 560));
    for (int star = 0; star < 30; ++star) {
        const double sx = std::fmod(star * 173.0 + 40, 900.0), sy = std::fmod(star * 71.0, 180.0);
        c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, 1.1); },
                    Solid(Hex(0xE8ECFF, 0.7)));
    }
    // The far shore and the quay at the left, its lamps and their light on the water.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {0, 196, 120, 188, 260, 198, 300, 206, 300, 214, 0, 214});
        },
        Solid(Hex(0x0A0C14)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 130, 300, 150, 16, 2); },
                Solid(Hex(0x15121A)));
    for (int lamp = 0; lamp < 4; ++lamp) {
        const double lx = 30 + 70 * lamp;
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, lx, 284, lx, 262, 1.5); },
                    Solid(Hex(0x0A0A10)));
        c.Shadow([=](double x, double y) { return SdCircle(x, y, lx, 260, 3); }, 0, 0, 9, Hex(0xFFC870, 0.9));
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, lx, 340, 2, 22, 2); },
                    Solid(Hex(0xFFC870, 0.25)));
    }
    // The beam from the lens over the sea towards the harbour mouth.
    c.Fill([](double x, double y) {
        const double dx = 820 - x, dy = y - 160;
        if (dx <= 0) return Hex(0xFFE8A0, 0.0);
        const double spread = std::fabs(dy - dx * 0.22) / (dx * 0.16 + 8);
        return Hex(0xFFE8A0, 0.45 * Clamp01(1 - spread) * Clamp01(1 - dx / 1100.0));
    });
    // The boats along the beam, nearer ones larger, each with its light and its wake.
    for (int boat = 0; boat < 6; ++boat) {
        const double t = boat / 5.0;
        const double bx = 640 - 440 * t, by = 230 + 70 * t + 8 * (boat % 2);
        const double size = 12 + 10 * t;
        c.FillShape(
            [=](double x, double y) {
                return SdEllipse(x, y, bx + size * 1.4, by + size * 0.5, size * 1.6, 1.5);
            },
            Solid(Hex(0xB8C8E0, 0.25)));
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(x, y,
                                 {bx - size, by, bx + size, by, bx + size * 0.6, by + size * 0.45,
                                  bx - size * 0.6, by + size * 0.45});
            },
            Solid(Hex(0x06080E)));
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, bx, by, bx, by - size * 1.3, 1.2); },
                    Solid(Hex(0x06080E)));
        c.Shadow([=](double x, double y) { return SdCircle(x, y, bx, by - size * 1.35, 2.5); }, 0, 0, 6,
                 Hex(0xFFD890, 0.95));
    }
    // The lamp room: the great lens alight at the right, the window's frame and its rail.
    c.Shadow([](double x, double y) { return SdCircle(x, y, 860, 160, 70); }, 0, 0, 60, Hex(0xFFE8A0, 0.8));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 860, 160, 70); },
                Radial(Hex(0xFFFBEA), Hex(0xF0C060), 860, 160, 72));
    for (double ring : {22.0, 40.0, 58.0})
        c.FillShape([=](double x, double y) { return std::fabs(SdCircle(x, y, 860, 160, ring)) - 1.5; },
                    Solid(Hex(0xC89040, 0.6)));
    for (double post : {8.0, 300.0, 600.0, 892.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, post, 280, 8, 290, 1); },
                    Solid(Hex(0x05060A)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 450, 8, 450, 8, 0); }, Solid(Hex(0x05060A)));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 450, 398, 450, 4, 1); },
                Solid(Hex(0x0A0A10)));
    for (int bar = 0; bar < 18; ++bar)
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 25 + 50 * bar, 416, 2, 18, 1); },
                    Solid(Hex(0x0A0A10)));
    return c;
}

// A rune stone as the inventory shows it, size pixels square, in the bar (64) and held (96).
Canvas RuneIcon(int kind, int size) {
    Canvas c(size, size);
    Stone(c, size / 2.0, size / 2.0 - size * 0.03, size * 0.42, kind, false);
    return c;
}

bool WriteCellarImages(const std::string& dataFolder, const TextFace& face) {
    const std::string folder = "images/cellar/";
    bool ok = Jpeg(dataFolder, folder + "cellar_dark.jpg", Vault(false));
    ok = Jpeg(dataFolder, folder + "cellar_lit.jpg", Vault(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_last_door.png", LastDoor()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_lamp_room.png", LampRoom()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_last_door_open.png", LastDoorOpen(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_last_door_lamp.png", LastDoorOpen(true)) && ok;
    ok = Jpeg(dataFolder, folder + "mg_lighthouse_lit.jpg", LighthouseLit()) && ok;
    ok = Jpeg(dataFolder, folder + "mg_lighthouse_fleet.jpg", LighthouseFleet()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_rune_beam.png", Beam(false, 640, 90)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_rune_beam_lit.png", Beam(true, 640, 90)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_rune_beam_gem.png", BeamWithGem()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_steam_pipes_gem.png", PipesWithGem()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_lamp_shelf_gem.png", ShelfWithGem()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_steam_pipes.png", Pipes(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_steam_pipes_quiet.png", Pipes(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_lamp_shelf.png", Shelf(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_lamp_shelf_lit.png", Shelf(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_rune_stones.png", RuneStones()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cellar_stair.png", Stair()) && ok;
    // The stones' icons go with the HUD's, which every scene shows.
    const char* const stones[] = {"rune_tide", "rune_star", "rune_gull"};
    for (int kind = 0; kind < 3; ++kind) {
        const std::string item = stones[kind];
        ok = WriteCanvasPng(dataFolder, "images/hud/icon_" + item + ".png", RuneIcon(kind, 64)) && ok;
        ok = WriteCanvasPng(dataFolder, "images/hud/icon_large_" + item + ".png", RuneIcon(kind, 96)) && ok;
    }
    ok = Jpeg(dataFolder, folder + "mg_cellar_runes.jpg", RuneBoard()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_rune_tide.png", RunePiece(0)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_rune_star.png", RunePiece(1)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_rune_gull.png", RunePiece(2)) && ok;
    ok = Jpeg(dataFolder, folder + "mg_cellar_lamps.jpg", LampBoard()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "icon_large_lantern_lit.png", LitLamp()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "darkwoods_lanternlight.png", LampGlow()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_lamp_taper.png", Taper()) && ok;
    const std::string pressure = "images/mg_pressure/";
    ok = Jpeg(dataFolder, pressure + "mg_pressure_board.jpg", PressureBoard(face)) && ok;
    ok = WriteCanvasPng(dataFolder, pressure + "mg_pressure_valve.png", ValveWheel()) && ok;
    ok = WriteCanvasPng(dataFolder, pressure + "mg_pressure_light.png", ValveLight()) && ok;
    ok = WriteCanvasPng(dataFolder, pressure + "mg_pressure_red.png", Indicator(Hex(0xE03020))) && ok;
    ok = WriteCanvasPng(dataFolder, pressure + "mg_pressure_green.png", Indicator(Hex(0x30D050))) && ok;
    ok = WriteCanvasPng(dataFolder, pressure + "mg_pressure_lever.png", Lever()) && ok;
    ok = WriteCanvasPng(dataFolder, pressure + "mg_pressure_lever_cover.png", LeverCover()) && ok;
    ok = WriteCanvasPng(dataFolder, pressure + "mg_pressure_needle.png", Needle()) && ok;
    ok = WriteCanvasPng(dataFolder, pressure + "mg_pressure_cap.png", GaugeCap()) && ok;
    return ok;
}

const ImageSetEntry kCellarImages("cellar", WriteCellarImages);

} // namespace
