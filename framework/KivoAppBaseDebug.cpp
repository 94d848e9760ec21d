// The debug keys and what they show: the overlays, the profiler's report, single stepping
// and slow motion, screenshots, the image dump and the video statistics. Main thread only.

#include "base/HighResTimer.h"
#include "base/SectionProfiler.h"
#include "base/Utilities.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/Color.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "graphics/SysFont.h"
#include "graphics/TexturePieces.h"
#include "platform/win32/FileFind.h"
#include "platform/win32/LooseFile.h"
#include "platform/win32/WinUser.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The overlay: an image and a font for each mode, made on first use for the application's
// renderer and deleted with the application, the frame counter and its timer, and the text
// shown.
constexpr int kOverlayWidth = 50;
constexpr int kOverlayModes = 2;
// One image serves both modes, only the fonts are per mode. It stays null until the first
// RenderOverlay with a renderer, so DrawOverlay has to test for it.
Image* sOverlayImage = nullptr;
SysFont* sOverlayFonts[kOverlayModes] = {};
// RenderOverlay calls in frame-rate mode since the last reading; divided by sOverlayTimer's
// elapsed time to give sOverlayRate.
int sOverlayFrames = 0;
int sOverlayRate = 0;
bool sOverlayRestart = false; // set when the overlay is switched on: the next reading starts afresh
HighResTimer sOverlayTimer;
std::string sOverlayText;

// The software device has no texture memory of its own to report.
constexpr int64_t kAvailableTextureMemory = int64_t(512) * 1024 * 1024;

// A zero count becomes a non-breaking space, so the table cell keeps its place without showing a
// label.
std::string Cell(const char* label, int64_t bytes) {
    return bytes != 0 ? std::string(label) + "<BR>" + FormatThousands(bytes) : std::string("&nbsp;");
}

// The n of "image<n>..." as the screenshot numbering reads it: digits after "image", with a
// sign; anything after them is ignored. False when there are none or they overflow.
bool ScreenshotNumber(const char* name, long* number) {
    // The match is case-sensitive. "image12.png" and "image12_old.png" both give 12, while
    // "Image12.png" and "imageA.png" are refused.
    if (std::strncmp(name, "image", 5) != 0) return false;
    const char* digits = name + 5;
    // Checked by hand because strtol would also accept leading blanks, and would return 0 for a
    // name with no digits at all.
    if (!(std::isdigit(static_cast<unsigned char>(digits[0])) ||
          ((digits[0] == '-' || digits[0] == '+') && std::isdigit(static_cast<unsigned char>(digits[1])))))
        return false;
    // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(digits, &end, 10);
    // Where long is 32 bits only ERANGE can catch an overflow; where it is 64 bits the comparisons
    // with the int limits do the work.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return false;
    *number = value;
    return true;
}

} // namespace

// The result does not tell whether the key did something: F1, F2 and F3 act and still return
// false, while F8, F10 and F11 return true. The widget manager must exist, since its key table
// supplies Shift and Control.
bool KivoAppBase::DebugKeyDown(int key) {
    const bool shift = mWidgetManager->mKeyDown[VK_SHIFT];
    const bool control = mWidgetManager->mKeyDown[VK_CONTROL];
    switch (key) {
    case VK_F1:
        mWaitForVSync = !mWaitForVSync;
        return false;
    case VK_F2:
        if (!gSectionProfiler.IsActive()) {
            ResetTiming();
            gSectionProfiler.Start();
        } else {
            // Stopped before the box opens, so the time the report stays on screen is not
            // measured.
            gSectionProfiler.Stop();
            MsgBox("Perf Results", gSectionProfiler.Report());
            ResetTiming();
        }
        return false;
    case VK_F3:
        if (shift) {
            mOverlayOn = true;
            // Shift+F3 switches the overlay on and changes its mode in one go: from off in mode 0
            // it comes up in mode 1, the mouse position, and the next press goes back to mode 0.
            mOverlayMode = mOverlayMode >= 1 ? 0 : mOverlayMode + 1;
        } else {
            mOverlayOn = !mOverlayOn;
        }
        // Needed for switching off as well: without a redraw the old overlay would stay on the
        // screen image.
        mWidgetManager->MarkDirty();
        if (mOverlayOn) sOverlayRestart = true;
        return false;
    case VK_F8:
        ShowVideoStats();
        return true;
    case VK_F10:
        if (control) {
            // Both factors are exact in binary, so the equality test is reliable. A factor other
            // than these two goes to 0.25 first and then to 1.0; it is not remembered.
            mSpeedFactor = mSpeedFactor == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            // Shift+F10 returns to normal running, and the timing restarts there. Plain F10 below
            // requests one step, and pressing it again requests the next.
            mSingleStep = 0;
            ResetTiming();
        } else {
            mSingleStep = 1;
        }
        return true;
    case VK_F11:
        if (shift)
            DumpImages();
        else
            TakeScreenshot();
        return true;
    default:
        return false;
    }
}

