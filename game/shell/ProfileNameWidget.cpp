/*
 * Shows one profile slot, with mLabel serving both as the button's text and as the buffer for the
 * typed name. mEmpty says which of the two it holds, a localized prompt or a real name, so typing
 * does not append to a prompt. BeginEdit and EndEdit switch the look, and KeyChar edits the label
 * until Enter hands over to the owner.
 */
#include "game/shell/ProfileNameWidget.h"

#include "engine/Assets.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "game/shell/GameTexts.h"
#include "game/shell/PlayerName.h"
#include "game/shell/PlayerSelectMenu.h"
#include "graphics/Image.h"

namespace {

constexpr char kBackspace = 8;
constexpr char kEnter = 13;

} // namespace

ProfileNameWidget::ProfileNameWidget(int x, int y, const std::string& name, PlayerSelectMenu* owner)
    : ButtonWidget(owner), mEmpty(name.empty()), mOwner(owner) {
    SetFont(FindFont("menu"));
    mLabel = mEmpty ? GetLocalizedString(GameTexts::kNoProfile.mKey) : name;
    mUpImage = GetImageByName("ProfileButtonUp");
    mOverImage = GetImageByName("ProfileButtonOver");
    mDownImage = GetImageByName("ProfileButtonDown");
    mHandCursor = true;
    mLabelOffsetX = mLabelOffsetY = 0;
    // With x 400 and a picture 200 wide the left edge is at 300; without the picture the row is 0
    // by 0.
    const int width = mUpImage ? mUpImage->mWidth : 0;
    const int height = mUpImage ? mUpImage->mHeight : 0;
    Resize(static_cast<float>(x - width / 2), static_cast<float>(y), width, height);
}

void ProfileNameWidget::BeginEdit() {
    mUpImage = mOverImage = mDownImage;
    if (mEmpty) mLabel = GetLocalizedString(GameTexts::kEnterName.mKey);
    MarkDirty();
}

void ProfileNameWidget::EndEdit() {
    mUpImage = GetImageByName("ProfileButtonUp");
    mOverImage = GetImageByName("ProfileButtonOver");
    if (mEmpty) mLabel = GetLocalizedString(GameTexts::kNoProfile.mKey);
    MarkDirty();
}

void ProfileNameWidget::SetClearedAndClose() {
    mEmpty = true;
    EndEdit();
}

void ProfileNameWidget::Remove() {
    EndEdit();
}

void ProfileNameWidget::KeyChar(char c) {
    // The prompt is not part of the name.
    if (mEmpty) mLabel.clear();
    if (IsAllowedNameChar(mLabel, c)) {
        mLabel += c;
        mEmpty = false;
    } else if (c == kBackspace) {
        if (!mLabel.empty()) mLabel.pop_back();
        // Deleting the last letter makes the row empty again, so the next key clears the prompt
        // put back below.
        mEmpty = mLabel.empty();
    } else if (c == kEnter) {
        // The commit may end the naming; the row then shows what EndEdit gave it.
        if (mOwner) mOwner->CommitName();
    }
    if (mLabel.empty()) mLabel = GetLocalizedString(GameTexts::kEnterName.mKey);
    MarkDirty();
}
