/*
 * Runs the update and draw walks over the widget tree and turns mouse, keyboard and focus events
 * into calls on single widgets. Walks start from flags built by InitWalkFlags, and drawing
 * collects overlay requests that are flushed by priority. Mouse events are hit tested to a hover
 * widget and, from a press on, go to a capture widget; key events go to the focus widget. Modal
 * layers can take hover, capture and focus away from widgets lying below them. All of these are
 * plain pointers, so the Forget methods must clear them before a widget is freed.
 */
#include "framework/WidgetManager.h"

#include "framework/ClickListener.h"
#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetDrawWatch.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr int kButtonLeft = 1;
constexpr int kButtonRight = 2;
constexpr int kButtonMiddle = 4;
constexpr int kCursorNone = 11;
constexpr int kKeyCount = 255;

// The sign of a click count carries the button: 2 (a left double click) gives bit 1, -1 gives bit
// 2 and 0 gives bit 4.
int ButtonBit(int clickCount) {
    return clickCount > 0 ? kButtonLeft : clickCount < 0 ? kButtonRight : kButtonMiddle;
}

// Rounds toward zero, so both 0.9 and -0.9 become 0.
int Trunc(float v) {
    return static_cast<int>(v);
}
} // namespace

WidgetManager::WidgetManager(KivoAppBase* app) : mApp(app) {
    mManager = this;
}

WidgetManager::~WidgetManager() {
    // Removing a child calls back into the manager (forgetting, dirty flag, modal layers), so
    // the tree goes while every member is still alive rather than in the base destructor.
    RemoveAllWidgets(false, false);
}

bool WidgetManager::UpdateFrame() {
    WidgetFlagsState state;
    InitWalkFlags(&state);
    ++mUpdateCount;
    // Stamps the manager with the number of this walk before it starts, so that it counts as
    // already updated; a further Update on the manager would raise mUpdateCount, the number the
    // widgets compare with.
    mLastUpdateCount = mUpdateCount;
    UpdateAll(&state);
    return mDirty;
}

bool WidgetManager::UpdateFrameSmooth(float steps) {
    WidgetFlagsState state;
    InitWalkFlags(&state);
    ++mSmoothWalkCount;
    mLastSmoothCount = mSmoothWalkCount;
    UpdateSmoothAll(&state, steps);
    return mDirty;
}

bool WidgetManager::DrawScreen() {
    // Without a screen image (no renderer yet, or between device recreations) the change is
    // kept for the first draw that has one.
    if (!mDirty || mScreenImage == nullptr) return false;
    WidgetFlagsState state;
    InitWalkFlags(&state);
    // INT_MAX stands for no overlay pending. Both values are reset together because DeferOverlay
    // only ever lowers the priority.
    mLowestOverlayPriority = INT_MAX;
    mDeferredOverlays.clear();

    mScreenImage->Clear();
    const WidgetDrawWatch screen(WidgetDrawWatch::Span::kScreen, this);
    Graphics g(mScreenImage);
    // The unshifted context is published here, since FlushDeferredOverlays applies the game
    // rectangle's offset itself; publishing the shifted one would move overlays twice.
    mCurrentGraphics = &g;
    Graphics shifted(g);
    shifted.Translate(static_cast<float>(-mMouseGameRect.x), static_cast<float>(-mMouseGameRect.y));

    WalkChildren([&](Widget* child) {
        // Children are visited bottom to top, so those before the modal widget draw with the
        // below-modal flags and it and those after it with the above-modal flags.
        if (child == mModalWidget) state.mReachedModal = true;
        if (child->mVisible) {
            Graphics childGraphics(shifted);
            childGraphics.Translate(child->mX, child->mY);
            child->DrawAll(&state, &childGraphics);
        }
    });

    // INT_MAX as the limit drains every remaining request. This must come before mCurrentGraphics
    // is cleared, because the flush does nothing without it.
    FlushDeferredOverlays(INT_MAX);
    mCurrentGraphics = nullptr;
    // Cleared last, so a change marked while drawing counts as covered by this draw.
    mDirty = false;
    return true;
}

