/*
 * Runs library scripts without a visible window or audible sound and reports their state as text.
 * The constructor installs process-wide hooks and a hidden window, Load fills the process-wide
 * tables from a content folder, Start puts one root widget into the tree, and each Update advances
 * the services, widgets and sound by one step. Hooks and tables are shared by the whole process
 * and reset by the destructor, so two runners must not live at once.
 */
#include "engine/ScriptRunner.h"

#include "base/PakInterface.h"
#include "base/Utilities.h"
#include "engine/AnimationStats.h"
#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "engine/ScriptServices.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/FontData.h"
#include "graphics/Image.h"
#include "platform/audio/AudioOutput.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinUser.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
// One 10 ms update of the output.
constexpr int kAudioFramesPerUpdate = AudioOutput::kRate / 100;

// The voice source is a lambda without captures and finds the runner's voices through this
// pointer; mVoices owns them.
MusicInterface* gVoices = nullptr;

// The image fonts' layer images, by path; the engine application keeps its own.
std::map<std::string, std::unique_ptr<Image>> gFontImages;

// Loads a path once and keeps ownership, so the pointer handed out is good until ForgetTables. A
// load that gave null is tried again at the next request.
Image* FontImage(const std::string& path, const std::string&) {
    std::unique_ptr<Image>& image = gFontImages[path];
    if (!image) image.reset(gKivoApp->GetImage(path, true, 1, 1, 0));
    return image.get();
}

LRESULT CALLBACK RunnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

SDL_Window* NoWindow(HWND) {
    return nullptr;
}

const char* WindowClassName() {
    // The static makes the registration happen once per process, as a second one under the same
    // name would fail.
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = RunnerWindowProc;
        windowClass.lpszClassName = "ScriptRunnerWindow";
        return RegisterClassA(&windowClass) != 0;
    }();
    return registered ? "ScriptRunnerWindow" : "";
}

// Forgets the root when it goes, whoever removes it.
class RootWatch : public RemovalListener {
public:
    explicit RootWatch(AnimationWidget** root) : mRoot(root) {}
    void OnWidgetRemoved(int) override { *mRoot = nullptr; }

private:
    AnimationWidget** mRoot;
};

void SetIfUnset(const char* name, const char* value) {
    // A value already in the environment wins.
    if (std::getenv(name) == nullptr) setenv(name, value, 0);
}

// Deletes every script, so the callers first remove all widgets that may be running one. The fonts
// go before the layer images they were given as plain pointers.
void ForgetTables() {
    ResetScripts();
    Fonts::ReleaseAll();
    gFontImages.clear();
    Assets::ReleaseAll();
    Assets::ResetTables();
    gIntConstants.clear();
    gRealConstants.clear();
    gColorConstants.clear();
    gLocalizedTexts.clear();
}

// Up to six significant digits without trailing zeros: 0.5 gives "0.5" and 100 gives "100".
std::string Number(float value) {
    return FormatString("%g", static_cast<double>(value));
}

} // namespace

void ScriptRunner::UseHeadlessEnvironment() {
    SetIfUnset("SDL_VIDEODRIVER", "offscreen");
    SetIfUnset("SDL_AUDIODRIVER", "dummy");
    SetIfUnset("BRINDLEWICK_NO_MESSAGE_BOX", "1");
    SetIfUnset("BRINDLEWICK_DEBUG_OUTPUT", "1");
}

ScriptRunner::ScriptRunner() : ScriptRunner(std::make_unique<KivoAppBase>()) {}

