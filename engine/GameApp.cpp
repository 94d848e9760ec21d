/*
 * Carries the application from start-up to shut-down: the constructor installs the hooks that
 * lower layers call, Init counts the loading steps and opens the logo or the title screen, and
 * LoadResources fills the tables on the loading thread. A loading step only raises a count and
 * sets a flag; UpdateFrames turns the flag into a redraw on the main thread. ShowNextSplash and
 * LoadingThreadCompleted meet at the title screen: whichever comes second tells it that loading is
 * done. Changes of focus reach the board and the active modal menu through one pause count.
 */
#include "engine/GameApp.h"

#include "base/Utilities.h"
#include "engine/AnimationStats.h"
#include "engine/Animator.h"
#include "engine/Assets.h"
#include "engine/Board.h"
#include "engine/ConfigStats.h"
#include "engine/ConfirmMenu.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "engine/DistributorScreen.h"
#include "engine/DynamicWidget.h"
#include "engine/Fonts.h"
#include "engine/LoadingStep.h"
#include "engine/Localization.h"
#include "engine/LogoScreen.h"
#include "engine/Menu.h"
#include "engine/Noise.h"
#include "engine/SoundPlayer.h"
#include "engine/TitleScreen.h"
#include "framework/ButtonWidget.h"
#include "framework/WidgetManager.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImagePrefetch.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureLimits.h"
#include "platform/win32/WinFolders.h"
#include "sound/MusicInterface.h"

#include <cstdint>
#include <vector>

GameApp* gGameApp = nullptr;

const char* const GameApp::kQuitWithoutSavingCode = BW_TYPED_CODE_QUIT;
const char* const GameApp::kReloadConstantsCode = BW_TYPED_CODE_RELOAD_CONSTANTS;

namespace {

// The position is the cursor number given to SetCursorImage, so the order matters: number 0, which
// ChangePauseCount selects, is "custom_pointer".
const char* const kCursorImages[] = {"custom_pointer", "custom_hand", "custom_dragging", "custom_text",
                                     "custom_no"};

// Reads the field at each call, because the hook is installed in the constructor, before Init
// makes the interface.
MusicInterface* VoiceInterface() {
    return gGameApp ? gGameApp->mVoiceInterface : nullptr;
}

void LoadingStep() {
    if (gGameApp) gGameApp->StepLoadingProgress();
}

bool AppPaused() {
    return gGameApp != nullptr && gGameApp->mPauseCount > 0;
}

Image* FindImageEntry(const std::string& name) {
    return Assets::FindImage(name).value_or(nullptr);
}

// The script word "notice-menu": a notice without owner in the font "menu".
Widget* ShowNotice(const std::string& textKey, RemovalListener* watcher) {
    if (!gGameApp) return nullptr;
    auto* notice = new NoticeMenu(textKey, nullptr, "menu");
    // Attached before the notice is shown, so the watcher is in place from the moment the notice
    // joins the tree.
    if (watcher) watcher->Attach(notice);
    gGameApp->ShowMenu(notice);
    return notice;
}

// An owner that is null or no Menu has no state to change, so the requested value is handed back
// as it came.
bool SetMenuEnabledModal(WidgetContainer* pauseOwner, bool enabled) {
    auto* menu = dynamic_cast<Menu*>(pauseOwner);
    return menu ? menu->SetEnabledModal(enabled) : enabled;
}

void InstallSeams(GameApp* app) {
    SetScriptServices(app);
    Assets::SetVoiceInterfaceSource(VoiceInterface);
    SetLoadingStepHook(LoadingStep);
    Animator::SetNoticeMenuHooks({ShowNotice, SetMenuEnabledModal});
    FontData::SetImageSource(&Assets::GetImageFile);
    ButtonWidget::SetTables(EngineButtonTables());
    WidgetContainer::SetAppPauseQuery(AppPaused);
}

// The script services are cleared only if they are still this application's; the other hooks are
// cleared whatever they hold.
void RemoveSeams(GameApp* app) {
    if (GetScriptServices() == app) SetScriptServices(nullptr);
    Assets::SetVoiceInterfaceSource(nullptr);
    SetLoadingStepHook(nullptr);
    Animator::SetNoticeMenuHooks({});
    FontData::SetImageSource(nullptr);
    ButtonWidget::SetTables({});
    WidgetContainer::SetAppPauseQuery(nullptr);
}

} // namespace

