/*
 * Keeps a container's children in a list sorted by z-order and runs the update, draw and hit-test
 * walks over the tree. The front of the list is drawn first and so lies lowest; HitTest starts
 * from the other end to find the topmost widget. AddWidget sets manager, parent and pause owner
 * before it sends the notifications, and RemoveWidget undoes them. Update and draw walks hand a
 * WidgetFlagsState down, to which a container applies its masks and restores the old flags on
 * leaving.
 */
#include "framework/WidgetContainer.h"

#include "framework/Widget.h"
#include "framework/WidgetDrawWatch.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace {
// Set by the outermost add into a tree, so nested adds made by the added widgets' own
// notifications leave the mouse-over recomputation to it. One flag for all trees.
bool gAddInProgress = false;
// Asked by IsPaused when no other container owns the pause; null counts as not paused.
bool (*gAppPauseQuery)() = nullptr;
} // namespace

WidgetContainer::~WidgetContainer() {
    // A widget leaves its parent through Remove and is freed by the deferred deletes; one freed
    // while still listed would leave the parent and the manager holding a dead pointer.
    assert(mParent == nullptr && "a widget is deleted while its parent still lists it");
    // Children are unlinked, not freed here; by default those with mDeleteOnRemove set go to the
    // application's deferred deletes, if there is an application.
    RemoveAllWidgets(false, false);
}

void WidgetContainer::AddWidget(Widget* widget) {
    if (widget == nullptr || HasChild(widget)) return;
    // A widget under two parents would be freed by one while the other still lists it, and a
    // container below itself would make every walk endless.
    for (WidgetContainer* c = this; c != nullptr; c = c->mParent)
        if (c == widget) return;
    // Comes after the checks above, so a refused add leaves the widget where it was. The
    // keep-alive form stops the move from queueing the widget for deletion.
    if (widget->mParent != nullptr) widget->RemoveKeepAlive();

    WidgetManager* manager = mManager;
    const bool outermost = manager != nullptr && !gAddInProgress;
    if (outermost) gAddInProgress = true;

    auto pos = mChildren.end();
    // Searches from the back so that a newcomer lands after its equals: z-order 0 added to 0, 0, 5
    // goes in third, before the 5.
    while (pos != mChildren.begin()) {
        auto prev = std::prev(pos);
        if ((*prev)->mZOrder <= widget->mZOrder) break;
        pos = prev;
    }
    mChildren.insert(pos, widget);

    widget->mManager = mManager;
    widget->mParent = this;
    widget->SetPauseOwner(mPauseOwner, false);
    widget->AddedToParent(this);
    // The manager is read again, since AddedToParent may already have removed the widget.
    if (widget->mManager != nullptr) widget->AddedToManager(widget->mManager);

    if (outermost) {
        gAddInProgress = false;
        if (manager->mMouseOverStale) {
            manager->mMouseOverStale = false;
            manager->RecomputeMouseOver();
        }
        manager->MarkDirty();
    }
    // Carries out a Remove that was called while the widget had no parent.
    if (widget->mRemoveRequested) widget->Remove();
}

void WidgetContainer::RemoveWidget(Widget* widget) {
    auto it = std::find(mChildren.begin(), mChildren.end(), widget);
    if (it == mChildren.end()) return;
    // The widget is unlinked and parentless before the notifications, so a Remove made from one of
    // them does not come back here. RemovedFromParent goes last because it may queue the widget
    // for deletion.
    UnlinkChild(it);
    widget->mRemoveRequested = false;
    widget->mParent = nullptr;
    widget->SetPauseOwner(nullptr, true);
    widget->DetachFromManager();
    widget->RemovedFromParent(this);
}

void WidgetContainer::SetFocus(Widget*) {}

WidgetPoint WidgetContainer::LocalToGlobal(float x, float y) {
    return {x + mX, y + mY};
}

WidgetPoint WidgetContainer::GlobalToLocal(float x, float y) {
    return {x - mX, y - mY};
}

void WidgetContainer::Update() {
    ++mUpdateCount;
    if (!IsPaused()) UpdateSelf();
}

