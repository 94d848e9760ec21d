/*
 * Holds a script at its build word until the load is done, then has the new content built once.
 * HandleScriptCommand and OnLoadingDone share mLoadingDone and the wait state, so whichever comes
 * second calls Build.
 */
#include "game/effects/LoadingTransition.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/Script.h"
#include "framework/KivoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"

LoadingTransition::LoadingTransition(const std::string& scriptName, bool takeScreenshot,
                                     std::function<void(LoadingTransition&)> build)
    : OverlayAnimation(scriptName), mBuild(std::move(build)) {
    if (!takeScreenshot || gKivoApp == nullptr || gKivoApp->mRenderer == nullptr) return;
    if (Image* picture = gKivoApp->mRenderer->CaptureScreen()) {
        // Its texture now, before a loader competes for the device and for memory: the first
        // frame of the transition then only draws it.
        gKivoApp->mRenderer->EnsureTextures(picture);
        auto* screenshot = new DynamicWidget(0, 0, picture, 1.0f);
        screenshot->mOwnsImage = true;
        AddObject("screenshot", screenshot);
    }
}

int LoadingTransition::HandleScriptCommand(const ScriptCommand& command) {
    if (command.mWord != kBuildWord) return 0;
    if (!mLoadingDone) {
        mWaitState = kWaitLoading;
        return 1;
    }
    Build();
    return 2;
}

void LoadingTransition::OnLoadingDone() {
    mLoadingDone = true;
    // If the script has not reached the word yet, the flag alone is left for HandleScriptCommand
    // to find.
    if (mWaitState != kWaitLoading) return;
    Build();
    // Runs on only after Build, so the commands behind the word find the objects it registered.
    Run(true);
}

void LoadingTransition::Build() {
    if (mBuilt) return;
    // Set before the call, so a Build reached from inside mBuild returns at once.
    mBuilt = true;
    if (mBuild) mBuild(*this);
}

void LoadingTransition::OnScriptFinished() {
    if (!mBuilt)
        DebugLogLine(FormatString("The loading transition \"%s\" ended without building what was loaded",
                                  mScript != nullptr ? mScript->mName.c_str() : ""));
    OverlayAnimation::OnScriptFinished();
}
