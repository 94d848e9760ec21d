/*
 * Paints the startup pictures in code and writes them out: splash cards, logo letters with ball
 * and trail, title screen, loading bar, buttons, dialog and cursors. Each picture is a Canvas
 * filled from shape functions, which give a signed distance that is negative inside, and paint
 * functions, which give the colour at a point. Shapes join by fmin, cut by fmax and become lines
 * by fabs; later fills lie over earlier ones, so call order is depth order. WriteStartupImages
 * opens the font, runs the builders and hands their canvases to Png or Jpeg, with no state shared
 * between pictures.
 */
#include "tools/imagegen/StartupImages.h"

#include "graphics/ImageFiles.h"
#include "tools/imagegen/Canvas.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Several drawings below use 640 as a literal for the middle column, so changing the width here
// alone would leave them off centre.
constexpr int kScreenWidth = 1280, kScreenHeight = 720;

// The palette: a fishing village at dusk with its lamp's gold.
const Rgba kNavy = Hex(0x1B2A4A), kDeepNavy = Hex(0x111A30), kTeal = Hex(0x2A7F8A), kSea = Hex(0x3D4D7A);
const Rgba kCream = Hex(0xFBEED6), kGold = Hex(0xF3C05A), kAmber = Hex(0xE8923C), kCoral = Hex(0xE8734F);
const Rgba kSlate = Hex(0x6B7D92);

