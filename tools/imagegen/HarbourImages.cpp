// The harbour: the quay by day and at dusk with the dark lighthouse far off, and the things on
// it that the player deals with (the rope, Thistle, the harbour cat, the ferry, the tide post,
// the nets) and what its scripts show (a gull, the knot of the mended mooring). The
// backgrounds leave the entities' places for their own pictures (scenes.xml places them).
#include "graphics/ImageFiles.h"
#include "tools/imagegen/ImageSets.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// Draws the harbour's pictures by filling signed distance shapes with paints, far things first,
// since later fills cover earlier ones. Harbour paints one scene in the colours of a Light, so day
// and dusk share their layout; the other functions each draw one thing, often with a bool for its
// state. Chance-looking places and tones come from Hash, so every run gives the same pictures. Cat
// and Ferry first draw parts on canvases of their own and then lay them on the final one.
// WriteHarbourImages saves the results and kHarbourImages passes it on under its name.
constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 1280, kHeight = 720;
// The quay's edge lies high, so that what stands on it stays clear of the bar along the
// bottom of the screen.
constexpr double kHorizon = 300, kQuay = 480;

// Holds its own copy of the colour, so the paint stays valid after a temporary passed in is gone.
Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
// y0 gets the first colour and y1 the second, and they must not be equal, as their difference
// divides. For the lighthouse's rock, 316 to 352, y 334 is the even mix.
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// A fixed scramble of two numbers into a fraction, with no state kept. The second argument serves
// as a channel: Hash(i, 1) and Hash(i, 2) give one star its x and y. The casts come before the
// products because unsigned overflow wraps, while signed overflow is undefined. Changing a
// constant moves the stars, clouds and net floats and retones the quay.
double Hash(int a, int b) {
    uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 24 bits over 2 to the 24th: from 0 up to, but not including, 1.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0;
}

// The colours of one time of day.
struct Light {
    // kDay and kDusk fill these by position, and the members all have one type, so swapping two
    // here or there still compiles and gives wrong colours. Note that seaNear stands before
    // seaFar.
    Rgba skyTop, skyLow, glow, seaNear, seaFar, hills, stone, stoneDark, wood, woodDark, shade;
};
const Light kDay{Hex(0x8FC0E4), Hex(0xEAF1EA), Hex(0xFFF4D0),      Hex(0x2B5E86),
                 Hex(0x5A9AC0), Hex(0x6E8E84), Hex(0xB8AEA0),      Hex(0x7C7268),
                 Hex(0x9C7650), Hex(0x5E4430), Hex(0x000000, 0.25)};
const Light kDusk{Hex(0x1E2648), Hex(0xE39A6E), Hex(0xFFB878),      Hex(0x141C38),
                  Hex(0x3E4674), Hex(0x2E2C4A), Hex(0x6C6070),      Hex(0x3E3446),
                  Hex(0x5E4640), Hex(0x34262A), Hex(0x000000, 0.35)};

// x is the tower's axis, y its foot and h the measure its width and height scale with. For y 330
// and h 226 the walls end at 330 - 180.8 = 149.2; the gallery, lamp room and dome sit above that.
void DrawLighthouse(Canvas& c, double x, double y, double h, const Light& light) {
    const double baseHalf = h * 0.12, topHalf = h * 0.075, top = y - h * 0.8;
    const Rgba body = Mix(Hex(0xE6DCCC), light.shade, 0.2), stripe = Mix(Hex(0xA8544A), light.shade, 0.2);
    c.FillShape(
        [=](double px, double py) {
            return SdPolygon(px, py, {x - baseHalf, y, x + baseHalf, y, x + topHalf, top, x - topHalf, top});
        },
        [=](double px, double py) {
            // Bands are counted upwards from the foot, each 0.14 of h high. With h 226 that is
            // 31.64, so a point 40 above the foot is in band 1, a stripe.
            const int band = static_cast<int>(std::floor((y - py) / (h * 0.14)));
            // Darkening from the left side to the right makes the flat outline look round.
            return Mix(band % 2 ? stripe : body, Hex(0x202030),
                       0.35 * Smoothstep(-topHalf, baseHalf, px - x));
        });
    const Rgba dark = Hex(0x26222E);
    c.FillShape([=](double px, double py) { return SdRoundBox(px, py, x, top - 4, topHalf * 1.6, 4, 1.5); },
                Solid(dark));
    // The lamp room's lower edge is at top - 8, just where the gallery's upper edge lies.
    c.FillShape([=](double px, double py) { return SdRoundBox(px, py, x, top - 20, topHalf * 0.8, 12, 2); },
                Solid(Hex(0x4A4656))); // the lamp room, unlit
    c.FillShape(
        [=](double px, double py) {
            // The larger of two distances is the overlap of the shapes: the part of the circle
            // above top - 30. That leaves a dome which reaches 2 into the lamp room, so no gap
            // shows.
            return std::fmax(SdCircle(px, py, x, top - 32, topHalf * 1.1), py - (top - 30));
        },
        Solid(dark));
}

