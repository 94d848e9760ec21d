/*
 * Pictures the old screen before showing the new menu, which therefore stays out of the picture.
 */
#include "engine/Transition.h"

#include "engine/DynamicWidget.h"
#include "engine/GameApp.h"

Transition::Transition(const std::string& scriptName, Menu* menu, bool render) : Menu(nullptr, false, false) {
    RunScriptNamed(scriptName);
    mZOrder = 1;
    CaptureBackground(render);
    AddObject("screenshot", new DynamicWidget(0, 0, mBackground, 1.0f));
    if (menu && gGameApp) gGameApp->ShowMenu(menu);
}

void Transition::OnScriptFinished() {
    Remove();
}

void Transition::OnEmptyScript() {
    // Only noted, because the constructor runs the script before the widget has a manager;
    // AddedToManager then removes it.
    mEmpty = true;
}

void Transition::AddedToManager(WidgetManager* manager) {
    Menu::AddedToManager(manager);
    if (mEmpty && !mRemoveRequested) Remove();
}
