// The keeper's attic and its puzzles: the loft ladder in the cottage (folded up, and let down),
// the attic under its roof beams with the sea chest, the spyglass by the round window and the
// keeper's letter on a crate; and the close-ups its minigames show: the loft opening with the
// ladder's hook (bare, and with the rope tied), the chest's clasp (rusty, and oiled), the
// spyglass case's catch (stuck, and open), the spyglass tube's socket (empty, and with the lens)
// and the letter's sheet. The backgrounds leave the entities' places for their own pictures.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Paints the attic scene, the ladder that leads to it and the close-ups of its minigames, and
// writes them as image files. Shapes give a signed distance, negative inside, paints give a colour
// for a point, and later fills cover earlier ones. Things that change in play have one builder
// with a flag, so both states share the drawing code and differ just where the flag is read. Full
// backgrounds go out as JPEG and pieces that need clear surroundings as PNG. WriteAtticSceneImages
// makes them all and reports one result, and the entry at the end ties it to a set name.
constexpr int kWidth = 1280, kHeight = 720;
// Every close-up of the attic's minigames has this size; their scripts place text on it.
constexpr int kPuzzleWidth = 900, kPuzzleHeight = 560;

const Rgba kWood = Hex(0x8A6240), kWoodDark = Hex(0x4E3422), kWoodLight = Hex(0xB88A5C);
const Rgba kBrass = Hex(0xC9A04E), kBrassDark = Hex(0x7E5E24), kIron = Hex(0x3A3A42);
const Rgba kRust = Hex(0x9A4A22), kRope = Hex(0xD8B878), kLeather = Hex(0x6A3A24), kPaper = Hex(0xF2E4C4);
const Rgba kGlass = Hex(0x9CC6E2, 0.85);

Canvas::Paint Solid(const Rgba& color) {
    // A copy of the colour goes into the paint, which can then be kept after the argument is gone.
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    // The clamp lets a shape reach past the two heights. The socket's ring starts at y 5 while its
    // gradient starts at 10: the share would be about -0.03 and becomes 0, the plain top colour.
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}
// Boards running along x, each a little different.
Canvas::Paint Boards(const Rgba& wood, const Rgba& dark, double height, double y0) {
    return [=](double x, double y) {
        const int row = static_cast<int>(std::floor((y - y0) / height));
        // Distance from the middle of the board: 0 there and half the height at a joint. The
        // offset of a thousand boards keeps fmod's argument positive for points a little above y0.
        const double seam = std::fabs(std::fmod(y - y0 + 1000 * height, height) - height / 2);
        const double grain = 0.08 * std::sin(x / 19.0 + row * 2.3);
        // The remainder gives rows 0 to 4 the values 0, 4, 3, 2, 1, so neighbours differ by a
        // fixed pattern that repeats after five boards. With the grain the dark share lies between
        // 0.07 and 0.33. The fills here start at or below y0; a negative row would give a negative
        // remainder.
        const Rgba board = Mix(wood, dark, 0.15 + 0.1 * ((row * 29) % 5) / 4.0 + grain);
        return seam > height / 2 - 1.5 ? Mix(board, dark, 0.7) : board;
    };
}
// A ring of the given width around a shape's edge.
Canvas::Shape Outline(const Canvas::Shape& shape, double width) {
    return [=](double x, double y) { return std::fabs(shape(x, y)) - width; };
}

// The cottage's loft ladder: folded up under the ceiling, or let down to the floor.
Canvas LoftLadder(bool lowered) {
    // The canvas is 10 taller than this length, room for the rounded ends of the rails. Both
    // states put the rails' tops at the same coordinates, so the ladder grows downwards when it is
    // let down.
    const double length = lowered ? 490 : 200;
    Canvas c(70, lowered ? 500 : 210);
    const auto rails = [=](double x, double y) {
        return std::fmin(SdCapsule(x, y, 12, 6, 10, length, 4), SdCapsule(x, y, 58, 6, 60, length, 4));
    };
    c.Shadow(rails, 3, 3, 3, Hex(0x000000, 0.3));
    // Rungs come 38 apart while they are above the rails' end: five on the folded ladder (30 to
    // 182) and thirteen on the lowered one (30 to 486). They are painted before the rails, which
    // then cover their ends.
    for (double rung = 30; rung < length; rung += 38)
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, 12, rung, 58, rung, 3); },
                    Solid(kWoodDark));
    c.FillShape(rails, Vertical(kWoodLight, kWood, 0, length));
    // The cord that holds it up, or its loose end.
    c.FillShape([=](double x, double y) { return SdCapsule(x, y, 35, 2, 35, lowered ? 26 : length, 1.6); },
                Solid(kRope));
    return c;
}