// The Light gives the colours, while dusk chooses stars or clouds and the strength of the glow.
// The two are separate arguments, so callers must pass a pair that belongs together.
Canvas Harbour(const Light& light, bool dusk) {
    Canvas c(kWidth, kHeight);
    c.Fill([&](double x, double y) {
        // t passes 1 below the horizon, but the sea and the quay later cover that part of the sky.
        const double t = y / kHorizon;
        Rgba sky = Mix(light.skyTop, light.skyLow, Smoothstep(0.0, 1.0, t));
        // The glow is centred on the horizon at x 760 and is three times as wide as it is high, so
        // it lies along the water line.
        const double glow = std::exp(-std::pow((x - 760) / 420.0, 2) - std::pow((y - kHorizon) / 140.0, 2));
        return Mix(sky, light.glow, (dusk ? 0.6 : 0.3) * glow);
    });
    // Clouds by day, the first stars at dusk.
    for (int i = 0; i < (dusk ? 60 : 7); ++i) {
        const double cx = Hash(i, 1) * kWidth, cy = 30 + Hash(i, 2) * (dusk ? 160 : 170);
        if (dusk) {
            // Size and opacity use channels 3 and 4, so they do not follow the star's place:
            // radius 0.8 to 1.8, opacity 0.5 to 0.9.
            c.FillShape([=](double x, double y) { return SdCircle(x, y, cx, cy, 0.8 + Hash(i, 3)); },
                        Solid(Hex(0xFFF4DC, 0.5 + 0.4 * Hash(i, 4))));
        } else {
            // A cloud is four ellipses 80 wide set 34 apart, every second one 6 lower. They are
            // half clear, so the cloud grows denser where they overlap.
            for (int k = 0; k < 4; ++k) {
                const double bx = cx + (k - 1.5) * 34, by = cy + (k % 2) * 6;
                c.FillShape([=](double x, double y) { return SdEllipse(x, y, bx, by, 40, 14); },
                            Solid(Hex(0xFFFFFF, 0.55)));
            }
        }
    }
    // The far shore to the left.
    c.FillShape(
        [&](double x, double y) {
            // The height of the hill line at x: 8 above the horizon, with one hump at 220, a lower
            // one at 520 and a gentle wave. Taking y from it fills everything below the line, and
            // the sea then covers what lies under the horizon.
            const double ridge = kHorizon - 8 - 26 * std::exp(-std::pow((x - 220) / 200.0, 2)) -
                                 8 * std::sin(x / 53.0) - 14 * std::exp(-std::pow((x - 520) / 90.0, 2));
            return ridge - y;
        },
        Solid(light.hills));
    // The sea.
    c.FillShape([&](double, double y) { return kHorizon - y; },
                [&](double x, double y) {
                    // 0 at the horizon and 1 at the quay's edge, for blending from the far colour
                    // of the sea to the near one.
                    const double t = (y - kHorizon) / (kQuay - kHorizon);
                    const Rgba sea = Mix(light.seaFar, light.seaNear, Smoothstep(0.0, 1.0, t));
                    // Bands across the water about 9 apart; the inner sine shifts them up and down
                    // along x, so they read as waves and not as ruled lines.
                    const double ripple = 0.5 + 0.5 * std::sin(y * 0.7 + std::sin(x / 29.0) * 2.5);
                    // The factor 1 - t lets the reflected glow fade out towards the quay. At dusk
                    // a crest at the horizon takes 0.28 of it, by day 0.12.
                    return Mix(sea, light.glow, (dusk ? 0.28 : 0.12) * ripple * (1.0 - t));
                });
    // The lighthouse on its rock.
    c.FillShape(
        [](double x, double y) {
            // The larger ellipse spans y 316 to 352, which are also the ends of the gradient
            // below.
            return std::fmin(SdEllipse(x, y, 1118, 334, 76, 18), SdEllipse(x, y, 1090, 330, 40, 14));
        },
        Vertical(Mix(light.stoneDark, light.shade, 0.3), light.stoneDark, 316, 352));
    // The foot at y 330 lies inside the rock, so the rock has to be there first for the tower to
    // stand on it.
    DrawLighthouse(c, 1118, 330, 226, light);
    // The quay: a front edge, then stone flags.
    c.FillShape([](double, double y) { return kQuay - y; },
                [&](double x, double y) {
                    const int row = static_cast<int>((y - kQuay) / 40);
                    // Every second row is shifted by 60, half a flag, so that the upright joints
                    // are staggered.
                    const double offset = (row % 2) * 60;
                    const double joint = std::fmin(std::fabs(std::fmod(x + offset, 120.0) - 60),
                                                   std::fabs(std::fmod(y - kQuay, 40.0) - 20));
                    // The hash takes the flag's column and row, not the pixel, so a flag has one
                    // tone throughout, between 0.15 and 0.4 of the way to the dark stone.
                    Rgba stone = Mix(light.stone, light.stoneDark,
                                     0.15 + 0.25 * Hash(static_cast<int>((x + offset) / 120), row));
                    if (joint > 57 || std::fabs(std::fmod(y - kQuay, 40.0)) < 2)
                        stone = Mix(stone, light.stoneDark, 0.6);
                    return stone;
                });
    // The kerb is 10 longer than the canvas at both ends, so its ends stay out of sight.
    c.FillShape(
        [](double x, double y) { return SdRoundBox(x, y, kWidth / 2.0, kQuay + 6, kWidth / 2.0 + 10, 6, 0); },
        Solid(light.stoneDark));
    // The mooring bollard where the ferry is tied, just left of the ferry's place.
    c.Shadow([](double x, double y) { return SdRoundBox(x, y, 524, 476, 14, 20, 6); }, 4, 3, 3, light.shade);
    // The same box as in the shadow call above; move both together, and the gradient's ends with
    // them, as they are 476 less and plus 20.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 524, 476, 14, 20, 6); },
                Vertical(Hex(0x3C3A40), Hex(0x1C1A20), 456, 496));
    // Crates under the cat.
    auto crate = [&](double x0, double y0, double w, double h) {
        // Callers give the upper left corner and the size, but SdRoundBox wants the centre and
        // half sizes. The first crate, at 118, 548 and 96 by 64, becomes centre 166, 580 with
        // halves 48 and 32.
        const auto box = [=](double x, double y) {
            return SdRoundBox(x, y, x0 + w / 2, y0 + h / 2, w / 2, h / 2, 2);
        };
        c.Shadow(box, 5, 4, 4, light.shade);
        c.FillShape(box, [=](double x, double y) {
            // Three boards to a crate whatever its height: at h 60 a board is 20 high, and the
            // value passes 8.5 within 1.5 of a joint.
            const double plank = std::fabs(std::fmod(y - y0, h / 3) - h / 6);
            return Mix(light.wood, light.woodDark, plank > h / 6 - 1.5 ? 0.7 : 0.15 * (x - x0) / w);
        });
    };
    // The crates overlap between x 200 and 214, so the second call puts its crate in front.
    crate(118, 548, 96, 64);
    crate(200, 556, 92, 60);
    // The path up to the cottage: a ramp of planks and a sign.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {1160, 526, 1280, 526, 1280, 290, 1180, 300});
        },
        [&](double x, double y) {
            // Adding a tenth of x tilts the joints by 12 over the 120 width of the ramp. They come
            // every 18 and are 3 wide.
            const double plank = std::fabs(std::fmod(y + (x - 1160) * 0.1, 18.0) - 9);
            return Mix(light.wood, light.woodDark, plank > 7.5 ? 0.6 : 0.1);
        });
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 1150, 524, 1150, 440, 3); },
                Solid(light.woodDark));
    // The board's point faces right, towards the ramp. It follows the post, so that it is nailed
    // in front of it.
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {1116, 438, 1182, 438, 1196, 452, 1182, 466, 1116, 466});
        },
        Solid(light.wood));
    return c;
}

