// The debug keys and what they show: the overlays, the profiler's report, single stepping
// and slow motion, screenshots, the image dump and the video statistics. Main thread only.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/KivoAppBase.h"
#include "framework/SectionProfiler.h"
#include "framework/Utilities.h"
#include "framework/WidgetManager.h"
#include "platform/win32/FileFind.h"
#include "platform/win32/WinUser.h"

namespace {

// Set when the frame-rate overlay is switched on: its first reading counts from then.
bool sOverlayRestart = false;

// FormatThousands for the byte sums, which may pass what an int holds.
std::string Thousands(int64_t value) {
    if (value <= INT_MAX) return FormatThousands(static_cast<int>(value));
    const std::string digits = std::to_string(value);
    std::string result;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
        result += digits[i];
    }
    return result;
}

std::string Cell(const char* label, int64_t bytes) {
    return bytes != 0 ? std::string(label) + "<BR>" + Thousands(bytes) : std::string("&nbsp;");
}

// The n of "image<n>..." as the screenshot numbering reads it: digits after "image", with a
// sign; anything after them is ignored. False when there are none or they overflow.
bool ScreenshotNumber(const char* name, long* number) {
    if (std::strncmp(name, "image", 5) != 0) return false;
    const char* digits = name + 5;
    if (!(std::isdigit(static_cast<unsigned char>(digits[0])) ||
          ((digits[0] == '-' || digits[0] == '+') && std::isdigit(static_cast<unsigned char>(digits[1])))))
        return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(digits, &end, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return false;
    *number = value;
    return true;
}

} // namespace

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
            gSectionProfiler.Stop();
            MsgBox("Perf Results", gSectionProfiler.Report());
            ResetTiming();
        }
        return false;
    case VK_F3:
        if (shift) {
            mOverlayOn = true;
            mOverlayMode = mOverlayMode >= 1 ? 0 : mOverlayMode + 1;
        } else {
            mOverlayOn = !mOverlayOn;
        }
        mWidgetManager->MarkDirty();
        if (mOverlayOn) sOverlayRestart = true;
        return false;
    case VK_F8:
        ShowVideoStats();
        return true;
    case VK_F10:
        if (control) {
            mSpeedFactor = mSpeedFactor == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            mSingleStep = 0;
            ResetTiming();
        } else {
            mSingleStep = 1;
        }
        return true;
    case VK_F11:
        if (shift) DumpImages();
        else TakeScreenshot();
        return true;
    default:
        return false;
    }
}

int KivoAppBase::NextScreenshotNumber(const std::string& folder) {
    long largest = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/" + "*.png").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            long number = 0;
            if (ScreenshotNumber(found.cFileName, &number)) largest = std::max(largest, number);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // A folder already holding the largest number there is gets no further screenshots.
    return largest >= INT_MAX ? 0 : static_cast<int>(largest + 1);
}

std::string KivoAppBase::ImageDumpPage(std::vector<ImageMemory>* images, const std::string& date) {
    images->erase(std::remove_if(images->begin(), images->end(),
                                 [](const ImageMemory& image) { return image.mExternalSurface; }),
                  images->end());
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
    page += "Total Image Allocation: " + Thousands(total) + " bytes<BR>\n";
    page += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\n";
    int index = 0;
    for (const ImageMemory& image : *images) {
        const std::string imageName = FormatString("img%04d.png", index);
        const std::string thumbName = FormatString("thumb%04d.jpg", index);
        ++index;
        page += "<TR>\n";
        page += "<TD><A HREF=" + imageName + "><IMG SRC=" + thumbName + " WIDTH=64 HEIGHT=64></A></TD>\n";
        page += "<TD ALIGN=RIGHT>" +
                FormatString("%d x %d<BR>%s bytes", image.mWidth, image.mHeight, Thousands(image.Total()).c_str()) +
                "</TD>\n";
        page += "<TD>" + Cell("mBits", image.mBitsBytes) + "</TD>\n";
        page += "<TD>" + Cell("DDSurface", image.mSurfaceBytes) + "</TD>\n";
        page += "<TD>" +
                (image.mHasTextures ? "Texture<BR>" + image.mTextureFormat + "<BR>" + Thousands(image.mTextureBytes)
                                    : std::string("&nbsp;")) +
                "</TD>\n";
        page += "<TD>" + (image.mName.empty() ? std::string("&nbsp;") : image.mName) + "</TD>\n";
        page += "</TR>\n";
    }
    page += "<TD>Totals</TD>\n";
    for (int64_t sum : {total, bits, surfaces, textures}) page += "<TD>" + std::to_string(sum) + "</TD>\n";
    page += "<TD>&nbsp;</TD>\n";
    page += "</TABLE></CENTER></BODY></HTML>\n";
    return page;
}

std::string KivoAppBase::VideoStatsText(const std::vector<ImageMemory>& images, int numSounds,
                                        int64_t availableTextureMemory, bool surfaceA8R8G8B8) {
    int textures = 0, surfaces = 0, ram = 0;
    int64_t textureBytes = 0, surfaceBytes = 0, ramBytes = 0;
    for (const ImageMemory& image : images) {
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
    text += FormatString("Available Texture Memory: %s KB\r\n", Thousands(availableTextureMemory / 1024).c_str());
    text += FormatString("Texture A8R8G8B8: %d - %s KB\r\n", textures, Thousands(textureBytes / 1024).c_str());
    text += FormatString("Surface %s: %d - %s KB\r\n", surfaceA8R8G8B8 ? "A8R8G8B8" : "A4R4G4B4", surfaces,
                         Thousands(surfaceBytes / 1024).c_str());
    text += FormatString("RAM: %d - %s KB\r\n", ram, Thousands(ramBytes / 1024).c_str());
    return text;
}

void KivoAppBase::TakeScreenshot() {}
void KivoAppBase::DumpImages() {}
void KivoAppBase::ShowVideoStats() {}
