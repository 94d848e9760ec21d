/*
 * Runs a clickable button: mouse events and disabling go through UpdateState, which picks the
 * label's font, while Update moves mFade and Draw chooses the picture from the hover, press,
 * disabled and fade values it finds. Default sounds, fade steps and the label font come from one
 * set of lookups shared by all buttons, so SetTables has to run before buttons are made. The
 * listener is called straight from the event handlers and from Update, with the widget's id.
 */
#include "framework/ButtonWidget.h"

#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/SysFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
ButtonTables gTables;

// 256 is above every alpha: the constant has not been read yet.
constexpr int kThresholdUnread = 256;
int gOpacityThreshold = kThresholdUnread;

// Repeated steps such as 0.1 leave a residue of rounding; a fade that close to its end is
// at its end, so five steps of 0.1 take 0.5 all the way down.
constexpr double kFadeEpsilon = 1e-9;

// Calling an empty std::function throws, so an unset lookup is tested first and gives T's empty
// value instead.
template <typename T> T Lookup(const std::function<T(const std::string&)>& lookup, const std::string& name) {
    return lookup ? lookup(name) : T{};
}

// A button that is not under a manager yet has no application of its own and falls back on the
// global one.
KivoAppBase* AppOf(const Widget* widget) {
    if (widget->mManager != nullptr && widget->mManager->mApp != nullptr) return widget->mManager->mApp;
    return gKivoApp;
}

// The product is truncated: 0.5 gives alpha 127.
Color White(double alpha) {
    return Color(255, 255, 255, static_cast<int>(alpha * 255));
}
} // namespace

void ButtonWidget::SetTables(ButtonTables tables) {
    gTables = std::move(tables);
    // The cached threshold came from the old tables, so the next per-pixel test has to look it up
    // again.
    gOpacityThreshold = kThresholdUnread;
}

const ButtonTables& ButtonWidget::Tables() {
    return gTables;
}

ButtonWidget::ButtonWidget(ButtonListener* listener) {
    InitDefaults();
    // Set after InitDefaults, which clears the listener.
    mListener = listener;
}

ButtonWidget* ButtonWidget::ButtonWidgetWithImages(const std::string& label, int x, int y, Image* up,
                                                   Image* down, Image* over, Image* disabled) {
    auto* button = new ButtonWidget();
    button->SetLabelAndImages(up, label, x, y, down, over, disabled);
    return button;
}

ButtonWidget* ButtonWidget::ButtonWidgetFromAssets(int x, int y, const std::string& baseName,
                                                   const std::string& label, bool localize) {
    auto* button = new ButtonWidget();
    const std::string text = localize ? Lookup(gTables.localized, label) : label;
    button->SetLabelAndImages(
        Lookup(gTables.image, baseName + "Up"), text, x, y, Lookup(gTables.image, baseName + "Down"),
        Lookup(gTables.image, baseName + "Over"), Lookup(gTables.image, baseName + "Disabled"));
    return button;
}

ButtonWidget::~ButtonWidget() {
    ClearStateFonts();
    DetachRemovalListener();
}

// Nulling the slots lets this run again without a double delete. mCurrentFont may still point at a
// deleted font afterwards, so a button that lives on must reset it, as InitDefaults does.
void ButtonWidget::ClearStateFonts() {
    for (Font*& font : mStateFonts) {
        delete font;
        font = nullptr;
    }
}

void ButtonWidget::InitDefaults() {
    mFade = 0;
    mCurrentFont = nullptr;
    mJustification = 0;
    mUpImage = mOverImage = mDownImage = mDisabledImage = nullptr;
    mListener = nullptr;
    // A name missing from the table gives 0, which means no gradual fade in that direction.
    mFadeOutStep = Lookup(gTables.real, "button_fade_out");
    mFadeInStep = Lookup(gTables.real, "button_fade_in");
    mSoundsOn = true;
    mState = kStateNormal;
    mWrapWidth = 0;
    mLabelOffsetX = mLabelOffsetY = 0;
    mPressedLabelShiftX = mPressedLabelShiftY = 1;
    mPressedImageShift = 1;
    mHandCursor = true;
    mPerPixelHitTest = false;
    // Applying the defaults again must not leak the fonts the button owns.
    ClearStateFonts();
    mHighlightSound = Lookup(gTables.sound, "Highlight");
    mPressSound = Lookup(gTables.sound, "Button");
}