ScriptRunner::ScriptRunner(std::unique_ptr<KivoAppBase> app) : mApp(std::move(app)) {
    std::error_code error;
    // Load changes the current folder of the process; the destructor returns to this one.
    mStartFolder = std::filesystem::current_path(error).string();
    AudioOutput::Shared().SelectBackEnd(AudioOutput::BackEnd::Null);
    D3D9SetAdapters({});
    // Frames stay in memory: nothing shows them.
    D3D9SetWindowResolver(NoWindow);
    mRootWatch = std::make_unique<RootWatch>(&mRoot);
    mApp->mWidth = kScreenWidth;
    mApp->mHeight = kScreenHeight;
    mApp->mWidgetManager->SetMouseScaling(Rect{0, 0, kScreenWidth, kScreenHeight},
                                          Rect{0, 0, kScreenWidth, kScreenHeight});
    // Comes before the sound manager, which takes the window's handle.
    StartRenderer();
    mApp->mSoundManager = new DSoundManager(static_cast<HWND>(mWindow));
    mApp->mMusicInterface = new MusicInterface(); // silent
    mVoices = std::make_unique<MusicInterface>();
    gVoices = mVoices.get();
    Assets::SetVoiceInterfaceSource([] { return gVoices; });
    FontData::SetImageSource(FontImage);
    mServices = std::make_unique<RunnerScriptServices>(mApp.get());
    SetScriptServices(mServices.get());
    ButtonWidget::SetTables(EngineButtonTables());
}

// Takes things down in order of use: widgets while their scripts and services still exist, then
// the hooks that lead to the runner's own objects, then the application, and only then the window
// its renderer draws to.
ScriptRunner::~ScriptRunner() {
    RemoveRoot();
    mApp->mWidgetManager->RemoveAllWidgets(true, false);
    mApp->FlushDeferredDeletes();
    ButtonWidget::SetTables(ButtonTables{});
    SetScriptServices(nullptr);
    mServices.reset(); // its looping sounds go with the sound manager
    // The images go while the renderer is still there.
    ForgetTables();
    Assets::SetVoiceInterfaceSource(nullptr);
    FontData::SetImageSource(nullptr);
    gVoices = nullptr;
    mApp.reset(); // with its renderer, sound manager and music interface
    if (mWindow != nullptr) DestroyWindow(static_cast<HWND>(mWindow));
    D3D9SetWindowResolver(nullptr);
    mPak.reset();
    std::error_code error;
    if (!mStartFolder.empty()) std::filesystem::current_path(mStartFolder, error);
}

void ScriptRunner::StartRenderer() {
    HWND window = CreateWindowExA(0, WindowClassName(), "script-run", WS_POPUP, 0, 0, kScreenWidth,
                                  kScreenHeight, nullptr, nullptr, nullptr, nullptr);
    mWindow = window;
    if (window == nullptr) return;
    auto* renderer = new D3DInterface(mApp.get());
    mApp->mRenderer = renderer;
    // Without a device the scripts still run; only what they would draw is missing.
    if (renderer->Init(window, true, false) != RESULT_OK) {
        // Set before Init, so it must be taken back on failure, or the application would keep a
        // deleted renderer.
        mApp->mRenderer = nullptr;
        delete renderer;
    }
}

// The old content is dropped before the folder is checked, so a failed Load leaves no earlier
// library to run. A relative folder is taken from the current one: after a successful Load of "a",
// "b" means "a/b".
bool ScriptRunner::Load(const std::string& folder, std::string* error) {
    RemoveRoot();
    // Widgets a script put beside its root (a launched script, a replacement) run scripts
    // of the library too: none may outlive it.
    mApp->mWidgetManager->RemoveAllWidgets(true, false);
    mApp->FlushDeferredDeletes();
    ForgetTables();
    mPak.reset();
    std::error_code failure;
    if (!std::filesystem::is_directory(folder, failure)) {
        if (error != nullptr) *error = folder + " is not a folder";
        return false;
    }
    std::filesystem::current_path(folder, failure);
    if (failure) {
        if (error != nullptr) *error = folder + " cannot be entered: " + failure.message();
        return false;
    }
    if (std::filesystem::is_regular_file("main.pak", failure)) {
        mPak = std::make_unique<PakInterface>();
        mPak->AddPakFile("main.pak");
    }
    // Only a probe: Parser skips a missing file silently, so without it a wrong folder would seem
    // to load.
    PakFileHandle* libraryFile = PakFile::Open("properties/animations.xml");
    if (libraryFile == nullptr) {
        if (error != nullptr)
            *error = folder + " is not a content folder: it has no properties/animations.xml";
        return false;
    }
    PakFile::Close(libraryFile);

    // These readers are needed only while they load; what they read stays in the tables that
    // ForgetTables empties.
    Assets first(true);
    Assets second(false);
    Fonts countFonts(true);
    Fonts fonts(false);
    Constants constants;
    Localization texts;
    texts.LoadFile("localization.xml");
    AnimationStats library(false);
    return true;
}

