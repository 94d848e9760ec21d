/*
 * Shows a localized sentence with a number in it and keeps two counters behind it. SetCount starts
 * both at the same value; after that ItemFound lowers only the number on screen and ItemDone only
 * the number that decides completion, so the text can run ahead of IsComplete. A change of text is
 * stored in mShownText and marked dirty, and Draw reads it from there.
 */
#include "game/scenes/HudCountdownList.h"

#include "base/Utilities.h"
#include "engine/Constants.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

HudCountdownList::HudCountdownList(const std::string& textKey)
    : PassiveWidget(0, 0, nullptr, false), mFormat(GetLocalizedString(textKey)) {
    mWidth = GetConstantInt("countdown-list-width");
    mHeight = GetConstantInt("countdown-list-height");
}

HudCountdownList::~HudCountdownList() {
    NotifyRemoval(mId);
}

void HudCountdownList::RemovedFromParent(WidgetContainer* parent) {
    NotifyRemoval(mId);
    PassiveWidget::RemovedFromParent(parent);
}

void HudCountdownList::Format() {
    mShownText = FormatChecked(mFormat, {mShownCount});
    MarkDirty();
}

void HudCountdownList::SetCount(int count) {
    mShownCount = count;
    mRemaining = count;
    Format();
}

// The counters stay as they are, so a later ItemFound with a count above 0 brings the sentence
// back.
void HudCountdownList::SetText(const std::string& textKey) {
    mShownText = GetLocalizedString(textKey);
    MarkDirty();
}

void HudCountdownList::ItemFound(const std::string&) {
    if (mShownCount <= 0) return;
    --mShownCount;
    Format();
}

// Stays true on further calls once 0 is reached.
bool HudCountdownList::ItemDone() {
    if (mRemaining > 0) --mRemaining;
    return mRemaining == 0;
}

bool HudCountdownList::IsComplete() {
    return mRemaining == 0;
}

void HudCountdownList::Draw(Graphics* g) {
    PassiveWidget::Draw(g);
    Font* font = FindFont("dialog");
    if (font == nullptr || mShownText.empty()) return;
    g->SetFont(font);
    g->SetColor(Color(255, 255, 255));
    int widest = 0;
    // The wrapped block is measured first: in a box 200 wide, a widest line of 120 starts at 40.
    const int height = g->GetWordWrappedHeight(mWidth, mShownText, -1, &widest);
    g->WriteWordWrapped(mShownText, (mWidth - widest) / 2, font->GetAscent() + (mHeight - height) / 2,
                        mWidth);
}