Canvas Rope() {
    Canvas c(90, 60);
    c.Shadow([](double x, double y) { return SdEllipse(x, y, 45, 34, 40, 20); }, 3, 3, 3, Hex(0x000000, 0.3));
    for (int ring = 0; ring < 4; ++ring) {
        // Each ring is smaller than the one before, and its centre is 2 higher. Painted from the
        // widest to the narrowest, they pile up into a coil.
        const double rx = 38 - ring * 8, ry = 20 - ring * 4;
        c.FillShape(
            [=](double x, double y) { return std::fabs(SdEllipse(x, y, 45, 32 - ring * 2, rx, ry)) - 3.5; },
            Vertical(Hex(0xD9B77C), Hex(0x8E6C3C), 10, 56));
    }
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 80, 40, 88, 54, 3.5); },
                Solid(Hex(0xB8925A)));
    return c;
}

Canvas Thistle() {
    Canvas c(100, 200);
    // The joined outline serves the shadow alone, so that the parts do not throw shadows on one
    // another. The parts are then painted separately in their own colours.
    const auto figure = [](double x, double y) {
        double d = SdPolygon(x, y, {26, 190, 74, 190, 64, 96, 36, 96}); // skirt
        d = std::fmin(d, SdRoundBox(x, y, 50, 84, 16, 20, 8));          // body
        d = std::fmin(d, SdCircle(x, y, 50, 44, 17));                   // head
        return std::fmin(d, SdCircle(x, y, 50, 22, 10));                // bun
    };
    c.Shadow(figure, 4, 4, 4, Hex(0x000000, 0.3));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {26, 190, 74, 190, 64, 96, 36, 96});
        },
        Vertical(Hex(0x8A4E3A), Hex(0x5A3026), 96, 190));
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {36, 184, 64, 184, 58, 100, 42, 100});
        },
        Solid(Hex(0xF4EEE2))); // the apron
    // The bodice ends at y 104 and the apron starts at 100, so painting it after the apron hides
    // the apron's upper edge.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 50, 84, 16, 20, 8); }, Solid(Hex(0x9A5A42)));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCapsule(x, y, 36, 74, 24, 112, 5), SdCapsule(x, y, 64, 74, 76, 112, 5));
        },
        Solid(Hex(0x9A5A42)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 50, 44, 17); }, Solid(Hex(0xF0C8A4)));
    // The bun and the hair over the brow are one shape, painted after the face. It ends at y 40,
    // above the eyes at 46.
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCircle(x, y, 50, 22, 10), SdEllipse(x, y, 50, 32, 18, 8));
        },
        Solid(Hex(0x6A3A22)));
    c.FillShape([](double x,
                   double y) { return std::fmin(SdCircle(x, y, 44, 46, 1.8), SdCircle(x, y, 56, 46, 1.8)); },
                Solid(Hex(0x2A1A14)));
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 45, 54, 55, 54, 1.2); },
                Solid(Hex(0xA0523C)));
    return c;
}

