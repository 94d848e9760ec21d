#pragma once

// One row of a hidden-object screen's item list: a scripted widget showing the row's text
// (the script variable "text") through "list_item", or "list_item_already_done" for a row whose
// objects were all found before; "list_item_update" and "list_item_final" when a find changes
// it, "list_item_hover" and "list_item_leave" as the mouse comes and goes. It is pressed only
// where its script's object "up" lies, and its presses go to its parent, the list. Main thread
// only.

#include "engine/AnimationWidget.h"

#include <string>

class HiddenObjectListItem : public AnimationWidget {
public:
    HiddenObjectListItem(int x, int y, const std::string& text, bool done);

    // The new text; "list_item_final" when nothing of the row remains, else "list_item_update".
    void SetRowText(const std::string& text, bool final);

    // The row grows to the largest of its script's objects, so it covers what the script shows.
    void AddedToManager(WidgetManager* manager) override;
    void MouseEnter() override;
    void MouseLeave() override;
    // Inside the script's object "up" (a point of the row's, taken into the object's own
    // coordinates); never without one.
    bool IsPointVisible(float x, float y) override;
};
