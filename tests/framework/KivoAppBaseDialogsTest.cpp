#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "tests/framework/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DialogWidget : public RecWidget {
public:
    DialogWidget(EventLog* log, std::string name, bool modal, bool addedAnswer = true)
        : RecWidget(log, std::move(name)), mModal(modal), mAddedAnswer(addedAnswer) {}
    bool IsModal() override { return mModal; }
    bool OnDialogAdded() override {
        // The notice comes once the dialog is in the tree and its layer is open.
        mWasInTreeWhenAdded = mManager != nullptr;
        return mAddedAnswer;
    }
    bool mModal;
    bool mAddedAnswer;
    bool mWasInTreeWhenAdded = false;
};

class DialogApp : public KivoAppBase {
public:
    void ModalDialogOpened() override { ++mOpened; }
    void ModalDialogClosed() override { ++mClosed; }
    int mOpened = 0;
    int mClosed = 0;
};

} // namespace

TEST(Dialogs, TableTreeAndModalLayers) {
    EventLog log;
    DialogApp app;
    WidgetManager* manager = app.mWidgetManager;

    auto* modal = new DialogWidget(&log, "modal", true, false);
    EXPECT_FALSE(app.AddDialog(5, modal)); // the added notice's answer
    EXPECT_TRUE(modal->mWasInTreeWhenAdded);
    EXPECT_EQ(app.GetDialog(5), modal);
    EXPECT_EQ(modal->mParent, manager);
    EXPECT_EQ(manager->mModalWidget, modal);
    EXPECT_EQ(app.mOpened, 1);

    auto* modeless = new DialogWidget(&log, "modeless", false);
    EXPECT_TRUE(app.AddDialogWidget(modeless)); // under its own widget id
    EXPECT_EQ(app.GetDialog(modeless->mId), modeless);
    EXPECT_EQ(manager->mModalWidget, modal);
    EXPECT_EQ(app.mOpened, 1);
    EXPECT_EQ(app.GetDialogCount(), 2);

    // Unregistered only: it stays in the tree, its layer closes.
    EXPECT_TRUE(app.KillDialog(5, false, false));
    EXPECT_FALSE(app.KillDialog(5, true, true));
    EXPECT_EQ(app.GetDialog(5), nullptr);
    EXPECT_EQ(modal->mParent, manager);
    EXPECT_TRUE(manager->mModalLayers.empty());
    EXPECT_EQ(app.mClosed, 1);
    EXPECT_EQ(app.mDialogList, std::list<Widget*>{modeless});

    // An id in use: the older dialog is removed and deleted first.
    auto* replacement = new DialogWidget(&log, "replacement", false);
    log.Take();
    const int reused = modeless->mId;
    EXPECT_TRUE(app.AddDialog(reused, replacement));
    EXPECT_EQ(modeless->mParent, nullptr);
    app.FlushDeferredDeletes();
    EXPECT_EQ(log.Take("Deleted"), std::vector<std::string>{"modeless Deleted"});
    EXPECT_EQ(app.GetDialog(reused), replacement);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_FALSE(app.AddDialog(7, nullptr));
    EXPECT_FALSE(app.KillDialogWidget(nullptr));
}

TEST(Dialogs, DestructorTakesRegisteredDialogsOutOfTheTree) {
    EventLog log;
    DialogWidget kept(&log, "kept", true); // owned here, so it must outlive the application
    kept.mDeleteOnRemove = false;
    {
        KivoAppBase app;
        app.AddDialog(1, &kept);
        EXPECT_EQ(kept.mParent, app.mWidgetManager);
    }
    EXPECT_EQ(kept.mParent, nullptr);
    EXPECT_EQ(kept.mManager, nullptr);
}

TEST(Dialogs, ADialogFreedWithTheTreeItStoodInLeavesTheTable) {
    EventLog log;
    DialogApp app;
    auto* holder = new RecWidget(&log, "holder");
    app.mWidgetManager->AddWidget(holder);
    auto* dialog = new DialogWidget(&log, "credits", false);
    app.AddDialog(3, dialog);
    // Moved under another widget, then freed with it, as a menu's subtree is.
    holder->AddWidget(dialog);
    holder->mDeleteOnRemove = true;
    dialog->mDeleteOnRemove = true;
    app.mWidgetManager->RemoveWidget(holder);
    app.FlushDeferredDeletes();
    EXPECT_EQ(log.Take("Deleted").size(), 2u);
    EXPECT_EQ(app.GetDialog(3), nullptr);
    EXPECT_EQ(app.GetDialogCount(), 0);
    EXPECT_TRUE(app.mDialogList.empty());
}
