/*
 * Fills the script variables of the ready-made dialogs and runs the script that builds them. The
 * variables are set before RunScriptNamed, since the script reads its texts from them. A button's
 * action comes back through HandleButtonAction, where "ok" ends in the virtual Confirm.
 */
#include "engine/ConfirmMenu.h"

#include "engine/Localization.h"
#include "framework/KivoAppBase.h"

ConfirmMenu::ConfirmMenu(const std::string& title, const std::string& text, const std::string& okText,
                         const std::string& cancelText, Widget* owner)
    : DialogMenu(owner) {
    SetVariable("title", title);
    SetVariable("text", text);
    SetVariable("ok-text", okText);
    SetVariable("cancel-text", cancelText);
    RunScriptNamed("confirm_menu");
}

void ConfirmMenu::HandleButtonAction(const std::string& action, const std::string& parameter, int object) {
    if (action == "ok")
        Confirm();
    else
        DialogMenu::HandleButtonAction(action, parameter, object);
}

void ConfirmMenu::Confirm() {
    FadeOutAndClose();
}

ConfirmQuitMenu::ConfirmQuitMenu()
    : ConfirmMenu(GetLocalizedString("quit_title"), GetLocalizedString("quit_text"), "quit_confirm",
                  "quit_cancel", nullptr) {}

// Replaces the closing fade: the program shuts down instead, and without an application nothing
// happens.
void ConfirmQuitMenu::Confirm() {
    if (gKivoApp) gKivoApp->Shutdown();
}

NoticeMenu::NoticeMenu(const std::string& textId, Widget* owner, const std::string& textFont)
    : DialogMenu(owner) {
    SetVariable("title", GetLocalizedString(textId + "_title"));
    SetVariable("text", GetLocalizedString(textId + "_text"));
    SetVariable("text-font", textFont);
    RunScriptNamed("notice_menu");
}
