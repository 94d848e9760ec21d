// The keeper's cottage: the room with its window on the harbour, closed (the cellar trapdoor
// locked) and open (the trapdoor's hole dark), and the things in it (Cogwell at the door, the
// attic hatch, the compass on the shelf, the desk and its drawer, the chart cabinet, the raised
// trapdoor). The backgrounds leave the entities' places for their own pictures.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// Draws the cottage's pictures from code alone: the drawing functions fill shapes on a Canvas and
// hand it back. A shape is a signed distance, below zero inside, and a paint gives the colour at a
// point. A later fill covers an earlier one, so calls run from back to front. A bool argument
// picks one of two states of a thing, on a canvas of the same size for both. WriteCottageImages
// builds the pictures in turn and saves them under the data folder, the room as JPEG and the rest
// as PNG; kCottageImages at the end passes it on under its name.
constexpr int kWidth = 1280, kHeight = 720;
// The line where wall meets floor, with y growing downwards. Room ends the wall's gradient here
// and starts the floor's fill and its planks here, so these move together.
constexpr double kFloor = 520;

// Objects at namespace scope in one file are initialised in the order they stand, so these colours
// are set before kCottageImages is constructed. Keep them above it.
const Rgba kWood = Hex(0x8A6240), kWoodDark = Hex(0x4E3422), kWoodLight = Hex(0xB88A5C);
const Rgba kBrass = Hex(0xC9A04E), kIron = Hex(0x3A3A42), kNavy = Hex(0x1B2A4A), kCream = Hex(0xFBEED6);

// The colour is captured by value, as callers mostly pass a temporary from Hex() that is gone
// before the paint is used.
Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
// The blend runs from 0 at y0 to 1 at y1, so the two must differ. The desk's legs use 50 and 168:
// at y 109 that is 59 / 118, half way.
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}
// Planks running along x, each a little different.
Canvas::Paint Planks(const Rgba& wood, const Rgba& dark, double height, double y0) {
    return [=](double x, double y) {
        // floor, not a bare cast, because y can lie above y0: a cast would round towards zero and
        // merge row -1 with row 0.
        const int row = static_cast<int>(std::floor((y - y0) / height));
        // The distance from the plank's middle line, 0 there and height / 2 at its edges. fmod
        // keeps the sign of its first operand, so 1000 heights are added to keep it positive above
        // y0. With height 26, a point 27 below y0 gives fmod 1 and seam 12, over the limit of
        // 11.5, so it is drawn as a joint.
        const double seam = std::fabs(std::fmod(y - y0 + 1000 * height, height) - height / 2);
        // A slow wave along x; row * 1.7 shifts its phase, so that the grain of neighbouring
        // planks does not line up.
        const double grain = 0.08 * std::sin(x / 23.0 + row * 1.7);
        // As 37 leaves 2 when divided by 5, rows 0 to 4 give 0, 2, 4, 1, 3: neighbouring planks
        // differ in tone without a random number, and each run draws the same wood.
        Rgba plank = Mix(wood, dark, 0.12 + 0.12 * ((row * 37) % 5) / 4.0 + grain);
        return seam > height / 2 - 1.5 ? Mix(plank, dark, 0.7) : plank;
    };
}

