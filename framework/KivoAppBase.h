#pragma once

// The one application object of the process: main window, widget tree root, renderer,
// sound, music and pack; start-up, the fixed-step main loop, window messages, settings and
// command line. Almost every step is virtual so that the engine and the game can hook in.

#include "base/CriticalSection.h"
#include "framework/ButtonListener.h"
#include "graphics/GraphicsHost.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class WidgetManager;
class Widget;
class Image;
class D3DInterface;
class MusicInterface;
class SoundManager;
class PakInterface;
class Buffer;

class KivoAppBase : public ButtonListener, public GraphicsHost {
public:
    // One window message copied by the window procedure for deferred handling.
    struct DeferredMessage {
        HWND mWindow = nullptr;
        UINT mMessage = 0;
        WPARAM mWParam = 0;
        LPARAM mLParam = 0;
    };

    // A widget whose deletion waits until the loop step that asked for it has ended.
    struct DeferredDelete {
        int mStepDepth = 0;
        Widget* mWidget = nullptr;
    };

    static constexpr int kNumCursors = 13;

    // Fields, in their long-standing order. Cross-thread flags are atomics: the loading
    // thread, the cursor thread and the crash reporter read or write them while the main
    // thread runs.
    unsigned int mRandomSeed = 0;
    std::string mCompanyName;
    std::string mProductName = "Product";
    std::string mTitle = "KivoApp";
    std::string mRegistryKey; // below mRegistryRoot; empty = no registry access
    std::string mRegistryRoot = "SOFTWARE\\";
    std::string mStartFolder; // folder of the executable; "-changedir" replaces it
    std::string mExecutablePath;
    int mDataVersion = 0;
    int mPreferredX = -1;
    int mPreferredY = -1;
    int mWidth = 640;
    int mHeight = 480;
    bool mStretchFullscreen = false;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    bool mNoSound = false;
    int mGameMouseSpeed = 0;
    int mSystemMouseSpeed = 10;
    bool mCommandLineParsed = false;
    bool mCrashRequested = false; // "-crash": the fault comes once the data folder is known
    HANDLE mInstanceMutex = nullptr;
    bool mSingleInstance = true;
    UINT mNotifyMessage = 0;
    CriticalSection mAppLock;                // guards mImageSet only
    WidgetManager* mWidgetManager = nullptr; // owned
    std::map<int, Widget*> mDialogsById;     // not owned: the widget tree owns the dialogs
    std::list<Widget*> mDialogList;
    unsigned int mPrimaryThreadId = 0;
    std::atomic<bool> mCrashed{false};
    std::atomic<bool> mShuttingDown{false};
    bool mLeaveLoops = false;
    bool mWindowed = true;         // requested screen mode
    bool mWindowIsWindowed = true; // mode of the window that exists now
    bool mForcedFullScreen = false;
    bool mColorDepthFailure = false;
    bool mInitialized = false;
    unsigned int mStartTick = 0; // GetTickCount at construction
    HWND mMainWindow = nullptr;
    HWND mInvisibleWindow = nullptr;
    HWND mPreviewParent = nullptr;
    bool mScreenSaverMode = false;
    bool mAllowMonitorPowerOff = true;
    std::list<DeferredMessage> mMessageQueue; // oldest first; main thread only
    bool mTablet = false;
    D3DInterface* mRenderer = nullptr;         // owned
    MusicInterface* mMusicInterface = nullptr; // owned
    bool mRegistryRead = false;
    std::string mProductVersion;
    Image* mCursorImages[kNumCursors] = {}; // not owned
    bool mUrlOpenPending = false;
    bool mShutDownAfterUrl = false;
    std::string mLastUrl;
    unsigned int mUrlOpenTick = 0;
    unsigned int mLastTimerTick = 0;
    unsigned int mTimerGapTick = 0;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mMuteWhenInactive = true;
    std::set<Image*> mImageSet; // every live image; guarded by mAppLock; not owned
    int mUpdatesSinceDraw = 0;
    int mUpdatePeriod = 10; // milliseconds per logic update
    bool mDrawing = false;
    bool mDrawSkipped = false;
    bool mDrawPending = true;
    double mFractionalUpdates = 0;
    double mLag = 0; // real milliseconds not yet simulated
    unsigned int mLastLagTick = 0;
    unsigned int mLastInputTick = 0;
    int mSleepCount = 0;
    int mDrawCount = 0;
    int mUpdateCount = 0;
    int mLoopState = 0; // 0 pump messages, 1 time, 2 smooth, 3 end of step
    int mStepDepth = 0;
    double mSpeedFactor = 1.0;
    bool mUpdatesPaused = false;
    unsigned int mLastDrawTick = 0;
    unsigned int mNextDrawTick = 0;
    int mSingleStep = 0; // 0 off, 1 step requested, 2 waiting
    int mCursorNumber = 0;
    SoundManager* mSoundManager = nullptr; // owned
    HCURSOR mHandCursor = nullptr;
    HCURSOR mDraggingCursor = nullptr;
    std::list<DeferredDelete> mDeferredDeletes; // the widgets are owned by the list
    // The widgets that may be in mDeferredDeletes, so that queueing one is not a walk of the
    // list; the list decides.
    std::unordered_set<const Widget*> mDeferredMaybe;
    PakInterface* mPak = nullptr; // owned
    bool mMouseInWindow = false;
    bool mInMainLoop = false;
    bool mActive = true;
    bool mMinimized = false;
    bool mWindowDisabled = false;
    bool mFocused = true;
    int mDrawTime = 0;
    int mPresentCount = 0;
    int mChangingUpdateCount = 0;
    bool mOverlayOn = false;
    int mOverlayMode = 0;
    int mLastPresentTime = 0;
    bool mAutoStartLoadingThread = true;
    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadDone{false};
    bool mLoaded = false;
    bool mLoadingYield = false;
    std::atomic<bool> mShutdownRequested{false};
    std::atomic<bool> mCursorThreadRunning{false};
    bool mCustomCursors = false;
    bool mForceDraw = false;
    bool mLastRunEndedCleanly = true;
    bool mUnicodeWindow = false;
    std::atomic<int> mLoadingTotal{0}; // advanced by the loading thread
    std::atomic<int> mLoadingDone{0};
    bool mDebugKeys = false;
    bool mAllowMaximize = true;
    bool mControlDown = false;
    bool mAltDown = false;
    int mSyncRate = 100;
    bool mVSyncBroken = false;
    int mVSyncStrikes = 0;
    unsigned int mVSyncCheckTick = 0;
    int mUpdatesSinceVSyncCheck = 0;
    bool mWaitForVSync = false;

