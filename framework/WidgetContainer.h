#pragma once

#include "framework/WidgetFlagsState.h"
#include "graphics/Rect.h"

#include <list>

class Graphics;
class Widget;
class WidgetManager;

// A point in some container's coordinates, as the coordinate conversions hand it back.
struct WidgetPoint {
    float x = 0;
    float y = 0;
};

// Base of the widget tree: an owned list of children in z-order, geometry, clipping, flag
// masks, coordinate conversion and the walks over the tree. Main thread only, except that
// a tree that is not yet in a manager may be built on a loader thread.
class WidgetContainer {
public:
    using WidgetList = std::list<Widget*>;

    WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    // Removes every child (RemoveAllWidgets(false, false)): children that delete on removal
    // are queued for deferred deletion, the others are only detached.
    virtual ~WidgetContainer();
    // Inserts the widget above every child of lower or equal z-order and attaches it to this
    // container's tree. A widget that is a child of another container leaves it first
    // (kept alive); a container cannot be added below itself.
    virtual void AddWidget(Widget* widget);
    // Detaches a direct child (deepest first) and tells it it left; nothing for others.
    virtual void RemoveWidget(Widget* widget);
    // Empty here; the widget manager gives the keyboard focus.
    virtual void SetFocus(Widget* widget);
    virtual WidgetPoint LocalToGlobal(float x, float y);
    virtual WidgetPoint GlobalToLocal(float x, float y);
    // Once per update walk at most: counts the update, then UpdateSelf unless paused.
    virtual void Update();
    virtual void UpdateSelf();
    virtual void UpdateSmooth(float steps);
    virtual void UpdateSmoothSelf(float steps);
    virtual void Draw(Graphics* g);
    // The draw walk step; the caller has translated g to this container's origin.
    virtual void DrawAll(WidgetFlagsState* state, Graphics* g);
    // The pause owner's answer when there is one, else whether the application is paused.
    virtual bool IsPaused();

    // While there are children: take the first, optionally make it delete on removal,
    // remove it, and optionally do the same below it.
    void RemoveAllWidgets(bool deleteThem, bool recursive);
    FRect GetRect() const;
    bool HasChild(const Widget* widget) const;
    // Nothing when owner is the current one, or when owner is null and force is false; else
    // stored here and on every descendant.
    void SetPauseOwner(WidgetContainer* owner, bool force);

    // Re-order one direct child by z-order from a starting place, then tell it
    // (Widget::OrderChanged). Nothing when it is not a child.
    void BringToFront(Widget* widget);              // above all children of equal z-order
    void SendToBack(Widget* widget);                // below all children of equal z-order
    void PutBehind(Widget* widget, Widget* other);  // just below other when z-orders are equal
    void PutInFront(Widget* other, Widget* widget); // just above other when z-orders are equal

    // Local point to the coordinates of the root (the root's own offset included).
    WidgetPoint LocalToAbsolute(float x, float y);
    WidgetPoint GetAbsolutePosition() { return LocalToAbsolute(0, 0); }
    // Root point to this container's coordinates.
    WidgetPoint AbsoluteToLocal(float x, float y);

    // The update and smooth-update walks, parent before children, children bottom to top.
    // Children may remove themselves or any sibling, or be re-ordered, during a walk; each
    // container is updated at most once per walk.
    void UpdateAll(WidgetFlagsState* state);
    void UpdateSmoothAll(WidgetFlagsState* state, float steps);

    // Topmost widget under (x, y) (this container's coordinates) that takes mouse input
    // with the given inherited flags; the hit's local coordinates go to the outputs that are
    // not null. Disabled widgets are hit like any other.
    Widget* HitTest(float x, float y, int flags, float* outX, float* outY);

    // Searched from the manager in tree order (a container before its children, children
    // bottom to top): true when b comes before a, i.e. b lies below a. Stops at whichever of
    // the two it meets first.
    bool IsBelow(const Widget* a, const Widget* b) const;

    // Z-order comparison for a stable re-sort of a child list (mChildren.sort).
    static bool ComparePriority(const Widget* a, const Widget* b);

    // The engine application answers whether the game is paused (its pause count is above
    // 0); until it installs a query nothing is paused.
    static void SetAppPauseQuery(bool (*query)());

    WidgetList mChildren;              // bottom first; owned (see the destructor)
    WidgetManager* mManager = nullptr; // root of the tree this is in; the manager itself for the root
    WidgetContainer* mParent = nullptr;
    WidgetContainer* mPauseOwner = nullptr;
    int mLastUpdateCount = 0; // manager update count when Update last ran here
    int mUpdateCount = 0;     // incremented by every Update; numbers the walks at the manager
    float mX = 0;
    float mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mClip = false; // clip drawing and hit testing of the contents to (0, 0, width, height)
    int mFlagsAddMask = 0;
    int mFlagsRemoveMask = 0;
    int mPriority = 0; // draw priority; deferred overlays below it are drawn first
    int mZOrder = 0;   // sort key among siblings
    int mBatchDepthStep = 0;

protected:
    // One entry per walk in progress over this container's children (walks nest when a
    // loop step runs inside an update). Removal and re-ordering move every walk that stands
    // on the child being unlinked to the next child.
    struct WalkFrame {
        WidgetList::iterator pos;
        bool childRemoved = false;
        WalkFrame* outer = nullptr;
    };

    // Calls visit(child) for each child in order through a walk frame, so a child removed or
    // re-ordered during its visit moves the walk on to the next child instead of leaving it
    // on a freed list node.
    template <typename Visit> void WalkChildren(Visit&& visit) {
        WalkFrame frame;
        frame.pos = mChildren.begin();
        frame.outer = mWalks;
        mWalks = &frame;
        while (frame.pos != mChildren.end()) {
            frame.childRemoved = false;
            visit(*frame.pos);
            if (!frame.childRemoved) ++frame.pos;
        }
        mWalks = frame.outer;
    }
    void UnlinkChild(WidgetList::iterator it);
    void InsertByZOrder(Widget* widget, WidgetList::iterator start);
    enum class Walk { kUpdate, kSmooth };
    void RunUpdateWalk(WidgetFlagsState* state, Walk walk, float steps);

    WalkFrame* mWalks = nullptr;
    int mLastSmoothCount = 0; // manager smooth-walk number when UpdateSmooth last ran here
};