// Goes from far to near: wall, floor, roof, post, window, crate, sacks, hatch. The window's frame
// and the hatch's rim follow what they enclose, to cover its edge.
Canvas AtticRoom() {
    Canvas c(kWidth, kHeight);
    // Boards of the floor below the slopes of the roof, lit from the round window.
    c.Fill([](double x, double y) {
        // The glow is centred at x 980, the window's own x, and 50 below its middle. It fades
        // faster upwards and downwards (360) than sideways (420).
        const double light = std::exp(-std::pow((x - 980) / 420.0, 2) - std::pow((y - 240) / 360.0, 2));
        return Mix(Mix(Hex(0x5A4232), Hex(0x3A2A20), y / 720.0), Hex(0xE8D2A8), 0.45 * light);
    });
    // The value is negative below y 470, so this fills everything from there to the bottom edge
    // without a box.
    c.FillShape([](double, double y) { return 470 - y; }, Boards(kWood, kWoodDark, 34, 470));
    // The slopes of the roof and the rafters.
    const auto slopes = [](double x, double y) {
        // Two triangles with legs of 420, mirrored about x 640, joined by taking the smaller
        // distance. One fill then covers both slopes with boards that line up.
        return std::fmin(SdPolygon(x, y, {0, 0, 420, 0, 0, 420}),
                         SdPolygon(x, y, {860, 0, 1280, 0, 1280, 420}));
    };
    c.FillShape(slopes, Boards(Hex(0x6A4A34), kWoodDark, 26, 0));
    // The rafters run down the slopes, from the ridge to the eaves.
    for (double rafter : {150.0, 290.0})
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, rafter, 0, 0, rafter, 9); },
                    Solid(kWoodDark));
    for (double rafter : {1000.0, 1140.0})
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, rafter, 0, 1280, 1280 - rafter, 9); },
                    Solid(kWoodDark));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 640, 10, 640, 10, 0); }, Solid(kWoodDark));
    // The post ends at y 490, 20 below the line where the floor begins, so it seems to stand on
    // the boards and not at the wall.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 640, 250, 12, 240, 2); },
                Vertical(kWood, kWoodDark, 0, 490));
    // The round window with the sky and the sea, and its frame.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 980, 190, 82); },
                [](double, double y) {
                    // The horizon is at y 200. The glass spans 108 to 272, so 92 pixels of sky and
                    // 72 of sea let each gradient run its full course. Moving or resizing the
                    // window means changing these numbers too.
                    return y < 200 ? Mix(Hex(0xA8CCE4), Hex(0xEAF0E6), (y - 108) / 92.0)
                                   : Mix(Hex(0x5A9AC0), Hex(0x2B5E86), (y - 200) / 72.0);
                });
    // The frame covers radii 77 to 91 and so hides the edge of the glass at 82.
    c.FillShape(Outline([](double x, double y) { return SdCircle(x, y, 980, 190, 84); }, 7), Solid(kWood));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdRoundBox(x, y, 980, 190, 3, 84, 0), SdRoundBox(x, y, 980, 190, 84, 3, 0));
        },
        Solid(kWood));
    // The crate the letter lies on, and a few sacks.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 680, 560, 110, 62, 3); },
                Boards(kWoodLight, kWoodDark, 31, 498));
    c.FillShape(Outline([](double x, double y) { return SdRoundBox(x, y, 680, 560, 110, 62, 3); }, 2),
                Solid(kWoodDark));
    // The sacks are 104 wide but 80 apart, so the second overlaps the first by 24 and stands in
    // front.
    for (double sack : {1130.0, 1210.0})
        c.FillShape([=](double x, double y) { return SdEllipse(x, y, sack, 560, 52, 70); },
                    Vertical(Hex(0xC8B080), Hex(0x8A7450), 490, 630));
    // The hatch down to the cottage, open, with the ladder's top.
    const auto hatch = [](double x, double y) {
        // Wider at the bottom than at the top, as a hole in the floor looks from above and in
        // front. The gradient uses the same two heights.
        return SdPolygon(x, y, {40, 610, 250, 610, 270, 700, 20, 700});
    };
    c.FillShape(hatch, Vertical(Hex(0x1A1412), Hex(0x0A0808), 610, 700));
    c.FillShape(Outline(hatch, 3), Solid(kWoodDark));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCapsule(x, y, 110, 620, 106, 700, 4), SdCapsule(x, y, 170, 620, 174, 700, 4));
        },
        Solid(kWoodLight));
    return c;
}

