#include "framework/ClickListener.h"
#include "framework/WidgetDrawWatch.h"
#include "graphics/D3DInterface.h"
#include "tests/framework/ScreenTestSupport.h"
#include "tests/framework/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using Lines = std::vector<std::string>;

namespace {

class WidgetManagerTest : public WidgetFixture {
protected:
    // Presses and releases the left button at a point.
    void Click(int x, int y) {
        mManager->MouseDown(x, y, 1);
        mManager->MouseUp(x, y, 1);
    }
    static std::string NameOf(Widget* widget) {
        return widget == nullptr ? "none" : static_cast<RecWidget*>(widget)->Name();
    }
};

// Hit testing takes the topmost widget that takes mouse input, looks into clipping containers
// only inside their rectangle, gives the layers below a modal widget its masks, and lets a
// disabled widget block everything beneath it.
TEST_F(WidgetManagerTest, HitTestThroughClippingModalMasksAndDisabledBlocker) {
    RecWidget* floor = Add(mManager.get(), "floor", 0, 0, 800, 600);
    RecWidget* clipper = Add(mManager.get(), "clip", 100, 100, 50, 50);
    clipper->mClip = true;
    clipper->mFlagsRemoveMask = kWidgetFlagMouse; // the container itself takes no clicks
    RecWidget* inner = Add(clipper, "inner", 20, 20, 100, 100);
    inner->mFlagsAddMask = kWidgetFlagMouse;
    Add(mManager.get(), "under", 300, 100, 50, 50);
    RecWidget* blocker = Add(mManager.get(), "blocker", 300, 100, 20, 20);
    blocker->SetDisabled(true);
    RecWidget* ghost = Add(mManager.get(), "ghost", 400, 100, 50, 50);
    ghost->mMouseVisible = false;
    RecWidget* hidden = Add(mManager.get(), "hidden", 500, 100, 50, 50);
    hidden->SetVisible(false);
    (void)floor;
    (void)inner;

    struct Case {
        int x, y;
        const char* expected;
        float lx, ly;
    };
    const Case open[] = {
        {125, 125, "inner", 5, 5},     // inside the clip
        {160, 160, "floor", 160, 160}, // the inner widget goes on, but the clip ends at 150
        {110, 110, "floor", 110, 110}, // the clipper itself takes no mouse input
        {310, 110, "none", 0, 0},      // a disabled widget blocks the one beneath it
        {330, 130, "under", 30, 30},   {410, 110, "floor", 410, 110}, // not mouse visible
        {510, 110, "floor", 510, 110},                                // not visible
    };
    for (const Case& c : open) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        float lx = -1;
        float ly = -1;
        Widget* hit = mManager->GetWidgetAt(static_cast<float>(c.x), static_cast<float>(c.y), &lx, &ly);
        EXPECT_EQ(NameOf(hit), c.expected);
        if (hit != nullptr) {
            EXPECT_FLOAT_EQ(lx, c.lx);
            EXPECT_FLOAT_EQ(ly, c.ly);
        }
    }
    // FindWidgetAt still reports the disabled widget.
    EXPECT_EQ(mManager->FindWidgetAt(310, 110, nullptr, nullptr), blocker);

    // A modal dialog: everything before it in tree order loses mouse input; its own children
    // and the widgets above it keep it, and so does a widget whose own add mask grants it (the
    // masks below a container apply after the layer's, as in the walks).
    RecWidget* dialog = Add(mManager.get(), "dialog", 600, 0, 100, 100);
    Add(dialog, "ok", 10, 10, 20, 20);
    RecWidget* top = Add(mManager.get(), "top", 0, 500, 50, 50);
    (void)top;
    mManager->PushModalLayerDefault(dialog);
    const Case modal[] = {
        {125, 125, "inner", 5, 5},   {330, 130, "none", 0, 0}, {615, 15, "ok", 5, 5},
        {650, 50, "dialog", 50, 50}, {10, 510, "top", 10, 10},
    };
    for (const Case& c : modal) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " under the modal layer");
        EXPECT_EQ(
            NameOf(mManager->GetWidgetAt(static_cast<float>(c.x), static_cast<float>(c.y), nullptr, nullptr)),
            c.expected);
    }
    mLog.Take();
    Click(330, 130);
    EXPECT_TRUE(mLog.Take().empty());
}

