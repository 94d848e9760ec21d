// The application object: construction and destruction, the image set, the clipboard,
// start-up, the run, shut-down and error reporting.

#include "framework/KivoAppBase.h"

#include "base/Buffer.h"
#include "base/MTRand.h"
#include "base/PakInterface.h"
#include "base/Utilities.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "framework/crash/CrashReporter.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/Rect.h"
#include "platform/audio/AudioOutput.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinReg.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinVersion.h"
#include "sound/BassMusicInterface.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// Carries the process from its executable's path to a running main window and back down. The
// constructor gathers what needs no window; Init then reads the command line and settings and
// builds pack, cursors, window, sound and music in that order; Start runs the main loop. Shutdown
// stops the run but frees little, and the destructor calls it, joins the loading thread and
// deletes what is owned. Init records the primary thread's id; Shutdown and ShowFatalError compare
// with it, so that a call from another thread is noted for later instead of being carried out
// there.
KivoAppBase* gKivoApp = nullptr;
HINSTANCE gHInstance = nullptr;

bool KivoAppBase::sIdlePaused = false;
bool KivoAppBase::sDeviceLost = false;
unsigned int KivoAppBase::sLastDeviceRecreateTick = 0;
unsigned int KivoAppBase::sLastIdleCheckTick = 0;
unsigned int KivoAppBase::sLastIdleSettingsTick = 0;
unsigned int KivoAppBase::sIdleTimeout = 60000;
bool KivoAppBase::sScreenSaverEnabled = true;
unsigned int KivoAppBase::sLastMonitorPowerTick = 0;

namespace {

// Keeps the trailing separator, so "C:\Games\a.exe" gives "C:\Games\" and a file name can be
// appended directly. A path without any separator gives an empty string.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    // The lengths are equal by now, so one index serves both strings. The casts matter because
    // std::tolower is undefined for negative char values.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The cursor pictures: shapes made of rectangles; their edge is drawn black, the inside
// white, everything else transparent.
struct Box {
    int x0, y0, x1, y1; // inclusive
};

// lines: black strokes inside the shape (the gaps between the fingers).
void MakeMasks(const std::vector<Box>& boxes, const std::vector<Box>& lines, BYTE andMask[128],
               BYTE xorMask[128]) {
    // Indexed [y][x]. Boxes are not clipped, so their corners must stay within 0 to 31.
    bool inside[32][32] = {};
    bool stroke[32][32] = {};
    for (const Box& b : boxes)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                inside[y][x] = true;
    for (const Box& b : lines)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                stroke[y][x] = true;
    // In a Windows cursor, AND 1 with XOR 0 leaves the screen as it is, AND 0 with XOR 0 is black
    // and AND 0 with XOR 1 is white. Starting with all ones and zeros makes the whole picture
    // transparent.
    for (int i = 0; i < 128; ++i)
        andMask[i] = 0xFF, xorMask[i] = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!inside[y][x]) continue;
            // The border tests must come first: they end the expression before a neighbour outside
            // the array is read. Only the four direct neighbours count, not the diagonal ones. A
            // stroke has an effect only inside the shape, as other cells were skipped above.
            bool edge = x == 0 || y == 0 || x == 31 || y == 31 || !inside[y][x - 1] || !inside[y][x + 1] ||
                        !inside[y - 1][x] || !inside[y + 1][x] || stroke[y][x];
            // A row takes 4 bytes and its leftmost pixel is the highest bit. Pixel (11, 4) is in
            // byte 4 * 4 + 11 / 8 = 17, with bit 0x80 >> 3 = 0x10.
            BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
            andMask[y * 4 + x / 8] &= static_cast<BYTE>(~bit);
            if (!edge) xorMask[y * 4 + x / 8] |= bit;
        }
    }
}

} // namespace

void KivoAppBase::MakeHandCursorMasks(BYTE andMask[128], BYTE xorMask[128]) {
    // A pointing hand; the fingertip is the hot spot (11, 4).
    MakeMasks({{10, 4, 13, 16},   // index finger
               {11, 3, 12, 3},    // its rounded tip
               {13, 10, 16, 17},  // middle finger
               {16, 11, 19, 17},  // ring finger
               {19, 12, 22, 18},  // little finger
               {6, 14, 9, 19},    // thumb
               {8, 16, 22, 24},   // palm
               {10, 25, 20, 28}}, // wrist
              {{13, 11, 13, 17}, {16, 12, 16, 17}, {19, 13, 19, 18}, {10, 17, 12, 17}, {9, 20, 9, 21}},
              andMask, xorMask);
}

