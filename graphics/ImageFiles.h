#pragma once

// Image files: PNG (libpng), JPEG (libjpeg), GIF and TGA (our own readers), an optional
// separate alpha image, and the PNG and JPEG writers used for screenshots and the image dump.
// Every reader goes through the pack-aware file functions, so it reads main.pak's entries and
// loose files alike; the writers write plain files on disk. Any thread may call them.

#include "graphics/ImageData.h"

#include <memory>
#include <string>

class ImageSource;

// Finds and decodes an image. A path without an extension tries ".png", ".jpg", ".gif" and
// ".tga" in that order; one of those extensions (in any letter case) names the only file tried;
// any other extension finds nothing. With lookForAlpha the alpha image "_name" (beside the
// file) or "name_" supplies the opacity from its blue channel. Null when nothing decodes.
std::unique_ptr<ImageData> GetImage(const std::string& path, bool lookForAlpha);

// Each reader answers null when the file cannot be opened or is not a whole image it can
// decode; the file is closed in every case.
std::unique_ptr<ImageData> ReadPngImage(const std::string& fileName);
std::unique_ptr<ImageData> ReadJpegImage(const std::string& fileName);
std::unique_ptr<ImageData> ReadGifImage(const std::string& fileName); // the first image
std::unique_ptr<ImageData> ReadTgaImage(const std::string& fileName); // uncompressed 32-bit

// The same decoders on any source (a block of memory, for instance).
std::unique_ptr<ImageData> DecodePngImage(ImageSource& source);
std::unique_ptr<ImageData> DecodeJpegImage(ImageSource& source);
std::unique_ptr<ImageData> DecodeGifImage(ImageSource& source);
std::unique_ptr<ImageData> DecodeTgaImage(ImageSource& source);

// Write the image as an 8-bit RGBA PNG, or as an RGB JPEG of quality 80 (alpha dropped).
// False when the file cannot be created or written; no partial file is left behind then.
bool WritePngImage(const std::string& fileName, const ImageData& data);
bool WriteJpegImage(const std::string& fileName, const ImageData& data);