// The first press captures its target; a second button pressed meanwhile goes to the same
// widget in its coordinates, and the capture lasts until the last held button is released.
TEST_F(WidgetManagerTest, CaptureWithLeftAndRightHeld) {
    RecWidget* a = Add(mManager.get(), "A", 100, 100, 50, 50);
    Add(mManager.get(), "B", 200, 100, 50, 50);
    mManager->MouseMove(110, 110);
    mManager->MouseDown(110, 110, 1);
    mManager->MouseMove(300, 300); // drag off A
    mManager->MouseDown(300, 300, -1);
    EXPECT_EQ(mManager->mHeldButtons, 3);
    mManager->MouseUp(300, 300, 1);
    EXPECT_EQ(mManager->mCaptureWidget, a);
    EXPECT_FALSE(a->mIsDown);
    mManager->MouseUp(300, 300, -1);
    EXPECT_EQ(mManager->mCaptureWidget, nullptr);
    EXPECT_EQ(mManager->mHeldButtons, 0);
    mManager->MouseMove(210, 110); // the capture is over: B hovers again
    EXPECT_EQ(mLog.Take(), (Lines{
                               "A Enter",
                               "A Move 10,10",
                               "A Down 10,10 b0 c1",
                               "A Drag 200,200",
                               "A Leave",
                               "A Down 200,200 b1 c1", // the right press goes to A, in A's coordinates
                               "A Up 200,200 b0 c1",   // capture kept for the right button
                               "A Up 200,200 b1 c1",
                               "B Enter",
                               "B Move 10,10",
                           }));
}

// Dragging back onto the captured widget enters it again; every step is a drag.
TEST_F(WidgetManagerTest, DragOffAndBackOntoTheCapturedWidget) {
    Add(mManager.get(), "A", 0, 0, 50, 50);
    mManager->MouseDown(10, 10, 1);
    mManager->MouseMove(60, 10);
    mManager->MouseMove(70, 10);
    mManager->MouseMove(20, 10);
    EXPECT_EQ(mLog.Take(), (Lines{"A Enter", "A Move 10,10", "A Down 10,10 b0 c1", "A Drag 60,10", "A Leave",
                                  "A Drag 70,10", "A Drag 20,10", "A Enter"}));
}

TEST_F(WidgetManagerTest, MiddleButtonAndDoubleClickCounts) {
    Add(mManager.get(), "A", 0, 0, 50, 50);
    mManager->MouseDown(5, 5, 0);
    mManager->MouseUp(5, 5, 0);
    mManager->MouseDown(5, 5, 2);
    mManager->MouseUp(5, 5, 1);
    mManager->MouseDown(5, 5, -2);
    mManager->MouseUp(5, 5, -1);
    EXPECT_EQ(mLog.Take(),
              (Lines{"A Enter", "A Move 5,5", "A Down 5,5 b2 c1", "A Up 5,5 b2 c1", "A Down 5,5 b0 c2",
                     "A Up 5,5 b0 c1", "A Down 5,5 b1 c2", "A Up 5,5 b1 c1"}));
    EXPECT_EQ(mManager->mLastPressedButton, -1);
}