GameApp::GameApp(const std::string& productName, const std::string& version, int width, int height) {
    gGameApp = this;
    mProductName = productName;
    mTitle = productName;
    mProductVersion = version;
    mCompanyName = "Velmor";
    mRegistryKey = mCompanyName + "\\" + productName;
    mWidth = width;
    mHeight = height;
    mWindowed = false;
    mCustomCursors = true;
    mShowLogo = !mScreenSaverMode;
    // Any count above 1 skips both splashes: ShowNextSplash raises 100 to 101, which is past 2,
    // and makes the title screen.
    if (mScreenSaverMode) mSplashCounter = 100;
    InstallSeams(this);
}

GameApp::~GameApp() {
    // The loading thread fills the tables released here.
    WaitForLoadingThread();
    DropPrefetchedImages();
    for (int cursor = 0; cursor < static_cast<int>(std::size(kCursorImages)); ++cursor)
        mCursorImages[cursor] = nullptr; // they are assets, released below
    // Released while mVoiceInterface still exists and the hooks are still installed; both go
    // further down.
    Assets::ReleaseAll();
    Fonts::ReleaseAll();
    WriteDebugLog("Stopped Game", true);
    WriteDebugLog("", false);
    CloseDebugLog();
    DeleteBlendShaders();
    delete mSoundPlayer;
    mSoundPlayer = nullptr;
    delete mVoiceInterface;
    mVoiceInterface = nullptr;
    RemoveSeams(this);
    if (gGameApp == this) gGameApp = nullptr;
    mRegisteredMenus.clear();
    mClosingMenus.clear();
    mActiveModalMenu = nullptr;
    mTitleScreen = nullptr;
    mBoard = nullptr;
}

void GameApp::UpdateFrames() {
    if (mSoundPlayer) mSoundPlayer->Update();
    // The exchange clears the flag as it reads it, so several steps between two updates cost one
    // redraw. Without a title screen the flag is dropped, but the steps stay counted.
    if (mLoadingStepped.exchange(false) && mTitleScreen) mTitleScreen->MarkDirty();
    KivoAppBase::UpdateFrames();
}

// If no title screen exists yet, only mLoadingComplete is set, and ShowNextSplash calls
// OnLoadingDone when it makes one. After a shutdown request neither happens.
void GameApp::LoadingThreadCompleted() {
    KivoAppBase::LoadingThreadCompleted();
    if (mShutdownRequested) return;
    // The title screen may go in its hook (a screen saver hands over at once); it is deleted
    // only after the update.
    if (TitleScreen* title = mTitleScreen) {
        title->OnLoadingDone();
        title->MarkDirty();
    }
    mLoadingComplete = true;
}

void GameApp::LoadingThreadProc() {
    LoadResources();
}

void GameApp::WriteToRegistry() {
    KivoAppBase::WriteToRegistry();
    // A screen saver run leaves the stored voice volume as it was.
    if (mScreenSaverMode) return;
    RegistryWriteInteger("VoiceVolume", VolumeToSetting(mVoiceVolume));
}

void GameApp::ReadFromRegistry() {
    KivoAppBase::ReadFromRegistry();
    int value = 0;
    // The setting is in hundredths: a stored 85 gives 0.85. Without a stored value the field keeps
    // what it had.
    if (!mRegistryKey.empty() && RegistryReadInteger("VoiceVolume", &value)) mVoiceVolume = value / 100.0;
}