// The colour is captured by value, so the returned paint stays valid after a temporary passed as
// the argument is gone.
Canvas::Paint Solid(const Rgba& color) {
    return [color](double, double) { return color; };
}
// The gradient divides by y1 - y0, so the two rows must differ; y0 gets the top colour and y1 the
// bottom one.
Canvas::Paint Vertical(const Rgba& top, const Rgba& bottom, double y0, double y1) {
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// A deterministic hash in 0..1 for scattering stars and sparkles.
double Hash(int a, int b) {
    // Unsigned arithmetic is used because it wraps on overflow by definition, where the same
    // products in int would be undefined.
    uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 24 bits divided by 2^24 give at most 16777215 / 16777216, so the result stays below
    // 1 and a scaled position stays below its limit.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0;
}

// The logo's letters: strokes of one width, cap height 96 standing on row 100 of a 90 x 104
// image, each centred where its widget's x puts it next to the others.
constexpr int kLetterWidth = 90, kLetterHeight = 104;
// These are centre lines, not edges: a capsule's radius adds 9.5 on either side, so strokes
// running from 13.5 to 90.5 cover rows 4 to 100.
constexpr double kStroke = 9.5, kTop = 4 + kStroke, kBase = 100 - kStroke;

// Joins the strokes of one letter by taking the smallest distance, so crossing strokes merge
// without a seam. A letter without a case of its own is drawn as the O.
double LetterShape(char letter, double x, double y) {
    switch (letter) {
    case 'V':
        return std::fmin(SdCapsule(x, y, 17, kTop, 45, kBase, kStroke),
                         SdCapsule(x, y, 45, kBase, 73, kTop, kStroke));
    case 'E': {
        const double left = 26, right = 66;
        double d = SdCapsule(x, y, left, kTop, left, kBase, kStroke);
        d = std::fmin(d, SdCapsule(x, y, left, kTop, right, kTop, kStroke));
        // Row 52 is halfway between kTop and kBase, and the middle arm ends 6 pixels before the
        // outer two.
        d = std::fmin(d, SdCapsule(x, y, left, 52, right - 6, 52, kStroke));
        return std::fmin(d, SdCapsule(x, y, left, kBase, right, kBase, kStroke));
    }
    case 'L':
        return std::fmin(SdCapsule(x, y, 28, kTop, 28, kBase, kStroke),
                         SdCapsule(x, y, 28, kBase, 66, kBase, kStroke));
    case 'M': {
        double d = SdCapsule(x, y, 17, kTop, 17, kBase, kStroke);
        d = std::fmin(d, SdCapsule(x, y, 17, kTop, 45, 62, kStroke));
        d = std::fmin(d, SdCapsule(x, y, 45, 62, 73, kTop, kStroke));
        return std::fmin(d, SdCapsule(x, y, 73, kTop, 73, kBase, kStroke));
    }
    default: // 'O': a ring, a little narrow so the ball can rest beside it
        // The ellipse is the ring's centre line, with radii 26.5 and 38.5; fabs minus the stroke
        // widens it by about 9.5 both ways, which brings the outer edge to about 36 by 48 around
        // (38, 52).
        return std::fabs(SdEllipse(x, y, 38, 52, 36 - kStroke, 48 - kStroke)) - kStroke;
    }
}

Canvas Letter(char letter) {
    Canvas c(kLetterWidth, kLetterHeight);
    auto shape = [letter](double x, double y) { return LetterShape(letter, x, y); };
    c.FillShape(shape, [&](double x, double y) {
        // The gradient spans the cap height: (y - 4) / 96 is 0 at row 4 and 1 at row 100.
        Rgba color = Mix(Hex(0x2B4A7A), kTeal, (y - 4) / 96.0);
        // Light from the top left: the edge facing it is brighter.
        const double lit = Clamp01(shape(x + 2.0, y + 2.0) - shape(x, y) + 0.2);
        return Mix(color, Hex(0x7FC4C8), 0.35 * lit * Smoothstep(-4.0, 0.0, shape(x, y)));
    });
    return c;
}

// The ball: three cels of 72 x 100, resting on row 98; the second and third squashed.
constexpr int kBallCel = 72, kBallHeight = 100;

Canvas Ball() {
    Canvas c(3 * kBallCel, kBallHeight);
    // The radii go in pairs, wider as the ball gets flatter. The centre is set from ry, at rows
    // 68, 73 and 77, so the underside stays on the same row while the ball squashes.
    const double rx[3] = {30, 34, 37}, ry[3] = {30, 25, 21};
    for (int cel = 0; cel < 3; ++cel) {
        const double cx = cel * kBallCel + 36.0, cy = 98.0 - ry[cel];
        auto shape = [=](double x, double y) { return SdEllipse(x, y, cx, cy, rx[cel], ry[cel]); };
        c.FillShape(shape, [=](double x, double y) {
            // Lit from the top left, a warm lamp-gold ball with a darker rim.
            const double u = (x - cx) / rx[cel], v = (y - cy) / ry[cel];
            // u and v run from -1 to 1 across the ball, so the squashed cels get the same shading.
            // The light is 1 at (-0.35, -0.45) and falls to 0 at a distance of 1.5: the ball's
            // middle lies 0.57 away and gets 0.62, which is already past the dark rim tone and a
            // little way into the pale one.
            const double light = Clamp01(1.0 - std::hypot(u + 0.35, v + 0.45) / 1.5);
            Rgba color = Mix(Hex(0xC8552A), kAmber, Smoothstep(0.0, 0.5, light));
            color = Mix(color, Hex(0xFFD98A), Smoothstep(0.45, 0.95, light));
            return Mix(color, Hex(0xFFF8E8), 0.8 * Smoothstep(0.88, 1.0, light));
        });
    }
    return c;
}

// The ball's flight across the logo, as the logo screen moves it: the centres it passes through.
std::vector<std::pair<double, double>> BallPath() {
    // Steps the flight one tick at a time, adding the speed and then 0.1 of gravity. x and y are
    // the top left corner of the ball's cel; the first flight starts at (-100, 710), left of the
    // screen, and first lands on tick 114. These numbers repeat the logo screen's motion, so a
    // change to one without the other parts the trail from the ball.
    const double w = kScreenWidth / 2.0, h = kScreenHeight / 2.0;
    double x = w - 740, y = h + 350, vx = 4.41, vy = -9.6;
    // Rows of the cel's top at each landing, in order: 259, 258 and 364. There are only two
    // take-offs because the third landing ends the path.
    const double landing[3] = {h - 101, h - 102, h + 4};
    const double takeOff[2][2] = {{2.76, -2.8}, {1.98, -3.4}};
    const int perCel[3] = {6, 7, 5};
    std::vector<std::pair<double, double>> path;
    for (int bounce = 0; bounce < 3;) {
        x += vx;
        y += vy;
        vy += 0.1;
        // Turns the cel's corner into the round ball's centre, 36 across and 68 down, matching the
        // first cel drawn by Ball.
        path.emplace_back(x + 36, y + 98 - 30);
        // The test for falling is needed because the ball starts at row 710, already below the
        // first landing row of 259; without it the first tick would count as a landing. The end of
        // the path must also be checked before takeOff is read, which has no third entry.
        if (vy > 0 && y >= landing[bounce]) {
            if (bounce == 2) break;
            // Squashing: three cels at half the speed, without falling.
            for (int i = 0; i < 3 * perCel[bounce]; ++i) {
                // The row is held at the landing height while x creeps on. On the first bounce
                // that is 18 ticks of 2.205, or about 40 pixels.
                x += vx / 2;
                path.emplace_back(x + 36, landing[bounce] + 98 - 30);
            }
            // The next flight starts with its own, slower speed, and y goes on from where the fall
            // left it.
            vx = takeOff[bounce][0];
            vy = takeOff[bounce][1];
            ++bounce;
        }
    }
    return path;
}

// The trail: drawn from (W/2 - 229, H/2 - 73); its first 408 columns are revealed behind the
// ball as it flies right, the rest downward as it comes to rest. A line of dots along the
// ball's flight, growing and warming toward the ball; dots that would stick out at the top are
// left out, so a high arc leaves a gap rather than a cut.
Canvas Trail() {
    // The picture's corner on the screen, (411, 287); subtracting it turns the path's screen
    // positions into canvas positions.
    const double left = kScreenWidth / 2.0 - 229, top = kScreenHeight / 2.0 - 73;
    Canvas c(440, 128);
    const auto path = BallPath();
    double travelled = 0.0, nextDot = 0.0;
    for (size_t i = 1; i < path.size(); ++i) {
        travelled += std::hypot(path[i].first - path[i - 1].first, path[i].second - path[i - 1].second);
        if (travelled < nextDot) continue;
        // Counting on from the distance really travelled keeps the gaps at 10 pixels or more,
        // since dots can only sit on path points. In the first squash, with steps of 2.205, a dot
        // comes every fifth point, 11.025 apart.
        nextDot = travelled + 10.0;
        const double px = path[i].first - left, py = path[i].second - top;
        // t grows with the point's index and stays below 1, so the radius runs from about 1.4 to
        // just under 4 and the dots become more opaque on the way.
        const double t = static_cast<double>(i) / path.size();
        const double radius = 1.4 + 2.6 * t;
        // Points on the way in from the left of the picture are dropped here too. The spacing has
        // already been advanced, so a dropped dot does not shift the ones after it.
        if (px < radius || py < radius + 1) continue;
        const Rgba color = Mix(Hex(0xF6D27A, 0.25), Hex(0xF0A545, 0.9), t);
        c.FillShape([&](double x, double y) { return SdCircle(x, y, px, py, radius); }, Solid(color));
    }
    return c;
}

Canvas Caption(const TextFace& face, const std::string& text, int pixels, const Rgba& color,
               int tracking = 0) {
    // The mask is placed at (2, 2) on a canvas 4 pixels larger each way, which leaves an even
    // margin of 2.
    const TextMask t = face.Render(text, pixels, tracking);
    Canvas c(t.mask.width + 4, t.mask.height + 4);
    c.FillMask(t.mask, 2, 2, Solid(color));
    return c;
}

// Text with a dark outline and a soft shadow, filled with a vertical gradient.
void DrawTitleText(Canvas& c, const TextFace& face, const std::string& text, int pixels, int tracking, int x,
                   int y, const Rgba& top, const Rgba& bottom, double outline) {
    // x and y place the top left corner of the letters' own mask; the outline and shadow reach
    // beyond it, so the caller has to leave room around the text.
    const TextMask t = face.Render(text, pixels, tracking);
    const Mask border = Dilated(t.mask, outline);
    // The grown mask is drawn r pixels further up and left so that it stays centred on the
    // letters; an outline of 4.5 gives r = 5.
    const int r = static_cast<int>(std::ceil(outline));
    c.ShadowMask(border, x - r + 3, y - r + 5, 6.0, Hex(0x000000, 0.45));
    c.FillMask(border, x - r, y - r, Solid(kDeepNavy));
    // The baseline is counted from the mask's top, hence y + t.baseline. The gradient covers three
    // quarters of the text size above it, which is 78 rows for text of 104 pixels.
    c.FillMask(t.mask, x, y, Vertical(top, bottom, y + t.baseline - pixels * 0.75, y + t.baseline));
}

// A lighthouse of simple shapes standing on its base at (x, y), h tall; lit shows its lamp.
void DrawLighthouse(Canvas& c, double x, double y, double h, bool lit, const Rgba& body, const Rgba& stripe,
                    const Rgba& dark) {
    // All parts are fractions of h, stacked upward from the base row y. The cap's top ends about
    // 1.1 h above y, so a lighthouse with h = 200 needs some 221 rows.
    const double baseHalf = h * 0.16, topHalf = h * 0.1, towerTop = y - h * 0.78;
    auto tower = [=](double px, double py) {
        return SdPolygon(px, py,
                         {x - baseHalf, y, x + baseHalf, y, x + topHalf, towerTop, x - topHalf, towerTop});
    };
    c.FillShape(tower, [=](double px, double py) {
        // Bands are counted up from the base, each 0.13 h high. The tower is 0.78 h high, so it
        // has six, starting with the body colour and ending with the stripe.
        const int band = static_cast<int>(std::floor((y - py) / (h * 0.13)));
        const Rgba color = band % 2 ? stripe : body;
        // Shades the tower toward its right side, by at most 0.35, so it looks round.
        return Mix(color, dark, 0.35 * Smoothstep(-topHalf, baseHalf, px - x));
    });
    const double gallery = towerTop - h * 0.03;
    c.FillShape(
        [=](double px, double py) { return SdRoundBox(px, py, x, gallery, topHalf * 1.5, h * 0.025, 1.5); },
        Solid(dark));
    const double lampY = gallery - h * 0.08;
    c.FillShape(
        [=](double px, double py) { return SdRoundBox(px, py, x, lampY, topHalf * 0.8, h * 0.07, 2); },
        Solid(lit ? kGold : Mix(dark, body, 0.25)));
    c.FillShape(
        [=](double px, double py) {
            // fmax keeps the part of the circle above the given row, which leaves a dome with a
            // flat underside.
            return std::fmax(SdCircle(px, py, x, lampY - h * 0.11, topHalf * 1.05), py - (lampY - h * 0.1));
        },
        Solid(dark));
}

// Works from back to front, from sky and stars through shore, sea and lighthouse to quay and
// boats, each layer hiding what it covers; a moved step changes what lies in front.
Canvas TitleBackground() {
    Canvas c(kScreenWidth, kScreenHeight);
    const double horizon = 440;
    // Sky: night above, the last of the sunset at the horizon.
    c.Fill([&](double x, double y) {
        // t is 0 at the top and 1 at the horizon. The sky is painted over the whole canvas, but
        // the sea later covers the rows below.
        const double t = y / horizon;
        Rgba sky = Mix(Hex(0x141E38), Hex(0x4A3F6E), Smoothstep(0.0, 0.75, t));
        sky = Mix(sky, Hex(0xE89A78), Smoothstep(0.6, 1.0, t));
        // The sunset's glow is centred on column 880. Its reflection in the sea uses the same
        // column, so the two have to move together.
        const double glow = std::exp(-std::pow((x - 880) / 360.0, 2) - std::pow((y - horizon) / 120.0, 2));
        return Mix(sky, Hex(0xFFC98A), 0.55 * glow);
    });
    for (int i = 0; i < 140; ++i) {
        // A different second argument for each property keeps position, size and strength
        // independent, and the same stars appear on every run.
        const double sx = Hash(i, 1) * kScreenWidth, sy = Hash(i, 2) * 300;
        const double r = 0.6 + 0.9 * Hash(i, 3);
        // Stars fade toward the horizon. Since sy stays below 300, the last factor stays above
        // 0.06 and the alpha cannot turn negative.
        const double a = (0.35 + 0.6 * Hash(i, 4)) * (1.0 - sy / 320.0);
        c.FillShape([=](double x, double y) { return SdCircle(x, y, sx, sy, r); }, Solid(Hex(0xFFF4DC, a)));
    }
    // The far shore.
    c.FillShape(
        [&](double x, double y) {
            // The shape is everything below the ridge line, down to the canvas's bottom edge; the
            // sea drawn next covers the part under the horizon.
            const double ridge = horizon - 18 - 16 * std::sin(x / 140.0 + 0.7) - 9 * std::sin(x / 47.0) -
                                 22 * std::exp(-std::pow((x - 260) / 150.0, 2));
            return ridge - y;
        },
        Solid(Hex(0x3A3462)));
    // The sea, with the glow's reflection broken into ripples.
    c.FillShape([&](double, double y) { return horizon - y; },
                [&](double x, double y) {
                    // Depth into the sea: 0 at row 440 and 1 at the bottom edge, row 720.
                    const double t = (y - horizon) / (kScreenHeight - horizon);
                    Rgba sea = Mix(Hex(0x4E5C8C), Hex(0x101B33), Smoothstep(0.0, 1.0, t));
                    // A ripple repeats about every 7 rows, and the inner sine bends it so the
                    // lines do not run straight across.
                    const double ripple = 0.5 + 0.5 * std::sin(y * 0.9 + std::sin(x / 37.0) * 2.0);
                    // The reflection widens from 90 at the horizon to 350 at the bottom edge,
                    // while the factor 1 - t below fades it out.
                    const double glint = std::exp(-std::pow((x - 880) / (90 + 260 * t), 2)) * ripple;
                    return Mix(sea, Hex(0xFFC58A), 0.45 * glint * (1.0 - t));
                });
    // The lighthouse on its rock, dark: it has to be lit again.
    c.FillShape(
        [](double x, double y) {
            return std::fmin(SdEllipse(x, y, 1040, 452, 120, 26), SdEllipse(x, y, 1000, 446, 60, 22));
        },
        Vertical(Hex(0x2A2544), Hex(0x1A1730), 420, 470));
    // The foot at row 438 lies below the rock's highest row, 426, so the tower, drawn after the
    // rock, stands in it rather than floating above.
    DrawLighthouse(c, 1030, 438, 200, false, Hex(0xD8C8B8), Hex(0x9A5C58), Hex(0x231E36));
    // The quay in front: a deck of planks on posts, and two boats moored along it.
    for (int post = 0; post < 6; ++post) {
        // The posts stand at columns 30 to 460, within the deck's 480. Their tops at row 640 are
        // hidden by the deck painted after them, and their lower ends run past the canvas.
        const double px = 30 + post * 86;
        c.FillShape([=](double x, double y) { return SdRoundBox(x, y, px, 700, 9, 60, 3); },
                    Vertical(Hex(0x2C2230), Hex(0x0E0B12), 640, 760));
    }
    c.FillShape(
        [](double x, double y) {
            return SdPolygon(x, y, {0, 606, 480, 632, 480, 646, 0, 628});
        },
        [](double x, double) {
            // The cosine repeats every 38 pixels, the width of one plank.
            const double plank = 0.5 + 0.5 * std::cos(x / 38.0 * 2 * kPi);
            return Mix(Hex(0x4A3A48), Hex(0x3A2E3E), 0.5 * plank);
        });
    c.FillShape(
        [](double x, double y) {
            // The upper edge, from (0, 628) to (480, 646), is the deck's lower edge; both polygons
            // must keep it in common or a gap opens.
            return SdPolygon(x, y, {0, 628, 480, 646, 480, 656, 0, 642});
        },
        Solid(Hex(0x1B1520)));
    // Draws hull, mast and sail around (bx, by), a point inside the hull. The mast's thickness and
    // the sail's gap of 4 beside it are plain pixels and do not shrink with scale.
    auto boat = [&](double bx, double by, double scale, const Rgba& hull) {
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(x, y,
                                 {bx - 95 * scale, by - 22 * scale, bx + 110 * scale, by - 26 * scale,
                                  bx + 80 * scale, by + 12 * scale, bx - 70 * scale, by + 12 * scale});
            },
            Vertical(hull, Mix(hull, Hex(0x000000), 0.5), by - 26 * scale, by + 12 * scale));
        c.FillShape([=](double x,
                        double y) { return SdCapsule(x, y, bx, by - 24 * scale, bx, by - 150 * scale, 2.2); },
                    Solid(Hex(0x1A1626)));
        c.FillShape(
            [=](double x, double y) {
                return SdPolygon(
                    x, y,
                    {bx + 4, by - 140 * scale, bx + 4, by - 36 * scale, bx + 70 * scale, by - 40 * scale});
            },
            Vertical(Hex(0xE9D9C4), Hex(0xB59E92), by - 140 * scale, by - 36 * scale));
    };
    boat(640, 600, 1.0, Hex(0x7A3E3A));
    boat(300, 560, 0.7, Hex(0x2F5A66));
    // A soft vignette keeps the eye in the middle.
    c.Fill([](double x, double y) {
        // Nothing is darkened within d = 0.75 of the middle; the lower left corner, at about 1.25,
        // gets nearly the full 0.55. It comes last so that it dims every layer alike.
        const double d = std::hypot((x - 640) / 700.0, (y - 330) / 460.0);
        return Hex(0x05070E, 0.55 * Smoothstep(0.75, 1.25, d));
    });
    return c;
}