// Walls, window, shelf and door go down before the floor, which hides whatever of them reaches
// below its line. The trapdoor comes last and is the one thing that depends on open, so the two
// backgrounds match everywhere else.
Canvas Room(bool open) {
    Canvas c(kWidth, kHeight);
    // Plaster walls, warmer towards the window, and timber posts.
    c.Fill([](double x, double y) {
        // A soft glow centred near the window's middle: 1 at its centre, and about 0.37 at 520 to
        // the side or 420 up or down. It is halved below, so the wall takes at most half of the
        // light colour.
        const double light = std::exp(-std::pow((x - 733) / 520.0, 2) - std::pow((y - 260) / 420.0, 2));
        return Mix(Mix(Hex(0xCDB48E), Hex(0xB89C76), y / kFloor), Hex(0xF2E2C0), 0.5 * light);
    });
    // The posts run from y 0 to 540, 20 past the floor line; the floor painted later cuts them off
    // cleanly.
    for (double post : {20.0, 300.0, 1060.0, 1264.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, post, 270, 14, 270, 2); },
                    Vertical(kWood, kWoodDark, 0, kFloor));
    // The beam is 4 wider than the canvas at both ends, which keeps its side edges out of the
    // picture.
    c.FillShape(
        [](double x, double y) { return SdRoundBox(x, y, kWidth / 2.0, 12, kWidth / 2.0 + 4, 12, 0); },
        Solid(kWoodDark));
    // The ceiling's frame around the attic hatch.
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 620, 61, 104, 49, 3)) - 4; },
                Solid(kWoodDark));
    // The window on the harbour: sky, sea and the dark lighthouse.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 733, 264, 129, 114, 4); },
                [](double, double y) {
                    // The glass spans y 150 to 378 and changes from sky to sea at 290 without a
                    // blend, which makes the horizon a sharp line.
                    if (y < 290) return Mix(Hex(0x9CC6E2), Hex(0xE8EFE6), (y - 150) / 140.0);
                    return Mix(Hex(0x5A9AC0), Hex(0x2B5E86), (y - 290) / 90.0);
                });
    c.FillShape(
        [](double x, double y) {
            // The smaller of two signed distances is the union of both shapes, so the tower and
            // the rock are filled in one go.
            return std::fmin(SdRoundBox(x, y, 812, 282, 6, 26, 1), SdEllipse(x, y, 812, 292, 22, 6));
        },
        Solid(Hex(0x4A4656)));
    c.FillShape(
        [](double x, double y) {
            // Taking the absolute distance less 6 turns the solid pane into a band 12 wide along
            // its edge. The two bars are then joined to it, so the frame and its cross are one
            // shape.
            double d = std::fabs(SdRoundBox(x, y, 733, 264, 129, 114, 4)) - 6;
            d = std::fmin(d, SdRoundBox(x, y, 733, 264, 4, 114, 0));
            return std::fmin(d, SdRoundBox(x, y, 733, 264, 129, 4, 0));
        },
        Solid(kWood));
    // The sill is 146 to each side where the frame reaches 135, so it juts out by 11, and it is
    // painted after the frame to lie over its lower edge.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 733, 384, 146, 8, 2); }, Solid(kWoodLight));
    // The shelf with books, where the compass lies.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 885, 182, 125, 6, 1); }, Solid(kWoodDark));
    for (int book = 0; book < 7; ++book) {
        // Books stand 11 apart and are 9 wide, leaving a gap of 2. Book 1 is 34 + 13 = 47 high and
        // book 2 is 34 + 26 % 14 = 46. Centring at 176 - h / 2 puts every foot at 176, the shelf's
        // upper edge.
        const double bx = 930 + book * 11, h = 34 + (book * 13) % 14;
        const Rgba colour = book % 3 == 0 ? Hex(0x7A2E2A) : book % 3 == 1 ? Hex(0x2E4A6A) : Hex(0x4A6A3A);
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, bx, 176 - h / 2, 4.5, h / 2, 1); },
                    Solid(colour));
    }
    // The door to the harbour path.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 1180, 363, 70, 157, 3); },
                Planks(kWoodLight, kWoodDark, 26, 206));
    // The door ends at y 520, on the floor line, so the frame's lower strip falls below it and is
    // covered by the floor.
    c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 1180, 363, 70, 157, 3)) - 5; },
                Solid(kWoodDark));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 1126, 370, 7); }, Solid(kBrass));
    // The floor and a rug.
    c.FillShape([](double, double y) { return kFloor - y; }, Planks(kWood, kWoodDark, 30, kFloor));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 520, 640, 260, 56); },
                [](double x, double y) {
                    // Dividing by the rug's own radii gives 0 at its middle and 1 at its rim, so
                    // the rings follow its outline. Times 6 makes six rings, gold in the first
                    // fifth of each: at x 650, y 640 the value is 3.0, the start of a ring, so
                    // gold.
                    const double ring = std::fmod(std::hypot((x - 520) / 260.0, (y - 640) / 56.0) * 6, 1.0);
                    return ring < 0.2 ? Hex(0xE8C36E) : Hex(0x8E3A30);
                });
    // The cellar trapdoor by the harbour door, clear of the inventory bar: locked, or its hole
    // open.
    const auto trapdoor = [](double x, double y) {
        // The corners go round the outline as x, y pairs. The near edge is 196 wide and the far
        // one 172, which lays the trapdoor flat on the floor.
        return SdPolygon(x, y, {914, 526, 1086, 526, 1098, 598, 902, 598});
    };
    if (!open) {
        c.FillShape(trapdoor, Planks(kWoodLight, kWoodDark, 26, 564));
        c.FillShape([&](double x, double y) { return std::fabs(trapdoor(x, y)) - 3; }, Solid(kIron));
        c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 1000, 552, 12)) - 3; },
                    Solid(kIron));
        // The lock overlaps the ring's lower edge, so it must be painted after the ring to hang in
        // front of it.
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 1000, 572, 9, 8, 2); }, Solid(kBrass));
    } else {
        c.FillShape(trapdoor, Vertical(Hex(0x1A1412), Hex(0x0A0808), 564, 668));
    }
    return c;
}

