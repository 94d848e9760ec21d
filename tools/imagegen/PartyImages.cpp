// The construction panel's and the party panel's pictures: the build bar that slides up behind
// the inventory, the pulse under a component and the tick of a complete one, the lamp's
// silhouette, and the four party members' portraits (up, over, down, and the same greyed for
// one who is away) and the cursors that show a member in hand.
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <string>

namespace {

const Rgba kNavy = Hex(0x1B2A4A), kDeepNavy = Hex(0x111A30), kCream = Hex(0xFBEED6), kGold = Hex(0xF3C05A);
const Rgba kBrass = Hex(0xC9A04E);

Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}
Rgba Grey(const Rgba& c) {
    const double v = 0.30 * c.r + 0.59 * c.g + 0.11 * c.b;
    return Rgba{v * 0.8, v * 0.8, v * 0.85, c.a};
}

// The bar: a rounded board with a place for the silhouette at the left and four slots.
// The build bar, with a tab on its top left for its label, as the inventory bar has. Its
// slots stand high on the board, clear of the inventory bar's tab, which lies over the
// board's foot.
Canvas BuildBarPicture() {
    constexpr double kTab = 30;
    constexpr double kSlotMiddle = 82;
    Canvas c(520, 142);
    const auto board = [=](double x, double y) {
        return std::fmin(SdRoundBox(x, y, 260, 60 + kTab, 256, 56, 16), SdRoundBox(x, y, 60, 26, 54, 22, 10));
    };
    c.Shadow(board, 0, 2, 4, Hex(0x000000, 0.5));
    c.FillShape(board, Vertical(Hex(0x3A4E78, 0.97), Hex(0x18223C, 0.98), 0, 142));
    c.FillShape([=](double x, double y) { return std::fabs(board(x, y)) - 1.5; }, Solid(kBrass));
    c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 60, kSlotMiddle + 1, 42, 39, 10); },
                Solid(Hex(0x0C1326, 0.55)));
    for (int k = 0; k < 4; ++k) {
        const double cx = 120 + 96 * k + 48;
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, kSlotMiddle, 42, 37, 10); },
                    Solid(Hex(0x0C1326, 0.45)));
    }
    return c;
}

// A soft round glow the size of a button.
Canvas PulsePicture() {
    Canvas c(96, 86);
    c.Fill([](double x, double y) {
        const double d = std::hypot((x - 48) / 44, (y - 43) / 40);
        const double a = Clamp01(1 - d);
        return Rgba{0.98 * a * a, 0.85 * a * a, 0.45 * a * a, a * a};
    });
    return c;
}

Canvas TickPicture() {
    Canvas c(30, 30);
    const auto disc = [](double x, double y) { return SdCircle(x, y, 15, 15, 13); };
    c.Shadow(disc, 0, 1, 2, Hex(0x000000, 0.5));
    c.FillShape(disc, Solid(Hex(0x3E9A5A)));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCapsule(x, y, 8, 15, 13, 20, 2.2), SdCapsule(x, y, 13, 20, 22, 9, 2.2));
        },
        Solid(kCream));
    return c;
}

// The lamp as a dark shape with a faint rim.
Canvas SilhouettePicture() {
    Canvas c(84, 80);
    const auto lamp = [](double x, double y) {
        return std::fmin(SdRoundBox(x, y, 42, 44, 18, 22, 7),
                         std::fmin(SdRoundBox(x, y, 42, 70, 26, 5, 2), SdRoundBox(x, y, 42, 16, 12, 7, 3)));
    };
    c.FillShape(lamp, Solid(Hex(0x0A0F1E, 0.85)));
    c.FillShape([=](double x, double y) { return std::fabs(lamp(x, y)) - 1.0; }, Solid(Hex(0x8090B0, 0.6)));
    return c;
}

struct Member {
    const char* name;
    Rgba frame;
    Rgba hair;
    Rgba clothes;
    int look; // 0 long hair, 1 hair in a bun and an apron, 2 captain's cap and beard, 3 knitted cap
};

// Each as the figure on the quay or at the door shows them: Thistle with her dark hair up in a
// bun, in her brown dress and white apron; Bruin in his green jersey and red knitted cap.
const Member kMembers[] = {
    {"wren", Hex(0x2A7F8A), Hex(0xA8502A), Hex(0x3A6A9A), 0},
    {"thistle", Hex(0xB0607A), Hex(0x6A3A22), Hex(0x9A5A42), 1},
    {"cogwell", Hex(0x34507E), Hex(0xC8C8C8), Hex(0x1E2E50), 2},
    {"bruin", Hex(0x4E7A3A), Hex(0x8A3A2E), Hex(0x5A8A44), 3},
};