void ButtonWidget::SetLabelAndImages(Image* up, const std::string& label, int x, int y, Image* down,
                                     Image* over, Image* disabled) {
    // Has to come first: it wipes the label font, the images and also the listener, so a listener
    // is set after this call.
    InitDefaults();
    // The button is in the normal state here, so this also sets mCurrentFont, which the size of an
    // image-less button is measured with below.
    SetFont(Lookup(gTables.font, "button"));
    mLabel = label;
    mUpImage = up;
    mOverImage = over;
    mDownImage = down;
    mDisabledImage = disabled;
    int width = 0;
    int height = 0;
    Image* first = up != nullptr ? up : over != nullptr ? over : down != nullptr ? down : disabled;
    if (first != nullptr) {
        width = first->GetWidth();
        height = first->GetHeight();
    } else if (mCurrentFont != nullptr && !mLabel.empty()) {
        width = mCurrentFont->StringWidth(mLabel);
        height = mCurrentFont->GetHeight();
    }
    // Halving is in whole pixels: x = 200 with a width of 101 puts the left edge at 150.
    Resize(static_cast<float>(x - width / 2), static_cast<float>(y), width, height);
}

void ButtonWidget::SetFont(Font* font) {
    SetStateFont(font, kStateNormal);
}

void ButtonWidget::SetStateFont(Font* font, int state) {
    // The state indexes mStateFonts, so values outside 0 to 3 are ignored.
    if (state < kStateNormal || state > kStateDisabled) return;
    delete mStateFonts[state];
    mStateFonts[state] = font != nullptr ? font->Duplicate() : nullptr;
    // The font just deleted may have been the current one, so mCurrentFont has to follow the slot.
    // A null font leaves it null, and Draw then supplies the fallback for a label.
    if (state == mState) {
        mCurrentFont = mStateFonts[state];
        MarkDirty();
    }
    // A state that was passed over for want of a font may be reachable now.
    UpdateState();
}

bool ButtonWidget::IsButtonDown() {
    return mIsDown && mIsOver && !mDisabled;
}

// Disabled wins over pressed, and pressed over hovered. Being held down counts as pressed only
// while the pointer is also over the button.
void ButtonWidget::UpdateState() {
    int target = mState;
    if (mDisabled)
        target = kStateDisabled;
    else if (mIsDown && mIsOver)
        target = kStateDown;
    else if (mIsOver)
        target = kStateOver;
    else
        target = kStateNormal;
    // A state without a font is not entered, so mState tells which font is in use and may lag
    // behind the mouse. A button with just the normal font stays in kStateNormal while hovered;
    // Draw therefore picks its images from the flags instead.
    if (target == mState || mStateFonts[target] == nullptr) return;
    mState = target;
    mCurrentFont = mStateFonts[target];
    MarkDirty();
}