    // Process-wide loop state (main thread only).
    static bool sIdlePaused;
    static bool sDeviceLost;
    static unsigned int sLastDeviceRecreateTick;
    static unsigned int sLastIdleCheckTick;
    static unsigned int sLastIdleSettingsTick;
    static unsigned int sIdleTimeout;
    static bool sScreenSaverEnabled;
    static unsigned int sLastMonitorPowerTick;

    KivoAppBase();

    // Virtual operations, in their long-standing order (the ButtonListener ones come first).
    virtual void KeyDown(int key);
    virtual bool Process(bool maySleep);
    virtual void UpdateFrames();
    virtual bool DoUpdateFrames();
    virtual void UpdateFramesSmooth(float updates);
    virtual void MakeWindow();
    virtual void EnforceCursor();
    virtual void LoadingThreadCompleted();
    virtual ~KivoAppBase();
    virtual MusicInterface* CreateMusicInterface(HWND window);
    virtual void InitDoneHook() {}
    virtual void PreShutdownHook() {}
    virtual void PostMainLoopHook() {}
    virtual void LoadingThreadProc() {}
    virtual void WriteToRegistry();
    virtual void ReadFromRegistry();
    virtual void PreDisplayHook() {}
    virtual void URLOpenFailed(const std::string& url);
    virtual void URLOpenSucceeded(const std::string& url);
    virtual bool OpenURL(const std::string& url, bool shutDownAfter);
    virtual std::string GetProductVersion(const std::string& path);
    // Called by the crash handler inside a signal handler: an override may do only what is
    // safe there (lock-free atomic stores, write(2)), and should call this one.
    virtual void CrashOccurred();
    virtual std::string GetCrashInfoText();
    virtual void GetCrashReportFields(std::map<std::string, std::string>& fields) { (void)fields; }
    virtual void Shutdown();
    virtual void ParseCommandLine();
    virtual void SplitCommandLine(const std::string& text);
    virtual void HandleCommandLineParam(const std::string& name, const std::string& value);
    virtual void HandleNotifyMessage(WPARAM wParam, LPARAM lParam);
    virtual void HandleAlreadyRunning();
    virtual void Start();
    virtual void Init();
    virtual void PreRendererInitHook() {}
    virtual void PostRendererInitHook() {}
    virtual bool ChangeDirHook(const std::string& folder) {
        (void)folder;
        return false;
    }
    virtual void PlaySamplePan(int id, int pan);
    virtual void PlaySample(int id);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume();
    virtual double GetSfxVolume();
    virtual bool IsMuted();
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual int GetMouseSpeed();
    virtual void SetMouseSpeed(int speed);
    virtual void ApplyMouseSpeed(bool restore);
    virtual double GetLoadingThreadProgress();
    // Loads an image file; null when it cannot be read. The caller owns the image.
    virtual Image* GetImage(const std::string& path, bool premultiply = true, int columns = 1, int rows = 1,
                            unsigned int flags = 0);
    virtual void SwitchScreenMode(bool windowed, bool force = false);
    virtual void ReapplyScreenMode();
    virtual Widget* GetDialog(int id);
    virtual bool AddDialogWidget(Widget* dialog);
    virtual bool AddDialog(int id, Widget* dialog);
    virtual bool KillDialogWidget(Widget* dialog);
    virtual bool KillDialogById(int id);
    virtual bool KillDialog(int id, bool remove, bool deleteIt);
    // A dialog freed by other hands (its widget deleted with the tree it stood in) leaves the
    // table unseen; the deferred deletes call this before they free any widget.
    void ForgetDialog(Widget* widget);
    virtual int GetDialogCount();
    virtual void ModalDialogOpened() {}
    virtual void ModalDialogClosed() {}
    virtual void GotFocus();
    virtual void LostFocus();
    virtual bool IsAltKeyUsed(int character);
    virtual bool DebugKeyDown(int key);
    virtual void CloseRequested() {}
    virtual std::string GetDemoFilePath() { return std::string(); }
    virtual bool DrawIfDirty();
    virtual void Redraw();
    virtual void PreInitHook() {}
    // Start-up reads "config.xml" here, once the pack is open and before the windows exist.
    // Its reader belongs to the layers above, so the program supplies it; nothing here.
    virtual void ReadConfigHook() {}
    virtual void MainLoop();
    virtual bool UpdateAppStep(bool* updated);
    virtual bool UpdateApp();
    virtual bool CanRestore() { return !mWindowDisabled; }

