#include "framework/KivoAppBase.h"

KivoAppBase* gKivoApp = nullptr;

bool KivoAppBase::sIdlePaused = false;
bool KivoAppBase::sDeviceLost = false;
unsigned int KivoAppBase::sLastDeviceRecreateTick = 0;
unsigned int KivoAppBase::sLastIdleCheckTick = 0;
unsigned int KivoAppBase::sLastIdleSettingsTick = 0;
unsigned int KivoAppBase::sIdleTimeout = 60000;
bool KivoAppBase::sScreenSaverEnabled = true;
unsigned int KivoAppBase::sLastMonitorPowerTick = 0;

KivoAppBase::KivoAppBase() {
    InitializeCriticalSection(&mAppLock);
    gKivoApp = this;
    mStartTick = GetTickCount();
    mLastDrawTick = mNextDrawTick = timeGetTime();
}

KivoAppBase::~KivoAppBase() {
    if (gKivoApp == this) gKivoApp = nullptr;
    DeleteCriticalSection(&mAppLock);
}

void KivoAppBase::KeyDown(int) {}
bool KivoAppBase::Process(bool) { return true; }
void KivoAppBase::UpdateFrames() {}
bool KivoAppBase::DoUpdateFrames() { return true; }
void KivoAppBase::UpdateFramesSmooth(float) {}
void KivoAppBase::MakeWindow() {}
void KivoAppBase::EnforceCursor() {}
void KivoAppBase::LoadingThreadCompleted() {}
MusicInterface* KivoAppBase::CreateMusicInterface(HWND) { return nullptr; }
void KivoAppBase::WriteToRegistry() {}
void KivoAppBase::ReadFromRegistry() {}
void KivoAppBase::URLOpenFailed(const std::string&) { mUrlOpenPending = false; }
void KivoAppBase::URLOpenSucceeded(const std::string&) { mUrlOpenPending = false; }
bool KivoAppBase::OpenURL(const std::string&, bool) { return false; }
std::string KivoAppBase::GetProductVersion(const std::string&) { return std::string(); }
void KivoAppBase::CrashOccurred() { mCrashed = true; }
std::string KivoAppBase::GetCrashInfoText() { return std::string(); }
void KivoAppBase::Shutdown() {}
void KivoAppBase::ParseCommandLine() {}
void KivoAppBase::SplitCommandLine(const std::string&) {}
void KivoAppBase::HandleCommandLineParam(const std::string&, const std::string&) {}
void KivoAppBase::HandleNotifyMessage(WPARAM, LPARAM) {}
void KivoAppBase::HandleAlreadyRunning() {}
void KivoAppBase::Start() {}
void KivoAppBase::Init() {}
void KivoAppBase::PlaySamplePan(int, int) {}
void KivoAppBase::PlaySample(int) {}
double KivoAppBase::GetMasterVolume() { return 1.0; }
double KivoAppBase::GetMusicVolume() { return mMusicVolume; }
double KivoAppBase::GetSfxVolume() { return mSfxVolume; }
bool KivoAppBase::IsMuted() { return mMuteCount > 0; }
void KivoAppBase::SetMasterVolume(double) {}
void KivoAppBase::SetMusicVolume(double volume) { mMusicVolume = volume; }
void KivoAppBase::SetSfxVolume(double volume) { mSfxVolume = volume; }
void KivoAppBase::Mute(bool) {}
void KivoAppBase::Unmute(bool) {}
int KivoAppBase::GetMouseSpeed() { return mGameMouseSpeed; }
void KivoAppBase::SetMouseSpeed(int speed) { mGameMouseSpeed = speed; }
void KivoAppBase::ApplyMouseSpeed(bool) {}
double KivoAppBase::GetLoadingThreadProgress() { return mLoaded ? 1.0 : 0.0; }
Image* KivoAppBase::GetImage(const std::string&, bool, int, int, unsigned int) { return nullptr; }
void KivoAppBase::SwitchScreenMode(bool, bool) {}
void KivoAppBase::ReapplyScreenMode() {}
Widget* KivoAppBase::GetDialog(int) { return nullptr; }
bool KivoAppBase::AddDialogWidget(Widget*) { return false; }
bool KivoAppBase::AddDialog(int, Widget*) { return false; }
bool KivoAppBase::KillDialogWidget(Widget*) { return false; }
bool KivoAppBase::KillDialogById(int) { return false; }
bool KivoAppBase::KillDialog(int, bool, bool) { return false; }
int KivoAppBase::GetDialogCount() { return static_cast<int>(mDialogsById.size()); }
void KivoAppBase::GotFocus() {}
void KivoAppBase::LostFocus() {}
bool KivoAppBase::IsAltKeyUsed(int character) { return character == '\r' || character == ' '; }
bool KivoAppBase::DebugKeyDown(int) { return false; }
bool KivoAppBase::DrawIfDirty() { return false; }
void KivoAppBase::Redraw() {}
void KivoAppBase::MainLoop() {}
bool KivoAppBase::UpdateAppStep(bool* updated) {
    if (updated) *updated = false;
    return !mLeaveLoops;
}
bool KivoAppBase::UpdateApp() { return false; }

