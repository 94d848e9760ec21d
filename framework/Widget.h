#pragma once

#include "framework/WidgetContainer.h"

// A visible or interactive element of the widget tree: identity, visibility, enabling, focus,
// hover and press state, Tab links and the keyboard and mouse operations the widget manager
// calls. Main thread only once in a tree.
//
// Two MouseUp overloads are virtual; a class that overrides one of them adds
// `using Widget::MouseUp;` so the other stays visible.
class Widget : public WidgetContainer {
public:
    Widget();

    virtual void OrderChanged();
    virtual void SetVisible(bool visible);
    virtual void SetDisabled(bool disabled);
    // Sets the application cursor to the hand (true) or the arrow (false) while in a tree.
    virtual void ShowHandCursor(bool show);
    virtual bool WantsFocus();
    virtual void DrawOverlayAt(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char c);
    // Tab (9) gives the focus to Tab next, or to Tab previous while Shift (16) is held.
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    // button 0 left, 1 right, 2 middle; clicks is positive.
    virtual void MouseDown(int x, int y, int button, int clicks);
    // From the manager's click count: > 0 left, < 0 right, 0 middle.
    virtual void MouseDownCount(int x, int y, int clickCount);
    virtual void MouseUp(int x, int y, int button, int clicks);
    // Release click count: 3 middle, >= 0 left, < 0 right; the two-argument MouseUp first.
    virtual void MouseUpCount(int x, int y, int clickCount);
    virtual void MouseUp(int x, int y);
    // While this widget holds the mouse capture.
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int delta);
    virtual bool IsPointVisible(float x, float y);
    virtual Rect GetLocalRect();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void AddedToParent(WidgetContainer* parent);
    // Queues this widget on the application's deferred-delete list when it deletes on removal.
    virtual void RemovedFromParent(WidgetContainer* parent);
    virtual void Remove();
    // Leaves the parent without being deleted.
    virtual void RemoveKeepAlive();
    virtual bool Contains(int x, int y);
    // As a dialog of the application: whether it opens a modal layer while registered, and
    // the notice that it was added (whose answer the application's AddDialog returns). The
    // engine's menus answer these; a plain widget is a modeless dialog.
    virtual bool IsModal() { return false; }
    virtual bool OnDialogAdded() { return true; }

    void Resize(float x, float y, int width, int height);
    void Move(float x, float y) { Resize(x, y, mWidth, mHeight); }
    float GetCenterX() const { return mX + static_cast<float>(mWidth) / 2.0f; }
    float GetCenterY() const { return mY + static_cast<float>(mHeight) / 2.0f; }
    void MarkDirty();
    // The manager calls DrawOverlayAt(g, priority) on this widget later in the current draw.
    void RequestOverlay(int priority);
    // Ends every role this widget and its descendants have in the manager, deepest first.
    void DetachFromManager();

    int mId; // from a process-wide counter; the first widget is 1
    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false; // a captured button went down on it and is not yet released
    bool mIsOver = false;
    bool mHandCursor = false;
    bool mWantsFocus = false;
    bool mDeleteOnRemove = true; // leaving its parent queues it for deferred deletion
    bool mRemoveRequested = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
};