    // Images register here from any thread (their constructor and destructor).
    void AddImage(Image* image) override;
    void RemoveImage(Image* image) override;
    // A new image with a copy of the pixels; the caller owns it. Null for a null source.
    Image* CopyImage(Image* image);
    void CopyToClipboard(const std::string& text);
    std::string GetClipboard();
    bool ReadBufferFromFile(Buffer* buffer);

    // Start-up, shut-down and error reporting.
    int MsgBox(const std::string& caption, const std::string& text);
    // From another thread (a data reader on the loading thread) the text waits for the main
    // loop, which shows it: the box and what it resets (timing, keys, the mouse capture)
    // belong to the main thread.
    void ShowFatalError(const std::string& text) override;
    // Main thread: shows the errors other threads reported, oldest first.
    void ShowPendingErrors();
    void AfterMessageBox();
    [[noreturn]] void ExitProcess(int exitCode);
    void RestoreDisplay();
    void MinimizeIfFullscreen();

    // Main loop.
    void DeferDeleteWidget(Widget* widget);
    void FlushDeferredDeletes();
    void ResetTiming();
    void UpdateLag();

    // Window procedure and deferred messages.
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool ProcessDeferredMessages();
    void UpdateFocusState();
    void ClearKeyStates();
    // Where the cursor is over the game, in screen coordinates: the window's client origin
    // and the renderer's picture size.
    RECT GameScreenRect(HWND window);