void WidgetManager::DrawWidgetsTo(Graphics* g) {
    // Also used while a draw is in progress (a menu capturing the screen behind it), so the
    // outer draw's context comes back afterwards.
    Graphics* outer = mCurrentGraphics;
    mCurrentGraphics = g;
    const WidgetDrawWatch elsewhere(WidgetDrawWatch::Span::kElsewhere, nullptr);
    WidgetFlagsState state;
    InitWalkFlags(&state);
    // Iterates over a copy, so drawing may change mChildren without disturbing the loop; a child
    // whose mParent is no longer this manager is skipped.
    const std::vector<Widget*> children(mChildren.begin(), mChildren.end());
    for (Widget* child : children) {
        if (child->mParent != this || !child->mVisible) continue;
        Graphics childGraphics(*g);
        childGraphics.Translate(child->mX, child->mY);
        child->DrawAll(&state, &childGraphics);
    }
    mCurrentGraphics = outer;
}

// The caller owns the returned image; the manager keeps no pointer to it.
Image* WidgetManager::RenderToImage(Widget* widget) {
    Image* image = new Image(false);
    DrawWidgetToImage(image, widget);
    return image;
}

// The widget's own mX and mY are not applied, so its top left corner lands on the image's (0, 0).
// The context is switched for the duration, so overlays flushed meanwhile go to this image, and is
// then put back for a draw already in progress.
void WidgetManager::DrawWidgetToImage(Image* image, Widget* widget) {
    if (image == nullptr || widget == nullptr) return;
    image->Create(widget->mWidth, widget->mHeight);
    // Create leaves the pixels undefined; what the widget leaves transparent must be so.
    image->Clear();
    Graphics g(image);
    Graphics* outer = mCurrentGraphics;
    mCurrentGraphics = &g;
    const WidgetDrawWatch elsewhere(WidgetDrawWatch::Span::kElsewhere, nullptr);
    WidgetFlagsState state;
    InitWalkFlags(&state);
    widget->DrawAll(&state, &g);
    mCurrentGraphics = outer;
}

void WidgetManager::DeferOverlay(Widget* widget, int priority) {
    if (widget == nullptr) return;
    mDeferredOverlays.push_back({widget, priority});
    mLowestOverlayPriority = std::min(mLowestOverlayPriority, priority);
}

// Draws overlays in rising priority, one priority per pass, and in request order within a pass.
// With requests 5, 2, 5 the first pass draws the 2 and finds next = 5; the second draws both 5s,
// finds nothing more and clears the list. With a limit of 5 it returns after the first pass and
// keeps 5 as the lowest priority for a later flush.
void WidgetManager::FlushDeferredOverlays(int limit) {
    if (mCurrentGraphics == nullptr) return;
    for (;;) {
        int next = INT_MAX;
        // Requests made while drawing join the same flush, so the length is read anew.
        for (size_t i = 0; i < mDeferredOverlays.size(); ++i) {
            // Copied, because drawing the overlay can add requests and reallocate the vector.
            const DeferredOverlay entry = mDeferredOverlays[i];
            if (entry.widget == nullptr) continue;
            if (entry.priority == mLowestOverlayPriority) {
                // Blanked before drawing, so a nested flush cannot draw the same request again.
                // The entry stays in place to keep the indices of the running loop valid.
                mDeferredOverlays[i].widget = nullptr;
                Graphics g(*mCurrentGraphics);
                g.Translate(static_cast<float>(-mMouseGameRect.x), static_cast<float>(-mMouseGameRect.y));
                const WidgetPoint p = entry.widget->GetAbsolutePosition();
                g.Translate(p.x, p.y);
                const WidgetDrawWatch drawing(WidgetDrawWatch::Span::kWidget, entry.widget);
                entry.widget->DrawOverlayAt(&g, entry.priority);
            } else if (entry.priority < next) {
                next = entry.priority;
            }
        }
        mLowestOverlayPriority = next;
        if (next == INT_MAX) {
            mDeferredOverlays.clear();
            return;
        }
        if (next >= limit) return;
    }
}

void WidgetManager::EnterWidget(Widget* widget) {
    widget->mIsOver = true;
    if (widget->mHandCursor) widget->ShowHandCursor(true);
    widget->MouseEnter();
}

// The hand cursor is not withdrawn while the application's cursor is kCursorNone, so leaving a
// widget does not make a hidden cursor reappear.
void WidgetManager::LeaveWidget(Widget* widget) {
    widget->mIsOver = false;
    if (widget->mHandCursor && (mApp == nullptr || mApp->GetCursor() != kCursorNone))
        widget->ShowHandCursor(false);
    widget->MouseLeave();
}