void ButtonWidget::MouseEnter() {
    if (mSoundsOn && !mDisabled)
        if (KivoAppBase* app = AppOf(this)) app->PlaySample(mHighlightSound);
    // Without a fade-in the over image appears at once. A fade left at, say, 0.4 would make Draw
    // blend the two images instead.
    if (mFadeInStep == 0 && mFade > 0) mFade = 0;
    UpdateState();
    if (mIsDown || mOverImage != nullptr) MarkDirty();
    if (mListener != nullptr) mListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave() {
    // Without a fade-out the up image returns at once, rather than at the next update.
    if (mFadeOutStep == 0 && mFade > 0) mFade = 0;
    UpdateState();
    if (mIsDown || mOverImage != nullptr) MarkDirty();
    if (mListener != nullptr) mListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y) {
    if (mListener != nullptr) mListener->ButtonMouseMove(mId, x, y);
}

// Another mouse button cancels the press: mIsDown is cleared and neither the sound nor the
// listener is reached.
void ButtonWidget::MouseDown(int, int, int button, int clicks) {
    if (button != 0) {
        mIsDown = false;
        return;
    }
    if (mSoundsOn && !mDisabled)
        if (KivoAppBase* app = AppOf(this)) app->PlaySample(mPressSound);
    if (mListener != nullptr) mListener->ButtonPress(mId, clicks);
    UpdateState();
    MarkDirty();
}

void ButtonWidget::MouseUp(int, int, int button, int) {
    if (button != 0) return;
    // A release counts as a click only over the button and while the manager has focus, so
    // dragging off before letting go cancels it.
    if (mIsOver && mManager != nullptr && mManager->mHasFocus && mListener != nullptr)
        mListener->ButtonDepress(mId);
    UpdateState();
    MarkDirty();
}

// Sends the listener a tick on each update while the button is held under the pointer, then moves
// the fade one step. With a step of 0.25 a full fade takes four updates. A button held down with
// the pointer dragged off matches neither fade branch, so its fade stands still until the release
// or the pointer's return.
void ButtonWidget::Update() {
    Widget::Update();
    if (mIsDown && mIsOver && mListener != nullptr) mListener->ButtonDownTick(mId);
    if (!mIsDown && !mIsOver) {
        if (mFade > 0) {
            // A step of zero or less ends the fade in this update.
            mFade = mFadeOutStep <= 0 ? 0 : mFade - mFadeOutStep;
            if (mFade < kFadeEpsilon) mFade = 0;
            MarkDirty();
        }
    } else if (mIsOver && mFadeInStep > 0 && mFade < 1) {
        mFade += mFadeInStep;
        if (mFade > 1 - kFadeEpsilon) mFade = 1;
        MarkDirty();
    }
}

void ButtonWidget::SetDisabled(bool disabled) {
    Widget::SetDisabled(disabled);
    UpdateState();
    // The state may not have changed for want of a disabled font, yet the picture still does.
    if (mDisabledImage != nullptr) MarkDirty();
}

void ButtonWidget::AddedToParent(WidgetContainer* parent) {
    Widget::AddedToParent(parent);
    // A parent that is itself a ButtonListener becomes the listener, unless one was set before.
    // For other parents the cast gives null and the button stays without one.
    if (mListener == nullptr) mListener = dynamic_cast<ButtonListener*>(parent);
}

void ButtonWidget::RemovedFromParent(WidgetContainer* parent) {
    NotifyRemoval(mId);
    // Clears a listener set by hand as well, so a button added again takes its new parent unless
    // it is given another one first.
    mListener = nullptr;
    Widget::RemovedFromParent(parent);
}

bool ButtonWidget::IsPointVisible(float x, float y) {
    if (!Widget::IsPointVisible(x, y)) return false;
    if (!mPerPixelHitTest) return true;
    Image* image = mUpImage != nullptr     ? mUpImage
                   : mOverImage != nullptr ? mOverImage
                   : mDownImage != nullptr ? mDownImage
                                           : mDisabledImage;
    // Nothing to test against: the rectangle decides.
    if (image == nullptr) return true;
    // Read at the first per-pixel test and kept until SetTables. Without an entry it is 0, so any
    // pixel that is not fully transparent can be hit.
    if (gOpacityThreshold == kThresholdUnread)
        gOpacityThreshold = Lookup(gTables.integer, "opacity_threshold");
    const int column = static_cast<int>(x);
    const int row = static_cast<int>(y);
    // The widget may be larger than its image: outside the image there is nothing to hit.
    if (column >= image->GetWidth() || row >= image->GetHeight()) return false;
    const std::uint32_t* bits = image->GetBits();
    if (bits == nullptr) return true;
    // Alpha is the top byte of the pixel. The comparison is strict: with a threshold of 128, alpha
    // 128 misses and 129 hits.
    const int alpha = static_cast<int>(bits[row * image->GetWidth() + column] >> 24);
    return alpha > gOpacityThreshold;
}

// Draws the up image weighted by 1 - mFade and the over image by mFade into the offscreen image.
// At mFade = 0.25 their alphas are 191 and 63. mOverImage must not be null; the up image may be.
void ButtonWidget::DrawCrossFade(Graphics* g, int overX, int overY) {
    // Put back at the end, so that the clip and colour set here do not reach the label drawn next.
    const GraphicsState saved = *g;
    // The box below is worked out from the translation alone, so it is not used under a transform.
    if (!g->mDrawState.mHasTransform) {
        // The scratch image comes back only where the clip lets draws go: the two pictures'
        // pixels, with one to spare round them, in place of the whole screen.
        int left = overX, top = overY;
        int right = overX + mOverImage->GetWidth(), bottom = overY + mOverImage->GetHeight();
        if (mUpImage != nullptr) {
            left = std::min(left, 0);
            top = std::min(top, 0);
            right = std::max(right, mUpImage->GetWidth());
            bottom = std::max(bottom, mUpImage->GetHeight());
        }
        // Rounds outwards in screen pixels, then returns to local coordinates. With mTransX =
        // 10.5, a span from 0 to 20 becomes -1.5 to 21.5, which is 9 to 32 on the screen.
        const float x = std::floor(g->mTransX + static_cast<float>(left)) - 1.0f - g->mTransX;
        const float y = std::floor(g->mTransY + static_cast<float>(top)) - 1.0f - g->mTransY;
        const float x1 = std::ceil(g->mTransX + static_cast<float>(right)) + 1.0f - g->mTransX;
        const float y1 = std::ceil(g->mTransY + static_cast<float>(bottom)) + 1.0f - g->mTransY;
        g->ClipRect(x, y, x1 - x, y1 - y);
    }
    g->SetColorizeImages(true);
    g->SetOffscreen(true);
    if (mUpImage != nullptr) {
        g->SetColor(White(1 - mFade));
        g->DrawImage(mUpImage, 0, 0);
    }
    g->SetColor(White(mFade));
    g->DrawImage(mOverImage, overX, overY);
    g->CopyState(saved);
}

void ButtonWidget::Draw(Graphics* g) {
    if (mCurrentFont == nullptr && !mLabel.empty()) {
        // Made once and kept, so later draws that find no current font reuse it.
        if (!mFallbackFont) {
            KivoAppBase* app = AppOf(this);
            if (app != nullptr)
                mFallbackFont = std::make_unique<SysFont>(app, "Arial Unicode MS", 10);
            else
                mFallbackFont = std::make_unique<SysFont>("Arial Unicode MS", 10, false, false, false);
        }
        mCurrentFont = mFallbackFont.get();
    }
    g->SetFont(mCurrentFont);
    const bool pressed = mIsDown && mIsOver && !mDisabled;

    const int wrap = mWrapWidth < 0 ? 4096 : mWrapWidth == 0 ? mWidth : mWrapWidth;
    int labelX = 0;
    int labelY = 0;
    if (mCurrentFont != nullptr && !mLabel.empty()) {
        // Places the wrap box in the button: for a width of 100 and a wrap of 60, centred gives
        // 20, right gives 40 and left gives 0. A box wider than the button gets a negative x when
        // centred, overhanging both sides equally.
        labelX = mJustification == 0 ? (mWidth - wrap) / 2 : mJustification == 1 ? mWidth - wrap : 0;
        const int textHeight = g->GetWordWrappedHeight(wrap, mLabel);
        const int ascent = mCurrentFont->GetAscent();
        // Finds the baseline of the first line, then raises it by half of the text's extra height.
        // With ascent 12 and height 30 it is (12 + 27) / 2 = 19; a second line of 15 pixels moves
        // it up by 7 to 12, if there is no ascent padding or offset.
        labelY = (ascent + (mHeight - ascent / 6 - 1)) / 2 + mLabelOffsetY -
                 (textHeight - mCurrentFont->GetHeight() + mCurrentFont->GetAscentPadding()) / 2;
    }
    labelX += mLabelOffsetX;

    const int shift = mPressedImageShift;
    if (!pressed) {
        if (mDisabled && mDisabledImage != nullptr) {
            g->DrawImage(mDisabledImage, 0, 0);
        } else if ((mFade > 0 || (mIsOver && mFadeInStep != 0)) && mOverImage != nullptr) {
            if (mFade < 1)
                DrawCrossFade(g, 0, 0);
            else
                g->DrawImage(mOverImage, 0, 0);
        } else if ((mIsOver || mIsDown) && mOverImage != nullptr) {
            g->DrawImage(mOverImage, 0, 0);
        } else if (mUpImage != nullptr) {
            g->DrawImage(mUpImage, 0, 0);
        }
    } else {
        if (mDownImage != nullptr) {
            g->DrawImage(mDownImage, 0, 0);
        } else if (mOverImage != nullptr) {
            // A press during a fade keeps blending, with only the over image shifted. At a fade of
            // 0 the over image is shown whole, so the press is seen at once.
            if (mFade > 0 && mFade < 1 && mUpImage != nullptr)
                DrawCrossFade(g, shift, shift);
            else
                g->DrawImage(mOverImage, shift, shift);
        } else if (mUpImage != nullptr) {
            g->DrawImage(mUpImage, shift, shift);
        }
        labelX += mPressedLabelShiftX;
        labelY += mPressedLabelShiftY;
    }
    if (!mLabel.empty()) {
        g->SetColor(Color(255, 255, 255, 255));
        g->WriteWordWrapped(mLabel, labelX, labelY, wrap, -1, mJustification);
    }
}