// With ignore right and middle set, those presses and releases are dropped before anything
// changes: no events, no listener calls, no state.
TEST_F(WidgetManagerTest, IgnoredButtonsLeaveNoState) {
    struct Listener : ClickListener {
        void BeforeMouseDown(int) override { ++calls; }
        void AfterMouseDown(int) override { ++calls; }
        int calls = 0;
    } listener;
    mManager->mIgnoreRightAndMiddle = true;
    mManager->AddMouseListener(&listener);
    Add(mManager.get(), "A", 0, 0, 50, 50);
    mManager->MouseMove(5, 5);
    mManager->UpdateFrame();
    mLog.Take();
    const int lastInput = mManager->mLastInputUpdate;
    for (int count : {-1, -2, 0}) {
        EXPECT_FALSE(mManager->MouseDown(30, 30, count));
        EXPECT_FALSE(mManager->MouseUp(30, 30, count));
    }
    EXPECT_TRUE(mLog.Take().empty());
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(mManager->mHeldButtons, 0);
    EXPECT_EQ(mManager->mPressedButtons, 0);
    EXPECT_EQ(mManager->mCaptureWidget, nullptr);
    EXPECT_EQ(mManager->mLastInputUpdate, lastInput);
    EXPECT_EQ(mManager->mLastMouseX, 5);
    EXPECT_EQ(mManager->mLastPressedButton, 0);
    // The left button still works.
    mManager->MouseDown(30, 30, 1);
    EXPECT_EQ(listener.calls, 2);
    mManager->RemoveMouseListener(&listener);
}

// Listeners may add or remove listeners while being told; one removed meanwhile is not told.
TEST_F(WidgetManagerTest, ClickListenersRemovedDuringNotification) {
    struct Listener : ClickListener {
        void BeforeMouseDown(int count) override {
            log->Add(name + " before " + std::to_string(count));
            if (victim != nullptr) manager->RemoveMouseListener(victim);
        }
        void AfterMouseDown(int) override { log->Add(name + " after"); }
        Listener(EventLog* l, std::string n, WidgetManager* m) : log(l), name(std::move(n)), manager(m) {}
        EventLog* log;
        std::string name;
        WidgetManager* manager;
        ClickListener* victim = nullptr;
    };
    Listener first(&mLog, "first", mManager.get());
    Listener second(&mLog, "second", mManager.get());
    first.victim = &second;
    mManager->AddMouseListener(&first);
    mManager->AddMouseListener(&first);
    mManager->AddMouseListener(&second);
    mManager->MouseDown(1, 1, 1);
    EXPECT_EQ(mLog.Take(), (Lines{"first before 1", "first after"}));
    mManager->RemoveMouseListener(&first);
}

TEST_F(WidgetManagerTest, HoverEnterLeaveAndWheel) {
    RecWidget* a = Add(mManager.get(), "A", 0, 0, 50, 50);
    a->mHandCursor = true;
    Add(mManager.get(), "B", 50, 0, 50, 50);
    mManager->MouseMove(10, 10);
    EXPECT_EQ(mApp.GetCursor(), 1);
    mManager->MouseMove(10, 10); // same position: nothing
    mManager->MouseMove(11, 10);
    mManager->MouseWheel(-2);
    mManager->MouseMove(60, 10);
    EXPECT_EQ(mApp.GetCursor(), 0);
    mManager->MouseExit(0, 0);
    EXPECT_FALSE(mManager->MouseWheel(1));
    EXPECT_EQ(mLog.Take(), (Lines{"A Enter", "A Move 10,10", "A Move 11,10", "A Wheel -2", "A Leave",
                                  "B Enter", "B Move 10,10", "B Leave"}));
}

// Removing the widget under the mouse sends it MouseLeave at once; the widget beneath becomes
// the mouse-over widget at the next recomputation.
TEST_F(WidgetManagerTest, RemovingTheHoveredWidgetDuringItsUpdate) {
    Add(mManager.get(), "below", 0, 0, 100, 100);
    RecWidget* top = Add(mManager.get(), "top", 0, 0, 100, 100);
    mManager->MouseMove(10, 10);
    top->onUpdate = [top] { top->Remove(); };
    mLog.Take();
    mManager->UpdateFrame();
    EXPECT_EQ(mLog.Take(), (Lines{"below Update", "top Update", "top Leave"}));
    EXPECT_EQ(mManager->mOverWidget, nullptr);
    mManager->RecomputeMouseOver();
    EXPECT_EQ(mLog.Take(), (Lines{"below Enter", "below Move 10,10"}));
}