// The pointer is cleared before the widget is told, so a MouseLeave handler that causes another
// leave does not get a second call.
void WidgetManager::LeaveOverWidget() {
    Widget* old = mOverWidget;
    mOverWidget = nullptr;
    if (old != nullptr) LeaveWidget(old);
}

Widget* WidgetManager::FindWidgetAt(float x, float y, float* outX, float* outY) {
    return HitTest(x, y, GetWidgetFlags(), outX, outY);
}

// A disabled widget yields null rather than whatever lies under it, so it still shields the
// widgets below. The output coordinates may be set even when the result is null.
Widget* WidgetManager::GetWidgetAt(float x, float y, float* outX, float* outY) {
    Widget* widget = FindWidgetAt(x, y, outX, outY);
    return widget != nullptr && widget->mDisabled ? nullptr : widget;
}

// Moves the hover to the widget at this point: leave the old one, enter the new one, then send it
// a move. When the widget is unchanged, a move is sent only if the position differs, so
// RecomputeMouseOver can repeat the last position without producing false moves.
void WidgetManager::SetMousePos(int x, int y) {
    const int oldX = mLastMouseX;
    const int oldY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    float lx = 0;
    float ly = 0;
    Widget* widget = GetWidgetAt(static_cast<float>(x), static_cast<float>(y), &lx, &ly);
    if (widget != mOverWidget) {
        LeaveOverWidget();
        mOverWidget = widget;
        if (widget != nullptr) {
            EnterWidget(widget);
            widget->MouseMove(Trunc(lx), Trunc(ly));
        }
    } else if (widget != nullptr && (x != oldX || y != oldY)) {
        widget->MouseMove(Trunc(lx), Trunc(ly));
    }
}

// Call after the tree or the modal state changes under a resting mouse. During a capture the hover
// can only be lost here, not passed to another widget; outside the window nothing is done, as the
// last position is stale.
void WidgetManager::RecomputeMouseOver() {
    if (mCaptureWidget != nullptr) {
        if (mOverWidget != nullptr &&
            GetWidgetAt(static_cast<float>(mLastMouseX), static_cast<float>(mLastMouseY), nullptr, nullptr) !=
                mCaptureWidget)
            LeaveOverWidget();
    } else if (mMouseInWindow) {
        SetMousePos(mLastMouseX, mLastMouseY);
    }
}

bool WidgetManager::MouseMove(int x, int y) {
    mLastInputUpdate = mUpdateCount;
    if (mHeldButtons == 0) {
        mMouseInWindow = true;
        SetMousePos(x, y);
        return true;
    }
    // A drag: the capture widget follows the mouse wherever it goes.
    mMouseInWindow = true;
    mLastMouseX = x;
    mLastMouseY = y;
    // While a button is held only the capture widget may be hovered. A press on empty space leaves
    // the capture null, and then nothing is hovered until the release.
    if (mOverWidget != mCaptureWidget) LeaveOverWidget();
    if (Widget* capture = mCaptureWidget) {
        const WidgetPoint p = capture->AbsoluteToLocal(static_cast<float>(x), static_cast<float>(y));
        capture->MouseDrag(Trunc(p.x), Trunc(p.y));
        Widget* under = GetWidgetAt(static_cast<float>(x), static_cast<float>(y), nullptr, nullptr);
        // Reads mCaptureWidget again instead of using the local pointer, because the MouseDrag
        // handler may have released the capture or removed the widget.
        if (under != nullptr && under == mCaptureWidget) {
            if (mOverWidget == nullptr) {
                mOverWidget = under;
                EnterWidget(under);
            }
        } else {
            LeaveOverWidget();
        }
    }
    return true;
}

// Hover is brought up to date first, so a widget is entered before it is pressed. The first
// listener call precedes the choice of target, so what listeners change is taken into account.
bool WidgetManager::MouseDown(int x, int y, int clickCount) {
    if (clickCount < 1 && mIgnoreRightAndMiddle) return false;
    mLastInputUpdate = mUpdateCount;
    const int bit = ButtonBit(clickCount);
    mPressedButtons |= bit;
    SetMousePos(x, y);
    NotifyClickListeners(true, clickCount);

    // With another button already held, the press goes to the widget that has the capture, even if
    // the mouse is now over a different one.
    Widget* target = mCaptureWidget;
    float lx = 0;
    float ly = 0;
    if (target != nullptr) {
        const WidgetPoint p = target->AbsoluteToLocal(static_cast<float>(x), static_cast<float>(y));
        lx = p.x;
        ly = p.y;
    } else {
        target = GetWidgetAt(static_cast<float>(x), static_cast<float>(y), &lx, &ly);
    }
    mHeldButtons |= bit;
    mLastPressedButton = clickCount > 0 ? 1 : clickCount < 0 ? -1 : 0;
    mCaptureWidget = target;
    if (target != nullptr) {
        if (target->WantsFocus()) SetFocus(target);
        target->mIsDown = true;
        target->MouseDownCount(Trunc(lx), Trunc(ly), clickCount);
    }
    NotifyClickListeners(false, clickCount);
    return true;
}

