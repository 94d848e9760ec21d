#pragma once

// A find list that counts down: one localized sentence holding a "%d" with the number left to
// find ("Things left to find: 5"), centred in a box of "countdown-list-width" x
// "countdown-list-height" in the font "dialog", white. The number goes in through the checked
// formatter, so a text with another conversion, or none, is shown as it is. The HUD panel
// places the list. Used for the hidden-object screens that are not list-based
// (HiddenObjectTypeList) and by minigames that count finds; a minigame that keeps one may watch
// it (RemovalListener), since the panel removes it when another takes its place. Main thread
// only.

#include "engine/PassiveWidget.h"
#include "framework/RemovalWidget.h"
#include "game/scenes/HiddenObjectList.h"

#include <string>

class HudCountdownList : public PassiveWidget, public HiddenObjectList, public RemovalWidget {
public:
    explicit HudCountdownList(const std::string& textKey);
    // Its watcher hears of it, also when it goes without leaving a parent.
    ~HudCountdownList() override;

    // Both the number shown and the number left.
    void SetCount(int count);
    // The key's localized text in place of the sentence, as it is.
    void SetText(const std::string& textKey);

    // The number shown goes down (not below 0); the key is not looked at.
    void ItemFound(const std::string& key) override;
    bool ItemDone() override;
    bool IsComplete() override;

    void Draw(Graphics* g) override;
    void RemovedFromParent(WidgetContainer* parent) override;

    const std::string& GetShownText() const { return mShownText; }
    int GetShownCount() const { return mShownCount; }
    int GetRemaining() const { return mRemaining; }

private:
    void Format();

    std::string mFormat; // the localized sentence
    std::string mShownText;
    int mShownCount = 0;
    int mRemaining = 0;
};