int KivoAppBase::NextScreenshotNumber(const std::string& folder) {
    // Starting from 0 makes the first result 1 and keeps negative numbers such as "image-3.png"
    // from counting.
    long largest = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/" + "*.png").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            long number = 0;
            // Only the maximum matters, so gaps are not filled: with image1.png and image7.png
            // present the result is 8.
            if (ScreenshotNumber(found.cFileName, &number)) largest = std::max(largest, number);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // A folder already holding the largest number there is gets no further screenshots.
    return largest >= INT_MAX ? 0 : static_cast<int>(largest + 1);
}

std::string KivoAppBase::ImageDumpPage(std::vector<ImageMemory>* images, const std::string& date) {
    // Such images wrap surfaces made elsewhere, so they appear neither as rows nor in the totals.
    // The caller's vector really shrinks here.
    images->erase(std::remove_if(images->begin(), images->end(),
                                 [](const ImageMemory& image) { return image.mExternalSurface; }),
                  images->end());
    // DumpImages numbers its files by the order this leaves behind, so the sorted vector is an
    // output as much as the page is.
    std::stable_sort(images->begin(), images->end(),
                     [](const ImageMemory& a, const ImageMemory& b) { return a.Total() > b.Total(); });

    int64_t total = 0, bits = 0, surfaces = 0, textures = 0;
    for (const ImageMemory& image : *images) {
        total += image.Total();
        bits += image.mBitsBytes;
        surfaces += image.mSurfaceBytes;
        textures += image.mTextureBytes;
    }

    std::string page = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + date + "</B></FONT><BR>\n";
    page += "Total Image Allocation: " + FormatThousands(total) + " bytes<BR>\n";
    page += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\n";
    int index = 0;
    for (const ImageMemory& image : *images) {
        // These names must match the ones DumpImages writes for the same position: row 0 refers to
        // img0000.png and thumb0000.jpg.
        const std::string imageName = FormatString("img%04d.png", index);
        const std::string thumbName = FormatString("thumb%04d.jpg", index);
        ++index;
        page += "<TR>\n";
        page += "<TD><A HREF=" + imageName + "><IMG SRC=" + thumbName + " WIDTH=64 HEIGHT=64></A></TD>\n";
        page += "<TD ALIGN=RIGHT>" +
                FormatString("%d x %d<BR>%s bytes", image.mWidth, image.mHeight,
                             FormatThousands(image.Total()).c_str()) +
                "</TD>\n";
        page += "<TD>" + Cell("mBits", image.mBitsBytes) + "</TD>\n";
        page += "<TD>" + Cell("DDSurface", image.mSurfaceBytes) + "</TD>\n";
        page += "<TD>" +
                (image.mHasTextures
                     ? "Texture<BR>" + image.mTextureFormat + "<BR>" + FormatThousands(image.mTextureBytes)
                     : std::string("&nbsp;")) +
                "</TD>\n";
        page += "<TD>" + (image.mName.empty() ? std::string("&nbsp;") : image.mName) + "</TD>\n";
        page += "</TR>\n";
    }
    page += "<TD>Totals</TD>\n";
    // The order follows the columns of the image rows: overall size, pixels, surface, texture.
    for (int64_t sum : {total, bits, surfaces, textures})
        page += "<TD>" + std::to_string(sum) + "</TD>\n";
    page += "<TD>&nbsp;</TD>\n";
    page += "</TABLE></CENTER></BODY></HTML>\n";
    return page;
}