void KivoAppBase::MakeDraggingCursorMasks(BYTE andMask[128], BYTE xorMask[128]) {
    // A closed hand; the hot spot (15, 10) lies on its knuckles.
    MakeMasks({{9, 8, 12, 14},
               {12, 7, 15, 14},
               {15, 7, 18, 14},
               {18, 8, 21, 14},
               {6, 12, 9, 17},    // thumb
               {8, 13, 23, 22},   // palm
               {10, 23, 21, 26}}, // wrist
              {{12, 8, 12, 13}, {15, 8, 15, 13}, {18, 8, 18, 13}, {10, 17, 13, 17}}, andMask, xorMask);
}

KivoAppBase::KivoAppBase() {
    gKivoApp = this;
    gGraphicsHost = this;
    // Loaded by name at run time, so a missing library leaves a null handle instead of keeping the
    // process from starting. This has to precede GetProductVersion below, which gives an empty
    // string without the handle.
    mVersionLibrary = LoadLibraryA("version.dll");
    mDSoundLibrary = LoadLibraryA("dsound.dll");

    char path[4096];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A path that does not fit is cut and reported with the full buffer size, so a length equal to
    // the size counts as failure. The path and the start folder are then empty.
    mExecutablePath = length > 0 && length < sizeof(path) ? std::string(path, length) : std::string();
    mProductVersion = GetProductVersion(mExecutablePath);
    mStartFolder = FolderOf(mExecutablePath);

    mStartTick = GetTickCount();
    mLastDrawTick = mNextDrawTick = timeGetTime();
    int speed = 0;
    // 10 is the Windows default, used when the system does not give a speed.
    mSystemMouseSpeed = SystemParametersInfoA(SPI_GETMOUSESPEED, 0, &speed, 0) && speed > 0 ? speed : 10;

    mWidgetManager = new WidgetManager(this);
    mTablet = GetSystemMetrics(SM_TABLETPC) != 0;

    size_t dot = mExecutablePath.rfind('.');
    if (dot != std::string::npos && EqualsNoCase(mExecutablePath.substr(dot + 1), "scr"))
        mScreenSaverMode = true;
}

KivoAppBase::~KivoAppBase() {
    Shutdown();
    // The loading thread may still use the renderer, the sound and the pack: it has to end
    // before any of them goes.
    JoinLoadingThread();

    // The loop runs over a copy, so it stays valid if removing a dialog changes mDialogList.
    const std::list<Widget*> dialogs = mDialogList;
    for (Widget* dialog : dialogs)
        if (dialog->mParent) dialog->mParent->RemoveWidget(dialog);
    mDialogsById.clear();
    mDialogList.clear();

    if (mInvisibleWindow) {
        // DestroyWindow sends messages to the window procedure before it returns. With the pointer
        // cleared first, they no longer find this half-destroyed object.
        SetWindowLongPtrA(mInvisibleWindow, GWLP_USERDATA, 0);
        DestroyWindow(mInvisibleWindow);
        mInvisibleWindow = nullptr;
    }

    delete mWidgetManager;
    mWidgetManager = nullptr;
    mStepDepth = 0;
    FlushDeferredDeletes();

    DeleteOverlay();
    DestroyRenderer();
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    delete mPak;
    mPak = nullptr;

    // The main window goes after the renderer and the sound manager, which was created with its
    // handle.
    if (mMainWindow) {
        mCursorWindow = nullptr;
        SetWindowLongPtrA(mMainWindow, GWLP_USERDATA, 0);
        DestroyWindow(mMainWindow);
        mMainWindow = nullptr;
    }

    if (mHandCursor) DestroyCursor(mHandCursor);
    if (mDraggingCursor) DestroyCursor(mDraggingCursor);
    // Cleared only if they still point here, so another application object that has since
    // registered itself stays registered.
    if (gKivoApp == this) gKivoApp = nullptr;
    if (gGraphicsHost == this) gGraphicsHost = nullptr;
    if (mInstanceMutex) CloseHandle(mInstanceMutex);
    mInstanceMutex = nullptr;
    if (mVersionLibrary) FreeLibrary(mVersionLibrary);
    if (mDSoundLibrary) FreeLibrary(mDSoundLibrary);
}

// The set records the pointer under the lock; RemoveImage takes it out again without deleting the
// image.
void KivoAppBase::AddImage(Image* image) {
    ScopedLock lock(mAppLock);
    mImageSet.insert(image);
}