Canvas SeaChest(bool open) {
    // Open and closed share one canvas size and one body, so the chest stays in place when the
    // picture is swapped.
    Canvas c(260, 190);
    const auto body = [](double x, double y) { return SdRoundBox(x, y, 130, 128, 120, 56, 6); };
    // The lid's shape depends on the flag but the shadow does not: it comes from the body alone.
    c.Shadow(body, 6, 6, 6, Hex(0x000000, 0.35));
    if (open) {
        // The lid thrown back, its inside dark.
        c.FillShape(
            [](double x, double y) {
                return SdPolygon(x, y, {14, 74, 246, 74, 232, 8, 28, 8});
            },
            Vertical(Hex(0x2A1A10), kLeather, 8, 74));
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 130, 84, 112, 10, 2); },
                    Solid(Hex(0x140C08)));
    } else {
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 130, 62, 122, 22, 12); },
                    Vertical(kLeather, Hex(0x4A2818), 40, 84));
    }
    c.FillShape(body, Vertical(kLeather, Hex(0x3E2214), 72, 184));
    // On the closed chest the brass runs from y 36 to 184, over lid and body. On the open one it
    // starts at 72, the body's top, as the lid is no longer above it.
    for (double band : {44.0, 216.0})
        c.FillShape([=](double x,
                        double y) { return SdRoundBox(x, y, band, open ? 128 : 110, 9, open ? 56 : 74, 2); },
                    Vertical(kBrass, kBrassDark, 40, 184));
    // The lock plate follows the chest's state: rust while it is shut, brass once it is open, in
    // the same two metals as the clasp's close-up.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 130, 96, 16, 14, 3); },
                Solid(open ? kBrass : kRust));
    return c;
}

Canvas Spyglass() {
    Canvas c(150, 270);
    // A tripod stand and the brass tube pointing at the window.
    for (double foot : {20.0, 75.0, 130.0})
        c.FillShape([=](double x, double y) { return SdCapsule(x, y, 75, 120, foot, 262, 4); },
                    Solid(kWoodDark));
    c.FillShape(
        [](double x, double y) {
            // The wider front piece begins at (110, 72), on the line of the longer tube, so both
            // share an axis. As one shape they also share one gradient.
            return std::fmin(SdCapsule(x, y, 18, 120, 132, 60, 13), SdCapsule(x, y, 110, 72, 144, 54, 16));
        },
        Vertical(kBrass, kBrassDark, 40, 140));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 75, 96, 8); }, Solid(kIron));
    return c;
}

Canvas Letter() {
    Canvas c(120, 80);
    c.Shadow([](double x, double y) { return SdRoundBox(x, y, 60, 40, 52, 32, 2); }, 3, 3, 3,
             Hex(0x000000, 0.35));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 60, 40, 52, 32, 2); }, Solid(kPaper));
    // Five lines, 10 apart from y 20. The last stops at x 62 and so leaves room for the seal,
    // which begins at 89.
    for (int line = 0; line < 5; ++line)
        c.FillShape(
            [=](double x, double y) {
                return SdCapsule(x, y, 20, 20 + line * 10, line == 4 ? 62 : 100, 20 + line * 10, 1.1);
            },
            Solid(Hex(0x4A3A30)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 96, 62, 7); }, Solid(Hex(0xA02A24)));
    return c;
}