void WidgetContainer::UpdateSelf() {}

void WidgetContainer::UpdateSmooth(float steps) {
    if (!IsPaused()) UpdateSmoothSelf(steps);
}

void WidgetContainer::UpdateSmoothSelf(float) {}

void WidgetContainer::Draw(Graphics*) {}

bool WidgetContainer::IsPaused() {
    // A container that owns its own pause answers for its subtree through an override; asking
    // itself again would never end.
    if (mPauseOwner != nullptr && mPauseOwner != this) return mPauseOwner->IsPaused();
    return gAppPauseQuery != nullptr && gAppPauseQuery();
}

void WidgetContainer::SetAppPauseQuery(bool (*query)()) {
    gAppPauseQuery = query;
}

void WidgetContainer::RemoveAllWidgets(bool deleteThem, bool recursive) {
    while (!mChildren.empty()) {
        Widget* child = mChildren.front();
        // With deleteThem false the flag is left alone, so a child that already has it set is
        // still queued for deletion.
        if (deleteThem) child->mDeleteOnRemove = true;
        RemoveWidget(child);
        // The child can still be used after its removal because its deletion is deferred, not
        // immediate.
        if (recursive) child->RemoveAllWidgets(deleteThem, recursive);
    }
}

FRect WidgetContainer::GetRect() const {
    return FRect{mX, mY, static_cast<float>(mWidth), static_cast<float>(mHeight)};
}

bool WidgetContainer::HasChild(const Widget* widget) const {
    return std::find(mChildren.begin(), mChildren.end(), widget) != mChildren.end();
}

void WidgetContainer::SetPauseOwner(WidgetContainer* owner, bool force) {
    // A null owner without force is ignored, so a subtree added to a container without a pause
    // owner keeps its own; RemoveWidget forces the null through.
    if (owner == mPauseOwner || (owner == nullptr && !force)) return;
    mPauseOwner = owner;
    for (Widget* child : mChildren)
        child->SetPauseOwner(owner, force);
}

void WidgetContainer::UnlinkChild(WidgetList::iterator it) {
    // A list iterator dies with its node, so a registered walk standing on this one, outer walks
    // included, steps to the next child before the erase. childRemoved records that the step has
    // been made.
    for (WalkFrame* walk = mWalks; walk != nullptr; walk = walk->outer) {
        if (walk->pos == it) {
            ++walk->pos;
            walk->childRemoved = true;
        }
    }
    mChildren.erase(it);
}

void WidgetContainer::InsertByZOrder(Widget* widget, WidgetList::iterator start) {
    const int z = widget->mZOrder;
    auto pos = start;
    // The start only decides the place among equals; the z-order always holds. For z 5 in 0, 5, 9:
    // from the front the search stops at the 5 and inserts before it; from the end it steps back
    // over the 9 and inserts after the 5.
    while (pos != mChildren.end() && (*pos)->mZOrder < z)
        ++pos;
    if (pos == mChildren.end() || (*pos)->mZOrder != z) {
        // A greater z-order or the end: go after the last child at or below z before it.
        while (pos != mChildren.begin() && (*std::prev(pos))->mZOrder > z)
            --pos;
    }
    mChildren.insert(pos, widget);
}

void WidgetContainer::BringToFront(Widget* widget) {
    auto it = std::find(mChildren.begin(), mChildren.end(), widget);
    if (it == mChildren.end()) return;
    UnlinkChild(it);
    InsertByZOrder(widget, mChildren.end());
    widget->OrderChanged();
}

void WidgetContainer::SendToBack(Widget* widget) {
    auto it = std::find(mChildren.begin(), mChildren.end(), widget);
    if (it == mChildren.end()) return;
    UnlinkChild(it);
    InsertByZOrder(widget, mChildren.begin());
    widget->OrderChanged();
}

void WidgetContainer::PutBehind(Widget* widget, Widget* other) {
    auto it = std::find(mChildren.begin(), mChildren.end(), widget);
    if (it == mChildren.end()) return;
    UnlinkChild(it);
    // If other is not a child the search yields the end, and the widget is placed as by
    // BringToFront.
    InsertByZOrder(widget, std::find(mChildren.begin(), mChildren.end(), other));
    widget->OrderChanged();
}