void KivoAppBase::RemoveImage(Image* image) {
    ScopedLock lock(mAppLock);
    mImageSet.erase(image);
}

Image* KivoAppBase::GetImage(const std::string& path, bool premultiply, int columns, int rows,
                             unsigned int flags) {
    return LoadImageFile(path, premultiply, columns, rows, flags);
}

Image* KivoAppBase::CopyImage(Image* image) {
    return CopyImagePixels(image);
}

void KivoAppBase::CopyToClipboard(const std::string& text) {
    // The clipboard can be open in one window at a time. If another program holds it, the text is
    // dropped without a message. Once it is open, every path must reach CloseClipboard, or other
    // programs stay locked out.
    if (!OpenClipboard(mMainWindow)) return;
    EmptyClipboard();
    SetClipboardTextA(text);
    CloseClipboard();
}

std::string KivoAppBase::GetClipboard() {
    std::string text;
    if (!OpenClipboard(mMainWindow)) return text;
    if (!GetClipboardTextA(&text)) text.clear();
    CloseClipboard();
    return text;
}

// The size is found by seeking to the end. False means the file could not be opened and the buffer
// is untouched. An empty file or a failed read still gives true, with the buffer reset.
bool KivoAppBase::ReadBufferFromFile(Buffer* buffer) {
    PakFileHandle* file = PakFile::Open(GetDemoFilePath());
    if (!file) return false;
    PakFile::Seek(file, 0, SEEK_END);
    int size = PakFile::Tell(file);
    PakFile::Seek(file, 0, SEEK_SET);
    std::vector<char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    int read = size > 0 ? PakFile::Read(bytes.data(), 1, size, file) : 0;
    PakFile::Close(file);
    buffer->Reset();
    if (read > 0) buffer->Assign(bytes.data(), read);
    return true;
}

std::string KivoAppBase::GetProductVersion(const std::string& path) {
    if (!mVersionLibrary) return std::string();
    auto sizeOf = reinterpret_cast<GetFileVersionInfoSizeAProc>(
        GetProcAddress(mVersionLibrary, "GetFileVersionInfoSizeA"));
    auto read =
        reinterpret_cast<GetFileVersionInfoAProc>(GetProcAddress(mVersionLibrary, "GetFileVersionInfoA"));
    auto query = reinterpret_cast<VerQueryValueAProc>(GetProcAddress(mVersionLibrary, "VerQueryValueA"));
    if (!sizeOf || !read || !query) return std::string();
    DWORD handle = 0;
    DWORD size = sizeOf(path.c_str(), &handle);
    if (size == 0) return std::string();
    std::vector<char> block(size);
    if (!read(path.c_str(), handle, size, block.data())) return std::string();
    // Version strings are stored per language and code page. These are US English in Unicode and
    // then in code page 1252; a file with other tables only gives an empty string.
    for (const char* name :
         {"\\StringFileInfo\\040904B0\\ProductVersion", "\\StringFileInfo\\040904E4\\ProductVersion"}) {
        void* text = nullptr;
        UINT length = 0;
        // The text points into block, so it is copied into the returned string before block is
        // freed.
        if (query(block.data(), name, &text, &length) && text && length > 0)
            return static_cast<const char*>(text);
    }
    return std::string();
}

void KivoAppBase::CrashOccurred() {
    // Inside the crash signal handler, whatever lock the crashed thread holds: lock-free
    // stores only. Every sound stops at the next mixed block; the window goes with the
    // process, which ends once the report process has written "crash.txt" and before the
    // report's window opens.
    AudioOutput::SilenceForCrash();
    mCrashed = true;
}

