/*
 * Makes one of a player's universes current and writes the whole state as XML, appending to the
 * caller's string.
 */
#include "game/shell/PlayerState.h"

#include "game/shell/ProfileXmlWriter.h"

PlayerState* gCurrentPlayerState = nullptr;

void PlayerState::SelectUniverse(int index) {
    if (index < 0 || index >= kUniverseCount) return;
    mUniverseIndex = index;
    gCurrentUniverse = &mUniverses[index];
}

void PlayerState::ToXml(std::string& out) const {
    ProfileXmlWriter xml(out);
    xml.Open("state");
    xml.Flag("beat", mBeat);
    xml.Int("expert", mExpert);
    xml.Int("best-time", mBestTime);
    xml.Int("walkthrough-page", mWalkthroughPage);
    xml.Attributes(mPlayTime.FormatAttributes());
    // The attributes belong to the start tag, so they all come before this call.
    xml.EndStart();
    for (const std::string& card : mCards) {
        xml.Open("card");
        xml.Text("name", card);
        xml.EndEmpty();
    }
    for (const std::string& achievement : mAchievements) {
        xml.Open("achievement");
        xml.Text("name", achievement);
        xml.EndEmpty();
    }
    // Both universes are written in array order, because the reader tells them apart by position
    // alone.
    for (const Universe& universe : mUniverses)
        universe.ToXml(out);
    xml.Close("state");
}