Canvas GameLogo(const TextFace& face) {
    // This rendering only measures the name, since the canvas must be sized before drawing.
    // DrawTitleText renders it again, so text, size and tracking must be the same in both calls.
    const TextMask t = face.Render("Brindlewick", 104, 2);
    Canvas c(t.mask.width + 40, t.mask.height + 44);
    DrawTitleText(c, face, "Brindlewick", 104, 2, 20, 12, kCream, kGold, 4.5);
    // A small swash under the name, like a wake behind a boat.
    const double y0 = 12 + t.baseline + 16, x0 = 60, x1 = c.Width() - 60.0;
    c.FillShape(
        [=](double x, double y) {
            // u runs from 0 to 1 along the swash. Its half thickness swells from 0.5 at the ends
            // to 3.7 in the middle, and its centre line follows one full wave of 5 pixels. Adding
            // 100 outside x0 to x1 puts those points far outside the shape, which ends the line
            // there.
            const double u = Clamp01((x - x0) / (x1 - x0));
            const double half = 0.5 + 3.2 * std::sin(kPi * u);
            return std::fabs(y - (y0 + 5 * std::sin(2 * kPi * u))) - half + (x < x0 || x > x1 ? 100 : 0);
        },
        Solid(Hex(0xF3C05A, 0.9)));
    return c;
}

