/*
 * Shows a watched integer that is followed rather than copied: each Update reads it through its
 * reference, moves mShown towards it and formats the text again only when the two differed. Draw
 * uses that stored text and reads no reference.
 */
#include "engine/NumericalTextWidget.h"

#include "base/Utilities.h"
#include "engine/Fonts.h"
#include "engine/TextLabel.h"
#include "engine/ValueReferences.h"
#include "framework/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

#include <cstdint>

NumericalTextWidget::NumericalTextWidget(int x, int y, int justification, const std::string& fontName,
                                         const std::string& format, int watchedReference, int step)
    : DynamicWidget(x, y, nullptr, 1.0f), mFormat(format), mFontName(fontName), mJustification(justification),
      mWatched(watchedReference), mShown(ReadIntReference(watchedReference)), mStep(step) {
    mText = FormatChecked(mFormat, {mShown});
    const Font* font = FindFont(fontName);
    mWidth = 0;
    mHeight = font != nullptr ? font->GetHeight() : 0;
}

void NumericalTextWidget::Update() {
    DynamicWidget::Update();
    const int target = ReadIntReference(mWatched);
    // Still true on the update that reaches the target. From 10 to 25 by steps of 10 it shows 20,
    // then 25, and only the following update clears the flag.
    mChanged = target != mShown;
    if (!mChanged) return;
    if (mStep <= 0) {
        mShown = target;
    } else {
        // In 64 bits: a step toward a number near either end of the int range cannot overflow.
        const std::int64_t shown = mShown;
        // The min and max stop the last step at the target instead of overshooting it.
        const std::int64_t next = target > mShown ? std::min<std::int64_t>(shown + mStep, target)
                                                  : std::max<std::int64_t>(shown - mStep, target);
        mShown = static_cast<int>(next);
    }
    mText = FormatChecked(mFormat, {mShown});
    if (mManager != nullptr) mManager->MarkDirty();
}

void NumericalTextWidget::Draw(Graphics* g) {
    // Must come first, since the next line uses the font of g for the baseline.
    if (!PrepareTextDraw(g, mFontName, mOpacity)) return;
    g->WriteString(mText, 0, g->GetFont()->GetAscent(), 0, mJustification);
}
