// The keeper's puzzle shelf in the cottage, close up: the shelf's frame round a grid of 5 x 4
// cells of 90 pixels (at 180, 80), with the block built in and strapped down at cell (2, 1) and
// the amber cup at cell (4, 3) that the glass float must come to rest in; beside it the nook
// with the keeper's note behind its little sliding gate. Then the things on the shelf that
// slide: the float (off its cup and glowing in it, two cels), a tall sea chest, a row of books,
// a jar of buttons and a crate; and the shelf as it hangs on the cottage wall, shut and open.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int kWidth = 900, kHeight = 560;
constexpr int kCell = 90;
constexpr int kGridX = 180, kGridY = 80;

const Rgba kWood = Hex(0x7A5436), kWoodDark = Hex(0x3E2A1C), kWoodLight = Hex(0xA8804E);
const Rgba kIron = Hex(0x3A3E44), kAmber = Hex(0xE89A2A), kBrass = Hex(0xC9A04E);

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

// Boards running along y, each a little different.
Canvas::Paint Grain(const Rgba& wood, const Rgba& dark, double width) {
    return [=](double x, double y) {
        const int board = static_cast<int>(std::floor(x / width));
        const double seam = std::fabs(std::fmod(x + 1000 * width, width) - width / 2);
        const Rgba plank = Mix(wood, dark, 0.12 + 0.1 * Hash(board, 5) + 0.06 * std::sin(y / 17.0 + board));
        return seam > width / 2 - 1.2 ? Mix(plank, dark, 0.7) : plank;
    };
}

// The block built into the shelf for good, at (x, y), one cell: the frame's own wood, raised
// flush with the frame and with no shadow (what slides stands out from the shelf's back, this
// does not), bolted through its middle and held by two iron straps that run on past its sides
// onto the shelf (under whatever slides up beside it), nailed there.
void DrawFixedBox(Canvas& c, double x, double y, bool straps) {
    const double cx = x + kCell / 2.0, cy = y + kCell / 2.0;
    const auto block = [=](double px, double py) { return SdRoundBox(px, py, cx, cy, 44, 44, 2); };
    c.FillShape(block, Grain(kWood, kWoodDark, 46));
    // A bevel: lit along the top and left, in shade along the bottom and right.
    c.FillShape(
        [=](double px, double py) { return std::fmax(block(px, py), -std::fmin(px - x - 5, py - y - 5)); },
        Solid(Hex(0xD8AE74, 0.45)));
    c.FillShape(
        [=](double px, double py) {
            return std::fmax(block(px, py), -std::fmin(x + kCell - 5 - px, y + kCell - 5 - py));
        },
        Solid(Hex(0x1A1008, 0.5)));
    const double reach = straps ? 8 : 0;
    for (const double band : {-24.0, 24.0}) {
        const double by = cy + band;
        const auto strap = [=](double px, double py) {
            return SdRoundBox(px, py, cx, by, 45 + reach, 5.5, 1.5);
        };
        c.FillShape(strap, Vertical(Hex(0x7A8088), kIron, by - 6, by + 6));
        c.FillShape([=](double px, double py) { return std::fabs(strap(px, py)) - 0.7; },
                    Solid(Hex(0x16181C)));
        for (const double nx : {-34.0, 0.0, 34.0, -(45 + reach - 6), 45 + reach - 6}) {
            if (!straps && std::fabs(nx) > 40) continue;
            c.FillShape([=](double px, double py) { return SdCircle(px, py, cx + nx, by, 3.4); },
                        Radial(Hex(0xD0D4D8), kIron, cx + nx - 1, by - 1, 4.5));
        }
    }
    // A bolt head in the middle, slotted.
    c.FillShape([=](double px, double py) { return SdCircle(px, py, cx, cy, 6); },
                Radial(Hex(0xC0C4C8), Hex(0x2A2E34), cx - 1.5, cy - 1.5, 8));
    c.FillShape([=](double px, double py) { return SdCapsule(px, py, cx - 4, cy - 4, cx + 4, cy + 4, 1); },
                Solid(Hex(0x101214)));
}