constexpr int kBarWidth = 560, kBarHeight = 30;

// The track leaves a margin of 1 pixel around it. Moving the distance by 0.75 before fabs lays the
// 1.5 pixel rim just inside the edge instead of across it.
Canvas LoadingBarBase() {
    Canvas c(kBarWidth, kBarHeight);
    auto track = [](double x, double y) {
        return SdRoundBox(x, y, kBarWidth / 2.0, kBarHeight / 2.0, 279, 14, 14);
    };
    c.FillShape(track, Vertical(Hex(0x070B16, 0.85), Hex(0x1B2540, 0.8), 0, kBarHeight));
    c.FillShape([&](double x, double y) { return std::fabs(track(x, y) + 0.75) - 0.75; },
                Solid(Hex(0xFBEED6, 0.55)));
    return c;
}

// Uses the same canvas size as LoadingBarBase, so both images line up at one position, with the
// fill 5 pixels inside the track on every side.
Canvas LoadingBar() {
    Canvas c(kBarWidth, kBarHeight);
    auto fill = [](double x, double y) {
        return SdRoundBox(x, y, kBarWidth / 2.0, kBarHeight / 2.0, 274, 9, 9);
    };
    c.FillShape(fill, [](double, double y) {
        Rgba color = Mix(Hex(0xFFE08A), kAmber, (y - 6) / 18.0);
        // The edges are given in falling order: the highlight is full down to row 7 and gone from
        // row 12.
        return Mix(color, Hex(0xFFFBEF), 0.6 * Smoothstep(12, 7, y));
    });
    return c;
}