Canvas Cogwell() {
    Canvas c(120, 240);
    // The outline of body, head and cap joined, used for the shadow alone. One shape casts one
    // shadow; shadows of the separate parts would fall on the parts beneath.
    const auto figure = [](double x, double y) {
        double d = SdPolygon(x, y, {28, 232, 92, 232, 86, 92, 34, 92});
        d = std::fmin(d, SdCircle(x, y, 60, 60, 22));
        return std::fmin(d, SdRoundBox(x, y, 60, 36, 26, 9, 3));
    };
    c.Shadow(figure, 4, 4, 4, Hex(0x000000, 0.3));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {28, 232, 92, 232, 86, 92, 34, 92});
        },
        Vertical(Hex(0x2E4266), Hex(0x1A2640), 92, 232));
    for (int button = 0; button < 4; ++button)
        c.FillShape([=](double x, double y) { return SdCircle(x, y, 60, 112 + button * 24, 3); },
                    Solid(kBrass));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 60, 62, 21); }, Solid(Hex(0xEEC4A0)));
    // The beard reaches from y 66 to 94, past the chin at 83, so it has to follow both coat and
    // head. The eyes at 58 stay clear of it.
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 60, 80, 20, 14); },
                Solid(Hex(0xD8D8D4))); // beard
    c.FillShape([](double x,
                   double y) { return std::fmin(SdCircle(x, y, 52, 58, 2.2), SdCircle(x, y, 68, 58, 2.2)); },
                Solid(Hex(0x2A1A14)));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdRoundBox(x, y, 60, 38, 24, 9, 3), SdRoundBox(x, y, 60, 47, 30, 3, 1.5));
        },
        Solid(kNavy)); // the cap
    c.FillShape([](double x, double y) { return SdCircle(x, y, 60, 38, 4); }, Solid(kBrass));
    // The ring of keys at the belt.
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 82, 170, 9)) - 1.6; },
                Solid(kBrass));
    // The keys start 4 apart on the ring and end 6 apart, so they fan out as they hang.
    for (int key = 0; key < 3; ++key)
        c.FillShape(
            [=](double x, double y) { return SdCapsule(x, y, 80 + key * 4, 178, 78 + key * 6, 196, 1.8); },
            Solid(kBrass));
    return c;
}

// The canvas is 200 by 90, just the opening that the ceiling frame in Room leaves inside its band.
// Change one and the other must follow.
Canvas Hatch(bool open) {
    Canvas c(200, 90);
    const auto frame = [](double x, double y) { return SdRoundBox(x, y, 100, 45, 96, 41, 3); };
    if (!open) {
        c.FillShape(frame, [](double x, double y) {
            // Boards 32 wide: the value is 16 at their edges, and above 14.5 it marks a joint 3
            // wide. At x 33, fmod gives 1 and the value is 15, a joint.
            const double seam = std::fabs(std::fmod(x, 32.0) - 16);
            return Mix(kWoodLight, kWoodDark, seam > 14.5 ? 0.7 : 0.15 + 0.2 * y / 90);
        });
        c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 100, 66, 9)) - 2.2; },
                    Solid(kIron));
    } else {
        c.FillShape(frame, Vertical(Hex(0x0E0A08), Hex(0x2A1E16), 4, 86));
        // The ladder's rails and rungs down out of the dark.
        c.FillShape(
            [](double x, double y) {
                // The rails stand 56 apart at the top and 68 at the bottom, so the ladder seems to
                // come nearer as it descends.
                double d =
                    std::fmin(SdCapsule(x, y, 72, 10, 66, 90, 3), SdCapsule(x, y, 128, 10, 134, 90, 3));
                for (int rung = 0; rung < 4; ++rung)
                    d = std::fmin(d, SdCapsule(x, y, 70, 22 + rung * 20, 130, 22 + rung * 20, 2.5));
                return d;
            },
            Solid(kWoodLight));
    }
    return c;
}