void GameApp::Init() {
    KivoAppBase::Init();
    if (mShuttingDown) return;
    // Set again here, so a screen saver mode switched on after construction also skips the logo
    // and the splashes.
    if (mScreenSaverMode) {
        mShowLogo = false;
        mSplashCounter = 100;
    }

    mSoundPlayer = new SoundPlayer(this);
    if (!mVoiceInterface) mVoiceInterface = CreateMusicInterface(mInvisibleWindow);
    // Reading the registry sets only the field; this call carries the value to the interface.
    SetVoiceVolume(mVoiceVolume);
    // The music interface's own volume; the player's music volume is applied again once the
    // loading thread has loaded the music.
    if (mMusicInterface) mMusicInterface->SetVolume(1.0);

    int assets = 0;
    {
        Assets firstPass(true);
        assets = firstPass.mCount;
    }
    // Follows the first pass over the assets, since the pictures are looked up in the asset table.
    // A name without an entry gives a null picture.
    for (int cursor = 0; cursor < static_cast<int>(std::size(kCursorImages)); ++cursor)
        SetCursorImage(cursor, FindImageEntry(kCursorImages[cursor]));

    int fonts = 0;
    {
        Fonts firstPass(true);
        fonts = firstPass.mCount;
    }
    int scripts = 0;
    {
        AnimationStats library(true);
        scripts = library.mCount;
    }
    InitNoiseTables();

    // The last 1 is the step LoadResources reports itself after the constants; fonts and aliases
    // report their own. With 20 assets, 5 fonts, 10 scripts and no steps of the game, the total is
    // 36. A step added on one side must be added on the other, or the bar ends early or late.
    mLoadingTotal = CountLoadSteps() + scripts + fonts + assets + 1;
    mLoadingComplete = false;

    if (mShowLogo) {
        ShowMenu(new LogoScreen());
    } else {
        mSplashCounter = 100;
        ShowNextSplash();
    }
}

void GameApp::ReadConfigHook() {
    ConfigStats config;
}

void GameApp::PreDisplayHook() {
    // The window and the device take the main thread a while; the first pass then finds its
    // pictures decoded, and the splashes are ready when the logo is clicked away. The pass
    // takes its pictures in order, and three threads share them out in that order. The lists
    // are read on those threads: before the window is made, the main thread only starts them.
    const bool splashes = !mScreenSaverMode && mSplashCounter < 2;
    // The flag is captured by value, so the list is built on another thread without reading this
    // object's fields.
    PrefetchListedImages(
        [splashes] {
            std::vector<std::string> files = Assets::FirstPassImageFiles();
            if (splashes) files.insert(files.end(), {"splash", "splash2"});
            return files;
        },
        3);
    // The image fonts' glyph sheets are most of the loading thread's work.
    PrefetchListedImages(Fonts::ImageFontFiles);
}

void GameApp::PostRendererInitHook() {
    RebuildBlendShaders();
}

void GameApp::PlaySamplePan(int id, int minUpdates) {
    PlaySoundById(id, minUpdates);
}

void GameApp::Mute(bool automatic) {
    KivoAppBase::Mute(automatic);
    // Follows the base call, so the voice volume is worked out from the mute count the base
    // leaves. The same order holds in Unmute, where voices stay at 0 while the count is above
    // zero.
    SetVoiceVolume(mVoiceVolume);
    if (mVoiceInterface) mVoiceInterface->PauseAllMusic();
}

void GameApp::Unmute(bool automatic) {
    KivoAppBase::Unmute(automatic);
    SetVoiceVolume(mVoiceVolume);
    if (mVoiceInterface) mVoiceInterface->ResumeAllMusic();
}

void GameApp::GotFocus() {
    KivoAppBase::GotFocus();
    ChangePauseCount(false);
}

void GameApp::LostFocus() {
    KivoAppBase::LostFocus();
    ChangePauseCount(true);
}

void GameApp::CreateBoard() {
    // Cleared so that later updates and loading steps no longer reach the title screen through
    // this pointer.
    mTitleScreen = nullptr;
    Assets::ReleaseIntro();
}

void GameApp::PauseMusic() {
    if (mMusicInterface) mMusicInterface->PauseAllMusic();
}

void GameApp::ResumeMusic() {
    if (mMusicInterface) mMusicInterface->ResumeAllMusic();
}

ButtonWidget* GameApp::CreateButton(int, int, const std::string&) {
    return nullptr;
}

ButtonWidget* GameApp::CreateCenteredButton(int, int, const std::string&) {
    return nullptr;
}

Widget* GameApp::CreateScreenTransition(Menu* menu) {
    return menu;
}