// Disabling the widget under the mouse takes away hover, capture (with the pending release)
// and focus; enabling it while the mouse rests over it brings the hover back.
TEST_F(WidgetManagerTest, DisablingAndEnablingUnderTheMouse) {
    RecWidget* a = Add(mManager.get(), "A", 10, 10, 50, 50);
    a->mWantsFocus = true;
    mManager->MouseDown(20, 20, 1);
    EXPECT_EQ(mManager->mFocusWidget, a);
    mLog.Take();
    a->SetDisabled(true);
    EXPECT_EQ(mLog.Take(), (Lines{"A Leave", "A Up 10,10 b0 c1", "A LostFocus"}));
    EXPECT_EQ(mManager->mCaptureWidget, nullptr);
    EXPECT_EQ(mManager->mFocusWidget, nullptr);
    mManager->MouseUp(20, 20, 1);
    mManager->MouseMove(21, 20);
    EXPECT_TRUE(mLog.Take().empty());
    a->SetDisabled(false);
    EXPECT_EQ(mLog.Take(), (Lines{"A Enter", "A Move 11,10"}));
}

TEST_F(WidgetManagerTest, FocusByPressAndByTab) {
    RecWidget* a = Add(mManager.get(), "A", 0, 0, 10, 10);
    RecWidget* b = Add(mManager.get(), "B", 20, 0, 10, 10);
    RecWidget* c = Add(mManager.get(), "C", 40, 0, 10, 10);
    a->mWantsFocus = true;
    a->mTabNext = b;
    b->mTabPrev = a;
    b->mTabNext = c;
    Click(40, 5); // C does not want the focus
    EXPECT_EQ(mManager->mFocusWidget, nullptr);
    Click(5, 5);
    mManager->KeyDown(9);
    mManager->KeyUp(9);
    mManager->KeyDown(16);
    mManager->KeyDown(9); // Shift+Tab
    mManager->KeyUp(16);
    mManager->KeyChar('x');
    mManager->KeyDown(9);
    mManager->KeyDown(9);
    mManager->KeyDown(9); // C has no Tab link: the focus stays
    EXPECT_EQ(mManager->mFocusWidget, c);
    EXPECT_EQ(mLog.Take("ocus"),
              (Lines{"A GotFocus", "A LostFocus", "B GotFocus", "B LostFocus", "A GotFocus", "A LostFocus",
                     "B GotFocus", "B LostFocus", "C GotFocus"}));

    // A widget outside this manager's tree never gets the focus.
    RecWidget stray(&mLog, "stray");
    mManager->SetFocus(&stray);
    EXPECT_EQ(mManager->mFocusWidget, nullptr);
    EXPECT_FALSE(stray.mHasFocus);
}

// Losing the application's focus releases every held key to the focus widget, then takes its
// focus away without forgetting it; regaining gives it back.
TEST_F(WidgetManagerTest, LostAppFocusSendsKeyUps) {
    RecWidget* a = Add(mManager.get(), "A", 0, 0, 10, 10);
    mManager->SetFocus(a);
    mManager->KeyDown(65);
    mManager->KeyDown(17);
    mManager->KeyDown(300); // outside the key table: only passed on
    mManager->MouseDown(5, 5, 1);
    mLog.Take();
    mManager->LostAppFocus();
    EXPECT_EQ(mLog.Take(), (Lines{"A KeyUp 17", "A KeyUp 65", "A LostFocus"}));
    EXPECT_FALSE(mManager->mKeyDown[65]);
    EXPECT_EQ(mManager->mPressedButtons, 0);
    EXPECT_EQ(mManager->mFocusWidget, a);
    EXPECT_EQ(mManager->GetWidgetFlags(), kWidgetFlagsDefault);
    mManager->mLostFocusRemoveMask = kWidgetFlagUpdate;
    EXPECT_EQ(mManager->GetWidgetFlags(), kWidgetFlagsDefault & ~kWidgetFlagUpdate);
    mManager->SetFocus(a); // already the focus widget
    mManager->GotAppFocus();
    mManager->GotAppFocus();
    EXPECT_EQ(mLog.Take(), (Lines{"A GotFocus"}));
}