// The capture ends with the last held button: with left and right held (bits 3), releasing left
// leaves 2 and the capture stays; releasing right leaves 0 and ends it. A button whose release was
// already sent by a lost capture has no held bit left, so the widget gets no second release.
bool WidgetManager::MouseUp(int x, int y, int clickCount) {
    if (clickCount < 1 && mIgnoreRightAndMiddle) return false;
    mLastInputUpdate = mUpdateCount;
    const int bit = ButtonBit(clickCount);
    mPressedButtons &= ~bit;
    if (mCaptureWidget != nullptr && (mHeldButtons & bit)) {
        mHeldButtons &= ~bit;
        Widget* widget = mCaptureWidget;
        // Cleared before MouseUpCount, so the handler already sees the mouse as free.
        if (mHeldButtons == 0) mCaptureWidget = nullptr;
        widget->mIsDown = false;
        const WidgetPoint p = widget->AbsoluteToLocal(static_cast<float>(x), static_cast<float>(y));
        widget->MouseUpCount(Trunc(p.x), Trunc(p.y), clickCount == 0 ? 3 : clickCount);
    } else {
        mHeldButtons &= ~bit;
    }
    // Hover was tied to the capture widget during the drag, so it is worked out afresh at the
    // release point.
    SetMousePos(x, y);
    return true;
}

// Resetting mMouseInWindow keeps RecomputeMouseOver from hovering at the last position. Capture
// and held buttons stay, so a drag can go on outside the window.
bool WidgetManager::MouseExit(int, int) {
    mLastInputUpdate = mUpdateCount;
    mMouseInWindow = false;
    LeaveOverWidget();
    return true;
}

bool WidgetManager::MouseWheel(int delta) {
    mLastInputUpdate = mUpdateCount;
    if (mOverWidget == nullptr) return false;
    mOverWidget->MouseWheel(delta);
    return true;
}

// Sends one release per bit, at the last known mouse position: bits 5 give a left release (count
// 1), then a middle one (count 3). Callers clear the capture and held buttons first and pass the
// bits they saved.
void WidgetManager::SendMouseUps(Widget* widget, int bits) {
    static constexpr int kBits[] = {kButtonLeft, kButtonRight, kButtonMiddle};
    static constexpr int kCounts[] = {1, -1, 3};
    for (int i = 0; i < 3; ++i) {
        if (!(bits & kBits[i])) continue;
        widget->mIsDown = false;
        const WidgetPoint p =
            widget->AbsoluteToLocal(static_cast<float>(mLastMouseX), static_cast<float>(mLastMouseY));
        widget->MouseUpCount(Trunc(p.x), Trunc(p.y), kCounts[i]);
    }
}

void WidgetManager::ReleaseMouseCapture() {
    if (mCaptureWidget == nullptr || mHeldButtons == 0) return;
    Widget* widget = mCaptureWidget;
    const int bits = mHeldButtons;
    // Cleared first, so a release handler that asks again finds nothing left to send.
    mHeldButtons = 0;
    mCaptureWidget = nullptr;
    SendMouseUps(widget, bits);
}

// Maps window pixels to game coordinates in place. With a window of (0, 0, 1920, 1280) and a game
// rectangle of (-80, 0, 960, 640), x = 960 becomes 960 * 960 / 1920 - 80 = 400. The product is
// taken in 64 bits so that it cannot overflow an int.
void WidgetManager::RemapMouse(int& x, int& y) const {
    const Rect& g = mMouseGameRect;
    const Rect& w = mMouseWindowRect;
    // An empty window (minimised, or the renderer not sized yet) has no mapping.
    if (w.width <= 0 || w.height <= 0) return;
    x = static_cast<int>(static_cast<int64_t>(x - w.x) * g.width / w.width + g.x);
    y = static_cast<int>(static_cast<int64_t>(y - w.y) * g.height / w.height + g.y);
}

