/*
 * Keeps 32-bit colour bitmaps and 1-bit masks in memory and hands out their addresses as handles.
 * The two create functions check the format, allocate the rows and register the object; the
 * functions in win32 look a handle up in that register before they touch what it points to, so an
 * unknown or deleted handle is turned down. One mutex guards the register. The pixel rows of a
 * colour bitmap are also written directly by the caller through the pointer CreateDIBSection gives
 * out, outside that mutex.
 */
#include "platform/win32/WinGdiBitmap.h"

#include "platform/win32/WinInternal.h"

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

// A cursor of 32767 rows is far beyond any screen; the bound keeps the sums in range.
constexpr LONG kMaxSide = 32767;

// bitsPerPixel tells which buffer is in use: pixels for 32, mask for 1; the other stays empty.
struct BitmapObject {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool bottomUp = false;
    std::vector<std::uint32_t> pixels; // 32-bit rows in their stored order
    std::vector<BYTE> mask;            // 1-bit rows of whole words
};

// The set owns the live bitmaps. Membership is the test of a handle, so it must come before any
// dereference.
struct BitmapState {
    std::mutex lock;
    std::set<BitmapObject*> bitmaps;
};

BitmapState& State() {
    static BitmapState* state = new BitmapState(); // outlives static destruction
    return *state;
}

// Takes the lock itself; the mutex is not recursive, so a caller must not hold it.
HBITMAP Register(BitmapObject* bitmap) {
    BitmapState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.bitmaps.insert(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

} // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    // Cleared first, so that every refusal below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    if (!info || !bits || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 32)
        return nullptr;
    if (header.biCompression == BI_BITFIELDS) {
        // The masks sit in a version-5 header, or follow a plain one.
        DWORD masks[3];
        if (header.biSize >= sizeof(BITMAPV5HEADER)) {
            const auto* v5 = reinterpret_cast<const BITMAPV5HEADER*>(info);
            masks[0] = v5->bV5RedMask, masks[1] = v5->bV5GreenMask, masks[2] = v5->bV5BlueMask;
        } else {
            // bmiColors declares one entry of 4 bytes, but three masks of 4 bytes are read: the
            // caller's block must reach 8 bytes past a plain BITMAPINFO.
            std::memcpy(masks, info->bmiColors, sizeof masks);
        }
        // Only this channel order is stored, so a reader can take each pixel as blue in the lowest
        // byte, then green, then red, whichever way the header was given.
        if (masks[0] != 0xFF0000u || masks[1] != 0xFF00u || masks[2] != 0xFFu) return nullptr;
    } else if (header.biCompression != BI_RGB) {
        return nullptr;
    }
    // Widened before the sign change, so the lowest possible height can be negated; the range test
    // below then refuses it.
    const LONG height = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
    if (header.biWidth <= 0 || header.biWidth > kMaxSide || height <= 0 || height > kMaxSide) return nullptr;
    auto* bitmap = new BitmapObject();
    bitmap->width = header.biWidth;
    bitmap->height = height;
    bitmap->bitsPerPixel = 32;
    bitmap->bottomUp = header.biHeight > 0;
    // The vector is not resized after this, so the pointer given to the caller holds until
    // DeleteBitmap.
    bitmap->pixels.assign(static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(height), 0u);
    *bits = bitmap->pixels.data();
    return Register(bitmap);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || bitsPerPixel != 1 || width <= 0 || width > kMaxSide || height <= 0 ||
        height > kMaxSide)
        return nullptr;
    auto* bitmap = new BitmapObject();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = 1;
    // Rows are padded to 16 bits: a width of 17 gives (17 + 15) / 16 = 2 words, or 4 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>((width + 15) / 16) * 2;
    bitmap->mask.assign(rowBytes * static_cast<std::size_t>(height), 0);
    // Reads rowBytes * height bytes, so the source must use the same row padding: 8 bytes for a
    // mask of 17 x 2.
    if (bits) std::memcpy(bitmap->mask.data(), bits, bitmap->mask.size());
    return Register(bitmap);
}

namespace win32 {

// The address is only compared until it is found in the set, so DeleteObject can pass in a font or
// any other object and get false. A second delete of the same bitmap is false too.
bool DeleteBitmap(void* object) {
    BitmapState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    auto* bitmap = static_cast<BitmapObject*>(object);
    if (!state.bitmaps.erase(bitmap)) return false;
    delete bitmap;
    return true;
}

// Copies the pixels out with the top row first, whatever the stored order. On false the outputs
// are left untouched.
bool ReadColorBitmap(HBITMAP handle, int* width, int* height, std::vector<std::uint32_t>* pixels) {
    BitmapState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    auto* bitmap = reinterpret_cast<BitmapObject*>(handle);
    if (!state.bitmaps.count(bitmap) || bitmap->bitsPerPixel != 32) return false;
    *width = bitmap->width;
    *height = bitmap->height;
    pixels->resize(bitmap->pixels.size());
    const std::size_t row = static_cast<std::size_t>(bitmap->width);
    for (int y = 0; y < bitmap->height; ++y) {
        // In a bottom-up bitmap of 3 rows, output row 0 comes from stored row 2 and row 2 from
        // stored row 0.
        const int from = bitmap->bottomUp ? bitmap->height - 1 - y : y;
        std::memcpy(pixels->data() + static_cast<std::size_t>(y) * row,
                    bitmap->pixels.data() + static_cast<std::size_t>(from) * row, row * 4);
    }
    return true;
}

// The size has to match exactly; a colour bitmap or an unknown handle gives false.
bool IsMaskBitmap(HBITMAP handle, int width, int height) {
    BitmapState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    auto* bitmap = reinterpret_cast<BitmapObject*>(handle);
    return state.bitmaps.count(bitmap) && bitmap->bitsPerPixel == 1 && bitmap->width == width &&
           bitmap->height == height;
}

} // namespace win32