// Buttons: a 240 x 56 pill in a 260 x 76 image, room for the glow of the highlighted state.
constexpr int kButtonWidth = 260, kButtonHeight = 76;

enum class ButtonState { Up, Over, Down, Disabled };

Canvas Button(ButtonState state) {
    Canvas c(kButtonWidth, kButtonHeight);
    // Everything below is placed from cy, so a pressed button moves down by 2 as a whole, from row
    // 36 to 38.
    const double cx = kButtonWidth / 2.0, cy = kButtonHeight / 2.0 - 2 + (state == ButtonState::Down ? 2 : 0);
    auto pill = [=](double x, double y) { return SdRoundBox(x, y, cx, cy, 120, 28, 18); };
    // Glow and shadow go down before the pill, which covers their middle. The pressed state has
    // neither, so it looks pushed against the background.
    if (state == ButtonState::Over) c.Shadow(pill, 0, 0, 7, Hex(0xF3C05A, 0.55));
    if (state != ButtonState::Down) c.Shadow(pill, 0, 4, 4, Hex(0x000000, 0.45));
    // These are the colours of the Up state; the tests that follow replace what differs. Down
    // turns the gradient round, dark at the top, and keeps the gold rim.
    Rgba top = Hex(0x3A8C96), bottom = Hex(0x1E5561), rim = kGold;
    if (state == ButtonState::Over) top = Hex(0x55AEB3), bottom = Hex(0x2A707A), rim = Hex(0xFFDB8A);
    if (state == ButtonState::Down) top = Hex(0x1A4852), bottom = Hex(0x2D7580);
    if (state == ButtonState::Disabled)
        top = Hex(0x6E757E, 0.8), bottom = Hex(0x4A5059, 0.8), rim = Hex(0x9AA0A6, 0.8);
    c.FillShape(pill, Vertical(top, bottom, cy - 28, cy + 28));
    // A soft shine across the upper half, then the rim.
    c.FillShape([=](double x, double y) { return SdRoundBox(x, y, cx, cy - 13, 112, 11, 11); },
                Vertical(Hex(0xFFFFFF, state == ButtonState::Disabled ? 0.08 : 0.22), Hex(0xFFFFFF, 0.0),
                         cy - 24, cy - 2));
    // Shifting by 1.25 puts the 2.5 pixel rim inside the pill's edge, so it does not make the
    // button larger.
    c.FillShape([=](double x, double y) { return std::fabs(pill(x, y) + 1.25) - 1.25; }, Solid(rim));
    return c;
}