// The amber cup the float must rest in, at (x, y), one cell.
void DrawCup(Canvas& c, double x, double y) {
    const double cx = x + kCell / 2.0, cy = y + kCell / 2.0 + 8;
    c.FillShape([=](double px, double py) { return SdEllipse(px, py, cx, cy + 18, 38, 12); },
                Solid(Hex(0x000000, 0.35)));
    c.FillShape([=](double px, double py) { return SdEllipse(px, py, cx, cy + 8, 34, 20); },
                Vertical(kBrass, Hex(0x6A4A1A), cy - 12, cy + 28));
    c.FillShape([=](double px, double py) { return SdEllipse(px, py, cx, cy, 30, 11); },
                Radial(Hex(0x3A2410), Hex(0x6A4A20), cx, cy, 30));
    c.FillShape([=](double px, double py) { return std::fabs(SdEllipse(px, py, cx, cy, 30, 11)) - 1.5; },
                Solid(Mix(kAmber, kBrass, 0.5)));
}

Canvas Board() {
    Canvas c(kWidth, kHeight);
    // The cottage's plaster wall behind the shelf.
    c.Fill([](double x, double y) {
        const double light = std::exp(-std::pow((x - 420) / 520.0, 2) - std::pow((y - 240) / 420.0, 2));
        return Mix(Mix(Hex(0xC4AA84), Hex(0xA48A66), y / kHeight), Hex(0xEAD8B4), 0.5 * light);
    });
    // The shelf's frame and its dark back, with grooves between the cells.
    const auto frame = [](double x, double y) {
        return std::fmin(SdRoundBox(x, y, 405, 260, 255, 210, 8), SdRoundBox(x, y, 745, 260, 85, 210, 8));
    };
    c.Shadow(frame, 8, 10, 12, Hex(0x000000, 0.45));
    c.FillShape(frame, Grain(kWood, kWoodDark, 46));
    c.FillShape(
        [](double x, double y) {
            return SdRoundBox(x, y, kGridX + 2.5 * kCell, kGridY + 2.0 * kCell, 2.5 * kCell + 4,
                              2.0 * kCell + 4, 3);
        },
        [](double x, double y) {
            const double gx = std::fmod(x - kGridX + 1000 * kCell, kCell),
                         gy = std::fmod(y - kGridY + 1000 * kCell, kCell);
            const bool groove = gx < 1.5 || gx > kCell - 1.5 || gy < 1.5 || gy > kCell - 1.5;
            const Rgba back = Mix(Hex(0x3A281A), Hex(0x24180E), (y - kGridY) / 360.0);
            return groove ? Mix(back, Hex(0x120C06), 0.6) : back;
        });
    // The side cabinet: its upper panel, and the nook below where the keeper kept a note.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 745, 185, 55, 105, 3); },
                Grain(kWoodLight, kWood, 36));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 745, 365, 55, 65, 3); },
                Vertical(Hex(0x20140C), Hex(0x3A2816), 300, 430));
    // Fixed for good, and the cup at the far corner.
    DrawFixedBox(c, kGridX + 2 * kCell, kGridY + kCell, true);
    DrawCup(c, kGridX + 4 * kCell, kGridY + 3 * kCell);
    // A carved float above the nook says what opens it.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 745, 130, 22); },
                Radial(Hex(0xF6C46A), Hex(0x9A5A16), 738, 122, 28));
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 745, 130, 22)) - 2; },
                Solid(kWoodDark));
    return c;
}

Canvas FixedBox() {
    Canvas c(kCell, kCell);
    DrawFixedBox(c, 0, 0, false);
    return c;
}

Canvas Cup() {
    Canvas c(kCell, kCell);
    DrawCup(c, 0, 0);
    return c;
}

