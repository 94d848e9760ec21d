/*
 * Passes the profile code's requests on to the application, checking each time that there is one.
 */
#include "game/shell/MyProfileHost.h"

#include "engine/ConfirmMenu.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"

#include <algorithm>

std::filesystem::path MyProfileHost::GetSaveFolder() {
    // Without an application the result is an empty path.
    std::string folder = gGameApp ? gGameApp->GetSaveFolder() : std::string();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return std::filesystem::path(folder);
}

void MyProfileHost::SetPlayerName(const std::string& name) {
    // The base host is told first; the application's copy follows.
    ProfileHost::SetPlayerName(name);
    if (gGameApp) gGameApp->mPlayerName = name;
}

void MyProfileHost::OnSavingImpossible() {
    ProfileHost::OnSavingImpossible();
    if (!gGameApp || gGameApp->mShuttingDown) return;
    gGameApp->ShowMenu(new NoticeMenu("saving_impossible", nullptr, "menu"));
}