// Close-ups ---------------------------------------------------------------------------------------

Canvas LoftOpening() {
    Canvas c(kPuzzleWidth, kPuzzleHeight);
    c.Fill(Boards(Hex(0x9A7450), kWoodDark, 40, 0));
    // The opening spans y 40 to 340, and the ladder painted in it ends at 338 with its rounded
    // feet, so it stays within the hole.
    const auto opening = [](double x, double y) { return SdRoundBox(x, y, 450, 190, 230, 150, 4); };
    c.FillShape(opening, Vertical(Hex(0x0E0A08), Hex(0x2A1E16), 40, 340));
    c.FillShape(Outline(opening, 8), Solid(kWoodDark));
    // The folded ladder pinned inside the opening, its foot above the hook.
    c.FillShape(
        [](double x, double y) {
            double d =
                std::fmin(SdCapsule(x, y, 380, 70, 380, 330, 8), SdCapsule(x, y, 520, 70, 520, 330, 8));
            // Rungs at 100, 146, 192, 238 and 284; the next would be 330, which the test leaves
            // out. They are merged with the rails into one shape, so light and shade run over the
            // whole ladder.
            for (double rung = 100; rung < 330; rung += 46)
                d = std::fmin(d, SdCapsule(x, y, 380, rung, 520, rung, 6));
            return d;
        },
        Vertical(kWoodLight, kWood, 60, 330));
    return c;
}

Canvas LadderHook(bool tied) {
    // The same canvas for the bare and the tied hook. The metal is identical in both, and the flag
    // adds just the rope on top.
    Canvas c(140, 140);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 70, 18, 46, 12, 3); }, Solid(kIron));
    c.FillShape(
        [](double x, double y) {
            // The ring's centre is 16 left of the shank and its radius is 16, so the curve touches
            // the shank's line at x 70 and the two join into a hook.
            return std::fmin(SdCapsule(x, y, 70, 24, 70, 86, 6), std::fabs(SdCircle(x, y, 54, 94, 16)) - 5);
        },
        Solid(Hex(0x5A5A66)));
    // The rope's end is at y 140, the canvas edge, so with its thickness it is cut off there and
    // seems to go on below.
    if (tied) {
        // The rope through the hook and down out of the picture.
        c.FillShape(
            [](double x, double y) {
                return std::fmin(std::fabs(SdEllipse(x, y, 52, 100, 18, 12)) - 4,
                                 SdCapsule(x, y, 40, 108, 30, 140, 5));
            },
            Solid(kRope));
    }
    return c;
}

Canvas ChestFront() {
    Canvas c(kPuzzleWidth, kPuzzleHeight);
    c.Fill(Vertical(Hex(0x4A2818), Hex(0x2A160C), 0, kPuzzleHeight));
    c.FillShape([](double, double y) { return 160 - y; }, Vertical(kLeather, Hex(0x4A2818), 0, 160));
    // The half width of 460 exceeds half the canvas by 10, which keeps the ends of this line out
    // of sight.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 450, 160, 460, 6, 0); },
                Solid(Hex(0x1A0E08)));
    // The bands lie 330 to either side of the middle at x 450 and run past the top and bottom of
    // the picture.
    for (double band : {120.0, 780.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, band, 280, 36, 290, 3); },
                    Vertical(kBrass, kBrassDark, 0, kPuzzleHeight));
    // Nails sit 70 apart from y 40 to 530, eight on each band. The x values repeat those of the
    // bands above and must change with them.
    for (double nail = 40; nail < kPuzzleHeight; nail += 70)
        for (double band : {120.0, 780.0})
            c.FillShape([=](double x, double y) { return SdCircle(x, y, band, nail, 5); }, Solid(kBrassDark));
    return c;
}

