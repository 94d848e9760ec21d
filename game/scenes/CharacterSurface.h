#pragma once

// A party member in hand: a widget over the whole screen, made when a portrait is pressed,
// whose cursor is the member's picture ("cursor_<name>" at "character-cursor-x",
// "character-cursor-y"). While it lives no HUD control takes the mouse. A click uses the member
// like an item, by name: on the scene entity under the point (its interaction says whether the
// member stays in hand), else on the current minigame, else "random_error" plays; then the
// member goes back unless the interaction keeps them in hand. A member is never used up, and
// never tried on a hidden-object picture. What the interaction removes (this surface, the scene,
// the minigame) is never reached afterwards. Main thread only.

#include "engine/PassiveWidget.h"

#include <string>

class CharacterSurface : public PassiveWidget {
public:
    static constexpr int kZOrder = 100;

    explicit CharacterSurface(const std::string& name);
    ~CharacterSurface() override;

    // The member held now; null while none is.
    static CharacterSurface* GetCurrent();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDownCount(int x, int y, int clickCount) override;

    const std::string& GetName() const { return mName; }
    Widget* GetCursorPicture() const { return mCursor; }

private:
    // True when something took the member; keepHolding from its interaction.
    bool Use(int x, int y, bool* keepHolding);

    std::string mName;
    PassiveWidget* mCursor = nullptr; // a child
    bool mBusy = false;
    int mSavedHudMask = 0;
    bool mMaskSaved = false;
};
