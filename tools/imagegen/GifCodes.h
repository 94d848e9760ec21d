#pragma once

// GIF image data from palette indices, one encoder for imagegen's sample images and the
// image loader's tests: the LZW codes, and the codes packed as a decoder reads them.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// LZW codes for the pixel indices, clear code first and end code last. A full table is
// cleared with a clear code; with deferClear it is kept and coding goes on with 12-bit codes.
inline std::vector<int> GifLzwCodes(const std::vector<uint8_t>& indices, int minCodeSize, bool deferClear) {
    const int clear = 1 << minCodeSize;
    std::vector<int> codes{clear};
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    int current = -1;
    for (uint8_t index : indices) {
        if (current < 0) {
            current = index;
            continue;
        }
        auto found = table.find({current, index});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        codes.push_back(current);
        if (next < 4096) {
            table[{current, index}] = next++;
        } else if (!deferClear) {
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
        }
        current = index;
    }
    if (current >= 0) codes.push_back(current);
    codes.push_back(clear + 1);
    return codes;
}

// The codes packed at the widths a decoder reads them at, in sub-blocks of up to 255 bytes
// (the empty block that ends the data is the caller's). The decoder adds a table entry for
// every code but the first after a clear, and reads one bit more once its next free code
// reaches a power of two.
inline std::string GifDataBlocks(const std::vector<int>& codes, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1, free = clear + 2;
    bool first = true;
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= uint32_t(code) << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8)
            data += char(bits & 0xFF);
        if (code == clear) {
            width = minCodeSize + 1;
            free = clear + 2;
            first = true;
        } else if (first) {
            first = false;
        } else if (free < 4096 && (++free & ((1 << width) - 1)) == 0 && free < 4096) {
            ++width;
        }
    }
    if (count > 0) data += char(bits & 0xFF);
    std::string blocks;
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        blocks += char(n);
        blocks += data.substr(i, n);
    }
    return blocks;
}
