#pragma once

// Builders of small image files for the loader tests, and a pixel comparison.

#include "graphics/ImageData.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using Pixels = std::vector<uint32_t>;

// Decoders run on a block of memory.
std::unique_ptr<ImageData> DecodePng(const std::string& bytes);
std::unique_ptr<ImageData> DecodeJpeg(const std::string& bytes);
std::unique_ptr<ImageData> DecodeGif(const std::string& bytes);
std::unique_ptr<ImageData> DecodeTga(const std::string& bytes);

// Exact (or within tolerance per channel) comparison of a decode with width x height pixels.
::testing::AssertionResult SamePixels(const ImageData* image, int width, int height, const Pixels& expected,
                                      int tolerance = 0);

// An ImageData holding the given pixels.
std::unique_ptr<ImageData> MakeImage(int width, int height, const Pixels& pixels);

// A PNG written by libpng from raw samples: rows of samples (one per channel, each below
// 2^bitDepth), packed as the colour type and depth say.
struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> palette; // r, g, b triples
    std::vector<uint8_t> paletteAlpha;
    std::vector<uint16_t> transparentColor; // grey, or r, g, b, for a tRNS chunk
    std::vector<uint16_t> samples;          // width * height * channels
};
std::string EncodePng(const PngSpec& spec);

// A JPEG written by libjpeg from 8-bit samples of 1, 3 (RGB) or 4 (CMYK, stored as given) components.
std::string EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                       bool progressive = false);

// A GIF put together from its parts; the image data is a list of LZW codes, packed with the
// widths a decoder expects (the width grows as the decoder's table does).
struct GifSpec {
    std::string signature = "GIF89a";
    int screenWidth = 0, screenHeight = 0;
    std::vector<uint8_t> globalTable; // r, g, b triples; a power of two of them, 2..256
    std::string beforeImage;          // extension blocks and anything else before the ','
    int width = 1, height = 1;
    bool interlaced = false;
    std::vector<uint8_t> localTable;
    int minCodeSize = 2;
    std::vector<int> codes;
    bool terminate = true; // a zero-length sub-block after the data, then the trailer
};
std::string BuildGif(const GifSpec& spec);
// LZW codes for the pixel indices, clear code first and end code last. With deferClear a
// full table is kept (no clear code) and coding goes on with 12-bit codes.
std::vector<int> LzwCodes(const std::vector<uint8_t>& indices, int minCodeSize, bool deferClear);
// A graphic control extension block.
std::string GraphicControl(bool transparent, int index);

// A TGA header followed by pixel words.
std::string BuildTga(int width, int height, int depth, int descriptor, const Pixels& pixels);
