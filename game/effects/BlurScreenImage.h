#pragma once

// The blurred backdrop of popups: a grey 9 x 9 box mean of a picture, each window clipped to
// the picture and its sum divided by the pixels it really covers, so the borders keep the
// brightness of the inside. Alpha is ignored; every result pixel is opaque.

#include <cstdint>
#include <vector>

class Image;

// Pure: any thread. width x height pixels of 32-bit ARGB (red in bits 16-23) in, as many
// opaque grey pixels out; nothing for an empty size.
std::vector<std::uint32_t> BlurScreenPixels(const std::uint32_t* source, int width, int height);

// A new image of the source's size holding the blur of its pixels; null without pixels. Reads
// the source's bits, which may read the device back: call it where that is allowed.
Image* BlurScreenImage(Image* source);