std::string KivoAppBase::GetCrashInfoText() {
    // Time since construction, not time of day: 3725000 ms is 3725 s and prints as 01:02:05. The
    // unsigned subtraction stays right across one wrap of the tick counter, which comes after
    // about 49.7 days.
    unsigned int seconds = (GetTickCount() - mStartTick) / 1000;
    return "Product: " + mProductName + "\r\n" + "Version: " + mProductVersion + "\r\n" + "Time Loaded: " +
           FormatString("%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60) +
           "\r\nFullscreen: " + (mWindowIsWindowed ? "No" : "Yes") +
           "\r\nPrimary ThreadId: " + FormatString("%X", mPrimaryThreadId) + "\r\n";
}

void KivoAppBase::Init() {
    // A process started to report another one's crash does that and ends, touching nothing.
    if (CrashReporter::IsHelperProcess()) CrashReporter::RunHelper(this);
    // Until this is set the id is 0, and the thread checks in Shutdown and ShowFatalError let any
    // thread through.
    mPrimaryThreadId = GetCurrentThreadId();
    if (mShuttingDown) return;

    // Without a sound library (on Linux: no audio device) the game runs silent.
    if (!mDSoundLibrary) mNoSound = true;

    PreInitHook();
    // The command line is checked before the settings are touched: a bad switch ends the run
    // before "InProgress" is set, and "-screensaver" keeps it from being set at all, either
    // of which would make the next start believe this run crashed.
    if (!mCommandLineParsed) ParseCommandLine();
    {
        // One read of the settings file serves every value, and "InProgress" is saved once,
        // when the key closes.
        HKEY held = HoldSettingsKey();
        ReadFromRegistry();
        if (held) RegCloseKey(held);
    }

    // This relative folder is the fallback. It stays in force if no library loads, the function is
    // missing or the call fails.
    SetDataFolderOverride("AppData\\");
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (!shell) shell = LoadLibraryA("shfolder.dll");
    if (shell) {
        using FolderPathProc = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
        auto folderPath = reinterpret_cast<FolderPathProc>(GetProcAddress(shell, "SHGetFolderPathA"));
        char folder[MAX_PATH];
        if (folderPath &&
            folderPath(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
            SetDataFolderOverride(StripTrailingSeparator(folder) + "\\" + mCompanyName + "\\" + mProductName +
                                  "\\");
        FreeLibrary(shell);
    }
    CrashReporter::SetDataFolder(GetDataFolderOverride());

    if (mCrashRequested) CrashReporter::SimulateCrash();

    if (mScreenSaverMode) {
        mSingleInstance = false;
        if (mShuttingDown) return; // "/c" asked for the options box and ends the run
        // With a parent window for the preview the saver runs windowed inside the settings dialog;
        // otherwise it takes the full screen.
        if (mPreviewParent) {
            mWindowed = true;
            mForcedFullScreen = false;
            mCustomCursors = false;
        } else {
            mForcedFullScreen = true;
            mWindowed = false;
        }
    }

    if (!gHInstance) gHInstance = GetModuleHandleA(nullptr);
    // A hook that returns true has dealt with the directory itself. Otherwise relative names such
    // as "main.pak" below are looked up beside the executable.
    if (!ChangeDirHook(mStartFolder)) SetCurrentDirectoryA(mStartFolder.c_str());

    mPak = new PakInterface();
    mPak->AddPakFile("main.pak");

    ReadConfigHook();

    // Windows gives every process that registers the same name the same number. That lets a second
    // copy address the first one in HandleAlreadyRunning, provided both have the same product
    // name.
    mNotifyMessage = RegisterClipboardFormatA(("Notify" + mProductName).c_str());

    if (!mScreenSaverMode) {
        // CreateMutexA returns a handle even if the mutex exists, and only the last error tells
        // the cases apart, so it is read before any other call can change it. This happens before
        // any window is made, so a second copy ends without showing one.
        mInstanceMutex = CreateMutexA(nullptr, TRUE, (mProductName + "Mutex").c_str());
        if (GetLastError() == ERROR_ALREADY_EXISTS) HandleAlreadyRunning();
    }

    mRandomSeed = GetTickCount();
    SeedRandom(mRandomSeed);
    std::srand(GetTickCount());
    mUnicodeWindow = false;

    WNDCLASSA mainClass{};
    // Without this style Windows sends no double-click messages to the window.
    mainClass.style = CS_DBLCLKS;
    mainClass.lpfnWndProc = StaticWindowProc;
    mainClass.hInstance = gHInstance;
    mainClass.hIcon = LoadIconA(gHInstance, "IDI_MAIN_ICON");
    mainClass.lpszClassName = "MainWindow";
    RegisterClassA(&mainClass);
    WNDCLASSA invisibleClass{};
    invisibleClass.lpfnWndProc = StaticWindowProc;
    invisibleClass.hInstance = gHInstance;
    invisibleClass.lpszClassName = "InvisWindow";
    RegisterClassA(&invisibleClass);
    mInvisibleWindow = CreateWindowExA(0, "InvisWindow", mTitle.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr,
                                       gHInstance, nullptr);
    // Set only after creation, so messages sent from within CreateWindowExA reach StaticWindowProc
    // while the user data is still 0.
    SetWindowLongPtrA(mInvisibleWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // One pair of buffers serves both cursors, since MakeMasks rewrites all 128 bytes of each. The
    // hot spots passed to CreateCursor must match the drawings, so change them together.
    BYTE andMask[128], xorMask[128];
    MakeHandCursorMasks(andMask, xorMask);
    mHandCursor = CreateCursor(gHInstance, 11, 4, 32, 32, andMask, xorMask);
    MakeDraggingCursorMasks(andMask, xorMask);
    mDraggingCursor = CreateCursor(gHInstance, 15, 10, 32, 32, andMask, xorMask);

    PreDisplayHook();

    Rect screen(0, 0, mWidth, mHeight);
    mWidgetManager->SetMouseScaling(screen, screen);

    // These metrics give the client area of a maximised window, and one side reaching it within 10
    // pixels is enough. A game 1024 wide on a screen 1024 wide passes, as 1024 >= 1014, and goes
    // full screen; 800 by 600 on a 1920 by 1080 screen stays as configured.
    if (mWidth >= GetSystemMetrics(SM_CXFULLSCREEN) - 10 ||
        mHeight >= GetSystemMetrics(SM_CYFULLSCREEN) - 10) {
        mWindowed = false;
        mForcedFullScreen = true;
    }

    MakeWindow();

    // A manager already set by an earlier step is kept. Creation waits for MakeWindow because it
    // needs the window handle; a null handle is passed for a silent run.
    if (!mSoundManager) mSoundManager = CreateSoundManager(mNoSound ? nullptr : mMainWindow);
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisibleWindow);
    SetMusicVolume(mMusicVolume);

    if (mScreenSaverMode && !mPreviewParent) SetCursor(11);

    InitDoneHook();
    mInitialized = true;
}

MusicInterface* KivoAppBase::CreateMusicInterface(HWND window) {
    if (mNoSound) return new MusicInterface(); // every operation does nothing
    return new BassMusicInterface(window);
}

void KivoAppBase::HandleAlreadyRunning() {
    if (!mSingleInstance) return;
    // Posting does not wait for an answer, so a hung first copy cannot block this one. The wParam
    // of 0 is what HandleNotifyMessage expects.
    if (mNotifyMessage) PostMessageA(HWND_BROADCAST, mNotifyMessage, 0, 0);
    // This is the member function, which restores the display before it ends the process.
    ExitProcess(0);
}

void KivoAppBase::HandleNotifyMessage(WPARAM wParam, LPARAM) {
    if (wParam != 0 || !mMainWindow) return;
    // Restored first, because bringing a minimised window to the foreground does not open it.
    if (IsIconic(mMainWindow)) ShowWindow(mMainWindow, SW_RESTORE);
    SetForegroundWindow(mMainWindow);
}

void KivoAppBase::Start() {
    if (mShuttingDown) return;
    StartCursorThread();
    if (mAutoStartLoadingThread) StartLoadingThread();
    if (mMainWindow) {
        ShowWindow(mMainWindow, SW_SHOW);
        SetFocus(mMainWindow);
    }
    // Asks Windows for a timer resolution of 1 ms. Each such call needs a timeEndPeriod with the
    // same value, made below after the loop.
    timeBeginPeriod(1);

    unsigned int t = timeGetTime();
    mInMainLoop = true;
    mLastInputTick = mLastTimerTick = t;
    MainLoop();
    FlushDeferredDeletes();
    mInMainLoop = false;
    // Nothing after this point runs while loading is still going on.
    WaitForLoadingThread();

    double seconds = static_cast<double>(timeGetTime() - t) / 1000.0;
    OutputDebugStringA(FormatString("Seconds       = %g\r\n", seconds).c_str());
    OutputDebugStringA(FormatString("Sleep Count   = %d\r\n", mSleepCount).c_str());
    OutputDebugStringA(FormatString("Update Count  = %d\r\n", mUpdateCount).c_str());
    OutputDebugStringA(FormatString("Draw Count    = %d\r\n", mDrawCount).c_str());
    OutputDebugStringA(FormatString("Draw Time     = %d\r\n", mDrawTime).c_str());
    OutputDebugStringA(FormatString("Screen Blt    = %d\r\n", mLastPresentTime).c_str());
    // Avoids a division by zero if nothing was drawn. The rate is over time spent drawing and
    // presenting, not over the whole run: 600 draws in 10000 ms give 60.
    if (mDrawTime + mLastPresentTime > 0)
        OutputDebugStringA(
            FormatString("Avg FPS       = %d\r\n", mDrawCount * 1000 / (mDrawTime + mLastPresentTime))
                .c_str());

    timeEndPeriod(1);
    PostMainLoopHook();
    FlushSettings();
}

void KivoAppBase::Shutdown() {
    // Stopping involves the window and joining threads, so another thread only leaves a request
    // and returns at once, before anything has stopped.
    if (mPrimaryThreadId != 0 && GetCurrentThreadId() != mPrimaryThreadId) {
        mShutdownRequested = true;
        return;
    }
    // The exchange lets just one call through, so the destructor may call this again after an
    // earlier Shutdown.
    if (mShuttingDown.exchange(true)) return;
    mLeaveLoops = true;

    PreShutdownHook();
    // The flag is polled until the cursor thread reports its end; the join then completes it.
    while (mCursorThreadRunning)
        Sleep(10);
    if (mCursorThread.joinable()) mCursorThread.join();

    if (mMusicInterface) mMusicInterface->StopAllMusic();
    if (mMainWindow) ShowWindow(mMainWindow, SW_HIDE);
    RestoreDisplay();
    // If start-up ended before the settings were read, writing them would replace the saved values
    // with defaults.
    if (mRegistryRead) FlushSettings();
}

int KivoAppBase::MsgBox(const std::string& caption, const std::string& text) {
    // A screen saver has nobody to answer a box. The text goes to the log, and 1 is IDOK, the same
    // answer an OK box gives.
    if (mScreenSaverMode) {
        LogScreenSaverError(text);
        return 1;
    }
    MinimizeIfFullscreen();
    int answer = MessageBoxA(mMainWindow, text.c_str(), caption.c_str(), MB_OK);
    AfterMessageBox();
    return answer;
}

void KivoAppBase::ShowFatalError(const std::string& text) {
    // Other threads queue the text and carry on without waiting; ShowPendingErrors shows it later.
    // Despite the box's title the process is not ended here, so callers must expect this to
    // return.
    if (mPrimaryThreadId != 0 && GetCurrentThreadId() != mPrimaryThreadId) {
        ScopedLock lock(mPendingErrorLock);
        mPendingErrors.push_back(text);
        return;
    }
    if (mScreenSaverMode) {
        LogScreenSaverError(text);
    } else {
        MinimizeIfFullscreen();
        if (!mShuttingDown) MessageBoxA(mMainWindow, text.c_str(), "FATAL ERROR", MB_ICONERROR);
    }
    AfterMessageBox();
}

void KivoAppBase::ShowPendingErrors() {
    std::vector<std::string> errors;
    {
        // The queue is emptied under the lock but shown without it. A box can stay open for
        // minutes, and a thread reporting another error would otherwise block. Call this on the
        // primary thread, since on any other ShowFatalError would just queue each text again.
        ScopedLock lock(mPendingErrorLock);
        errors.swap(mPendingErrors);
    }
    for (const std::string& text : errors)
        ShowFatalError(text);
}

void KivoAppBase::AfterMessageBox() {
    // While the box was open, time passed and key and button releases went to it instead of the
    // game. Without these resets a key or mouse button could seem to be held down still.
    ResetTiming();
    ClearKeyStates();
    if (mWidgetManager && mWidgetManager->mHeldButtons) {
        mWidgetManager->ReleaseMouseCapture();
        ReleaseCapture();
    }
}

void KivoAppBase::MinimizeIfFullscreen() {
    if (mMainWindow && !mWindowIsWindowed) ShowWindow(mMainWindow, SW_MINIMIZE);
}

void KivoAppBase::ExitProcess(int exitCode) {
    // Ending the process this way runs neither Shutdown nor the destructor, so the display is
    // restored here, and settings are not flushed.
    RestoreDisplay();
    ::ExitProcess(static_cast<UINT>(exitCode));
}

void KivoAppBase::RestoreDisplay() {
    ApplyMouseSpeed(true);
}

void LogScreenSaverError(const std::string& text) {
    static bool sFirstLine = true;
    // The first line of a run replaces the old file and later ones are appended. The flag changes
    // only after a successful open, so a failed first try does not lead to appending to an older
    // run's log. Closing after each line keeps it on disk if the process ends soon after.
    FILE* file = std::fopen("ScrError.txt", sFirstLine ? "w" : "a+");
    if (!file) return;
    sFirstLine = false;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char clock[32];
    std::snprintf(clock, sizeof(clock), "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    std::fprintf(file, "%s %s %u\n", text.c_str(), clock, static_cast<unsigned>(GetTickCount()));
    std::fclose(file);
}