Canvas ChestClasp(bool oiled) {
    Canvas c(160, 140);
    // One colour sets both metal parts. Their gradients end in dark brass in either state, so rust
    // and oil differ mostly in the upper tones.
    const Rgba metal = oiled ? kBrass : kRust;
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 80, 40, 66, 30, 6); },
                Vertical(metal, kBrassDark, 10, 70));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 80, 92, 26, 38, 6); },
                Vertical(metal, kBrassDark, 54, 130));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 80, 96, 8); }, Solid(Hex(0x140C08)));
    // The flakes are placed by arithmetic, not by chance, so each run gives the same picture.
    // Flake 3 lands at x 30 + 36 = 66 and y 30 + 111 % 90 = 51.
    if (!oiled) {
        // Flakes of rust.
        for (int flake = 0; flake < 9; ++flake)
            c.FillShape([=](double x,
                            double y) { return SdCircle(x, y, 30 + flake * 12, 30 + (flake * 37) % 90, 4); },
                        Solid(Hex(0x6A2A10)));
    } else {
        // A pale, partly clear gleam on the upper plate, which stands for the oil.
        c.FillShape([](double x, double y) { return SdEllipse(x, y, 60, 30, 20, 6); },
                    Solid(Hex(0xFFF2C0, 0.6)));
    }
    return c;
}

Canvas SpyglassCase() {
    Canvas c(kPuzzleWidth, kPuzzleHeight);
    c.Fill(Boards(kWood, kWoodDark, 48, 0));
    const auto box = [](double x, double y) { return SdRoundBox(x, y, 450, 300, 360, 150, 30); };
    c.Shadow(box, 10, 12, 10, Hex(0x000000, 0.4));
    c.FillShape(box, Vertical(kLeather, Hex(0x3E2214), 150, 450));
    // The seam lies 16 inside the case's edge all round (344 against 360, 134 against 150), with a
    // smaller corner radius to suit. It should follow any change to the box.
    c.FillShape(Outline([](double x, double y) { return SdRoundBox(x, y, 450, 300, 344, 134, 24); }, 2),
                Solid(Hex(0xC89060)));
    return c;
}

Canvas CaseCatch(bool open) {
    Canvas c(120, 100);
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 60, 50, 46, 36, 6); },
                Vertical(kBrass, kBrassDark, 14, 86));
    // The plate is the same in both states. Open adds a latch lying across the plate's top edge;
    // closed adds the screw in the middle instead.
    if (open) {
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 60, 14, 30, 8, 3); }, Solid(kBrass));
    } else {
        // The tiny screw that holds it, too small to see without a glass.
        c.FillShape([](double x, double y) { return SdCircle(x, y, 60, 50, 4); }, Solid(kIron));
        // The slot is 6 long and 1.6 thick and fits on a screw head 8 across. It is painted
        // second, or the head would hide it.
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 60, 50, 3, 0.8, 0); }, Solid(kBrass));
    }
    return c;
}

Canvas SpyglassTube() {
    Canvas c(kPuzzleWidth, kPuzzleHeight);
    c.Fill(Vertical(Hex(0x3A4A5A), Hex(0x1A2430), 0, kPuzzleHeight));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 60, 300, 840, 260, 70); },
                Vertical(kBrass, kBrassDark, 180, 380));
    // The centre of each ring rises with x, from 275 at x 200 to 261.5 at x 740, since the tube
    // itself climbs to the right.
    for (double ring : {200.0, 380.0, 560.0, 740.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, ring, 280 - ring / 40, 6, 78, 2); },
                    Solid(kBrassDark));
    return c;
}

Canvas TubeSocket(bool fitted) {
    Canvas c(170, 170);
    // The ring covers radii 60 to 80, and the disc painted next has radius 60, so the two meet
    // without a gap.
    c.FillShape(Outline([](double x, double y) { return SdCircle(x, y, 85, 85, 70); }, 10),
                Vertical(kBrass, kBrassDark, 10, 160));
    // The empty socket is filled with an opaque near-black. The fitted glass has alpha of 0.85 to
    // 0.9, so a little of whatever is behind the piece shows through.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 85, 85, 60); },
                fitted ? Vertical(kGlass, Hex(0x5A8AB0, 0.9), 25, 145) : Solid(Hex(0x0A0A0C)));
    if (fitted)
        c.FillShape([](double x, double y) { return SdEllipse(x, y, 66, 62, 20, 10); },
                    Solid(Hex(0xFFFFFF, 0.55)));
    return c;
}

