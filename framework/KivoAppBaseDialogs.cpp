// The dialog table: widgets registered under an integer id, in the widget tree while
// registered, with a modal layer for those that ask for one. Main thread only.

#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"

Widget* KivoAppBase::GetDialog(int id) {
    auto found = mDialogsById.find(id);
    return found == mDialogsById.end() ? nullptr : found->second;
}

bool KivoAppBase::AddDialogWidget(Widget* dialog) {
    return dialog ? AddDialog(dialog->mId, dialog) : false;
}

bool KivoAppBase::AddDialog(int id, Widget* dialog) {
    KillDialogById(id);
    if (!dialog) return false;
    mDialogsById[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetManager->AddWidget(dialog);
    if (dialog->IsModal() && dialog->mManager == mWidgetManager) {
        mWidgetManager->PushModalLayerDefault(dialog);
        ModalDialogOpened();
    }
    return dialog->OnDialogAdded();
}

void KivoAppBase::ForgetDialog(Widget* widget) {
    if (mDialogList.empty()) return;
    mDialogList.remove(widget);
    std::erase_if(mDialogsById, [widget](const auto& entry) { return entry.second == widget; });
}

bool KivoAppBase::KillDialogWidget(Widget* dialog) {
    return dialog ? KillDialogById(dialog->mId) : false;
}

bool KivoAppBase::KillDialogById(int id) {
    return KillDialog(id, true, true);
}

bool KivoAppBase::KillDialog(int id, bool remove, bool deleteIt) {
    auto found = mDialogsById.find(id);
    if (found == mDialogsById.end()) return false;
    Widget* dialog = found->second;
    mDialogsById.erase(found);
    mDialogList.remove(dialog);
    // Removal queues the deletion, so the dialog is still alive for the modal layer below.
    if (deleteIt) dialog->mDeleteOnRemove = true;
    if (remove || deleteIt) mWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        ModalDialogClosed();
        mWidgetManager->PopModalLayer(dialog);
    }
    return true;
}

int KivoAppBase::GetDialogCount() {
    return static_cast<int>(mDialogsById.size());
}