// The dialog panel: 600 x 360 inside a 620 x 380 image (room for its shadow).
Canvas Dialog() {
    // The panel covers columns 10 to 610 and rows 8 to 368. It leaves 12 rows below but 8 above,
    // because the shadow is shifted down by 6.
    Canvas c(620, 380);
    auto panel = [](double x, double y) { return SdRoundBox(x, y, 310, 188, 300, 180, 24); };
    c.Shadow(panel, 0, 6, 8, Hex(0x000000, 0.5));
    c.FillShape(panel, [](double x, double y) {
        const Rgba color = Mix(Hex(0x25406A), Hex(0x152338), (y - 8) / 360.0);
        const double glow = std::exp(-std::pow((x - 310) / 260.0, 2) - std::pow((y - 70) / 110.0, 2));
        return Mix(color, Hex(0x3C6C8E), 0.35 * glow);
    });
    c.FillShape([&](double x, double y) { return std::fabs(panel(x, y) + 1.5) - 1.5; }, Solid(kGold));
    // A second, fainter line, 1.2 pixels wide, runs 9 pixels inside the edge.
    c.FillShape([&](double x, double y) { return std::fabs(panel(x, y) + 9.0) - 0.6; },
                Solid(Hex(0xF3C05A, 0.45)));
    // A little lamp-and-rays ornament at the top edge.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 310, 8, 9); }, Solid(kGold));
    c.FillShape([](double x, double y) { return SdCircle(x, y, 310, 8, 4); }, Solid(Hex(0xFFF4D6)));
    return c;
}

// Cursors: 32 x 32, cream with a dark outline so they read on every background.
Canvas Cursor(const Canvas::Shape& shape, const Rgba& fill) {
    Canvas c(32, 32);
    c.Shadow(shape, 1.5, 2, 1.5, Hex(0x000000, 0.4));
    // Subtracting 1.3 grows the shape by that much all round; the unchanged shape painted over it
    // leaves just the outline showing.
    c.FillShape([&](double x, double y) { return shape(x, y) - 1.3; }, Solid(kDeepNavy));
    c.FillShape(shape, Solid(fill));
    return c;
}

double PointerShape(double x, double y) {
    // Corners are pairs of x and y, starting with the tip at (3, 3), which leaves room for the
    // outline above and to the left.
    return SdPolygon(x, y, {3, 3, 3, 24, 8.5, 19, 12.5, 28, 16, 26.5, 12, 17.5, 19, 17.5});
}