    // Settings. A value name with '\\' names a sub-key: "Test3D\\RuntimeError".
    // FlushSettings is WriteToRegistry with the settings key held open throughout, so the
    // settings store writes its file once for all the values rather than once per value.
    void FlushSettings();
    // The game's settings key opened and held, so that the reads and writes until it closes
    // share one read of its file and one save; null without a key. A screen saver's is only
    // opened, never made.
    HKEY HoldSettingsKey();
    bool RegistryWrite(const std::string& valueName, DWORD type, const BYTE* data, DWORD size);
    bool RegistryWriteString(const std::string& valueName, const std::string& value) override;
    bool RegistryWriteInteger(const std::string& valueName, int value);
    bool RegistryWriteBoolean(const std::string& valueName, bool value);
    bool RegistryRead(const std::string& valueName, DWORD* type, BYTE* buffer, DWORD* size);
    bool RegistryReadInteger(const std::string& valueName, int* value);
    bool RegistryReadBoolean(const std::string& valueName, bool* value);

    // What the renderer, the images and the fonts read and report back.
    D3DInterface* GetRenderer() override { return mRenderer; }
    int GetScreenWidth() override { return mWidth; }
    int GetScreenHeight() override { return mHeight; }
    HWND GetMainWindow() override { return mMainWindow; }
    bool IsMinimized() override { return mMinimized; }
    void SetVSyncBroken(bool broken) override { mVSyncBroken = broken; }
    void SetMouseScaling(const Rect& source, const Rect& dest) override;

    // Screen modes, cursors and the worker threads.
    int InitDirect3D();
    // Where a window of the outer size goes on the work area: centred across at 38.2 % of
    // the free height, or at the preferred position (x of -1: none) kept 4 pixels inside.
    static POINT PlaceWindow(const RECT& workArea, int width, int height, int preferredX, int preferredY);
    // The game's mouse speed in full screen: the system speed, raised by 5 per unit that the
    // display enlarges the logical screen beyond 1.2 times, at most 20.
    static int DeriveGameMouseSpeed(int systemSpeed, double enlargement);
    // Tests: every renderer start's result goes through the filter (null: none).
    static void SetRendererResultForTesting(std::function<int(int result)> filter);

    // What EnforceCursor shows now: a custom image, which the renderer shows (drawn, or as a
    // system cursor), or else a system cursor (null: hidden).
    struct CursorChoice {
        Image* mImage = nullptr;
        HCURSOR mSystemCursor = nullptr;
    };
    CursorChoice ChooseCursor();
    void SetStretchFullscreen(bool stretch);
    void SetCursor(int number);
    int GetCursor();
    void ShowHiddenCursor();
    void EnableCustomCursors(bool enabled);
    void SetCursorImage(int number, Image* image);
    void SetCursorWidget(Widget* widget);
    void StartCursorThread();
    void StartLoadingThread();
    void WaitForLoadingThread();

    // Debug services.
    void TakeScreenshot();
    void DumpImages();
    void ShowVideoStats();