// Unlike in PutBehind, the widget to move is the second argument. The search starts just past
// other, so with equal z-orders the widget lands directly after it.
void WidgetContainer::PutInFront(Widget* other, Widget* widget) {
    auto it = std::find(mChildren.begin(), mChildren.end(), widget);
    if (it == mChildren.end()) return;
    UnlinkChild(it);
    auto start = std::find(mChildren.begin(), mChildren.end(), other);
    if (start != mChildren.end()) ++start;
    InsertByZOrder(widget, start);
    widget->OrderChanged();
}

WidgetPoint WidgetContainer::LocalToAbsolute(float x, float y) {
    // For a widget at x 10 in a parent at 100 that has no parent itself, x 1 becomes 11 and then
    // 111.
    WidgetPoint p = LocalToGlobal(x, y);
    return mParent != nullptr ? mParent->LocalToAbsolute(p.x, p.y) : p;
}

WidgetPoint WidgetContainer::AbsoluteToLocal(float x, float y) {
    WidgetPoint p = mParent != nullptr ? mParent->AbsoluteToLocal(x, y) : WidgetPoint{x, y};
    return GlobalToLocal(p.x, p.y);
}

void WidgetContainer::UpdateAll(WidgetFlagsState* state) {
    RunUpdateWalk(state, Walk::kUpdate, 0);
}

void WidgetContainer::UpdateSmoothAll(WidgetFlagsState* state, float steps) {
    RunUpdateWalk(state, Walk::kSmooth, steps);
}

void WidgetContainer::RunUpdateWalk(WidgetFlagsState* state, Walk walk, float steps) {
    const int savedAbove = state->mAboveModalFlags;
    const int savedBelow = state->mBelowModalFlags;
    // Removal wins over adding: flags 5 with add mask 2 and remove mask 1 give 6. Descendants
    // inherit the result through state, hence the saved copies.
    state->mAboveModalFlags = (state->mAboveModalFlags | mFlagsAddMask) & ~mFlagsRemoveMask;
    state->mBelowModalFlags = (state->mBelowModalFlags | mFlagsAddMask) & ~mFlagsRemoveMask;
    if (mManager == nullptr) {
        state->mAboveModalFlags = savedAbove;
        state->mBelowModalFlags = savedBelow;
        return;
    }

    // The walk number check keeps a container that is re-ordered or moved during the walk from
    // being updated twice; the smooth walk has its own number, so motions never run twice in
    // one frame either.
    if (state->Current() & kWidgetFlagUpdate) {
        if (walk == Walk::kUpdate) {
            if (mManager->mUpdateCount != mLastUpdateCount) {
                mLastUpdateCount = mManager->mUpdateCount;
                Update();
            }
        } else if (mManager->mSmoothWalkCount != mLastSmoothCount) {
            mLastSmoothCount = mManager->mSmoothWalkCount;
            UpdateSmooth(steps);
        }
    }

    WalkChildren([&](Widget* child) {
        if (mManager != nullptr && child == mManager->mModalWidget) state->mReachedModal = true;
        child->RunUpdateWalk(state, walk, steps);
    });

    state->mAboveModalFlags = savedAbove;
    state->mBelowModalFlags = savedBelow;
}