Canvas Compass() {
    Canvas c(60, 60);
    c.Shadow([](double x, double y) { return SdCircle(x, y, 30, 34, 22); }, 2, 2, 2, Hex(0x000000, 0.35));
    // The gradient's ends, 12 and 56, are the case's top and bottom, 34 less and plus 22. The
    // cream dial of radius 16 then leaves a brass rim 6 wide.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 30, 34, 22); },
                Vertical(Hex(0xE8C36E), Hex(0x8C6424), 12, 56));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 30, 34, 16); }, Solid(kCream));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {30, 21, 34, 34, 30, 37, 26, 34});
        },
        Solid(Hex(0xC8553E)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 30, 9, 4); }, Solid(kBrass));
    return c;
}

Canvas Desk() {
    Canvas c(320, 170);
    const auto top = [](double x, double y) { return SdRoundBox(x, y, 160, 46, 156, 10, 3); };
    c.Shadow(top, 0, 6, 6, Hex(0x000000, 0.3));
    for (double leg : {22.0, 298.0})
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, leg, 108, 10, 60, 2); },
                    Vertical(kWood, kWoodDark, 50, 168));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 160, 88, 130, 36, 2); },
                Vertical(kWood, kWoodDark, 52, 124));
    // The slab comes after the legs and the front, whose upper ends reach under it, so no gap
    // shows at the joins.
    c.FillShape(top, Vertical(kWoodLight, kWood, 36, 56));
    // Papers, a chart and an inkwell with its quill.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {60, 34, 140, 28, 148, 40, 66, 46});
        },
        Solid(Hex(0xF4ECDA)));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {150, 36, 230, 30, 236, 42, 154, 44});
        },
        Solid(Hex(0xE6D2A4)));
    // The inkwell's foot is at 28 + 8 = 36, the slab's upper edge. It has to move with the slab.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 266, 28, 10, 8, 3); }, Solid(kNavy));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 266, 24, 286, 2, 1.5); }, Solid(kCream));
    return c;
}

Canvas Drawer(bool open) {
    Canvas c(140, 50);
    if (!open) {
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 70, 25, 66, 21, 3); },
                    Vertical(kWoodLight, kWood, 4, 46));
        c.FillShape([](double x, double y) { return std::fabs(SdRoundBox(x, y, 70, 25, 66, 21, 3)) - 1.5; },
                    Solid(kWoodDark));
        c.FillShape([](double x, double y) { return SdCircle(x, y, 70, 25, 6); }, Solid(kBrass));
    } else {
        // Pulled out towards the player: its inside shows above the front.
        c.FillShape(
            [](double x, double y) {
                return SdPolygon(x, y, {8, 4, 132, 4, 138, 24, 2, 24});
            },
            Solid(Hex(0x2A1E16)));
        // The front starts at y 23 and the inside ends at 24. The overlap of 1 keeps a gap from
        // showing between them.
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 70, 36, 68, 13, 3); },
                    Vertical(kWoodLight, kWood, 22, 50));
        c.FillShape([](double x, double y) { return SdCircle(x, y, 70, 36, 5); }, Solid(kBrass));
    }
    return c;
}

