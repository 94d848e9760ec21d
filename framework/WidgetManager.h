#pragma once

#include "framework/WidgetContainer.h"

#include <climits>
#include <vector>

class ClickListener;
class Image;
class KivoAppBase;

// Root of the widget tree. The application owns exactly one and feeds it window input in game
// coordinates, focus changes, update walks and screen draws. It keeps the interaction state
// of the whole tree: mouse-over widget, mouse capture, keyboard focus, held keys and
// buttons, modal layers and deferred overlays. Main thread only.
class WidgetManager : public WidgetContainer {
public:
    struct DeferredOverlay {
        Widget* widget; // null once drawn or forgotten
        int priority;
    };
    struct ModalLayer {
        Widget* widget;
        Widget* savedFocus; // focus to give back when the layer above this one is popped
        int addMask;
        int removeMask;
    };

    explicit WidgetManager(KivoAppBase* app);
    // Removes the whole tree while the manager is still whole.
    ~WidgetManager() override;

    void SetFocus(Widget* widget) override;

    // One update walk; returns the dirty flag.
    bool UpdateFrame();
    // One smooth-update walk; returns the dirty flag.
    bool UpdateFrameSmooth(float steps);
    // Draws the tree into the screen image when dirty; returns whether it drew.
    bool DrawScreen();
    // Draws the visible top-level children into g (no game-rectangle offset).
    void DrawWidgetsTo(Graphics* g);
    // A new image (owned by the caller) holding the widget drawn alone.
    Image* RenderToImage(Widget* widget);
    void DrawWidgetToImage(Image* image, Widget* widget);
    void MarkDirty() { mDirty = true; }

    void DeferOverlay(Widget* widget, int priority);
    // Draws the pending overlays by ascending priority until the lowest pending one is at
    // least limit.
    void FlushDeferredOverlays(int limit);

    // Mouse input in game coordinates. Click counts: > 0 left (1 single, 2 double), < 0 right,
    // 0 middle. Presses and releases dropped by ignore right and middle answer false.
    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y, int clickCount);
    bool MouseUp(int x, int y, int clickCount);
    bool MouseExit(int x, int y);
    bool MouseWheel(int delta);
    // Window to game coordinates, in place; unchanged while the window rectangle is empty.
    void RemapMouse(int& x, int& y) const;
    void SetMouseScaling(const Rect& gameRect, const Rect& windowRect);
    void AddMouseListener(ClickListener* listener);
    void RemoveMouseListener(ClickListener* listener);
    // Sends the capture widget the releases of the buttons it holds and ends the capture.
    void ReleaseMouseCapture();

    bool KeyChar(char c);
    bool KeyDown(int key);
    bool KeyUp(int key);

    void GotAppFocus();
    // Releases every held key to the focus widget, then takes its focus away (it stays the
    // focus widget and gets the focus back with GotAppFocus).
    void LostAppFocus();

    // Widgets before the modal widget in tree order get the layer's masks.
    void PushModalLayerDefault(Widget* widget);
    void PushModalLayer(Widget* widget, int addMask, int removeMask);
    void PopModalLayer(Widget* widget);

    int GetWidgetFlags() const;
    void InitWalkFlags(WidgetFlagsState* state) const;
    Widget* FindWidgetAt(float x, float y, float* outX, float* outY);
    // As FindWidgetAt, but a disabled widget counts as none (it blocks those beneath it).
    Widget* GetWidgetAt(float x, float y, float* outX, float* outY);

    // Ends the widget's roles as mouse-over, capture, focus and modal widget (with its
    // MouseLeave, pending releases and LostFocus); drops its pending overlays.
    void ForgetWidget(Widget* widget);
    void ForgetModalLayers(Widget* widget);
    // Clears the widget from the saved focus of every modal layer.
    void ForgetSavedFocus(Widget* widget);
    void RecomputeMouseOver();
    void SetMousePos(int x, int y);

    Graphics* mCurrentGraphics = nullptr; // the context of the draw in progress
    bool mDirty = false;
    KivoAppBase* mApp;
    Image* mScreenImage = nullptr; // set by the application, not owned
    std::vector<DeferredOverlay> mDeferredOverlays;
    int mLowestOverlayPriority = INT_MAX; // INT_MAX: none pending
    bool mHasFocus = true;                // the application window has the input focus
    Widget* mFocusWidget = nullptr;
    Widget* mCaptureWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mModalWidget = nullptr;
    int mLostFocusAddMask = 0;
    int mLostFocusRemoveMask = 0;
    int mBelowModalAddMask = 0;
    int mBelowModalRemoveMask = 0;
    int mDefaultBelowModalAddMask = 0;
    int mDefaultBelowModalRemoveMask = kWidgetFlagMouse | kWidgetFlagFocus;
    std::vector<ModalLayer> mModalLayers; // last entry on top
    Rect mMouseGameRect{0, 0, 0, 0};
    Rect mMouseWindowRect{0, 0, 0, 0};
    bool mMouseInWindow = false;
    int mLastMouseX = 0; // game coordinates
    int mLastMouseY = 0;
    int mHeldButtons = 0;    // 1 left, 2 right, 4 middle: presses routed to the capture widget
    int mPressedButtons = 0; // buttons physically down as reported
    int mLastInputUpdate = 0;
    bool mIgnoreRightAndMiddle = false;
    bool mMouseOverStale = false;
    bool mKeyDown[255] = {};    // by virtual-key code
    int mLastPressedButton = 0; // 1 left, -1 right, 0 middle
    int mDefaultFlags = kWidgetFlagsDefault;
    std::vector<ClickListener*> mClickListeners; // not owned
    int mSmoothWalkCount = 0;                    // numbers the smooth-update walks

private:
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    void LeaveOverWidget();
    void SendMouseUps(Widget* widget, int bits);
    void ApplyModalLayer(const ModalLayer& layer);
    void NotifyClickListeners(bool before, int clickCount);
};