AnimationWidget* ScriptRunner::Start(const std::string& scriptName) {
    return Start(new AnimationWidget(scriptName, 0, 0, 0));
}

// Replaces the running root and restarts the update count; a null root only clears. The result is
// mRoot, not root, because a widget removed while being added has already been forgotten by the
// watch, and the caller then gets null.
AnimationWidget* ScriptRunner::Start(AnimationWidget* root) {
    RemoveRoot();
    mUpdates = 0;
    if (root == nullptr) return nullptr;
    mRoot = root;
    mRootWatch->Attach(root);
    mApp->mWidgetManager->AddWidget(root);
    return mRoot;
}

void ScriptRunner::RemoveRoot() {
    if (mRoot != nullptr) {
        AnimationWidget* root = mRoot;
        mRoot = nullptr;
        // Detached first, so that no notice from this widget can clear the root Start sets next.
        root->DetachRemovalListener();
        root->Remove();
    }
    // Also needed without a root, since one that removed itself may still await deletion.
    mApp->FlushDeferredDeletes();
}

void ScriptRunner::Update() {
    mServices->Update();
    mApp->UpdateFrames();
    mApp->UpdateFramesSmooth(1.0f);
    mApp->FlushDeferredDeletes();
    // The silent output plays one update's worth, so sounds end in step with the updates.
    std::vector<int16_t> mix(static_cast<size_t>(kAudioFramesPerUpdate * AudioOutput::kChannels));
    // The samples are thrown away; rendering them is what moves the sounds on. At a rate of 48000,
    // for instance, one update is 480 frames.
    AudioOutput::Shared().Render(mix.data(), kAudioFramesPerUpdate);
    ++mUpdates;
}

void ScriptRunner::Update(int count) {
    for (int i = 0; i < count; ++i)
        Update();
}

std::string ScriptRunner::Describe() const {
    std::string text = FormatString("after update %d: ", mUpdates);
    if (mRoot == nullptr) return text + "the root widget is gone\n";
    // The wait state matters only for an unfinished script; kRunning is printed as "stopped".
    if (mRoot->IsFinished())
        text += "finished\n";
    else if (mRoot->mWaitState != Animator::kRunning)
        text += FormatString("waiting (state %d)\n", mRoot->mWaitState);
    else
        text += "stopped\n";
    for (const auto& [name, value] : mRoot->mVariables)
        text += "  variable " + name + " = " + value + "\n";
    for (const auto& [name, widget] : mRoot->mObjects) {
        text += "  object " + name + ": x=" + Number(widget->mX) + " y=" + Number(widget->mY) +
                FormatString(" width=%d height=%d", widget->mWidth, widget->mHeight);
        // Only a DynamicWidget has these values; other objects end after their size.
        if (const auto* dynamic = dynamic_cast<const DynamicWidget*>(widget)) {
            text += " opacity=" + Number(dynamic->mOpacity) + " angle=" + Number(dynamic->mAngle) +
                    " scale=" + Number(dynamic->mScaleX) + "," + Number(dynamic->mScaleY) +
                    FormatString(" frame=%d", dynamic->mImageStrip.frame);
        }
        if (!widget->mVisible) text += " hidden";
        text += "\n";
    }
    return text;
}