std::string KivoAppBase::VideoStatsText(const std::vector<ImageMemory>& images, int numSounds,
                                        int64_t availableTextureMemory, bool surfaceA8R8G8B8) {
    int textures = 0, surfaces = 0, ram = 0;
    int64_t textureBytes = 0, surfaceBytes = 0, ramBytes = 0;
    // One image can count in several lines, for example in RAM and as a texture. Images with an
    // external surface are included here, unlike in the dump.
    for (const ImageMemory& image : images) {
        // Textures in another format are left out of this line, though their images still count in
        // the number of images.
        if (image.mHasTextures && image.mTextureFormat == "A8R8G8B8") {
            ++textures;
            textureBytes += image.mTextureBytes;
        }
        if (image.mBitsBytes > 0) {
            ++ram;
            ramBytes += image.mBitsBytes;
        }
        if (image.mSurfaceBytes > 0) {
            ++surfaces;
            surfaceBytes += image.mSurfaceBytes;
        }
    }
    std::string text = FormatString("Num Images: %d\r\n", static_cast<int>(images.size()));
    text += FormatString("Num Sounds: %d\r\n", numSounds);
    // The division drops the remainder, here and in the lines below, so 1,023 bytes show as 0 KB.
    text += FormatString("Available Texture Memory: %s KB\r\n",
                         FormatThousands(availableTextureMemory / 1024).c_str());
    text += FormatString("Texture A8R8G8B8: %d - %s KB\r\n", textures,
                         FormatThousands(textureBytes / 1024).c_str());
    text += FormatString("Surface %s: %d - %s KB\r\n", surfaceA8R8G8B8 ? "A8R8G8B8" : "A4R4G4B4", surfaces,
                         FormatThousands(surfaceBytes / 1024).c_str());
    text += FormatString("RAM: %d - %s KB\r\n", ram, FormatThousands(ramBytes / 1024).c_str());
    return text;
}

KivoAppBase::ImageMemory KivoAppBase::MemoryOf(Image* image) {
    ImageMemory memory;
    memory.mWidth = image->mWidth;
    memory.mHeight = image->mHeight;
    memory.mName = image->mName;
    memory.mExternalSurface = image->mExternalSurface;
    // Widened before multiplying, so that a large image's pixel count does not overflow int.
    const int64_t pixels = static_cast<int64_t>(image->mWidth) * image->mHeight;
    // Plain pixels take precedence: the run-length cels are counted only when there is no pixel
    // array. Both are made of 4-byte units.
    if (image->mBits) {
        memory.mBitsBytes = pixels * 4;
    } else {
        for (const Image::RunLengthCel& cel : image->mRunLengthCels)
            memory.mBitsBytes += 4 * static_cast<int64_t>(cel.mWords.size());
    }
    // The size is worked out from the format: a 256 x 256 surface counts as 262,144 bytes in a
    // 32-bit format and as 131,072 in any other.
    if (image->mSurface) {
        const D3DFORMAT format = image->mSurfaceFormat;
        memory.mSurfaceBytes =
            format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? pixels * 4 : pixels * 2;
    }
    if (const TexturePieces* pieces = image->mTexturePieces) {
        memory.mHasTextures = true;
        memory.mTextureBytes = pieces->mByteTotal;
        memory.mTextureFormat = pieces->mFormat == D3DFMT_A8R8G8B8   ? "A8R8G8B8"
                                : pieces->mFormat == D3DFMT_A4R4G4B4 ? "A4R4G4B4"
                                                                     : "";
    }
    return memory;
}

