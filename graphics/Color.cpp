#include "graphics/Color.h"

namespace {
std::uint32_t Pack(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

int ClampChannel(int value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}
} // namespace

std::uint32_t Color::ToInt() const {
    // A channel that callers' arithmetic pushed outside 0..255 stops at the end of its range
    // instead of spilling into the neighbouring byte of the packed colour.
    const int ca = ClampChannel(a), cr = ClampChannel(r), cg = ClampChannel(g), cb = ClampChannel(b);
    if (ca == 255 || premultiplied) return Pack(ca, cr, cg, cb);
    if (ca == 0) return 0;
    return Pack(ca, ca * cr / 255, ca * cg / 255, ca * cb / 255);
}

Color Color::Premultiplied() const {
    if (premultiplied) return *this;
    if (a == 255) return Color(r, g, b, a, true);
    return Color(a * r / 255, a * g / 255, a * b / 255, a, true);
}

Color Color::Multiply(const Color& x, const Color& y) {
    if (x.premultiplied != y.premultiplied) return Multiply(x.Premultiplied(), y.Premultiplied());
    return Color(x.r * y.r / 255, x.g * y.g / 255, x.b * y.b / 255, x.a * y.a / 255, x.premultiplied);
}