    // What one image holds, for the image dump and the video statistics.
    struct ImageMemory {
        int mWidth = 0;
        int mHeight = 0;
        int64_t mBitsBytes = 0;    // its pixels, or the words of its run-length cels
        int64_t mSurfaceBytes = 0; // its render-target surface
        int64_t mTextureBytes = 0; // its texture pieces
        bool mHasTextures = false;
        std::string mTextureFormat;    // "A8R8G8B8", "A4R4G4B4", or empty for another format
        bool mExternalSurface = false; // wraps a surface made elsewhere (the back buffer)
        std::string mName;
        int mSetIndex = 0; // place in the image set, for the dump's files
        int64_t Total() const { return mBitsBytes + mSurfaceBytes + mTextureBytes; }
    };
    // The dump's page: the images without an external surface, sorted in place by total,
    // largest first, then in set order; date is asctime's line.
    static std::string ImageDumpPage(std::vector<ImageMemory>* images, const std::string& date);
    static std::string VideoStatsText(const std::vector<ImageMemory>& images, int numSounds,
                                      int64_t availableTextureMemory, bool surfaceA8R8G8B8);
    // One above the largest n of the folder's "image<n>.png" files; 1 when there is none.
    static int NextScreenshotNumber(const std::string& folder);
    // The frame-rate or mouse-position overlay: brought up to date before a draw, then put
    // onto the screen image near its bottom right corner.
    void RenderOverlay();
    void DrawOverlay();
    static ImageMemory MemoryOf(Image* image);

    // A volume 0..1 as the setting stores it: hundredths, rounded, so that every stored value
    // reads back and is written back unchanged.
    static int VolumeToSetting(double volume);

    // The custom cursors' masks, 32 x 32, one bit per pixel (AND mask, then XOR mask).
    static void MakeHandCursorMasks(BYTE andMask[128], BYTE xorMask[128]);
    static void MakeDraggingCursorMasks(BYTE andMask[128], BYTE xorMask[128]);

private:
    KivoAppBase(const KivoAppBase&) = delete;
    KivoAppBase& operator=(const KivoAppBase&) = delete;

    void CheckIdlePause(unsigned int now);
    // ProcessDeferredMessages' handlers, one per kind of message (the mouse: moves and buttons).
    void OnMoveMessage(const DeferredMessage& msg);
    void OnSizeMessage(const DeferredMessage& msg);
    void OnActivateAppMessage();
    void OnKeyDownMessage(const DeferredMessage& msg);
    void OnTimerMessage(const DeferredMessage& msg);
    void OnMouseMessage(const DeferredMessage& msg);
    // The renderer and the sound manager's own classes plug in here.
    bool PresentFrame();
    void DestroyRenderer();
    SoundManager* CreateSoundManager(HWND window);
    void CursorThreadProc();
    void DeleteOverlay();
    void JoinLoadingThread();

    HMODULE mVersionLibrary = nullptr; // loaded at construction, freed at destruction
    HMODULE mDSoundLibrary = nullptr;
    std::thread mLoadingThread;
    std::thread mCursorThread;
    CriticalSection mPendingErrorLock;
    std::vector<std::string> mPendingErrors;  // guarded by mPendingErrorLock
    std::atomic<HWND> mCursorWindow{nullptr}; // the main window, as the cursor thread reads it
};

// The process's application; set by the constructor, cleared by the destructor.
extern KivoAppBase* gKivoApp;
// The program's instance handle, stored by the program entry.
extern HINSTANCE gHInstance;

// Appends one line to "ScrError.txt" in the working directory; the first line of a run
// truncates the file.
void LogScreenSaverError(const std::string& text);

// The screen-saver message filter, called first by the window procedure in screen-saver mode.
// True when the message is consumed and *result is to be returned.
bool ScreenSaverFilterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Forgets what the filter recorded (the cursor position, the moves, a close in progress).
void ResetScreenSaverFilter();