// Pushing a layer takes the focus from a widget below it; popping gives the lower layer's focus
// back, unless another widget took the focus meanwhile.
TEST_F(WidgetManagerTest, ModalPushAndPopRestoreFocus) {
    RecWidget* first = Add(mManager.get(), "D1", 0, 0, 100, 100);
    RecWidget* field = Add(first, "field", 0, 0, 10, 10);
    mManager->PushModalLayerDefault(first);
    mManager->SetFocus(field);
    RecWidget* second = Add(mManager.get(), "D2", 200, 0, 100, 100);
    mManager->PushModalLayerDefault(second);
    EXPECT_EQ(mManager->mFocusWidget, nullptr);
    EXPECT_EQ(mManager->mModalWidget, second);
    mManager->PopModalLayer(second);
    EXPECT_EQ(mManager->mFocusWidget, field);
    EXPECT_EQ(mManager->mModalWidget, first);
    EXPECT_EQ(mLog.Take("ocus"), (Lines{"field GotFocus", "field LostFocus", "field GotFocus"}));

    // Another widget takes the focus while the upper layer is open: it keeps it.
    RecWidget* third = Add(mManager.get(), "D3", 200, 0, 100, 100);
    mManager->PushModalLayerDefault(third);
    mManager->SetFocus(third);
    mManager->PopModalLayer(third);
    EXPECT_EQ(mManager->mFocusWidget, third);

    // A saved focus that left the tree is not given back.
    mManager->SetFocus(field);
    RecWidget* fourth = Add(mManager.get(), "D4", 200, 0, 100, 100);
    mManager->PushModalLayerDefault(fourth);
    field->Remove();
    mManager->PopModalLayer(fourth);
    EXPECT_EQ(mManager->mFocusWidget, nullptr);

    // Popping a deeper layer drops that entry only; the last pop keeps the masks.
    mManager->PushModalLayerDefault(fourth);
    mManager->PopModalLayer(first);
    ASSERT_EQ(mManager->mModalLayers.size(), 1u);
    EXPECT_EQ(mManager->mModalLayers.back().widget, fourth);
    mManager->PopModalLayer(fourth);
    EXPECT_EQ(mManager->mModalWidget, fourth);
    EXPECT_EQ(mManager->mBelowModalRemoveMask, kWidgetFlagMouse | kWidgetFlagFocus);
}

// A modal widget taken out of the tree without popping its layer takes the layer along: the
// layer below comes back, and popping an upper layer never makes the gone widget modal again.
TEST_F(WidgetManagerTest, RemovedModalWidgetTakesItsLayerAlong) {
    RecWidget* lower = Add(mManager.get(), "D1", 0, 0, 100, 100);
    RecWidget* upper = Add(mManager.get(), "D2", 200, 0, 100, 100);
    mManager->PushModalLayerDefault(lower);
    mManager->PushModalLayerDefault(upper);
    upper->Remove();
    EXPECT_EQ(mManager->mModalWidget, lower);
    ASSERT_EQ(mManager->mModalLayers.size(), 1u);

    RecWidget* top = Add(mManager.get(), "D3", 200, 0, 100, 100);
    mManager->PushModalLayerDefault(top);
    lower->Remove(); // a deeper layer
    EXPECT_EQ(mManager->mModalWidget, top);
    mManager->PopModalLayer(top);
    EXPECT_TRUE(mManager->mModalLayers.empty());
    EXPECT_NE(mManager->mModalWidget, lower);
}

// A modal layer that removes mouse input ends the hover and the capture of a widget below it.
TEST_F(WidgetManagerTest, ModalLayerEndsHoverAndCaptureBelowIt) {
    Add(mManager.get(), "A", 0, 0, 100, 100);
    mManager->MouseDown(10, 10, 1);
    RecWidget* dialog = Add(mManager.get(), "D", 500, 0, 10, 10);
    mLog.Take();
    mManager->PushModalLayerDefault(dialog);
    EXPECT_EQ(mLog.Take(), (Lines{"A Leave", "A Up 10,10 b0 c1"}));
    EXPECT_EQ(mManager->mHeldButtons, 0);
    EXPECT_TRUE(mManager->IsBelow(dialog, mManager->mChildren.front()));
    EXPECT_FALSE(mManager->IsBelow(dialog, dialog));
}