// The face in a square of 64, about (32, 34).
void DrawFace(Canvas& c, const Member& m, double ox, double oy, bool away) {
    const auto tone = [away](const Rgba& col) { return away ? Grey(col) : col; };
    const Rgba skin = tone(Hex(0xF0C8A0));
    const auto at = [=](const Canvas::Shape& s) {
        return [=](double x, double y) { return s(x - ox, y - oy); };
    };
    c.FillShape(at([](double x, double y) { return SdEllipse(x, y, 32, 66, 24, 16); }),
                Solid(tone(m.clothes)));
    if (m.look == 0)
        c.FillShape(at([](double x, double y) { return SdRoundBox(x, y, 32, 36, 19, 20, 12); }),
                    Solid(tone(m.hair)));
    c.FillShape(at([](double x, double y) { return SdEllipse(x, y, 32, 34, 14, 16); }), Solid(skin));
    if (m.look == 1) {
        c.FillShape(at([](double x, double y) { return SdRoundBox(x, y, 32, 62, 9, 9, 3); }),
                    Solid(tone(Hex(0xF4EEE2)))); // the apron's bib
        c.FillShape(at([](double x, double y) {
                        return std::fmin(SdCircle(x, y, 32, 11, 7), SdEllipse(x, y, 32, 22, 15, 7));
                    }),
                    Solid(tone(m.hair)));
    } else if (m.look == 2) {
        c.FillShape(at([](double x, double y) { return SdEllipse(x, y, 32, 44, 13, 8); }),
                    Solid(tone(m.hair)));
        c.FillShape(at([](double x, double y) { return SdRoundBox(x, y, 32, 18, 16, 5, 3); }),
                    Solid(tone(kNavy)));
        c.FillShape(at([](double x, double y) { return SdRoundBox(x, y, 32, 23, 19, 1.5, 1); }),
                    Solid(tone(kGold)));
    } else if (m.look == 3) {
        c.FillShape(at([](double x, double y) { return std::fmax(SdEllipse(x, y, 32, 24, 16, 11), y - 27); }),
                    Solid(tone(m.hair)));
        for (int k = -2; k <= 2; ++k) // the cap's ribs
            c.FillShape(at([=](double x, double y) {
                            return std::fmax(SdCapsule(x, y, 32 + 6 * k, 15, 32 + 7 * k, 26, 0.8),
                                             SdEllipse(x, y, 32, 24, 16, 11));
                        }),
                        Solid(tone(Hex(0x6A2A22))));
        c.FillShape(at([](double x, double y) { return SdCircle(x, y, 32, 12, 4); }),
                    Solid(tone(Hex(0xE8D8C0))));
    } else {
        c.FillShape(at([](double x, double y) { return SdEllipse(x, y, 32, 21, 15, 7); }),
                    Solid(tone(m.hair)));
    }
    for (const double ex : {26.0, 38.0})
        c.FillShape(at([=](double x, double y) { return SdCircle(x, y, ex, 33, 1.8); }),
                    Solid(tone(kDeepNavy)));
    c.FillShape(at([](double x, double y) { return SdCapsule(x, y, 28, 41, 36, 41, 1.0); }),
                Solid(tone(Hex(0xA04A3A))));
}

// state: 0 up, 1 over, 2 down.
Canvas PortraitPicture(const Member& m, int state, bool away) {
    Canvas c(76, 76);
    const double shift = state == 2 ? 1 : 0;
    const auto disc = [=](double x, double y) { return SdCircle(x, y, 38 + shift, 38 + shift, 33); };
    c.Shadow(disc, 0, state == 2 ? 1 : 3, 4, Hex(0x000000, 0.5));
    const Rgba rim = away ? Hex(0x6A6C74) : state == 1 ? kGold : kBrass;
    c.FillShape([=](double x, double y) { return SdCircle(x, y, 38 + shift, 38 + shift, 36); }, Solid(rim));
    c.FillShape(disc, Vertical(away ? Grey(m.frame) : m.frame, away ? Hex(0x2A2C34) : kDeepNavy, 5, 71));
    DrawFace(c, m, 6 + shift, 2 + shift, away);
    if (state == 1)
        c.FillShape([=](double x, double y) { return std::fabs(SdCircle(x, y, 38, 38, 34.5)) - 1.2; },
                    Solid(Hex(0xFFF4DC, 0.8)));
    return c;
}

// A member in hand: the face in a small gold ring.
Canvas CursorPicture(const Member& m) {
    Canvas c(60, 60);
    const auto disc = [](double x, double y) { return SdCircle(x, y, 30, 30, 26); };
    c.Shadow(disc, 0, 2, 3, Hex(0x000000, 0.5));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 30, 30, 28); }, Solid(kGold));
    c.FillShape(disc, Solid(m.frame));
    DrawFace(c, m, -2, -6, false);
    return c;
}

bool WritePartyImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/party/";
    bool ok = WriteCanvasPng(dataFolder, folder + "UI_build_bar.png", BuildBarPicture());
    ok = WriteCanvasPng(dataFolder, folder + "itemPulse.png", PulsePicture()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "itemFound.png", TickPicture()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "silhouette_lamp.png", SilhouettePicture()) && ok;
    const char* const states[] = {"Up", "Over", "Down"};
    for (const Member& m : kMembers) {
        for (int state = 0; state < 3; ++state) {
            ok = WriteCanvasPng(dataFolder, folder + m.name + states[state] + ".png",
                                PortraitPicture(m, state, false)) &&
                 ok;
            ok = WriteCanvasPng(dataFolder, folder + m.name + "_off" + states[state] + ".png",
                                PortraitPicture(m, state, true)) &&
                 ok;
        }
        ok = WriteCanvasPng(dataFolder, folder + "cursor_" + m.name + ".png", CursorPicture(m)) && ok;
    }
    return ok;
}

const ImageSetEntry kPartyImages("party", WritePartyImages);

} // namespace