void GameApp::HandleTypedCode(const std::string& code) {
    if (code == kQuitWithoutSavingCode) {
        // Must come before Shutdown, so the flag is already down when the closing starts.
        mSaveOnExit = false;
        Shutdown();
    } else if (code == kReloadConstantsCode) {
        Constants::Reload();
        // What was read from the old table is read again.
        DynamicWidget::ForgetOpacityThreshold();
        ButtonWidget::SetTables(ButtonWidget::Tables());
    }
}

std::string GameApp::GetScriptVariable(const std::string& name) {
    if (name == "support-shader") return gShadersSupported ? "1" : "0";
    if (name == "mouse-x") return FormatString("%d", mWidgetManager->mLastMouseX);
    if (name == "mouse-y") return FormatString("%d", mWidgetManager->mLastMouseY);
    if (name == "debug" || name == "mac") return "0";
    return std::string();
}

// Null is ignored, which ShowNextSplash relies on if the game makes no title screen. The dialog's
// id is the widget's own, the one CloseQueuedMenus later closes it by.
void GameApp::ShowMenu(Widget* menu) {
    if (menu) AddDialog(menu->mId, menu);
}

void GameApp::RegisterMenu(Menu* menu) {
    mRegisteredMenus.push_back(menu);
}

void GameApp::UnregisterMenu(Menu* menu) {
    mRegisteredMenus.remove(menu);
    // A menu queued for closing that left by itself is not closed again later.
    mClosingMenus.remove(menu);
    // Only the loss of the active modal menu moves the focus, and it goes to the menu that
    // registered last among those left.
    if (mActiveModalMenu != menu) return;
    mActiveModalMenu = nullptr;
    if (!mRegisteredMenus.empty()) mWidgetManager->SetFocus(mRegisteredMenus.back());
}

// The old menu is switched off before the new one is switched on, so two are not active at once.
// Null just switches the old one off.
void GameApp::SetActiveModalMenu(Menu* menu) {
    if (mActiveModalMenu) mActiveModalMenu->SetActive(false);
    mActiveModalMenu = menu;
    if (menu) menu->SetActive(true);
}

// Moves every registered menu ahead of those already queued and leaves the registered list empty:
// with B and C registered and A queued, the queue becomes B, C, A. Menus that register afterwards
// are not part of this closing.
void GameApp::QueueMenusForClosing() {
    mClosingMenus.splice(mClosingMenus.begin(), mRegisteredMenus);
}

void GameApp::CloseQueuedMenus() {
    // Closing a menu unregisters it, which edits the list.
    std::vector<int> ids;
    for (Menu* menu : mClosingMenus)
        ids.push_back(menu->mId);
    // Emptied before the closings, so a menu queued while they run waits for the next call.
    mClosingMenus.clear();
    for (int id : ids)
        KillDialogById(id);
}

void GameApp::StepLoadingProgress() {
    // Counted before the flag is set, so an update that sees the flag also finds this step in the
    // count.
    ++mLoadingDone;
    mLoadingStepped = true;
}

// The folder is worked out once and kept. An override wins over the common application data
// folder; if neither gives a path, the result is empty and nothing is kept, so the next call tries
// again.
std::string GameApp::GetSaveFolder() {
    if (!mSaveFolder.empty()) return mSaveFolder;
    std::string folder = GetDataFolderOverride();
    if (folder.empty()) {
        char common[MAX_PATH] = {};
        if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                             common) == S_OK)
            folder = StripTrailingSeparator(common) + "\\" + mCompanyName + "\\" + mProductName + "\\";
    }
    if (folder.empty()) return folder;
    CreateFolderPath(folder);
    GrantEveryoneAccess(folder);
    mSaveFolder = folder;
    return mSaveFolder;
}

void GameApp::PlayVoice(int id) {
    if (mVoiceInterface) mVoiceInterface->PlayMusic(id, 0, true);
}