// Overlays are drawn after the widgets that asked for them: above every widget of lower or
// equal priority drawn later, below the first of higher priority; equal priorities in request
// order; overlays asked for while overlays are drawn join the same flush.
TEST_F(WidgetManagerTest, OverlaysInPriorityOrder) {
    Image screen;
    screen.Create(800, 600);
    mManager->mScreenImage = &screen;
    RecWidget* r = Add(mManager.get(), "R", 10, 20, 5, 5);
    RecWidget* a = Add(mManager.get(), "A");
    RecWidget* b = Add(mManager.get(), "B");
    RecWidget* c = Add(mManager.get(), "C");
    RecWidget* d = Add(mManager.get(), "D");
    RecWidget* s = Add(a, "S", 1, 2, 5, 5);
    b->mPriority = 5;
    c->mPriority = 6;
    r->onDraw = [r](Graphics*) { r->RequestOverlay(5); };
    s->onDraw = [s](Graphics*) { s->RequestOverlay(8); };
    d->onDraw = [d](Graphics*) {
        d->RequestOverlay(7);
        d->RequestOverlay(1);
    };
    std::string overlayAt;
    s->onOverlay = [&](Graphics* g, int) {
        std::ostringstream o;
        o << g->mTransX << "," << g->mTransY;
        overlayAt = o.str();
        s->RequestOverlay(9);
        s->onOverlay = nullptr;
    };
    mLog.Take();
    ASSERT_TRUE(mManager->DrawScreen());
    EXPECT_EQ(mLog.Take(), (Lines{"R Draw", "A Draw", "S Draw", "B Draw", "R Overlay5", "C Draw", "D Draw",
                                  "D Overlay1", "D Overlay7", "S Overlay8", "S Overlay9"}));
    EXPECT_EQ(overlayAt, "1,2");
    EXPECT_EQ(mManager->mLowestOverlayPriority, INT_MAX);
    EXPECT_TRUE(mManager->mDeferredOverlays.empty());
    mManager->mScreenImage = nullptr;
}

// The screen is drawn only when something changed, and only into a screen image; the tree is
// shifted so that the game rectangle's corner lands on the image's origin.
TEST_F(WidgetManagerTest, DrawScreenOnlyWhenDirty) {
    RecWidget* a = Add(mManager.get(), "A", 30, 40, 5, 5);
    std::string at;
    a->onDraw = [&](Graphics* g) {
        std::ostringstream o;
        o << g->mTransX << "," << g->mTransY;
        at = o.str();
    };
    EXPECT_FALSE(mManager->DrawScreen()); // no screen image yet: the change waits
    EXPECT_TRUE(mManager->mDirty);
    Image screen;
    screen.Create(800, 600);
    mManager->mScreenImage = &screen;
    mManager->SetMouseScaling(Rect{10, 20, 780, 560}, Rect{0, 0, 800, 600});
    EXPECT_EQ(mManager->mWidth, 800);
    EXPECT_EQ(mManager->mHeight, 600);
    EXPECT_TRUE(mManager->DrawScreen());
    EXPECT_EQ(at, "20,20");
    mLog.Take();
    EXPECT_FALSE(mManager->DrawScreen());
    EXPECT_TRUE(mLog.Take().empty());
    a->MarkDirty();
    EXPECT_TRUE(mManager->UpdateFrame());
    EXPECT_TRUE(mManager->DrawScreen());
    mManager->mScreenImage = nullptr;
}