Canvas LetterSheet() {
    Canvas c(kPuzzleWidth, kPuzzleHeight);
    c.Fill(Vertical(Hex(0x2A1E16), Hex(0x140E0A), 0, kPuzzleHeight));
    // The sheet carries no writing here, just paper and seal; the wide middle is left free for
    // text.
    const auto sheet = [](double x, double y) { return SdRoundBox(x, y, 450, 280, 360, 250, 6); };
    c.Shadow(sheet, 8, 10, 8, Hex(0x000000, 0.5));
    c.FillShape(sheet, [](double x, double y) {
        // The sixth power keeps the middle flat and drops steeply near the rim. Halfway to the
        // side, at 170 from the centre, the value is still about 0.98; at the sheet's edge, at
        // 360, it is about 0.24, so the paper browns there.
        const double edge = std::exp(-std::pow((x - 450) / 340.0, 6) - std::pow((y - 280) / 236.0, 6));
        return Mix(Hex(0xC8A870), kPaper, edge);
    });
    c.FillShape([](double x, double y) { return SdCircle(x, y, 760, 470, 26); }, Solid(Hex(0xA02A24)));
    return c;
}

// Makes the target folder before writing, since the picture may be the first in it. The error code
// stops create_directories from throwing and is not read; a caller learns just what the image
// writer returns. Alpha is lost in JPEG, so this suits fully painted canvases.
bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

// The file names tell the states apart, as in mg_case_catch and mg_case_catch_open, and the flag
// passed beside each name has to match it. The text face is unnamed because nothing here draws
// letters.
bool WriteAtticSceneImages(const std::string& dataFolder, const TextFace&) {
    const std::string attic = "images/attic/";
    bool ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_loft_ladder.png", LoftLadder(false));
    // Each write comes before && ok, so a failure is remembered but the remaining pictures are
    // still made.
    ok = WriteCanvasPng(dataFolder, "images/cottage/cottage_loft_ladder_down.png", LoftLadder(true)) && ok;
    ok = Jpeg(dataFolder, attic + "attic_room.jpg", AtticRoom()) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "attic_chest.png", SeaChest(false)) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "attic_chest_open.png", SeaChest(true)) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "attic_spyglass.png", Spyglass()) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "attic_letter.png", Letter()) && ok;
    ok = Jpeg(dataFolder, attic + "mg_loft_opening.jpg", LoftOpening()) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "mg_ladder_hook.png", LadderHook(false)) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "mg_ladder_hook_tied.png", LadderHook(true)) && ok;
    ok = Jpeg(dataFolder, attic + "mg_chest_front.jpg", ChestFront()) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "mg_chest_clasp.png", ChestClasp(false)) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "mg_chest_clasp_oiled.png", ChestClasp(true)) && ok;
    ok = Jpeg(dataFolder, attic + "mg_spyglass_case.jpg", SpyglassCase()) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "mg_case_catch.png", CaseCatch(false)) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "mg_case_catch_open.png", CaseCatch(true)) && ok;
    ok = Jpeg(dataFolder, attic + "mg_spyglass_tube.jpg", SpyglassTube()) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "mg_tube_socket.png", TubeSocket(false)) && ok;
    ok = WriteCanvasPng(dataFolder, attic + "mg_tube_socket_fitted.png", TubeSocket(true)) && ok;
    ok = Jpeg(dataFolder, attic + "mg_letter_sheet.jpg", LetterSheet()) && ok;
    return ok;
}

// Ties the set's name to its writer during static initialisation; nothing else in this file calls
// the writer. It stands after the colour constants, which are therefore set first.
const ImageSetEntry kAtticSceneImages("attic-scene", WriteAtticSceneImages);

} // namespace