// The glass float, dull off its cup and glowing in it.
Canvas Float() {
    Canvas c(2 * kCell, kCell);
    for (int cel = 0; cel < 2; ++cel) {
        const double cx = cel * kCell + kCell / 2.0, cy = kCell / 2.0;
        if (cel == 1)
            c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 44); },
                        [=](double x, double y) {
                            const double d = std::hypot(x - cx, y - cy) / 44;
                            return Hex(0xFFE070, 0.95 * (1 - d) * (1 - d));
                        });
        c.Shadow([=](double x, double y) { return SdCircle(x, y, cx, cy + 4, 32); }, 0, 4, 5,
                 Hex(0x000000, 0.4));
        const Rgba inner = cel == 1 ? Hex(0xFFF4C8) : Hex(0xE0A040);
        c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 32); },
                    Radial(inner, Hex(0x8A4A10), cx - 10, cy - 12, 46));
        // The net knotted round it.
        for (int k = -1; k <= 1; ++k) {
            c.FillShape(
                [=](double x, double y) { return std::fabs(SdEllipse(x, y, cx + k * 14, cy, 8, 32)) - 1.2; },
                Solid(Hex(0x5A4028, 0.8)));
        }
        c.FillShape([=](double x, double y) { return std::fabs(SdEllipse(x, y, cx, cy, 32, 10)) - 1.2; },
                    Solid(Hex(0x5A4028, 0.8)));
        c.FillShape([=](double x, double y) { return SdEllipse(x, y, cx - 11, cy - 13, 8, 5); },
                    Solid(Hex(0xFFFFFF, 0.6)));
    }
    return c;
}

// The tall sea chest, standing on end: two cells high.
Canvas Tall() {
    Canvas c(kCell, 2 * kCell);
    const auto body = [](double x, double y) { return SdRoundBox(x, y, 45, 90, 41, 86, 5); };
    c.FillShape(body, Grain(Hex(0x2E4A6A), Hex(0x1A2A3E), 28));
    for (double band : {30.0, 150.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 45, band, 41, 4, 1); }, Solid(kBrass));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 92, 10, 12, 3); }, Solid(kBrass));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 45, 94, 3); }, Solid(kWoodDark));
    c.FillShape([&](double x, double y) { return std::fabs(body(x, y)) - 1.5; }, Solid(Hex(0x101820)));
    return c;
}

Canvas Books() {
    Canvas c(2 * kCell, kCell);
    const Rgba colours[] = {Hex(0x7A2E2A), Hex(0x2E4A6A), Hex(0x4A6A3A), Hex(0x8A6A2A), Hex(0x5A3A5A)};
    for (int book = 0; book < 5; ++book) {
        const double top = 10 + 4 * Hash(book, 2), left = 6 + book * 34;
        c.FillShape(
            [=](double x, double y) {
                return SdRoundBox(x, y, left + 16, (top + 86) / 2, 15, (86 - top) / 2, 2);
            },
            Vertical(Mix(colours[book], Hex(0xFFFFFF), 0.15), colours[book], top, 86));
        for (double band : {top + 12, 74.0})
            c.FillShape([=](double x, double y) { return SdRoundBox(x, y, left + 16, band, 15, 2, 0); },
                        Solid(Hex(0xD8B860, 0.8)));
    }
    return c;
}

Canvas Jar() {
    Canvas c(kCell, kCell);
    const auto glass = [](double x, double y) {
        return std::fmin(SdRoundBox(x, y, 45, 54, 30, 30, 10), SdRoundBox(x, y, 45, 18, 22, 8, 2));
    };
    c.FillShape(glass, Vertical(Hex(0x9AC0C8, 0.6), Hex(0x4A7A86, 0.8), 10, 86));
    for (int b = 0; b < 14; ++b) {
        const double bx = 24 + 42 * Hash(b, 1), by = 44 + 36 * Hash(b, 2);
        const Rgba colour = b % 3 == 0 ? Hex(0xC04030) : b % 3 == 1 ? Hex(0xE0C040) : Hex(0x3060A0);
        c.FillShape([=](double x, double y) { return SdCircle(x, y, bx, by, 5); }, Solid(colour));
    }
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 45, 12, 24, 5, 2); }, Solid(kBrass));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 28, 52, 3, 20, 2); },
                Solid(Hex(0xFFFFFF, 0.35)));
    return c;
}

Canvas Crate() {
    Canvas c(kCell, kCell);
    const auto box = [](double x, double y) { return SdRoundBox(x, y, 45, 45, 41, 41, 3); };
    c.FillShape(box, Grain(kWoodLight, kWood, 18));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 10, 10, 80, 80, 5); }, Solid(Hex(0x8A643E)));
    c.FillShape([&](double x, double y) { return std::fabs(box(x, y)) - 4; }, Solid(kWoodDark));
    return c;
}