void KivoAppBase::TakeScreenshot() {
    if (!mRenderer) return;
    const std::string folder = "_screenshots";
    CreateFolderPath(folder);
    const int number = NextScreenshotNumber(folder);
    Image* shot = mRenderer->CaptureScreen();
    // A failed capture or a number of 0 leaves this null. Nothing is written then, but the capture
    // is still deleted and the timing still reset.
    const std::uint32_t* bits = shot && number > 0 ? shot->GetBits() : nullptr;
    ImageData data;
    if (bits && data.Create(shot->mWidth, shot->mHeight)) {
        std::memcpy(data.Bits(), bits,
                    static_cast<size_t>(shot->mWidth) * static_cast<size_t>(shot->mHeight) * 4);
        WritePngImage(folder + "/" + FormatString("image%d.png", number), data);
    }
    delete shot;
    ResetTiming();
}

void KivoAppBase::DumpImages() {
    const std::string dataFolder = GetDataFolderOverride();
    // The whole earlier dump goes first, so that files from a run with more images do not linger
    // beside the new page.
    DeleteFolderTree(dataFolder + "_dump");
    CreateFolderPath(dataFolder + "_dump");
    FILE* file = LooseFile::Open(dataFolder + "_dump\\imagelist.html", "w");
    if (!file) return;

    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // asctime's text ends in a newline, which the fallback imitates. The copy into a string
    // matters because the C library reuses its buffer.
    const std::string date = local ? std::asctime(local) : "\n";
    {
        // The device lock first, as the renderer takes it before it registers images, then
        // the set, since the loading thread may add images meanwhile.
        ScopedLock device(mRenderer ? mRenderer->mDeviceLock : mAppLock);
        // Without a renderer both locks are mAppLock, so this relies on CriticalSection letting
        // one thread enter it twice. The locks are held until the files are written, which keeps
        // the listed images from being unregistered meanwhile.
        ScopedLock lock(mAppLock);
        // The copy gives access by position. mSetIndex refers to this vector and stays valid when
        // the sort moves the entries of images.
        std::vector<Image*> set(mImageSet.begin(), mImageSet.end());
        std::vector<ImageMemory> images;
        for (size_t i = 0; i < set.size(); ++i) {
            images.push_back(MemoryOf(set[i]));
            images.back().mSetIndex = static_cast<int>(i);
        }
        const std::string page = ImageDumpPage(&images, date);
        std::fwrite(page.data(), 1, page.size(), file);

        // Here i is the row on the page, no longer the place in the set; mSetIndex leads back to
        // the image.
        for (size_t i = 0; i < images.size(); ++i) {
            Image* image = set[static_cast<size_t>(images[i].mSetIndex)];
            const int width = image->mWidth, height = image->mHeight;
            // An image without size or pixels keeps its row on the page but gets no files.
            const std::uint32_t* bits = width > 0 && height > 0 ? image->GetBits() : nullptr;
            if (!bits) continue;
            ImageData thumb;
            if (thumb.Create(64, 64)) {
                // Point sampled at the thumbnail pixels' centres.
                for (int y = 0; y < 64; ++y) {
                    // For a height of 128, row 0 reads source row 1 (0.5 * 128 / 64) and row 63
                    // reads 127, so the result stays below the height. Images smaller than 64
                    // pixels repeat rows and columns.
                    const int64_t sy = static_cast<int64_t>((y + 0.5) * height) / 64;
                    for (int x = 0; x < 64; ++x) {
                        const int64_t sx = static_cast<int64_t>((x + 0.5) * width) / 64;
                        thumb.Bits()[y * 64 + x] = bits[sy * width + sx];
                    }
                }
                WriteJpegImage(dataFolder + "_dump\\" + FormatString("thumb%04d.jpg", static_cast<int>(i)),
                               thumb);
            }
            ImageData full;
            if (full.Create(width, height)) {
                std::memcpy(full.Bits(), bits, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
                WritePngImage(dataFolder + "_dump\\" + FormatString("img%04d.png", static_cast<int>(i)),
                              full);
            }
        }
    }
    // Closed before the page is opened, since buffered text might not have reached the disk yet.
    std::fclose(file);
    OpenURL(dataFolder + "_dump\\imagelist.html", false);
}

void KivoAppBase::ShowVideoStats() {
    std::vector<ImageMemory> images;
    {
        // Same lock order as in DumpImages. The figures are copied out, and both locks are
        // released before the box opens, so other threads do not wait until it is dismissed.
        ScopedLock device(mRenderer ? mRenderer->mDeviceLock : mAppLock);
        ScopedLock lock(mAppLock);
        for (Image* image : mImageSet)
            images.push_back(MemoryOf(image));
    }
    const bool surfaceA8R8G8B8 = !mRenderer || mRenderer->mSurfaceFormat == D3DFMT_A8R8G8B8;
    MsgBox("Video Stats", VideoStatsText(images, mSoundManager ? mSoundManager->GetNumSounds() : 0,
                                         kAvailableTextureMemory, surfaceA8R8G8B8));
}

// The overlay.

void KivoAppBase::RenderOverlay() {
    if (!mRenderer) return;
    // Any mode but 0 counts as 1, which keeps the index within sOverlayFonts.
    const int mode = mOverlayMode == 0 ? 0 : 1;
    // A reference to the array slot, so that the font made below is kept for later calls and found
    // by DeleteOverlay.
    SysFont*& font = sOverlayFonts[mode];
    if (!font) font = new SysFont(this, "Tahoma", 8);
    if (!sOverlayImage) {
        sOverlayImage = new Image(false);
        // The height comes from the font of whichever mode is drawn first; both modes ask for the
        // same face and size, so the image fits either.
        sOverlayImage->Create(kOverlayWidth, font->GetHeight() + 4);
        sOverlayImage->FillRect(Rect(0, 0, sOverlayImage->mWidth, sOverlayImage->mHeight), Color(0, 0, 0),
                                nullptr);
    }
    if (mode == 0) {
        ++sOverlayFrames;
        const double elapsed = sOverlayTimer.GetElapsedMs();
        // Between readings the image keeps its last text, which DrawOverlay goes on showing. A
        // restart skips the wait, so text left from the other mode is replaced at once.
        if (elapsed < 1000 && !sOverlayRestart) return;
        sOverlayTimer.Stop();
        // Rounded to the nearest whole number: 61 frames in 1,016 ms give 60.04, shown as 60. A
        // restart shows 0, because the frames and time gathered so far do not belong together.
        sOverlayRate =
            sOverlayRestart || elapsed <= 0 ? 0 : static_cast<int>(sOverlayFrames * 1000 / elapsed + 0.5);
        sOverlayRestart = false;
        sOverlayTimer.Start();
        sOverlayFrames = 0;
        sOverlayText = FormatString("FPS: %d", sOverlayRate);
    } else {
        sOverlayText = FormatString("%d,%d", mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
    }
    // Wipes the previous text, which would otherwise show through the new one.
    sOverlayImage->FillRect(Rect(0, 0, sOverlayImage->mWidth, sOverlayImage->mHeight), Color(0, 0, 0),
                            nullptr);
    Graphics g(sOverlayImage);
    g.SetFont(font);
    g.SetColor(Color::White);
    g.DrawString(sOverlayText, 2, font->GetAscent());
}

void KivoAppBase::DrawOverlay() {
    Image* screen = mWidgetManager->mScreenImage;
    if (!sOverlayImage || !screen) return;
    const int width = sOverlayImage->mWidth, height = sOverlayImage->mHeight;
    // Leaves 10 pixels to the right and bottom edges: on a 640-pixel-wide screen the 50-pixel
    // image starts at x = 580.
    screen->Blt(sOverlayImage, static_cast<float>(mWidth - width - 10),
                static_cast<float>(mHeight - height - 10),
                FRect(0, 0, static_cast<float>(width), static_cast<float>(height)), Color::White, nullptr);
}

// The overlay's objects are file-level statics that outlive the application object, so each
// pointer is nulled after its delete and a later RenderOverlay makes new ones.
void KivoAppBase::DeleteOverlay() {
    delete sOverlayImage;
    sOverlayImage = nullptr;
    // The fonts belong to this application's renderer, which goes next.
    for (SysFont*& font : sOverlayFonts) {
        delete font;
        font = nullptr;
    }
}
