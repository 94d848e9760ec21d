#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PakFileHandle;

// Where an image decoder reads its bytes: a file opened through the pack-aware file
// functions (from main.pak when it holds the name, else from disk), or a block of memory.
// A source is used by one thread at a time.
class ImageSource {
public:
    // Opens name for reading; IsOpen() tells whether that worked. The file is closed when
    // the source goes away, whatever the decoder did.
    explicit ImageSource(const std::string& name);
    // Reads size bytes at data, which must outlive the source.
    ImageSource(const void* data, size_t size);
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    bool IsOpen() const { return mOpen; }

    // Copies up to count bytes into buffer and answers how many it copied: fewer only at
    // the end of the data.
    int Read(void* buffer, int count);
    bool ReadExact(void* buffer, int count) { return Read(buffer, count) == count; }
    // The next byte, or -1 at the end.
    int ReadByte();

    // Length of the whole file in bytes; the read position is kept. -1 when unknown.
    int64_t Size();
    // Bytes from the read position to the end (0 when unknown). Decoders use it to refuse
    // a header that promises more pixels than the data left could possibly describe.
    int64_t Remaining();

    // Whether an image of the size a header declares can be made (ImageData::kMaxSide). A
    // larger one is said on standard error, with the file's name, since the image it belongs
    // to would otherwise just be missing.
    bool AcceptsSize(int64_t width, int64_t height) const;

private:
    std::string mName;              // empty for a block of memory
    PakFileHandle* mFile = nullptr; // owned; closed by the destructor
    bool mOpen = false;
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mPos = 0;
};
