/*
 * Copies or scales pixels between two surfaces at once, with no queue in between. Copy and Stretch
 * both mark the destination as written and then give ForRows a function for one row. Rows may be
 * worked on by several threads, so a row function writes its own row only, and source and
 * destination must not overlap.
 */
#include "platform/d3d9/D3D9Blit.h"

#include "platform/d3d9/D3D9PixelMath.h"
#include "platform/d3d9/D3D9Spans.h"
#include "platform/d3d9/D3D9Workers.h"

#include <algorithm>
#include <vector>

namespace D3D9Blit {

namespace {

// Runs rows [top, bottom) in bands when the area is large.
template <class RowFn> void ForRows(int top, int bottom, int width, RowFn&& row) {
    const int rows = bottom - top;
    const int bands = D3D9Workers::BandsFor(static_cast<long long>(rows) * width, 1, rows);
    D3D9Workers::Run(bands, [&](int band) {
        // Neighbouring bands share a bound, so no row is lost or done twice: 10 rows in 3 bands
        // are 0-3, 3-6 and 6-10.
        const int from = top + static_cast<int>(static_cast<long long>(rows) * band / bands);
        const int to = top + static_cast<int>(static_cast<long long>(rows) * (band + 1) / bands);
        for (int y = from; y < to; ++y)
            row(y);
    });
}

} // namespace

void Copy(const D3D9Surface& source, const RECT& from, D3D9Surface& dest, LONG x, LONG y) {
    dest.Written();
    const int width = from.right - from.left;
    // An opaque source already has alpha 255, so alpha is forced only when the source may hold
    // something else.
    const bool opaque = dest.IsOpaqueFormat() && !source.IsOpaqueFormat();
    ForRows(0, from.bottom - from.top, width, [&](int row) {
        D3D9Spans::CopySpan(dest.Row(y + row) + x, source.Row(from.top + row) + from.left, width, opaque);
    });
}

void Stretch(const D3D9Surface& source, const RECT& from, D3D9Surface& dest, const RECT& to, bool linear) {
    dest.Written();
    const std::int64_t sw = from.right - from.left, sh = from.bottom - from.top;
    const std::int64_t dw = to.right - to.left, dh = to.bottom - to.top;
    const bool opaque = dest.IsOpaqueFormat();
    // Source positions of the destination columns, exact in integers: the centre of
    // column k is at (k + 0.5) * sw / dw source pixels.
    std::vector<std::int64_t> column(static_cast<std::size_t>(dw));
    std::vector<std::uint32_t> weight(static_cast<std::size_t>(dw));
    auto place = [&](std::int64_t k, std::int64_t s, std::int64_t d, std::int64_t& index, std::uint32_t& f) {
        if (!linear) {
            // Twice the centre over twice the size keeps this whole: 4 pixels onto 2 pick columns
            // 1 and 3. The result stays below s.
            index = (2 * k + 1) * s / (2 * d);
            f = 0;
            return;
        }
        // (k + 0.5) * s / d - 0.5 in 1/256 source pixels, rounded to nearest.
        const std::int64_t pos = D3D9Pixel::FloorDiv((2 * k + 1) * s * 256 - 256 * d + d, 2 * d);
        // Enlarging 2 pixels to 4, column 0 gives pos -64: index -1, weight 192. The later clamp
        // turns both neighbours into column 0, so edges repeat instead of reading outside.
        index = pos >> 8;
        f = static_cast<std::uint32_t>(pos & 0xFF);
    };
    // Columns map alike in every row, so they are worked out once and only read by the row
    // functions.
    for (std::int64_t k = 0; k < dw; ++k)
        place(k, sw, dw, column[k], weight[k]);
    ForRows(to.top, to.bottom, static_cast<int>(dw), [&](int y) {
        std::int64_t row;
        std::uint32_t fy;
        place(y - to.top, sh, dh, row, fy);
        const std::int64_t r0 = std::clamp<std::int64_t>(row, 0, sh - 1);
        const std::int64_t r1 = std::clamp<std::int64_t>(row + 1, 0, sh - 1);
        const std::uint32_t* top = source.Row(static_cast<int>(from.top + r0)) + from.left;
        const std::uint32_t* bottom = source.Row(static_cast<int>(from.top + r1)) + from.left;
        std::uint32_t* out = dest.Row(y) + to.left;
        for (std::int64_t k = 0; k < dw; ++k) {
            const std::int64_t c0 = std::clamp<std::int64_t>(column[k], 0, sw - 1);
            std::uint32_t p;
            // With both weights zero the blend would return this very pixel, so the three Lerps
            // are skipped.
            if (!linear || (weight[k] == 0 && fy == 0)) {
                p = top[c0];
            } else {
                const std::int64_t c1 = std::clamp<std::int64_t>(column[k] + 1, 0, sw - 1);
                p = D3D9Pixel::Lerp(D3D9Pixel::Lerp(top[c0], bottom[c0], fy),
                                    D3D9Pixel::Lerp(top[c1], bottom[c1], fy), weight[k]);
            }
            out[k] = opaque ? p | 0xFF000000u : p;
        }
    });
}

} // namespace D3D9Blit