Canvas Cabinet(bool open) {
    Canvas c(200, 270);
    const auto body = [](double x, double y) { return SdRoundBox(x, y, 100, 138, 90, 128, 4); };
    c.Shadow(body, 5, 5, 6, Hex(0x000000, 0.3));
    c.FillShape(body, Vertical(kWood, kWoodDark, 10, 266));
    if (!open) {
        // The doors cover x 15 to 95 and 105 to 185; the brass plate painted next bridges the gap
        // between them.
        for (double door : {55.0, 145.0})
            c.FillShape(
                [=](double x, double y) { return std::fabs(SdRoundBox(x, y, door, 138, 40, 116, 3)) - 2; },
                Solid(kWoodDark));
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 100, 140, 9, 13, 2); }, Solid(kBrass));
        c.FillShape([](double x, double y) { return SdCircle(x, y, 100, 138, 3); }, Solid(kIron));
    } else {
        c.FillShape([](double x, double y) { return SdRoundBox(x, y, 100, 138, 80, 116, 2); },
                    Solid(Hex(0x2A1E16)));
        // Rolled charts on two shelves, and the doors swung out to the sides.
        for (int shelf = 0; shelf < 2; ++shelf) {
            c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 100, 120 + shelf * 90, 80, 3, 0); },
                        Solid(kWood));
            for (int roll = 0; roll < 4; ++roll)
                c.FillShape(
                    [=](double x, double y) {
                        // Odd rolls lie 8 higher than even ones, so the row looks uneven. The last
                        // roll runs past the inside's right edge at 180; the right-hand door,
                        // painted afterwards, covers its end.
                        return SdCapsule(x, y, 38 + roll * 42, 112 + shelf * 90 - roll % 2 * 8,
                                         62 + roll * 42, 104 + shelf * 90 - roll % 2 * 8, 7);
                    },
                    Solid(roll % 2 ? Hex(0xE6D2A4) : Hex(0xF4ECDA)));
        }
        for (double side : {0.0, 1.0})
            c.FillShape(
                [=](double x, double y) {
                    const double x0 = side == 0 ? 2 : 184;
                    return SdPolygon(x, y, {x0, 16, x0 + 14, 24, x0 + 14, 252, x0, 260});
                },
                Vertical(kWoodLight, kWood, 16, 260));
    }
    return c;
}

Canvas CellarDoor() {
    Canvas c(200, 90);
    // The hole with its stair treads going down into the dark.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {14, 16, 186, 16, 198, 88, 2, 88});
        },
        Vertical(Hex(0x241A14), Hex(0x080606), 16, 88));
    // Each tread lower down is 16 narrower and a third further towards black. Dividing by 3.0
    // matters: with whole numbers step / 3 would be 0 for all three.
    for (int step = 0; step < 3; ++step)
        c.FillShape(
            [=](double x, double y) { return SdRoundBox(x, y, 100, 32 + step * 18, 62 - step * 8, 4, 1); },
            Solid(Mix(kWood, Hex(0x080606), step / 3.0)));
    // The raised trapdoor, leaning back against the hole's far edge.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {18, 16, 182, 16, 172, 2, 28, 2});
        },
        Solid(kWoodDark));
    // The iron rim goes on last, so it covers the line where the raised trapdoor meets the hole.
    c.FillShape(
        [](double x, double y) {
            return std::fabs(SdPolygon(x, y, {14, 16, 186, 16, 198, 88, 2, 88})) - 3;
        },
        Solid(kIron));
    return c;
}

// The error_code form of create_directories does not throw on a file system error, and a folder
// that is already there is no error. The result is that of the write alone.
bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

// The text face is left unnamed because nothing here draws lettering; the parameter stays so that
// the function fits kCottageImages.
bool WriteCottageImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/cottage/";
    bool ok = Jpeg(dataFolder, folder + "cottage_closed.jpg", Room(false));
    // The write stands to the left of &&, so it runs even after an earlier failure. With ok first,
    // one failed picture would skip those after it. One failure still makes the final result
    // false.
    ok = Jpeg(dataFolder, folder + "cottage_open.jpg", Room(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_cogwell.png", Cogwell()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_hatch.png", Hatch(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_hatch_open.png", Hatch(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_compass.png", Compass()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_desk.png", Desk()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_drawer.png", Drawer(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_drawer_open.png", Drawer(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_cabinet.png", Cabinet(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_cabinet_open.png", Cabinet(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "cottage_cellar_door.png", CellarDoor()) && ok;
    return ok;
}

// Constructed at program start. The names above are private to this file, so this object is the
// way in from outside. If the file goes into a static library, a linker may leave it out when
// nothing refers to it.
const ImageSetEntry kCottageImages("cottage", WriteCottageImages);

} // namespace