void WidgetManager::SetMouseScaling(const Rect& gameRect, const Rect& windowRect) {
    mMouseGameRect = gameRect;
    mMouseWindowRect = windowRect;
    // The game rectangle's offset is counted on both sides: x = -80 and width 960 give a manager
    // width of 800, leaving 80 units to the left and right of the widgets' area.
    mWidth = gameRect.width + 2 * gameRect.x;
    mHeight = gameRect.height + 2 * gameRect.y;
}

// A listener already in the list is not added again, so it is told once per press and one removal
// is enough.
void WidgetManager::AddMouseListener(ClickListener* listener) {
    if (listener == nullptr) return;
    if (std::find(mClickListeners.begin(), mClickListeners.end(), listener) == mClickListeners.end())
        mClickListeners.push_back(listener);
}

void WidgetManager::RemoveMouseListener(ClickListener* listener) {
    auto it = std::find(mClickListeners.begin(), mClickListeners.end(), listener);
    if (it != mClickListeners.end()) mClickListeners.erase(it);
}

void WidgetManager::NotifyClickListeners(bool before, int clickCount) {
    if (mClickListeners.empty()) return;
    // Listeners may add or remove listeners while being told; one removed meanwhile (and
    // perhaps freed with its owner) is not told.
    const std::vector<ClickListener*> listeners = mClickListeners;
    for (ClickListener* listener : listeners) {
        if (std::find(mClickListeners.begin(), mClickListeners.end(), listener) == mClickListeners.end())
            continue;
        if (before)
            listener->BeforeMouseDown(clickCount);
        else
            listener->AfterMouseDown(clickCount);
    }
}

bool WidgetManager::KeyChar(char c) {
    mLastInputUpdate = mUpdateCount;
    if (mFocusWidget != nullptr) mFocusWidget->KeyChar(c);
    return true;
}

bool WidgetManager::KeyDown(int key) {
    mLastInputUpdate = mUpdateCount;
    // Only codes 0 to 254 have a slot in mKeyDown; others are still passed to the focus widget but
    // get no automatic release in LostAppFocus.
    if (key >= 0 && key < kKeyCount) mKeyDown[key] = true;
    if (mFocusWidget != nullptr) mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key) {
    mLastInputUpdate = mUpdateCount;
    if (key >= 0 && key < kKeyCount) mKeyDown[key] = false;
    if (mFocusWidget != nullptr) mFocusWidget->KeyUp(key);
    return true;
}

// A widget outside this manager's tree cannot take the focus; the old one loses it all the same,
// leaving none. Without application focus the widget is only recorded, and GotAppFocus tells it
// later.
void WidgetManager::SetFocus(Widget* widget) {
    if (widget == mFocusWidget) return;
    Widget* old = mFocusWidget;
    mFocusWidget = nullptr;
    if (old != nullptr) old->LostFocus();
    if (widget != nullptr && widget->mManager == this) {
        mFocusWidget = widget;
        if (mHasFocus) widget->GotFocus();
    }
}

void WidgetManager::GotAppFocus() {
    if (mHasFocus) return;
    mHasFocus = true;
    if (mFocusWidget != nullptr) mFocusWidget->GotFocus();
}

void WidgetManager::LostAppFocus() {
    if (!mHasFocus) return;
    mPressedButtons = 0;
    // Releases go out while the focus widget is still set and before it hears LostFocus, so no key
    // stays down for it. mFocusWidget is kept, so GotAppFocus can give the focus back to the same
    // widget.
    for (int key = 0; key < kKeyCount; ++key)
        if (mKeyDown[key]) KeyUp(key);
    mHasFocus = false;
    if (mFocusWidget != nullptr) mFocusWidget->LostFocus();
}