// The cat, its fur a dark grey; hissing it arches with its tail up, calm it lies curled.
Canvas CatFigure(bool calm) {
    Canvas c(120, 90);
    const Rgba fur = Hex(0x4A4850), light = Hex(0x76747C), eye = Hex(0xE8D050);
    if (!calm) {
        // Unlike the people, the cat is filled with its whole outline at once: it has one fur
        // gradient, so the joins between body, head, ears, tail and legs do not show.
        const auto cat = [](double x, double y) {
            double d = SdEllipse(x, y, 54, 50, 30, 20);                  // the arched back
            d = std::fmin(d, SdCircle(x, y, 88, 48, 14));                // head
            d = std::fmin(d, SdPolygon(x, y, {78, 38, 82, 24, 90, 36})); // ears
            d = std::fmin(d, SdPolygon(x, y, {90, 36, 98, 24, 100, 40}));
            d = std::fmin(d, SdCapsule(x, y, 30, 60, 14, 14, 4)); // the tail, up
            for (double leg : {34.0, 46.0, 66.0, 76.0})
                d = std::fmin(d, SdCapsule(x, y, leg, 62, leg, 86, 4));
            return d;
        };
        c.Shadow(cat, 3, 3, 3, Hex(0x000000, 0.3));
        c.FillShape(cat, Vertical(light, fur, 20, 86));
        c.FillShape(
            [](double x, double y) {
                return std::fmin(SdCircle(x, y, 84, 46, 2.2), SdCircle(x, y, 94, 46, 2.2));
            },
            Solid(eye));
        c.FillShape(
            [](double x, double y) {
                return SdPolygon(x, y, {86, 54, 94, 54, 90, 60});
            },
            Solid(Hex(0xF2E4DC)));
    } else {
        // The curled cat's tail is a line laid from its back end along its front, within the same
        // outline.
        const auto cat = [](double x, double y) {
            double d = SdEllipse(x, y, 62, 64, 46, 22);
            d = std::fmin(d, SdCircle(x, y, 30, 58, 15));
            d = std::fmin(d, SdPolygon(x, y, {18, 50, 20, 36, 30, 46}));
            d = std::fmin(d, SdPolygon(x, y, {32, 44, 40, 34, 42, 50}));
            return std::fmin(d, SdCapsule(x, y, 104, 70, 50, 84, 4.5));
        };
        c.Shadow(cat, 3, 3, 3, Hex(0x000000, 0.3));
        c.FillShape(cat, Vertical(light, fur, 30, 88));
        c.FillShape(
            [](double x, double y) {
                return std::fmin(SdCapsule(x, y, 22, 58, 27, 59, 1), SdCapsule(x, y, 33, 59, 38, 58, 1));
            },
            Solid(Hex(0x1E1C22))); // eyes shut
    }
    return c;
}