// The wanted volume is kept even while muted and only the interface gets 0, so Unmute can restore
// it from the field.
void GameApp::SetVoiceVolume(double volume) {
    mVoiceVolume = volume;
    if (mVoiceInterface) mVoiceInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void GameApp::PlaySoundById(int id, int minUpdates) {
    if (mSoundPlayer) mSoundPlayer->Play(id, minUpdates);
}

void GameApp::StartSoundLoop(int id) {
    if (mSoundPlayer) mSoundPlayer->StartLoop(id);
}

void GameApp::StopSoundLoop(int id) {
    if (mSoundPlayer) mSoundPlayer->StopLoop(id);
}

// From 0 the calls go to "splash" (1), "splash2" (2) and the title screen (3).
void GameApp::ShowNextSplash() {
    ++mSplashCounter;
    if (mSplashCounter > 2) {
        // The start-up road is over: what was decoded ahead and not taken is not wanted.
        DropPrefetchedImages();
        mTitleScreen = CreateTitleScreen();
        TitleScreen* title = mTitleScreen;
        ShowMenu(title);
        // Loading ended before this screen existed, so LoadingThreadCompleted had nobody to tell.
        if (title && mLoadingComplete) title->OnLoadingDone();
        return;
    }
    auto* splash = new DistributorScreen(mSplashCounter == 1 ? "splash" : "splash2");
    if (!splash->HasImage()) {
        // Never shown: the road goes on to what comes after it.
        delete splash;
        // The counter has already moved on, so the recursion ends: with both pictures absent, one
        // call runs from 1 through 3 to the title screen.
        ShowNextSplash();
        return;
    }
    ShowMenu(splash);
}

// Pauses nest: after two calls with true, the board and the modal menu run again only after two
// with false. A false at zero changes nothing, so the count never goes negative.
void GameApp::ChangePauseCount(bool pause) {
    if ((mScreenSaverMode && mPreviewParent) || !mPauseOnFocusLoss) return;
    if (pause) {
        ++mPauseCount;
        SetCursor(0);
    } else if (mPauseCount > 0) {
        --mPauseCount;
    }
    if (mBoard) mBoard->Pause(mPauseCount > 0);
    if (mActiveModalMenu) mActiveModalMenu->SetActive(mPauseCount == 0);
}

void GameApp::LoadResources() {
    { Assets secondPass(false); }
    // Applied again because the music has only now been loaded with the assets.
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
    { Fonts secondPass(false); }
    { Constants constants; }
    StepLoadingProgress();
    { AnimationStats library(false); }
    mLoggingEnabled = DebugLogWanted();
    OpenDebugLog(mLoggingEnabled, mProductName);
    WriteDebugLog(FormatString("Started %s, version %s", mProductName.c_str(), mProductVersion.c_str()),
                  true);
}

void GameApp::RebuildBlendShaders() {
    // The old programs go first, since the new ones take over their map entries. A program that
    // does not load leaves its mode without an entry.
    DeleteBlendShaders();
    if (ShaderProgram* overlay = LoadShaderProgram("overlay")) mBlendShaders[kDrawModeOverlay] = overlay;
    if (ShaderProgram* softLight = LoadShaderProgram("softlight"))
        mBlendShaders[kDrawModeSoftLight] = softLight;
    Graphics::sDrawModePrograms = &mBlendShaders;
}

void GameApp::DeleteBlendShaders() {
    // Graphics holds a pointer to this map, so it is detached before the programs are deleted, and
    // only if it still points here.
    if (Graphics::sDrawModePrograms == &mBlendShaders) Graphics::sDrawModePrograms = nullptr;
    for (const auto& [mode, program] : mBlendShaders)
        delete program;
    mBlendShaders.clear();
}

void PlaySoundByName(const std::string& name) {
    if (gKivoApp) gKivoApp->PlaySamplePan(GetSoundId(name), 0);
}

void MakeImageGrey(Image* image) {
    std::uint32_t* bits = image ? image->GetBits() : nullptr;
    if (!bits) return;
    const size_t count = static_cast<size_t>(image->mWidth) * static_cast<size_t>(image->mHeight);
    for (size_t i = 0; i < count; ++i) {
        const std::uint32_t p = bits[i];
        // The weights add up to 256, so the shift by 8 keeps the result within 0 to 255: white
        // stays 255, and pure red gives 77 * 255 >> 8 = 76.
        const std::uint32_t grey = (77 * ((p >> 16) & 0xFF) + 151 * ((p >> 8) & 0xFF) + 28 * (p & 0xFF)) >> 8;
        bits[i] = (p & 0xFF000000u) | grey << 16 | grey << 8 | grey;
    }
    image->BitsChanged();
}
