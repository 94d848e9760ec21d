#pragma once
// The render threads: run one task in bands, the calling thread taking a share, and
// return when every band is done. Bands never share a pixel, so their order does not
// matter.

#include <cstddef>
#include <functional>

namespace D3D9Workers {
// Bands a queue of `records` draw records over `pixels` pixels and `rows` rows is split
// into (1: one thread makes it alone).
int BandsFor(long long pixels, std::size_t records, int rows);
// Runs task(0) .. task(bands - 1).
void Run(int bands, const std::function<void(int band)>& task);
} // namespace D3D9Workers