// The fisherman's basket the cat guards, 60 x 44 about its own box: wicker, and while the cat
// guards it the oil can and the coil of rope it holds stand out of it, as they fly out once the
// cat is calm.
void DrawBasket(Canvas& c, double ox, double oy, bool full) {
    // Moves a shape by moving the point it is asked about the other way. With ox 2 and oy 6,
    // canvas point 4, 26 is tested as 2, 20, the upper left corner of the body. The shape is
    // copied into the lambda, so it may be a temporary.
    const auto at = [=](const Canvas::Shape& s) {
        return [=](double x, double y) { return s(x - ox, y - oy); };
    };
    const Rgba wicker = Hex(0xB8894A), wickerDark = Hex(0x6E4E26);
    // What the basket holds is painted before its body, so the wicker covers the lower part and
    // the things seem to stand inside.
    if (full) {
        // The oil can, its spout up and to the right, as in the bar.
        c.FillShape(at([](double x, double y) {
                        // The spout's tip reaches about 4 above the basket's own origin, so a
                        // caller must leave that much room over oy.
                        return std::fmin(SdRoundBox(x, y, 22, 16, 10, 12, 3),
                                         std::fmin(SdCapsule(x, y, 30, 10, 42, -2, 2.2),
                                                   SdRoundBox(x, y, 22, 2, 4, 3, 1)));
                    }),
                    Vertical(Hex(0xA84A3A), Hex(0x6A2A22), -4, 28));
        // The rope, coiled over the rim.
        for (int ring = 0; ring < 2; ++ring)
            c.FillShape(
                at([=](double x, double y) {
                    return std::fabs(SdEllipse(x, y, 40, 18 - ring * 2, 13 - ring * 5, 9 - ring * 3)) - 2.6;
                }),
                Vertical(Hex(0xD9B77C), Hex(0x8E6C3C), 6, 28));
        c.FillShape(at([](double x, double y) { return SdCapsule(x, y, 52, 22, 56, 36, 2.6); }),
                    Solid(Hex(0xB8925A)));
    }
    const auto body = at([](double x, double y) { return SdPolygon(x, y, {2, 20, 58, 20, 52, 44, 8, 44}); });
    c.Shadow(body, 3, 3, 3, Hex(0x000000, 0.3));
    c.FillShape(body, [=](double x, double y) {
        // A paint is given canvas coordinates and does not go through at, so the offset is taken
        // off here to keep the weave fixed to the basket.
        const double u = x - ox, v = y - oy;
        // Bands every 6 down and stakes every 9 across. The 100 keeps fmod's operand positive and
        // also sets where the lines fall: v 20 gives 120, a multiple of 6, so a band runs along
        // the top.
        const bool band = std::fmod(v + 100, 6.0) < 1.2, stake = std::fmod(u + 100, 9.0) < 1.6;
        return band || stake ? wickerDark : Mix(wicker, wickerDark, Clamp01((v - 20) / 40));
    });
    // The rim comes after the body and the contents, so it closes the basket's upper edge in front
    // of them.
    c.FillShape(at([](double x, double y) { return SdCapsule(x, y, 2, 20, 58, 20, 3); }),
                Solid(Hex(0xC89A5A)));
    if (!full)
        c.FillShape(at([](double x, double y) { return SdEllipse(x, y, 30, 20, 24, 2.2); }),
                    Solid(Hex(0x2A1C10)));
}

// The cat beside the basket, 190 x 100: the basket, larger than life so that what is in it
// reads, at the left, and the cat's own figure at (70, 10), in front of it.
Canvas Cat(bool calm) {
    Canvas basket(84, 64); // room for the basket (66 x 50) once scaled up
    // A hissing cat means a full basket, hence the negation. The offsets 2 and 6 leave room for
    // the rim at the left and the spout above.
    DrawBasket(basket, 2, 6, !calm);
    Canvas c(190, 100);
    // The scaled basket's canvas ends at 36 + 64 = 100 and the cat's at 10 + 90 = 100, both on the
    // lower edge of this one. The cat is drawn second and so covers the basket where they meet.
    c.Draw(basket.Transformed(0, 0, 0, 1.25, 1.25), 0, 36);
    c.Draw(CatFigure(calm), 70, 10);
    return c;
}

