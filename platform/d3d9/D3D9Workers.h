#pragma once
// The render threads: run one task in bands, the calling thread taking a share, and
// return when every band is done. Bands never share a pixel, so their order does not
// matter.

#include <functional>

namespace D3D9Workers {
// Threads a draw of `pixels` pixels should be shared among (1: do it alone).
int BandsFor(long long pixels, int rows);
// Runs task(0) .. task(bands - 1).
void Run(int bands, const std::function<void(int band)>& task);
} // namespace D3D9Workers
