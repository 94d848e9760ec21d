/*
 * Builds a hidden-object find list from saved progress and keeps its rows current as objects are
 * found. The constructor groups the listed names by key into rows, then makes one child widget per
 * row. Two counters then run apart: ItemFound lowers a row's own count and changes its text, while
 * ItemDone lowers the total that IsComplete tests. A press on a row ends in a hint request to the
 * current picture or in the refilling overlay.
 */
#include "game/scenes/HiddenObjectItemList.h"

#include "base/Utilities.h"
#include "engine/Constants.h"
#include "engine/Localization.h"
#include "engine/OverlayAnimation.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/HiddenObjectListItem.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/Universe.h"

#include <algorithm>

HiddenObjectItemList::HiddenObjectItemList(const HiddenObjectInstance& instance)
    : PassiveWidget(0, 0, nullptr, false) {
    mItemX = GetConstantInt("list-item-x");
    mItemY = GetConstantInt("list-item-y");
    mItemDx = GetConstantInt("list-item-dx");
    mItemDy = GetConstantInt("list-item-dy");
    mItemRows = std::max(1, GetConstantInt("list-item-rows"));

    HogProgress none;
    const HogProgress& progress =
        gCurrentUniverse != nullptr ? gCurrentUniverse->HogProgress(instance.mName) : none;
    // Names sharing a key fall into one row, placed where the key first appears. Three listed
    // shells with one already found give a row count of 2 and add 2 to mRemaining.
    for (const std::string& name : progress.mListed) {
        const HiddenObjectRecord* object =
            instance.mScene != nullptr ? FindHiddenObject(*instance.mScene, name) : nullptr;
        if (object == nullptr) continue;
        const std::string& key = HiddenObjectKey(*object);
        auto [entry, added] = mKeyIndex.try_emplace(key, mRows.size());
        if (added) {
            Row row;
            row.mKey = key;
            row.mText = GetLocalizedString(key);
            row.mGroup = object->mPartOfGroup;
            mRows.push_back(row);
        }
        Row& row = mRows[entry->second];
        ++row.mCount;
        // The count was just raised for this name, so a name already found takes it back. A row
        // with nothing left stays in the list with count 0.
        if (progress.mSelected.count(name) == 0)
            ++mRemaining;
        else
            --row.mCount;
    }

    for (size_t k = 0; k < mRows.size(); ++k) {
        const int index = static_cast<int>(k);
        // Rows fill a column downwards before the next one starts. With 4 rows to a column, index
        // 5 lands in column 1, row 1: one dx right and one dy down from the first.
        const int x = index / mItemRows * mItemDx + mItemX;
        const int y = index % mItemRows * mItemDy + mItemY;
        auto* widget = new HiddenObjectListItem(x, y, GetRowText(k), mRows[k].mCount <= 0);
        mRows[k].mWidget.Set(widget);
        AddWidget(widget);
    }
}

HiddenObjectItemList::~HiddenObjectItemList() {
    NotifyRemoval(mId);
}

void HiddenObjectItemList::RemovedFromParent(WidgetContainer* parent) {
    NotifyRemoval(mId);
    PassiveWidget::RemovedFromParent(parent);
}

std::string HiddenObjectItemList::GetRowText(size_t row) const {
    if (row >= mRows.size()) return "";
    const Row& r = mRows[row];
    if (r.mGroup && r.mCount > 1) return FormatChecked("(%d) %s", {r.mCount, r.mText});
    return r.mText;
}

void HiddenObjectItemList::ItemFound(const std::string& key) {
    const auto found = mKeyIndex.find(key);
    if (found == mKeyIndex.end()) return;
    Row& row = mRows[found->second];
    // More finds of a key than it has listed objects only come from a progress the
    // definitions disagree with.
    if (row.mCount <= 0) return;
    --row.mCount;
    // The text is built after the count dropped: a group going from 3 to 2 shows "(2)" before its
    // text, and from 2 to 1 the text alone.
    if (HiddenObjectListItem* widget = row.mWidget.Get())
        widget->SetRowText(GetRowText(found->second), row.mCount == 0);
}

bool HiddenObjectItemList::ItemDone() {
    // Stops at 0, so a surplus call cannot take the total below zero, where the test for
    // completion would fail.
    if (mRemaining > 0) --mRemaining;
    return mRemaining == 0;
}

bool HiddenObjectItemList::IsComplete() {
    return mRemaining == 0;
}

void HiddenObjectItemList::ButtonPress(int id) {
    const auto row =
        std::find_if(mRows.begin(), mRows.end(), [id](const Row& r) { return r.mWidget.Is(id); });
    if (row == mRows.end()) return;
    HiddenObjectListItem* widget = row->mWidget.Get();
    if (widget == nullptr) return;
    if (GetGameHud()->IsHintRecharging()) {
        WidgetContainer* top = SceneItem::TopContainer(this);
        if (top == nullptr) return;
        auto* refilling = new OverlayAnimation("hog_hint_refilling");
        refilling->SetVariableFloat("x", GetAbsolutePosition().x + widget->mX +
                                             static_cast<float>(widget->mWidth / 2));
        top->AddWidget(refilling);
        return;
    }
    if (HiddenObjectScene* scene = HiddenObjectScene::GetCurrent()) scene->HintItem(row->mKey);
}