// The ferry: a small motor boat with a mast; broken, it lists with its mooring rope trailing.
Canvas Ferry(bool mended) {
    Canvas c(320, 160);
    // The boat gets a canvas of its own so that hull, cabin, mast and shadow can be tilted as one.
    // The ropes go straight onto c and do not tilt.
    Canvas boat(320, 160);
    const auto hull = [](double x, double y) {
        return SdPolygon(x, y, {12, 96, 308, 96, 280, 150, 46, 150});
    };
    boat.Shadow(hull, 0, 6, 5, Hex(0x000000, 0.3));
    boat.FillShape(hull, Vertical(Hex(0x3E6A8C), Hex(0x1C3650), 96, 150));
    // The pale rail covers the hull's upper edge, which lies at y 96.
    boat.FillShape([](double x, double y) { return SdRoundBox(x, y, 160, 100, 150, 4, 2); },
                   Solid(Hex(0xF2E8D8)));
    boat.FillShape([](double x, double y) { return SdRoundBox(x, y, 196, 78, 46, 20, 4); },
                   Vertical(Hex(0xF0E6D4), Hex(0xC8BCA8), 58, 98));
    boat.FillShape(
        [](double x, double y) {
            return std::fmin(SdRoundBox(x, y, 180, 76, 9, 8, 2), SdRoundBox(x, y, 210, 76, 9, 8, 2));
        },
        Solid(Hex(0x2A3A4E)));
    boat.FillShape([](double x, double y) { return SdCapsule(x, y, 110, 96, 110, 10, 3); },
                   Solid(Hex(0x7A5A3A)));
    if (mended) {
        // The pennant starts inside the mast's width, so no gap shows between them. It is flown on
        // the mended boat alone, besides the upright hull and the tied rope.
        boat.FillShape(
            [](double x, double y) {
                return SdPolygon(x, y, {112, 14, 150, 22, 112, 30});
            },
            Solid(Hex(0xE8734F)));
        // The boat goes down before the rope, so the rope lies over the hull. It runs out at x 0,
        // the canvas's left edge, towards the bollard that Harbour paints.
        c.Draw(boat, 0, 0);
        // The mooring rope, tied fast to the bollard on the quay to the left.
        c.FillShape([](double x, double y) { return SdCapsule(x, y, 18, 100, 0, 128, 2.5); },
                    Solid(Hex(0xC8A468)));
    } else {
        // The boat turns about a point on the hull's bottom line, y 150, so the mast's top swings
        // far while the bottom hardly shifts.
        c.Draw(boat.Transformed(7, 160, 150), 0, 0);
        // The snapped end hangs into the water.
        c.FillShape([](double x, double y) { return SdCapsule(x, y, 20, 104, 34, 150, 2.5); },
                    Solid(Hex(0xC8A468)));
    }
    return c;
}

// The tide post; once set, its face gains its hour marks and shows tonight's high water, a
// quarter to ten.
Canvas TidePost(bool set) {
    Canvas c(70, 190);
    c.Shadow([](double x, double y) { return SdRoundBox(x, y, 35, 110, 12, 78, 3); }, 3, 3, 3,
             Hex(0x000000, 0.3));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 35, 110, 12, 78, 3); },
                Vertical(Hex(0xB08A60), Hex(0x5E4430), 30, 190));
    // Marks every 16 from y 80 to 176, as wide as the post, below the round face that ends at 58.
    for (int mark = 0; mark < 7; ++mark)
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, 35, 80 + mark * 16, 12, 1.2, 0); },
                    Solid(Hex(0xF4EEE2)));
    // The face is painted after the post, because the post's upper end reaches in behind it.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 35, 30, 28); },
                Vertical(Hex(0xE8C36E), Hex(0x8C6424), 2, 58));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 35, 30, 21); }, Solid(Hex(0xF6EEDC)));
    if (!set) {
        c.FillShape([](double x, double y) { return SdCapsule(x, y, 35, 30, 47, 20, 2); },
                    Solid(Hex(0x1B2A4A)));
        // The unset post stops here with its single hand, so the hour marks and the two hands
        // below belong to the set one.
        return c;
    }
    for (int hour = 0; hour < 12; ++hour) {
        // The angle runs clockwise from twelve, which is why x takes the sine and y the cosine
        // with a minus, as y grows downwards. Hour 3 lands at 52, 30, to the right of the middle.
        const double a = hour * kPi / 6;
        c.FillShape(
            [=](double x, double y) {
                return SdCircle(x, y, 35 + 17 * std::sin(a), 30 - 17 * std::cos(a), 1.3);
            },
            Solid(Hex(0x1B2A4A)));
    }
    // The minute hand on the nine, the hour hand most of the way to ten.
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 35, 30, 19, 30, 1.6); },
                Solid(Hex(0x1B2A4A)));
    // 9.75 twelfths of a turn is 292.5 degrees, between nine at 270 and ten at 300. The part 0.75
    // has to agree with the minute hand at 45 minutes, so change both together.
    const double hour = (9.75 / 12) * 2 * kPi;
    c.FillShape(
        [=](double x, double y) {
            return SdCapsule(x, y, 35, 30, 35 + 10 * std::sin(hour), 30 - 10 * std::cos(hour), 2.4);
        },
        Solid(Hex(0x1B2A4A)));
    // The pin comes last, to cover the spot where the hands start.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 35, 30, 2.6); }, Solid(Hex(0xA8544A)));
    return c;
}