// The sliding gate of the nook: planks with a little window of amber glass.
Canvas Gate() {
    Canvas c(110, 130);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 55, 65, 53, 63, 3); },
                Grain(kWood, kWoodDark, 22));
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 55, 65, 53, 63, 3)) - 3; },
                Solid(kWoodDark));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 55, 48, 14); },
                Radial(Hex(0xF6C46A, 0.9), Hex(0x9A5A16, 0.9), 50, 43, 18));
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 55, 48, 14)) - 2; }, Solid(kBrass));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 55, 100, 18, 4, 2); }, Solid(kBrass));
    return c;
}

// The keeper's folded note in the nook.
Canvas Note() {
    Canvas c(90, 90);
    c.Shadow(
        [](double x, double y) {
            return SdPolygon(x, y, {14, 30, 76, 22, 82, 72, 18, 80});
        },
        2, 3, 3, Hex(0x000000, 0.5));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {14, 30, 76, 22, 82, 72, 18, 80});
        },
        Vertical(Hex(0xF4ECDA), Hex(0xD8C8A4), 22, 80));
    for (int line = 0; line < 4; ++line)
        c.FillShape(
            [=](double x, double y) {
                return SdCapsule(x, y, 24, 40 + line * 9 - line * 0.6, 68, 34 + line * 9 - line * 0.6, 0.9);
            },
            Solid(Hex(0x2A3040, 0.7)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 70, 68, 6); }, Solid(Hex(0xA03028)));
    return c;
}

// The puzzle shelf on the cottage wall: shut (its little blocks in a muddle) or open (its nook
// gate slid up).
Canvas WallShelf(bool open) {
    Canvas c(160, 130);
    c.Shadow([](double x, double y) { return SdRoundBox(x, y, 80, 65, 76, 61, 5); }, 3, 5, 5,
             Hex(0x000000, 0.4));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 80, 65, 76, 61, 5); },
                Grain(kWood, kWoodDark, 20));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 62, 65, 52, 50, 2); }, Solid(Hex(0x2A1C10)));
    const struct {
        double x, y, w, h;
        Rgba colour;
    } blocks[] = {{16, 20, 20, 20, Hex(0xF0B050)},
                  {58, 20, 20, 42, Hex(0x2E4A6A)},
                  {14, 64, 42, 20, Hex(0x7A2E2A)},
                  {80, 42, 20, 20, kWoodLight},
                  {58, 86, 20, 20, Hex(0x9AC0C8)}};
    for (const auto& b : blocks) {
        const double bx = open && b.colour.r > 0.9 ? 80 : b.x, by = open && b.colour.r > 0.9 ? 86 : b.y;
        c.FillShape(
            [=](double x, double y) {
                return SdRoundBox(x, y, bx + b.w / 2, by + b.h / 2, b.w / 2 - 1, b.h / 2 - 1, 2);
            },
            Solid(b.colour));
    }
    // The nook at the side, its gate shut or slid up.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 136, 80, 14, 28, 1); },
                Solid(Hex(0x1A1008)));
    const double gateY = open ? 40 : 80;
    c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 136, gateY, 14, 28, 1); },
                Grain(kWoodLight, kWood, 10));
    c.FillShape([=](double x, double y) { return SdCircle(x, y, 136, gateY - 6, 5); }, Solid(kAmber));
    return c;
}

bool WriteBlockImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/puzzles/shelf_blocks/";
    bool ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_blocks.png", Board());
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_fixed.png", FixedBox()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_cup.png", Cup()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_float.png", Float()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_chest.png", Tall()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_books.png", Books()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_jar.png", Jar()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_crate.png", Crate()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_gate.png", Gate()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "mg_shelf_note.png", Note()) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_puzzle_shelf.png", WallShelf(false)) && ok;
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_puzzle_shelf_open.png", WallShelf(true)) && ok;
    return ok;
}

const ImageSetEntry kBlockImages("puzzle-block", WriteBlockImages);

} // namespace