// While watched, the screen's draw names the widget drawing, its overlays included, and the
// manager between widgets; a draw into an image, or one unwatched, names none.
TEST_F(WidgetManagerTest, TheDrawWatchNamesTheWidgetThatDrawsTheScreen) {
    Image screen;
    screen.Create(800, 600);
    mManager->mScreenImage = &screen;
    RecWidget* a = Add(mManager.get(), "A", 10, 10, 20, 20);
    RecWidget* s = Add(a, "S", 1, 1, 5, 5);
    std::vector<std::string> seen;
    const auto name = [&](const char* who) {
        WidgetContainer* drawing = WidgetDrawWatch::Current();
        seen.push_back(std::string(who) + ":" +
                       (drawing == nullptr          ? "none"
                        : drawing == mManager.get() ? "manager"
                                                    : static_cast<RecWidget*>(drawing)->Name()));
    };
    a->onDraw = [&](Graphics*) {
        name("a");
        a->RequestOverlay(3);
    };
    s->onDraw = [&](Graphics*) { name("s"); };
    a->onOverlay = [&](Graphics*, int) { name("overlay"); };
    WidgetDrawWatch::SetOn(true);
    ASSERT_TRUE(mManager->DrawScreen());
    name("after");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:A", "s:S", "overlay:A", "after:none"}));
    seen.clear();
    delete mManager->RenderToImage(a);
    EXPECT_EQ(seen, (std::vector<std::string>{"a:none", "s:none"}));
    WidgetDrawWatch::SetOn(false);
    seen.clear();
    a->MarkDirty();
    ASSERT_TRUE(mManager->DrawScreen());
    EXPECT_EQ(seen, (std::vector<std::string>{"a:none", "s:none", "overlay:none"}));
    mManager->mScreenImage = nullptr;
}

TEST_F(WidgetManagerTest, RenderToImageSizesTheImageToTheWidget) {
    RecWidget* a = Add(mManager.get(), "A", 30, 40, 64, 32);
    std::string at;
    a->onDraw = [&](Graphics* g) {
        std::ostringstream o;
        o << g->mTransX << "," << g->mTransY << " " << g->mClipRect.width << "x" << g->mClipRect.height;
        at = o.str();
    };
    a->SetVisible(false);
    Image* image = mManager->RenderToImage(a);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetHeight(), 32);
    EXPECT_EQ(at, "0,0 64x32");
    delete image;
}

// An overlay asked for outside a screen draw stays pending; the widget leaving the tree (and
// being freed) must take the request with it.
TEST_F(WidgetManagerTest, PendingOverlayOfARemovedWidgetIsDropped) {
    RecWidget* high = Add(mManager.get(), "H");
    RecWidget* a = Add(mManager.get(), "A");
    high->mPriority = 10;
    a->onDraw = [a](Graphics*) { a->RequestOverlay(1); };
    Graphics g(nullptr);
    mManager->DrawWidgetsTo(&g); // no final flush: the request stays
    EXPECT_EQ(mManager->mDeferredOverlays.size(), 1u);
    a->Remove();
    FlushDeletes();
    mLog.Take();
    mManager->DrawWidgetsTo(&g); // the high-priority widget flushes pending overlays first
    EXPECT_EQ(mLog.Take(), (Lines{"H Draw"}));
    EXPECT_EQ(mManager->mCurrentGraphics, nullptr);
}

// Window to game coordinates; an empty window rectangle leaves the point as it is.
TEST_F(WidgetManagerTest, RemapMouse) {
    struct Case {
        Rect game, window;
        int x, y, ex, ey;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, {0, 0, 800, 600}, 10, 20, 10, 20},
        {{0, 0, 1280, 720}, {0, 0, 640, 360}, 321, 181, 642, 362},
        {{0, 0, 1280, 720}, {160, 0, 960, 540}, 101, 10, -78, 13}, // product first, truncated toward zero
        {{40, 0, 1200, 720}, {0, 0, 600, 360}, 3, 3, 46, 6},
        {{0, 0, 1280, 720}, {0, 0, 0, 360}, 77, 88, 77, 88},
        {{0, 0, 1280, 720}, {0, 0, 640, 0}, 77, 88, 77, 88},
    };
    for (const Case& c : cases) {
        mManager->SetMouseScaling(c.game, c.window);
        int x = c.x;
        int y = c.y;
        mManager->RemapMouse(x, y);
        EXPECT_EQ(x, c.ex) << c.x;
        EXPECT_EQ(y, c.ey) << c.y;
    }
}