// Nets: a knotted heap with floats, or folded in a neat stack.
Canvas Nets(bool folded) {
    Canvas c(180, 90);
    const Rgba cord = Hex(0xC8A46A), floatColour = Hex(0xE8734F);
    if (!folded) {
        const auto heap = [](double x, double y) {
            return SdPolygon(x, y, {6, 20, 76, 6, 150, 10, 176, 70, 96, 86, 10, 84});
        };
        c.Shadow(heap, 4, 4, 4, Hex(0x000000, 0.3));
        c.FillShape(heap, [&](double x, double y) {
            // Each sine is zero along one set of slanting lines, so the smaller of the two is near
            // zero on either set. Below 0.25 it is drawn as cord, and the crossing lines enclose
            // diamonds.
            const double mesh =
                std::fmin(std::fabs(std::sin((x + y) / 7.0)), std::fabs(std::sin((x - y) / 7.0)));
            // The gaps are partly clear, so what lies behind the heap shows through a little.
            return mesh < 0.25 ? cord : Hex(0x6A5034, 0.7);
        });
        for (int k = 0; k < 6; ++k) {
            // Channels 7 and 8 spread the floats over x 24 to 154 and y 20 to 70.
            const double fx = 24 + Hash(k, 7) * 130, fy = 20 + Hash(k, 8) * 50;
            c.FillShape([=](double x, double y) { return SdCircle(x, y, fx, fy, 7); }, Solid(floatColour));
        }
    } else {
        for (int layer = 0; layer < 4; ++layer) {
            // A layer is 14 high and the step is 14 too, so the folds lie edge to edge: the first
            // from y 69 to 83, the next from 55 to 69. Each is 12 narrower than the one below.
            const double y0 = 76 - layer * 14;
            const auto fold = [=](double x, double y) {
                return SdRoundBox(x, y, 90, y0, 76 - layer * 6, 7, 6);
            };
            // The shadow is cast just before its own fold, so it falls on the fold below and sets
            // the layers apart.
            c.Shadow(fold, 2, 2, 2, Hex(0x000000, 0.25));
            c.FillShape(fold, [&](double x, double y) {
                const double mesh = std::fabs(std::sin(x / 5.0)) * std::fabs(std::sin(y / 3.0));
                return Mix(cord, Hex(0x8A6A44), mesh);
            });
        }
        // The float lies on the uppermost fold, which spans y 27 to 41, so it has to follow the
        // loop.
        c.FillShape([](double x, double y) { return SdCircle(x, y, 90, 30, 7); }, Solid(floatColour));
    }
    return c;
}

