/*
 * Gives image decoders one way to read bytes from either a pack-aware file or a block of memory.
 * When mFile is set, reads and positions go through PakFile; otherwise mData, mSize and mPos serve
 * them. Trouble is reported by short counts, 0 or -1.
 */
#include "graphics/ImageSource.h"

#include "base/PakInterface.h"
#include "graphics/ImageData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ImageSource::ImageSource(const std::string& name)
    : mName(name), mFile(PakFile::Open(name)), mOpen(mFile != nullptr) {}

// An empty block is still an open (empty) source, unlike a file that is not there.
ImageSource::ImageSource(const void* data, size_t size)
    : mOpen(true), mData(static_cast<const uint8_t*>(data)), mSize(data ? size : 0) {}

ImageSource::~ImageSource() {
    if (mFile) PakFile::Close(mFile);
}

int ImageSource::Read(void* buffer, int count) {
    if (count <= 0) return 0;
    if (mFile) return std::max(0, PakFile::Read(buffer, 1, count, mFile));
    // mPos never passes mSize, so the subtraction cannot wrap round, and at the end n is 0.
    size_t n = std::min(size_t(count), mSize - mPos);
    std::memcpy(buffer, mData + mPos, n);
    mPos += n;
    return int(n);
}

int ImageSource::ReadByte() {
    uint8_t b;
    // The byte is widened to int, so 255 stays distinct from -1.
    return Read(&b, 1) == 1 ? b : -1;
}

int64_t ImageSource::Size() {
    if (!mFile) return int64_t(mSize);
    int pos = PakFile::Tell(mFile);
    if (pos < 0 || PakFile::Seek(mFile, 0, SEEK_END) != 0) return -1;
    int64_t size = PakFile::Tell(mFile);
    // Measuring moved the position to the end, so it is put back for the next Read.
    PakFile::Seek(mFile, pos, SEEK_SET);
    return size;
}

int64_t ImageSource::Remaining() {
    if (!mFile) return int64_t(mSize - mPos);
    int64_t size = Size();
    int pos = PakFile::Tell(mFile);
    return size < 0 || pos < 0 || size < pos ? 0 : size - pos;
}

bool ImageSource::AcceptsSize(int64_t width, int64_t height) const {
    // A side exactly at the limit is still accepted.
    if (width <= ImageData::kMaxSide && height <= ImageData::kMaxSide) return true;
    std::fprintf(stderr,
                 "Image %s is %lld x %lld pixels, larger than the %d x %d an image can be; not loaded.\n",
                 mName.empty() ? "data" : mName.c_str(), static_cast<long long>(width),
                 static_cast<long long>(height), ImageData::kMaxSide, ImageData::kMaxSide);
    return false;
}
