#pragma once

// The ready-made dialogs, whose look comes from the script library: a question with an
// "ok" and a "close" button (the script "confirm_menu"), the question whether to quit, and
// a notice with one button that closes it (the script "notice_menu"). Main thread only.

#include "engine/PopupMenu.h"

#include <string>

class ConfirmMenu : public DialogMenu {
public:
    // The script reads the four texts from the variables "title", "text", "ok-text" and
    // "cancel-text".
    ConfirmMenu(const std::string& title, const std::string& text, const std::string& okText,
                const std::string& cancelText, Widget* owner);

    void HandleButtonAction(const std::string& action, const std::string& parameter, int object) override;
    // The answer "ok": the dialog closes as "close" would; subclasses add the consequence.
    virtual void Confirm();
};

// Quits the program when confirmed.
class ConfirmQuitMenu : public ConfirmMenu {
public:
    ConfirmQuitMenu();

    void Confirm() override;
};

class NoticeMenu : public DialogMenu {
public:
    // The texts of the keys textId + "_title" and textId + "_text", the text in the named font
    // (the variable "text-font").
    NoticeMenu(const std::string& textId, Widget* owner, const std::string& textFont);
};