// Drops every direct reference to the widget while it is still alive, since it is sent its pending
// leave, button releases and focus loss here. Each pointer is cleared before the matching call, so
// handlers do not find the widget still in that role.
void WidgetManager::ForgetWidget(Widget* widget) {
    if (widget == nullptr) return;
    if (widget == mOverWidget) LeaveOverWidget();
    if (widget == mCaptureWidget) {
        const int bits = mHeldButtons;
        mCaptureWidget = nullptr;
        mHeldButtons = 0;
        SendMouseUps(widget, bits);
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (widget == mModalWidget) mModalWidget = nullptr;
    // A request left over from a draw must not reach a widget that is freed before the next.
    for (DeferredOverlay& entry : mDeferredOverlays)
        if (entry.widget == widget) entry.widget = nullptr;
}

void WidgetManager::ForgetSavedFocus(Widget* widget) {
    for (ModalLayer& layer : mModalLayers)
        if (layer.savedFocus == widget) layer.savedFocus = nullptr;
}

void WidgetManager::ForgetModalLayers(Widget* widget) {
    // A modal widget that leaves the tree without its layer being popped would otherwise come
    // back as the modal widget, freed, when the layer above it is popped.
    auto listed = [&] {
        return std::any_of(mModalLayers.begin(), mModalLayers.end(),
                           [&](const ModalLayer& layer) { return layer.widget == widget; });
    };
    // The same widget may have been pushed more than once, and each pop takes away a single layer.
    while (listed())
        PopModalLayer(widget);
}

// Makes the layer current and takes hover, capture and focus from widgets below the modal one, as
// far as its remove mask denies them mouse or focus. Widgets above it keep theirs. The final
// recompute finds the hover that fits the new state.
void WidgetManager::ApplyModalLayer(const ModalLayer& layer) {
    Widget* modal = layer.widget;
    mModalWidget = modal;
    mBelowModalAddMask = layer.addMask;
    mBelowModalRemoveMask = layer.removeMask;
    if (layer.removeMask & kWidgetFlagMouse) {
        if (mOverWidget != nullptr && IsBelow(modal, mOverWidget)) LeaveOverWidget();
        if (mCaptureWidget != nullptr && IsBelow(modal, mCaptureWidget)) {
            Widget* widget = mCaptureWidget;
            const int bits = mHeldButtons;
            mCaptureWidget = nullptr;
            mHeldButtons = 0;
            SendMouseUps(widget, bits);
        }
    }
    if ((layer.removeMask & kWidgetFlagFocus) && mFocusWidget != nullptr && IsBelow(modal, mFocusWidget)) {
        Widget* widget = mFocusWidget;
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    RecomputeMouseOver();
}

void WidgetManager::PushModalLayerDefault(Widget* widget) {
    PushModalLayer(widget, mDefaultBelowModalAddMask, mDefaultBelowModalRemoveMask);
}

void WidgetManager::PushModalLayer(Widget* widget, int addMask, int removeMask) {
    // The focus is saved in the layer being covered, not in the new one, and before
    // ApplyModalLayer can take it away.
    if (!mModalLayers.empty()) mModalLayers.back().savedFocus = mFocusWidget;
    mModalLayers.push_back({widget, nullptr, addMask, removeMask});
    // A copy is passed on, because handlers called from ApplyModalLayer may push or pop layers and
    // invalidate a reference into the vector.
    const ModalLayer layer = mModalLayers.back();
    ApplyModalLayer(layer);
}

void WidgetManager::PopModalLayer(Widget* widget) {
    if (mModalLayers.empty()) return;
    if (mModalLayers.back().widget == widget) {
        mModalLayers.pop_back();
        if (mModalLayers.empty()) return;
        const ModalLayer top = mModalLayers.back();
        ApplyModalLayer(top);
        // The saved focus returns only if nothing holds the focus by now, so a widget that gained
        // it meanwhile keeps it.
        if (mFocusWidget == nullptr && top.savedFocus != nullptr) SetFocus(top.savedFocus);
        return;
    }
    for (auto it = mModalLayers.rbegin(); it != mModalLayers.rend(); ++it) {
        if (it->widget == widget) {
            // A layer below the top is removed without applying anything, as the current modal
            // state belongs to the top. A reverse iterator's base() points one element further on,
            // hence the std::next to erase the match itself.
            mModalLayers.erase(std::next(it).base());
            return;
        }
    }
}

int WidgetManager::GetWidgetFlags() const {
    return mHasFocus ? mDefaultFlags : (mDefaultFlags | mLostFocusAddMask) & ~mLostFocusRemoveMask;
}

// Without a modal widget the walk starts as having reached it, so the above-modal flags hold
// throughout. With flags 15 and a below-modal remove mask of 12 (mouse and focus), widgets below
// the modal one get 3: they still update and draw.
void WidgetManager::InitWalkFlags(WidgetFlagsState* state) const {
    state->mReachedModal = mModalWidget == nullptr;
    state->mAboveModalFlags = GetWidgetFlags();
    state->mBelowModalFlags = (state->mAboveModalFlags | mBelowModalAddMask) & ~mBelowModalRemoveMask;
}