void KivoAppBase::AddImage(Image* image) {
    EnterCriticalSection(&mAppLock);
    mImageSet.insert(image);
    LeaveCriticalSection(&mAppLock);
}

void KivoAppBase::RemoveImage(Image* image) {
    EnterCriticalSection(&mAppLock);
    mImageSet.erase(image);
    LeaveCriticalSection(&mAppLock);
}

Image* KivoAppBase::CopyImage(Image*) { return nullptr; }
void KivoAppBase::CopyToClipboard(const std::string&) {}
std::string KivoAppBase::GetClipboard() { return std::string(); }
bool KivoAppBase::ReadBufferFromFile(Buffer*) { return false; }
int KivoAppBase::MsgBox(const std::string&, const std::string&) { return 1; }
void KivoAppBase::ShowFatalError(const std::string&) {}
void KivoAppBase::AfterMessageBox() {}
void KivoAppBase::ExitProcess(int exitCode) { ::ExitProcess(static_cast<UINT>(exitCode)); }
void KivoAppBase::RestoreDisplay() {}
void KivoAppBase::MinimizeIfFullscreen() {}
void KivoAppBase::DeferDeleteWidget(Widget* widget) { mDeferredDeletes.push_back({mStepDepth, widget}); }
void KivoAppBase::FlushDeferredDeletes() {}
void KivoAppBase::ResetTiming() {
    mLag = 0;
    mLastLagTick = timeGetTime();
}
void KivoAppBase::UpdateLag() {}
LRESULT KivoAppBase::WindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
LRESULT KivoAppBase::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return gKivoApp ? gKivoApp->WindowProc(window, message, wParam, lParam) : 0;
}
bool KivoAppBase::ProcessDeferredMessages() { return false; }
void KivoAppBase::UpdateFocusState() {}
void KivoAppBase::ClearKeyStates() {
    mControlDown = false;
    mAltDown = false;
}
bool KivoAppBase::RegistryWrite(const std::string&, DWORD, const BYTE*, DWORD) { return false; }
bool KivoAppBase::RegistryWriteString(const std::string&, const std::string&) { return false; }
bool KivoAppBase::RegistryWriteInteger(const std::string&, int) { return false; }
bool KivoAppBase::RegistryWriteBoolean(const std::string&, bool) { return false; }
bool KivoAppBase::RegistryRead(const std::string&, DWORD*, BYTE*, DWORD*) { return false; }
bool KivoAppBase::RegistryReadInteger(const std::string&, int*) { return false; }
bool KivoAppBase::RegistryReadBoolean(const std::string&, bool*) { return false; }
int KivoAppBase::InitDirect3D() { return 0; }
void KivoAppBase::SetStretchFullscreen(bool stretch) { mStretchFullscreen = stretch; }
void KivoAppBase::SetCursor(int number) { mCursorNumber = number; }
int KivoAppBase::GetCursor() { return mCursorNumber; }
void KivoAppBase::ShowHiddenCursor() {}
void KivoAppBase::EnableCustomCursors(bool enabled) { mCustomCursors = enabled; }
void KivoAppBase::SetCursorImage(int, Image*) {}
void KivoAppBase::SetCursorWidget(Widget*) {}
void KivoAppBase::StartCursorThread() {}
void KivoAppBase::StartLoadingThread() {}
void KivoAppBase::WaitForLoadingThread() {}
void KivoAppBase::TakeScreenshot() {}
void KivoAppBase::DumpImages() {}
void KivoAppBase::ShowVideoStats() {}

void LogScreenSaverError(const std::string&) {}
bool ScreenSaverFilterMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
