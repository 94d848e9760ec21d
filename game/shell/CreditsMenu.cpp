#include "game/shell/CreditsMenu.h"

#include "base/Utilities.h"
#include "engine/GameApp.h"
#include "engine/Localization.h"
#include "game/shell/GameTexts.h"
#include "game/shell/PlayerState.h"
#include "game/shell/ProfileManager.h"

CreditsMenu::CreditsMenu() : AmbientSceneMenu("credits") {
    ProfileManager::Save();
    const PlayTime time = gCurrentPlayerState ? gCurrentPlayerState->mPlayTime : PlayTime();
    // The text is data: it may ask for other values than the two integers given.
    SetVariable("time", FormatChecked(GetLocalizedString(GameTexts::kElapsedTime.mKey),
                                      {time.mHours, time.mMinutes}));
    SetVariable("version", gGameApp ? gGameApp->mProductVersion : std::string());
}
