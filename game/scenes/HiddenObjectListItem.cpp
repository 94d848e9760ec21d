/*
 * Shows one line of the find list by handing its text to scripts, and limits presses to the
 * script's "up" object. The text is set before a script is started, so that script can already
 * read it.
 */
#include "game/scenes/HiddenObjectListItem.h"

#include "game/scenes/SceneItem.h"

#include <algorithm>

HiddenObjectListItem::HiddenObjectListItem(int x, int y, const std::string& text, bool done)
    : AnimationWidget("", x, y, 0) {
    mMouseVisible = true;
    mHandCursor = true;
    SetVariable("text", text);
    RunScriptNamed(done ? "list_item_already_done" : "list_item");
}

void HiddenObjectListItem::SetRowText(const std::string& text, bool final) {
    SetVariable("text", text);
    RunScriptNamed(final ? "list_item_final" : "list_item_update");
}

void HiddenObjectListItem::AddedToManager(WidgetManager* manager) {
    AnimationWidget::AddedToManager(manager);
    int width = mWidth;
    int height = mHeight;
    // Only ever enlarges the row: a 40 by 20 row with a 120 by 16 object becomes 120 by 20.
    for (const auto& [name, object] : mObjects) {
        if (object == nullptr || object == this) continue;
        width = std::max(width, object->mWidth);
        height = std::max(height, object->mHeight);
    }
    Resize(mX, mY, width, height);
}

void HiddenObjectListItem::MouseEnter() {
    AnimationWidget::MouseEnter();
    RunScriptNamed("list_item_hover");
}

void HiddenObjectListItem::MouseLeave() {
    RunScriptNamed("list_item_leave");
    AnimationWidget::MouseLeave();
}

bool HiddenObjectListItem::IsPointVisible(float x, float y) {
    const auto found = mObjects.find("up");
    if (found == mObjects.end()) return false;
    auto* up = dynamic_cast<DynamicWidget*>(found->second);
    // An object that is no longer a child of this row is ignored, because its position would not
    // be relative to the row.
    if (up == nullptr || up->mParent != this) return false;
    return up->Contains(SceneItem::TruncateToInt(x - up->mX), SceneItem::TruncateToInt(y - up->mY));
}
