#pragma once
// The device's arithmetic on pixels. These rules fix every pixel the device produces and
// every pixel test depends on them; a change here is a change of the device's output.
//
// Colours are 8 bits per channel, 0xAARRGGBB.
// - Product of two channels: a * b / 255 rounded to nearest (Mul255), exact for 0 and 255.
// - Texture stage MODULATE: that product per channel; ADD: the sum, clamped to 255.
// - Blending: each term is Mul255(channel, factor); ADD clamps the sum to 255, SUBTRACT and
//   REVSUBTRACT clamp the difference to 0; MIN and MAX take the channels without factors.
//   Without separate alpha the alpha channel uses the colour factors (a colour factor
//   applied to alpha reads the alpha channel).
// - X8R8G8B8 targets read alpha as 255 and always store 255.
// - Interpolated colours: the attribute at the pixel centre, rounded to nearest, clamped.
// - Texture coordinates: s = u * width - 0.5 and t = v * height - 0.5 in texels, held in
//   32.32 fixed point. Point sampling takes the texel floor(s + 0.5), floor(t + 0.5).
//   Bilinear sampling first rounds s and t to the nearest 1/256 texel; the integer parts
//   pick the 2 x 2 texels, the fractions fx and fy (0..255) weigh them: the two rows are
//   blended with fy first, then the two results with fx, each step
//   (p * (256 - f) + q * f + 128) >> 8 per channel. A sample at a texel centre is that texel
//   exactly; half way between two texels gives (p + q + 1) >> 1.
// - Clamp addressing clamps the texel indices to the texture; wrap takes them modulo its
//   size.
// - Pixel-shader outputs (0..1) become round(x * 255).

#include <cstdint>

namespace D3D9Pixel {

inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Per channel (p * (256 - f) + q * f + 128) >> 8, f in 0..256.
inline std::uint32_t Lerp(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb =
        (((p & 0x00FF00FFu) * g + (q & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag =
        (((p >> 8) & 0x00FF00FFu) * g + ((q >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
    return rb | ag;
}

// Each channel of c times the matching channel of m, Mul255.
inline std::uint32_t Modulate(std::uint32_t c, std::uint32_t m) {
    return (Mul255(c >> 24, m >> 24) << 24) | (Mul255((c >> 16) & 0xFF, (m >> 16) & 0xFF) << 16) |
           (Mul255((c >> 8) & 0xFF, (m >> 8) & 0xFF) << 8) | Mul255(c & 0xFF, m & 0xFF);
}

inline std::uint32_t AddSaturate(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        out |= (s > 255 ? 255u : s) << shift;
    }
    return out;
}

// A premultiplied source over the pixel at dst (ONE, INVSRCALPHA), one pixel at a time.
inline void OverPixel(std::uint32_t* dst, std::uint32_t s) {
    const std::uint32_t inv = 255 - (s >> 24);
    if (inv == 0) {
        *dst = s;
    } else if (s != 0) {
        const std::uint32_t d = *dst;
        const std::uint32_t scaled = (Mul255(d >> 24, inv) << 24) | (Mul255((d >> 16) & 0xFF, inv) << 16) |
                                     (Mul255((d >> 8) & 0xFF, inv) << 8) | Mul255(d & 0xFF, inv);
        *dst = AddSaturate(s, scaled);
    }
}

inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) { // d > 0
    std::int64_t q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return q;
}

} // namespace D3D9Pixel