double HandShape(double x, double y) {
    double d = SdCapsule(x, y, 12, 4, 12, 16, 3.2);               // the pointing finger
    d = std::fmin(d, SdRoundBox(x, y, 16.5, 21, 7.5, 7, 4));      // the palm
    d = std::fmin(d, SdCapsule(x, y, 17.5, 13.5, 17.5, 17, 2.8)); // folded fingers
    d = std::fmin(d, SdCapsule(x, y, 22.5, 14.5, 22.5, 18, 2.6));
    return std::fmin(d, SdCapsule(x, y, 9, 21, 5.5, 16.5, 2.6)); // the thumb
}

double FistShape(double x, double y) {
    double d = SdRoundBox(x, y, 16, 19, 9, 7.5, 4.5);
    // The knuckles sit 4 pixels apart with a radius of 2.8, so they overlap into one bumpy edge.
    for (int k = 0; k < 4; ++k)
        d = std::fmin(d, SdCircle(x, y, 10 + k * 4, 12.5, 2.8));
    return std::fmin(d, SdCapsule(x, y, 7.5, 19, 5, 15.5, 2.6));
}

double TextBeamShape(double x, double y) {
    double d = SdCapsule(x, y, 16, 6, 16, 26, 1.3);
    d = std::fmin(d, SdCapsule(x, y, 12, 5, 20, 5, 1.3));
    return std::fmin(d, SdCapsule(x, y, 12, 27, 20, 27, 1.3));
}

double NoShape(double x, double y) {
    // The ring covers radii 8.3 to 12.7. The bar's ends lie about 9.9 from the centre, inside the
    // ring, so the two join without a gap.
    const double ring = std::fabs(SdCircle(x, y, 16, 16, 10.5)) - 2.2;
    return std::fmin(ring, SdCapsule(x, y, 9, 9, 23, 23, 2.2));
}

// The splash shown first: the company's card.
Canvas Splash(const TextFace& face) {
    Canvas c(kScreenWidth, kScreenHeight);
    c.Fill([](double x, double y) {
        const double d = std::hypot((x - 640) / 760.0, (y - 300) / 520.0);
        return Mix(Hex(0x27406B), Hex(0x0C1426), Smoothstep(0.0, 1.1, d));
    });
    // The lamp's beams, fanning out behind the lighthouse.
    c.Fill([](double x, double y) {
        const double angle = std::atan2(y - 250, x - 640);
        // Each cosine of the doubled angle peaks in two opposite directions, which makes four
        // beams, and the power of 24 narrows them to about 7 degrees either side at half strength.
        // fmax has to come first: an even power would turn the negative halves into further beams.
        const double beam = std::pow(std::fmax(0.0, std::cos(2 * (angle + 0.15))), 24) +
                            std::pow(std::fmax(0.0, std::cos(2 * (angle - kPi / 2 - 0.15))), 24);
        const double fade = std::exp(-std::hypot(x - 640, y - 250) / 520.0);
        return Hex(0xFFD98A, 0.28 * beam * fade);
    });
    c.FillShape([](double x, double y) { return SdCircle(x, y, 640, 250, 150); },
                Vertical(Hex(0xFBEED6, 0.16), Hex(0xFBEED6, 0.04), 100, 400));
    c.FillShape([](double x, double y) { return std::fabs(SdCircle(x, y, 640, 250, 150)) - 1.5; },
                Solid(Hex(0xF3C05A, 0.8)));
    // A halo for the lamp, painted before the tower so it shines from behind. The lamp's centre
    // comes out at row 174, so the halo must follow if the lighthouse is moved or resized.
    c.FillShape([](double x, double y) { return SdCircle(x, y, 640, 178, 26); }, Solid(Hex(0xFFE7A8, 0.55)));
    DrawLighthouse(c, 640, 370, 220, true, kCream, Hex(0xC8553E), Hex(0x1A2640));
    c.FillShape([](double x, double y) { return SdEllipse(x, y, 640, 372, 92, 10); }, Solid(Hex(0x1A2640)));
    // Rendered here for its advance, which centres the name on column 640; the arguments must
    // match those of the drawing call after it.
    const TextMask name = face.Render("Velmor", 84, 6);
    DrawTitleText(c, face, "Velmor", 84, 6, 640 - name.advance / 2, 440, kCream, Hex(0xF6DDA8), 0.0);
    const TextMask presents = face.Render("presents", 30, 8);
    c.FillMask(presents.mask, 640 - presents.advance / 2, 556, Solid(kGold));
    return c;
}