void WidgetContainer::DrawAll(WidgetFlagsState* state, Graphics* g) {
    const WidgetDrawWatch drawing(WidgetDrawWatch::Span::kWidget, this);
    WidgetManager* manager = mManager;
    if (manager != nullptr && mPriority > manager->mLowestOverlayPriority)
        manager->FlushDeferredOverlays(mPriority);

    const int savedAbove = state->mAboveModalFlags;
    const int savedBelow = state->mBelowModalFlags;
    state->mAboveModalFlags = (state->mAboveModalFlags | mFlagsAddMask) & ~mFlagsRemoveMask;
    state->mBelowModalFlags = (state->mBelowModalFlags | mFlagsAddMask) & ~mFlagsRemoveMask;

    if (mClip) g->ClipRect(0, 0, static_cast<float>(mWidth), static_cast<float>(mHeight));
    const int flags = state->Current();
    // Without this flag only the container's own Draw is left out; the children are still walked,
    // since their masks may set it again.
    const bool draw = (flags & kWidgetFlagDraw) != 0;
    if (draw) {
        g->SetBatching((flags & kWidgetFlagBatch) != 0, mBatchDepthStep);
        g->SetOffscreen((flags & kWidgetFlagOffscreen) != 0);
    }

    if (mChildren.empty()) {
        if (draw) Draw(g);
    } else {
        // Captured after clipping but before Draw. Each visible child starts from it, so children
        // at x 10 and 30 are shifted by 10 and 30, not by 10 and 40.
        const GraphicsState saved(*g);
        if (draw) Draw(g);
        // Draw operations must not change the tree, but a stray removal must not leave the
        // walk on a freed list node either.
        WalkChildren([&](Widget* child) {
            if (manager != nullptr && child == manager->mModalWidget) state->mReachedModal = true;
            if (child->mVisible) {
                g->CopyState(saved);
                g->Translate(child->mX, child->mY);
                child->DrawAll(state, g);
            }
        });
    }

    state->mAboveModalFlags = savedAbove;
    state->mBelowModalFlags = savedBelow;
}

Widget* WidgetContainer::HitTest(float x, float y, int flags, float* outX, float* outY) {
    flags = (flags | mFlagsAddMask) & ~mFlagsRemoveMask;
    bool passedModal = false;
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        Widget* child = *it;
        WidgetManager* manager = child->mManager;
        if (manager == nullptr) continue;
        int childFlags = (flags | child->mFlagsAddMask) & ~child->mFlagsRemoveMask;
        // Children met after the modal widget lie under it and take the below-modal masks, which
        // can remove their mouse flag.
        if (passedModal)
            childFlags = (childFlags | manager->mBelowModalAddMask) & ~manager->mBelowModalRemoveMask;
        if (child->mVisible) {
            const WidgetPoint local = child->GlobalToLocal(x, y);
            const int ix = static_cast<int>(local.x);
            const int iy = static_cast<int>(local.y);
            const bool clippedOut =
                child->mClip && !(ix >= 0 && ix < child->mWidth && iy >= 0 && iy < child->mHeight);
            if (!clippedOut) {
                // Descendants are drawn over the child, so they are asked first, even when the
                // child itself takes no mouse.
                if (!child->mChildren.empty()) {
                    Widget* hit = child->HitTest(local.x, local.y, childFlags, outX, outY);
                    if (hit != nullptr) return hit;
                }
                if ((childFlags & kWidgetFlagMouse) && child->mMouseVisible &&
                    child->IsPointVisible(local.x, local.y)) {
                    if (outX != nullptr) *outX = local.x;
                    if (outY != nullptr) *outY = local.y;
                    return child;
                }
            }
        }
        // Checked even for a hidden child, and only after its own test, so the modal widget does
        // not get the below-modal masks here.
        if (child == manager->mModalWidget) passedModal = true;
    }
    return nullptr;
}

namespace {
// 1: met a first, 2: met b first, 0: neither below container.
int FindFirstOf(const WidgetContainer* container, const Widget* a, const Widget* b) {
    // Depth first in list order, comparing a child before its descendants, so a parent is met
    // before what it holds: with b inside a the answer is 1.
    for (const Widget* child : container->mChildren) {
        if (child == a) return 1;
        if (child == b) return 2;
        if (int found = FindFirstOf(child, a, b)) return found;
    }
    return 0;
}
} // namespace

bool WidgetContainer::IsBelow(const Widget* a, const Widget* b) const {
    // Starting at the manager lets the two widgets sit in different branches; outside a tree only
    // this container's descendants are searched.
    const WidgetContainer* root = mManager != nullptr ? mManager : this;
    return FindFirstOf(root, a, b) == 2;
}

bool WidgetContainer::ComparePriority(const Widget* a, const Widget* b) {
    // Compares z-orders, not mPriority; equal ones give false both ways round.
    return a->mZOrder < b->mZOrder;
}