// Destroying the manager takes the whole tree down while the manager is whole: every role ends,
// every child is detached and queued, and nothing is touched after it is freed.
TEST_F(WidgetManagerTest, DestroyingTheManagerWithAFullTree) {
    RecWidget* base = Add(mManager.get(), "base", 0, 0, 800, 600);
    RecWidget* field = Add(base, "field", 10, 10, 100, 20);
    RecWidget* dialog = Add(mManager.get(), "dialog", 100, 100, 200, 200);
    RecWidget* button = Add(dialog, "button", 10, 10, 50, 20);
    Add(button, "label", 0, 0, 50, 20)->mMouseVisible = false;
    RecWidget* kept = Add(dialog, "kept", 0, 0, 1, 1);
    kept->mDeleteOnRemove = false;
    struct Listener : ClickListener {
    } listener;
    mManager->AddMouseListener(&listener);
    mManager->SetFocus(field);
    mManager->PushModalLayerDefault(base);
    mManager->PushModalLayerDefault(dialog);
    mManager->MouseDown(120, 120, 1);
    mManager->DeferOverlay(button, 3);
    ASSERT_EQ(mManager->mCaptureWidget, button);
    mLog.Take();

    mManager.reset();
    EXPECT_EQ(mLog.Take(), (Lines{"button Leave", "button Up 10,10 b0 c1"}));
    for (Widget* w : {static_cast<Widget*>(base), static_cast<Widget*>(field), static_cast<Widget*>(button),
                      static_cast<Widget*>(kept)})
        EXPECT_EQ(w->mManager, nullptr);
    EXPECT_EQ(base->mParent, nullptr);
    EXPECT_EQ(dialog->mParent, nullptr);
    EXPECT_EQ(mApp.mDeferredDeletes.size(), 2u);
    FlushDeletes();
    EXPECT_EQ(mLog.Take("Deleted").size(), 5u);
    EXPECT_EQ(kept->mParent, nullptr);
    delete kept;
}

// The widget tree draws through the drawing context: a container with the batch and
// offscreen flags draws its children as one additive group, composited when the walk leaves
// it.
TEST(WidgetManagerDrawing, ABatchedOffscreenContainerDrawsItsChildrenAsOneGroup) {
    struct ImageWidget : Widget {
        void Draw(Graphics* g) override {
            if (mImage != nullptr) g->DrawImage(mImage, 0, 0);
        }
        Image* mImage = nullptr;
    };
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    HeadlessApp app(kWidth, kHeight);
    app.Init();
    ASSERT_NE(app.mRenderer, nullptr);
    Image half(false);
    const std::vector<std::uint32_t> halfPixels(64, 0x80404040u);
    half.SetBits(8, 8, halfPixels.data(), true);
    ImageWidget group;
    ImageWidget first;
    ImageWidget second;
    for (ImageWidget* w : {&group, &first, &second})
        w->mDeleteOnRemove = false;
    group.mX = 10;
    group.mY = 20;
    group.mWidth = 30;
    group.mHeight = 10;
    group.mFlagsAddMask = kWidgetFlagBatch | kWidgetFlagOffscreen;
    first.mImage = &half;
    second.mImage = &half;
    second.mX = 4;
    WidgetManager* manager = app.mWidgetManager;
    manager->AddWidget(&group);
    group.AddWidget(&first);
    group.AddWidget(&second);
    manager->mScreenImage = app.mRenderer->GetScreenImage();
    manager->MarkDirty();
    EXPECT_TRUE(manager->DrawScreen());
    group.RemoveWidget(&first);
    group.RemoveWidget(&second);
    manager->RemoveWidget(&group);

    std::unique_ptr<Image> screen(app.mRenderer->CaptureScreen());
    const std::uint32_t* pixels = screen->GetBits();
    ASSERT_NE(pixels, nullptr);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The walk starts from a cleared screen.
            std::uint32_t want = 0u;
            if (y >= 20 && y < 28 && x >= 10 && x < 22) want = x >= 14 && x < 18 ? 0xFF404040u : 0x80202020u;
            ASSERT_EQ(pixels[y * kWidth + x], want) << x << "," << y;
        }
    }
}

} // namespace