// The second splash: play with the sound on.
Canvas Splash2(const TextFace& face) {
    Canvas c(kScreenWidth, kScreenHeight);
    c.Fill(Vertical(Hex(0xFBF4E6), Hex(0xEBDDC4), 0, kScreenHeight));
    // A speaker with three waves.
    const double sx = 640, sy = 270;
    // The box reaches to column 602 and the cone starts at 588, so they overlap and read as one
    // piece.
    auto speaker = [=](double x, double y) {
        return std::fmin(
            SdRoundBox(x, y, sx - 58, sy, 20, 26, 5),
            SdPolygon(x, y, {sx - 52, sy - 26, sx - 8, sy - 62, sx - 8, sy + 62, sx - 52, sy + 26}));
    };
    c.Shadow(speaker, 0, 5, 6, Hex(0x3A2A10, 0.25));
    c.FillShape(speaker, Vertical(kTeal, Hex(0x1E5561), sy - 62, sy + 62));
    for (int k = 0; k < 3; ++k) {
        // The waves have radii 34, 60 and 86 and turn from teal to gold on the way out.
        const double r = 34 + k * 26;
        c.FillShape(
            [=](double x, double y) {
                const double ring = std::fabs(SdCircle(x, y, sx - 8, sy, r)) - 5;
                // Keeps the part of the ring within 0.75 radians, about 43 degrees, either side of
                // straight right. Multiplying the angle by r turns it into a length in pixels, so
                // fmax compares like with like.
                return std::fmax(ring, std::fabs(std::atan2(y - sy, x - sx + 8)) * r - r * 0.75);
            },
            Solid(Mix(kTeal, kGold, k / 2.0)));
    }
    const TextMask line1 = face.Render("Brindlewick is best enjoyed", 44, 1);
    c.FillMask(line1.mask, 640 - line1.advance / 2, 410, Solid(kNavy));
    const TextMask line2 = face.Render("with the sound on", 44, 1);
    c.FillMask(line2.mask, 640 - line2.advance / 2, 466, Solid(kNavy));
    const TextMask hint = face.Render("click to continue", 22, 3);
    c.FillMask(hint.mask, 640 - hint.advance / 2, 600, Solid(Hex(0x8A7A64)));
    return c;
}

// Takes the path without its ending and returns whether the file was written.
bool Png(const std::string& path, const Canvas& c) {
    return WritePngImage(path + ".png", *c.ToImage());
}
// JPEG holds no transparency, so this suits pictures whose whole canvas is painted, such as the
// splashes and the title background.
bool Jpeg(const std::string& path, const Canvas& c) {
    return WriteJpegImage(path + ".jpg", *c.ToImage());
}

} // namespace

// Returns false before writing a file if the font cannot be opened. After that a failed picture
// does not stop the others: the write stands to the left of && ok, so it runs even when ok is
// already false, and the result is true only if every write succeeded.
bool WriteStartupImages(const std::string& dataFolder, const std::string& fontFile) {
    const TextFace face(fontFile);
    if (!face.IsOpen()) return false;
    const std::string images = dataFolder + "/images/";
    bool ok = true;
    for (char letter : std::string("VELMO"))
        ok = Png(images + letter, Letter(letter)) && ok;
    // Knocked by the ball: the E leans to the left, the M is pressed down on its left side.
    ok = Png(images + "E_Tilt", Letter('E').Transformed(-7, 20, 100)) && ok;
    ok = Png(images + "M_Tilt", Letter('M').Transformed(-5, 70, 100, 1.0, 0.9)) && ok;
    ok = Png(images + "Ball", Ball()) && ok;
    ok = Png(images + "Trail", Trail()) && ok;
    ok = Png(images + "createdby", Caption(face, "created by", 26, kSlate, 2)) && ok;
    ok = Png(images + "VelmorTM", Caption(face, "TM", 11, kSlate, 1)) && ok;

    // The splashes go into the data folder itself, not into its images folder like the rest.
    ok = Jpeg(dataFolder + "/splash", Splash(face)) && ok;
    ok = Jpeg(dataFolder + "/splash2", Splash2(face)) && ok;

    ok = Jpeg(images + "TitleBackground", TitleBackground()) && ok;
    ok = Png(images + "GameLogo", GameLogo(face)) && ok;
    ok = Png(images + "LoadingBarBase", LoadingBarBase()) && ok;
    ok = Png(images + "LoadingBar", LoadingBar()) && ok;

    ok = Png(images + "ButtonUp", Button(ButtonState::Up)) && ok;
    ok = Png(images + "ButtonOver", Button(ButtonState::Over)) && ok;
    ok = Png(images + "ButtonDown", Button(ButtonState::Down)) && ok;
    ok = Png(images + "ButtonDisabled", Button(ButtonState::Disabled)) && ok;
    ok = Png(images + "Dialog", Dialog()) && ok;

    ok = Png(images + "custom_pointer", Cursor(PointerShape, kCream)) && ok;
    ok = Png(images + "custom_hand", Cursor(HandShape, kCream)) && ok;
    ok = Png(images + "custom_dragging", Cursor(FistShape, kCream)) && ok;
    ok = Png(images + "custom_text", Cursor(TextBeamShape, kCream)) && ok;
    ok = Png(images + "custom_no", Cursor(NoShape, Hex(0xD9453B))) && ok;
    return ok;
}
