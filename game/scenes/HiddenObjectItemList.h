#pragma once

// The find list of a list-based hidden-object screen: one row per key of the listed names, in
// the order the keys first appear, each naming its key (the localized text) and, for a group
// with more than one object left, how many: "(3) Shells". The rows stand in columns of
// "list-item-rows" rows (below 1 counts as 1), "list-item-dx" apart, each row "list-item-dy"
// below the one before, from ("list-item-x", "list-item-y"). A press on a row asks the picture
// for a hint at that key, or, while the hint button recharges, shows "hog_hint_refilling" over
// the row (the variable "x" its middle). The HUD panel places the list.
//
// The saved progress and the definitions may disagree (a name saved that the picture no longer
// has, a find of a key without a row): such a name or key is skipped.
//
// Its screen watches it (RemovalListener): the panel removes it when other content takes its
// place.
//
// Main thread only.

#include "engine/PassiveWidget.h"
#include "framework/RemovalWidget.h"
#include "game/scenes/HiddenObjectList.h"
#include "game/scenes/WeakWidget.h"

#include <map>
#include <string>
#include <vector>

class HiddenObjectListItem;
struct HiddenObjectInstance;

class HiddenObjectItemList : public PassiveWidget, public HiddenObjectList, public RemovalWidget {
public:
    struct Row {
        std::string mKey;
        std::string mText;   // the key's localized text
        int mCount = 0;      // of the key's listed objects, those not found yet
        bool mGroup = false; // the key is a group's
        WeakWidget<HiddenObjectListItem> mWidget;
    };

    // Reads the instance's progress in the current universe (entered when absent).
    explicit HiddenObjectItemList(const HiddenObjectInstance& instance);
    // Its watcher hears of it, also when it goes without leaving a parent.
    ~HiddenObjectItemList() override;

    void ItemFound(const std::string& key) override;
    bool ItemDone() override;
    bool IsComplete() override;

    // The rows' presses.
    using PassiveWidget::ButtonPress;
    void ButtonPress(int id) override;

    // "(%d) %s" for a group row with more than one object left, else the text alone.
    std::string GetRowText(size_t row) const;

    void RemovedFromParent(WidgetContainer* parent) override;

    const std::vector<Row>& GetRows() const { return mRows; }
    int GetRemaining() const { return mRemaining; }

private:
    std::vector<Row> mRows;
    std::map<std::string, size_t> mKeyIndex;
    int mRemaining = 0; // listed names not found yet
    int mItemX = 0;
    int mItemY = 0;
    int mItemDx = 0;
    int mItemDy = 0;
    int mItemRows = 1;
};