// Bruin, the young net-mender: broad, in a green jersey and a knitted cap, a coil of twine
// over his shoulder.
Canvas Bruin() {
    Canvas c(100, 200);
    const auto figure = [](double x, double y) {
        double d = SdRoundBox(x, y, 50, 170, 22, 22, 4);         // legs
        d = std::fmin(d, SdRoundBox(x, y, 50, 112, 26, 38, 12)); // jersey
        d = std::fmin(d, SdCircle(x, y, 50, 52, 18));            // head
        return std::fmin(d, SdEllipse(x, y, 50, 38, 19, 12));    // cap
    };
    c.Shadow(figure, 4, 4, 4, Hex(0x000000, 0.3));
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 50, 170, 22, 22, 4); },
                Vertical(Hex(0x3A4050), Hex(0x262A34), 148, 192));
    // The legs are one box; this dark line down the middle parts them.
    c.FillShape([](double x, double y) { return SdCapsule(x, y, 50, 150, 50, 190, 1.2); },
                Solid(Hex(0x1C1E26)));
    // Jersey after trousers: it reaches to y 150, over their upper edge at 148.
    c.FillShape([](double x, double y) { return SdRoundBox(x, y, 50, 112, 26, 38, 12); },
                Vertical(Hex(0x5A8A44), Hex(0x3A6030), 74, 150));
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdCapsule(x, y, 28, 86, 18, 132, 6), SdCapsule(x, y, 72, 86, 82, 132, 6));
        },
        Solid(Hex(0x4E7A3A)));
    // The twine over his shoulder.
    c.FillShape([](double x, double y) { return std::fabs(SdEllipse(x, y, 62, 104, 16, 22)) - 2.5; },
                Solid(Hex(0xC8A46A)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 50, 52, 18); }, Solid(Hex(0xE8BC96)));
    // The overlap with everything above y 44 cuts the ellipse straight, which gives the cap its
    // lower edge and leaves the eyes at 54 free.
    c.FillShape([](double x, double y) { return std::fmax(SdEllipse(x, y, 50, 40, 20, 13), y - 44); },
                Solid(Hex(0x8A3A2E)));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 50, 26, 4); }, Solid(Hex(0xE8D8C0)));
    c.FillShape([](double x,
                   double y) { return std::fmin(SdCircle(x, y, 43, 54, 1.8), SdCircle(x, y, 57, 54, 1.8)); },
                Solid(Hex(0x2A1A14)));
    // Here the cut keeps what lies below y 60: the lowest slice of a circle that ends at 64, an
    // open mouth with a flat upper side.
    c.FillShape([](double x, double y) { return std::fmax(SdCircle(x, y, 50, 58, 6), 60 - y); },
                Solid(Hex(0x8A3A2E))); // singing
    return c;
}

Canvas Gull() {
    Canvas c(48, 24);
    c.FillShape(
        [](double x, double y) {
            // Two strokes meet at the middle, x 24, to form the wings. The paint below goes by the
            // distance from that middle, so both tips turn dark alike, beyond x 8 and 40.
            return std::fmin(SdCapsule(x, y, 3, 6, 24, 16, 2.5), SdCapsule(x, y, 24, 16, 45, 6, 2.5));
        },
        [](double x, double) { return std::fabs(x - 24) > 16 ? Hex(0x5A6068) : Hex(0xF6F6F2); });
    return c;
}

Canvas RopeKnot() {
    Canvas c(80, 80);
    for (int k = 0; k < 3; ++k) {
        // The three rings are a third of a turn apart, with their centres 11 from the middle.
        // Their outer radius is 20, so they overlap there and stay inside the canvas: the furthest
        // right is 40 + 11 + 20 = 71. Each ring lies over those painted before it.
        const double a = k * 2 * kPi / 3;
        c.FillShape(
            [=](double x, double y) {
                return std::fabs(SdCircle(x, y, 40 + 11 * std::cos(a), 40 + 11 * std::sin(a), 16)) - 4;
            },
            Vertical(Hex(0xE6C68E), Hex(0x9A7440), 10, 74));
    }
    return c;
}

// The unnamed namespace keeps this apart from the cottage's function of the same name when both
// are linked into one program.
bool Jpeg(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    // Makes the folders on the way to the file if need be. Passing ec keeps a file system error
    // from throwing; the write below decides the result.
    std::filesystem::create_directories(file.parent_path(), ec);
    return WriteJpegImage(file.string(), *canvas.ToImage());
}

bool WriteHarbourImages(const std::string& dataFolder, const TextFace&) {
    const std::string folder = "images/harbour/";
    // The Light and the flag must agree here: kDay with false, kDusk with true.
    bool ok = Jpeg(dataFolder, folder + "harbour_day.jpg", Harbour(kDay, false));
    // Because the call comes before && ok, each picture is tried even when one before it failed,
    // and a single failure is enough to return false.
    ok = Jpeg(dataFolder, folder + "harbour_dusk.jpg", Harbour(kDusk, true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_rope.png", Rope()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_thistle.png", Thistle()) && ok;
    // False is the hissing cat with the full basket, true the calm one with the empty basket.
    ok = WriteCanvasPng(dataFolder, folder + "harbour_cat.png", Cat(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_cat_calm.png", Cat(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_ferry_broken.png", Ferry(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_ferry.png", Ferry(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_tide_post.png", TidePost(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_tide_post_set.png", TidePost(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_bruin.png", Bruin()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_nets_tangled.png", Nets(false)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_nets_folded.png", Nets(true)) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_gull.png", Gull()) && ok;
    ok = WriteCanvasPng(dataFolder, folder + "harbour_rope_knot.png", RopeKnot()) && ok;
    return ok;
}

// Its constructor runs before main and takes the set's name and the function above. It must stay
// below WriteHarbourImages, which has to be declared first.
const ImageSetEntry kHarbourImages("harbour", WriteHarbourImages);

} // namespace
