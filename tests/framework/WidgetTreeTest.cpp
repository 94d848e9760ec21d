#include "tests/framework/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

using Lines = std::vector<std::string>;

namespace {

class WidgetTreeTest : public WidgetFixture {};

// Removal during the update walk: the walk goes on with the next child still in the list,
// and removed widgets are deleted only when the application flushes its deferred deletes.
TEST_F(WidgetTreeTest, RemovalDuringUpdateWalk) {
    struct Case {
        const char* remover;
        std::vector<const char*> removed;
        Lines updates;
    };
    const Case cases[] = {
        {"B", {"B"}, {"A", "B", "C", "D"}},      // itself: the next sibling still runs
        {"B", {"C"}, {"A", "B", "D"}},           // the next sibling
        {"B", {"A"}, {"A", "B", "C", "D"}},      // an earlier sibling
        {"B", {"B", "C"}, {"A", "B", "D"}},      // itself and the next one
        {"D", {"D", "A"}, {"A", "B", "C", "D"}}, // the last one, itself and the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remover) + " removes " + c.removed.front());
        std::map<std::string, RecWidget*> byName;
        for (const char* name : {"A", "B", "C", "D"})
            byName[name] = Add(mManager.get(), name);
        byName[c.remover]->onUpdate = [&] {
            for (const char* name : c.removed)
                byName[name]->Remove();
        };
        mLog.Take();
        mManager->UpdateFrame();

        Lines updates;
        for (const std::string& line : mLog.Take()) {
            EXPECT_EQ(line.find("Deleted"), std::string::npos) << "deleted during the walk: " << line;
            if (line.find(" Update") != std::string::npos) updates.push_back(line.substr(0, 1));
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(mApp.mDeferredDeletes.size(), c.removed.size());
        FlushDeletes();
        EXPECT_EQ(mLog.Take("Deleted").size(), c.removed.size());
        mManager->RemoveAllWidgets(true, false);
        FlushDeletes();
        mLog.Take();
    }
}

// A loop step run inside an update starts a second walk over the same children; removing the
// child the outer walk stands on must move both walks on.
TEST_F(WidgetTreeTest, NestedWalkRemovingTheOuterWalksChild) {
    RecWidget* a = Add(mManager.get(), "A");
    RecWidget* b = Add(mManager.get(), "B");
    RecWidget* c = Add(mManager.get(), "C");
    Add(mManager.get(), "D");
    (void)a;
    bool nested = false;
    b->onUpdate = [&] {
        if (nested) return;
        nested = true;
        mManager->UpdateFrame();
        nested = false;
    };
    c->onUpdate = [&] {
        if (nested) b->Remove();
    };
    mLog.Take();
    mManager->UpdateFrame();
    EXPECT_EQ(mLog.Take(" Update"),
              (Lines{"A Update", "B Update", "A Update", "B Update", "C Update", "D Update"}));
    EXPECT_EQ(Order(mManager.get()), "A C D");
}

// Re-ordering during a walk moves the child behind the walk position; it is still visited only
// once, in the update walk and in the smooth walk alike.
TEST_F(WidgetTreeTest, BringToFrontDuringWalkVisitsOnce) {
    RecWidget* a = Add(mManager.get(), "A");
    Add(mManager.get(), "B");
    RecWidget* inner = Add(a, "A1");
    Add(mManager.get(), "C");
    a->onUpdate = [&] { mManager->BringToFront(a); };
    a->onSmooth = a->onUpdate;
    mLog.Take();
    mManager->UpdateFrame();
    EXPECT_EQ(mLog.Take(" Update"), (Lines{"A Update", "A1 Update", "B Update", "C Update"}));
    EXPECT_EQ(Order(mManager.get()), "B C A");
    mManager->SendToBack(a);
    mManager->UpdateFrameSmooth(1.0f);
    EXPECT_EQ(mLog.Take(" Smooth"), (Lines{"A Smooth", "A1 Smooth", "B Smooth", "C Smooth"}));
    EXPECT_EQ(Order(mManager.get()), "B C A");
    (void)inner;
}

// Children are kept in ascending z-order; equal z-orders stack in the order the operation's
// starting place gives.
TEST_F(WidgetTreeTest, ZOrderInsertionAndReordering) {
    struct Case {
        const char* adds; // name and z-order, in adding order
        const char* op;   // none, front, back, behind, infront
        const char* widget;
        const char* other;
        const char* order;
    };
    const Case cases[] = {
        {"a0 b0 c0", "none", "", "", "a b c"},     {"a1 b0", "none", "", "", "b a"},
        {"a0 b2 c1", "none", "", "", "a c b"},     {"a5 b5 c1", "none", "", "", "c a b"},
        {"a0 b0", "back", "b", "", "b a"},         {"a0 b0 c0", "front", "a", "", "b c a"},
        {"a0 b0 c1", "front", "a", "", "b a c"},   {"a1 b0 c0", "back", "a", "", "b c a"},
        {"a0 b0 c0", "behind", "c", "a", "c a b"}, {"a0 b0 c0", "infront", "c", "a", "a c b"},
        {"a0 b1 c1", "behind", "c", "a", "a c b"}, {"a0 b0 c1", "behind", "c", "a", "a b c"},
        {"a0 b0 c0", "behind", "a", "x", "b c a"}, // other not a child: from the end
        {"a0 b0 c0", "front", "x", "", "a b c"},   // not a child: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adds) + " " + c.op + " " + c.widget + " " + c.other);
        WidgetContainer parent;
        std::map<std::string, RecWidget*> byName;
        std::istringstream adds(c.adds);
        for (std::string item; adds >> item;)
            parent.AddWidget(byName[item.substr(0, 1)] =
                                 Make(item.substr(0, 1), 0, 0, 0, 0, std::stoi(item.substr(1))));
        RecWidget stranger(&mLog, "x");
        byName["x"] = &stranger;
        Widget* widget = byName[c.widget];
        Widget* other = byName[c.other];
        const std::string op = c.op;
        mLog.Take();
        if (op == "front") parent.BringToFront(widget);
        if (op == "back") parent.SendToBack(widget);
        if (op == "behind") parent.PutBehind(widget, other);
        if (op == "infront") parent.PutInFront(other, widget);
        EXPECT_EQ(Order(&parent), c.order);
        const Lines expectedLog = op == "none" || std::string(c.widget) == "x"
                                      ? Lines{}
                                      : Lines{std::string(c.widget) + " OrderChanged"};
        EXPECT_EQ(mLog.Take(), expectedLog);
        parent.RemoveAllWidgets(true, false);
        FlushDeletes();
        mLog.Take();
    }
}

TEST_F(WidgetTreeTest, ComparePriorityResortsStably) {
    RecWidget* a = Add(mManager.get(), "a");
    RecWidget* b = Add(mManager.get(), "b");
    RecWidget* c = Add(mManager.get(), "c");
    a->mZOrder = 2;
    c->mZOrder = -1;
    (void)b;
    mManager->mChildren.sort(WidgetContainer::ComparePriority);
    EXPECT_EQ(Order(mManager.get()), "c b a");
}

TEST_F(WidgetTreeTest, AddingEdgeCases) {
    RecWidget* a = Add(mManager.get(), "A", 0, 0, 10, 10);
    RecWidget* child = Add(a, "A1");
    mLog.Take();

    // Already a child: nothing happens.
    mManager->AddWidget(a);
    EXPECT_EQ(Order(mManager.get()), "A");
    EXPECT_TRUE(mLog.Take().empty());

    // Below itself or below its own child: refused.
    a->AddWidget(a);
    child->AddWidget(a);
    EXPECT_EQ(a->mParent, mManager.get());
    EXPECT_EQ(Order(child), "");

    // Into a second parent: it moves, alive and attached to the new one only.
    RecWidget* b = Add(mManager.get(), "B");
    b->AddWidget(child);
    EXPECT_EQ(Order(a), "");
    EXPECT_EQ(Order(b), "A1");
    EXPECT_EQ(child->mParent, b);
    EXPECT_EQ(child->mManager, mManager.get());
    EXPECT_TRUE(mApp.mDeferredDeletes.empty());

    // Remove before it has a parent: the add that follows takes it out again.
    RecWidget* early = Make("E");
    early->Remove();
    EXPECT_TRUE(early->mRemoveRequested);
    mManager->AddWidget(early);
    EXPECT_FALSE(mManager->HasChild(early));
    EXPECT_EQ(early->mManager, nullptr);
    ASSERT_EQ(mApp.mDeferredDeletes.size(), 1u);
    EXPECT_EQ(mApp.mDeferredDeletes.front().mWidget, early);
}

// The flags in force are (inherited | add) & ~remove at every level; widgets before the modal
// widget in tree order get the modal layer's masks as well.
TEST_F(WidgetTreeTest, UpdateWalkFollowsMasksAndModalLayer) {
    RecWidget* a = Add(mManager.get(), "A");
    RecWidget* a1 = Add(a, "A1");
    RecWidget* a2 = Add(a, "A2");
    RecWidget* modal = Add(mManager.get(), "M");
    Add(modal, "M1");
    Add(mManager.get(), "T");
    a->mFlagsRemoveMask = kWidgetFlagUpdate;
    a2->mFlagsAddMask = kWidgetFlagUpdate;
    (void)a1;
    mLog.Take();
    mManager->UpdateFrame();
    EXPECT_EQ(mLog.Take(" Update"), (Lines{"A2 Update", "M Update", "M1 Update", "T Update"}));

    a->mFlagsRemoveMask = 0;
    a2->mFlagsAddMask = 0;
    mManager->PushModalLayer(modal, 0, kWidgetFlagUpdate);
    mManager->UpdateFrame();
    EXPECT_EQ(mLog.Take(" Update"), (Lines{"M Update", "M1 Update", "T Update"}));
    mManager->UpdateFrameSmooth(0.5f);
    EXPECT_EQ(mLog.Take(" Smooth"), (Lines{"M Smooth", "M1 Smooth", "T Smooth"}));
}

// A pause owner answers for every widget below the container it was given to; without one the
// application's pause decides.
TEST_F(WidgetTreeTest, PauseOwnerAndApplicationPause) {
    struct PauseSwitch : WidgetContainer {
        bool IsPaused() override { return paused; }
        bool paused = true;
    } pauseSwitch;
    static bool appPaused = false;
    WidgetContainer::SetAppPauseQuery([] { return appPaused; });
    RecWidget* owner = Add(mManager.get(), "O");
    RecWidget* a = Add(owner, "A");
    Add(a, "A1");
    Add(mManager.get(), "B");
    a->SetPauseOwner(&pauseSwitch, false);
    mLog.Take();
    mManager->UpdateFrame();
    EXPECT_EQ(mLog.Take(" Update"), (Lines{"O Update", "B Update"}));

    appPaused = true;
    mManager->UpdateFrame();
    EXPECT_EQ(mLog.Take(" Update"), Lines{});
    appPaused = false;

    // A container that is its own pause owner asks the application, not itself for ever.
    owner->SetPauseOwner(owner, false);
    EXPECT_EQ(a->mPauseOwner, owner);
    EXPECT_FALSE(owner->IsPaused());
    // Leaving the parent forgets the pause owner.
    owner->RemoveWidget(a);
    EXPECT_EQ(a->mPauseOwner, nullptr);
    EXPECT_EQ(a->mChildren.front()->mPauseOwner, nullptr);
    WidgetContainer::SetAppPauseQuery(nullptr);
}

// The draw walk hands each container a context translated to its origin, clipped by every
// clipping ancestor, with the batch and offscreen switches of its flags; invisible subtrees and
// widgets without the draw flag are not drawn.
TEST_F(WidgetTreeTest, DrawWalkTranslatesClipsAndFollowsFlags) {
    Image screen;
    screen.Create(800, 600);
    mManager->mScreenImage = &screen;
    RecWidget* panel = Add(mManager.get(), "P", 100, 50, 200, 100);
    panel->mClip = true;
    RecWidget* inner = Add(panel, "Q", 150, 80, 100, 100);
    RecWidget* hidden = Add(mManager.get(), "H", 0, 0, 10, 10);
    Add(hidden, "H1");
    RecWidget* batched = Add(mManager.get(), "B", 5, 5, 10, 10);
    batched->mFlagsAddMask = kWidgetFlagBatch | kWidgetFlagOffscreen;
    batched->mBatchDepthStep = 3;
    RecWidget* noDraw = Add(mManager.get(), "N");
    noDraw->mFlagsRemoveMask = kWidgetFlagDraw;
    hidden->SetVisible(false);

    std::map<std::string, std::string> seen;
    auto record = [&](RecWidget* w) {
        w->onDraw = [&seen, w](Graphics* g) {
            std::ostringstream s;
            s << g->mTransX << "," << g->mTransY << " clip " << g->mClipRect.x << "," << g->mClipRect.y << " "
              << g->mClipRect.width << "x" << g->mClipRect.height << (g->mBatching ? " batch" : "")
              << (g->mOffscreen ? " offscreen" : "") << " depth " << g->mBatchDepth;
            seen[w->Name()] = s.str();
        };
    };
    record(panel);
    record(inner);
    record(batched);
    mLog.Take();
    ASSERT_TRUE(mManager->DrawScreen());
    EXPECT_EQ(mLog.Take(" Draw"), (Lines{"P Draw", "Q Draw", "B Draw"}));
    EXPECT_EQ(seen["P"], "100,50 clip 100,50 200x100 depth 0");
    EXPECT_EQ(seen["Q"], "250,130 clip 100,50 200x100 depth 0");
    EXPECT_EQ(seen["B"], "5,5 clip 0,0 800x600 batch offscreen depth 3");
    mManager->mScreenImage = nullptr;
}

TEST_F(WidgetTreeTest, CoordinateConversionThroughTheTree) {
    RecWidget* a = Add(mManager.get(), "A", 10, 20, 100, 100);
    RecWidget* b = Add(a, "B", 5.5f, 7, 10, 10);
    const WidgetPoint abs = b->LocalToAbsolute(1, 2);
    EXPECT_FLOAT_EQ(abs.x, 16.5f);
    EXPECT_FLOAT_EQ(abs.y, 29);
    const WidgetPoint local = b->AbsoluteToLocal(16.5f, 29);
    EXPECT_FLOAT_EQ(local.x, 1);
    EXPECT_FLOAT_EQ(local.y, 2);
    EXPECT_FLOAT_EQ(b->GetAbsolutePosition().x, 15.5f);
}

// Destroying a container detaches every child; those that delete on removal are queued, the
// others stay alive and out of any tree.
TEST_F(WidgetTreeTest, DestroyingAContainerDetachesItsChildren) {
    RecWidget* parent = Add(mManager.get(), "P");
    RecWidget* kept = Add(parent, "K");
    RecWidget* dropped = Add(parent, "D");
    Add(kept, "K1");
    kept->mDeleteOnRemove = false;
    parent->Remove();
    FlushDeletes();
    EXPECT_EQ(mLog.Take("Deleted"), (Lines{"P Deleted", "D Deleted"}));
    EXPECT_EQ(kept->mParent, nullptr);
    EXPECT_EQ(kept->mManager, nullptr);
    EXPECT_EQ(kept->mChildren.front()->mManager, nullptr);
    (void)dropped;
    delete kept;
    FlushDeletes();
}

// A widget removed and added back before the deletes are flushed lives on in its new place;
// removed, added and removed again, it is deleted once.
TEST_F(WidgetTreeTest, AddedBackBeforeTheFlushLivesOn) {
    RecWidget* a = Add(mManager.get(), "A");
    RecWidget* panel = Add(mManager.get(), "P");
    a->Remove();
    panel->AddWidget(a);
    FlushDeletes();
    EXPECT_TRUE(mLog.Take("Deleted").empty());
    EXPECT_EQ(a->mParent, panel);
    EXPECT_EQ(a->mManager, mManager.get());
    EXPECT_TRUE(mApp.mDeferredDeletes.empty());

    a->Remove();
    mManager->AddWidget(a);
    a->Remove();
    EXPECT_EQ(mApp.mDeferredDeletes.size(), 1u);
    FlushDeletes();
    EXPECT_EQ(mLog.Take("Deleted"), (Lines{"A Deleted"}));
}

#ifndef NDEBUG
TEST(WidgetTreeDeathTest, DeletingAWidgetItsParentStillListsIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            WidgetContainer parent;
            Widget* child = new Widget;
            parent.AddWidget(child);
            delete child;
        },
        "parent still lists it");
}
#endif

TEST_F(WidgetTreeTest, RemoveAllWidgetsRecursiveQueuesTheWholeSubtree) {
    RecWidget* a = Add(mManager.get(), "A");
    RecWidget* a1 = Add(a, "A1");
    Add(a1, "A11");
    a1->mDeleteOnRemove = false;
    mManager->RemoveAllWidgets(true, true);
    EXPECT_TRUE(a->mChildren.empty());
    EXPECT_TRUE(a1->mChildren.empty());
    EXPECT_EQ(mApp.mDeferredDeletes.size(), 3u);
}

} // namespace
