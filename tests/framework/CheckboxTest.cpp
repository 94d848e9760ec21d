/*
 * Drives a Checkbox through the widget manager's mouse calls and through SetChecked, then compares
 * what comes out: listener events, sounds and the image drawn. The fixture installs the sound
 * table and four images before it builds the box, and the images stay owned by the base fixture.
 * Events and sounds collect in recorders that are emptied by each take, so an expectation covers
 * just what happened since the last one. The drawing test skips the mouse and writes the state
 * fields directly.
 */
#include "framework/Checkbox.h"

#include "framework/CheckboxListener.h"
#include "tests/framework/ControlTestSupport.h"

namespace {

class RecCheckboxListener : public CheckboxListener {
public:
    void CheckboxChecked(int id, bool checked) override {
        mLines.push_back("Checked " + std::to_string(id) + (checked ? " on" : " off"));
    }
    // Swapping with an empty vector hands over the lines and clears the recorder in one step, so a
    // second call straight after returns nothing.
    Lines Take() {
        Lines out;
        out.swap(mLines);
        return out;
    }
    Lines mLines;
};

class CheckboxTest : public ControlFixture {
protected:
    // A 30 x 30 box at (100, 100), with the engine's sounds "Highlight" 7 and "Button" 8.
    Checkbox* AddBox(CheckboxListener* listener) {
        // The tables are set on the class, not on one box, so they outlast this test's widget;
        // ControlFixture::TearDown resets them.
        ButtonTables tables;
        tables.sound = [](const std::string& name) {
            return name == "Highlight" ? 7 : name == "Button" ? 8 : 0;
        };
        ButtonWidget::SetTables(std::move(tables));
        mUnchecked = MakeImage(30, 30);
        mUncheckedOver = MakeImage(30, 30);
        mChecked = MakeImage(30, 30);
        mCheckedOver = MakeImage(30, 30);
        auto* box = new Checkbox(mUnchecked, mUncheckedOver, mChecked, mCheckedOver, listener);
        box->Resize(100, 100, 30, 30);
        mManager->AddWidget(box);
        return box;
    }

    Image* mUnchecked = nullptr;
    Image* mUncheckedOver = nullptr;
    Image* mChecked = nullptr;
    Image* mCheckedOver = nullptr;
};

// Every button toggles it, each press with the click sound at the centre pan; entering plays
// the highlight sound; switched off, it is silent.
TEST_F(CheckboxTest, AnyButtonTogglesWithSoundsAndEvents) {
    RecCheckboxListener listener;
    Checkbox* box = AddBox(&listener);
    const std::string id = std::to_string(box->mId);
    EXPECT_TRUE(box->mHandCursor);

    mManager->MouseMove(110, 110);
    EXPECT_EQ(mApp.TakeSounds(), Lines{"sound 7 0"});
    // The box starts unchecked, so four presses must give on, off, on, off whatever click count
    // they carry. The double press, 2, is released with 1.
    for (int clickCount : {1, -1, 0, 2}) {
        mManager->MouseDown(110, 110, clickCount);
        mManager->MouseUp(110, 110, clickCount == 2 ? 1 : clickCount);
    }
    EXPECT_EQ(listener.Take(), (Lines{"Checked " + id + " on", "Checked " + id + " off",
                                      "Checked " + id + " on", "Checked " + id + " off"}));
    EXPECT_EQ(mApp.TakeSounds(), (Lines{"sound 8 0", "sound 8 0", "sound 8 0", "sound 8 0"}));

    box->mSoundsOn = false;
    // The pointer has to leave first, otherwise the next move would not be an entry and the
    // missing highlight sound would prove nothing.
    mManager->MouseMove(10, 10);
    mManager->MouseMove(110, 110);
    // No release follows: the press alone toggles the box, which the fourth click had left off.
    mManager->MouseDown(110, 110, 1);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(listener.Take(), Lines{"Checked " + id + " on"});
    EXPECT_TRUE(mApp.TakeSounds().empty());

    // Set from code: the listener hears of it only when asked to.
    box->SetChecked(false, false);
    EXPECT_TRUE(listener.Take().empty());
    box->SetChecked(true, true);
    EXPECT_EQ(listener.Take(), Lines{"Checked " + id + " on"});
    EXPECT_TRUE(box->IsChecked());
    box->Remove();
}

// The image drawn at the origin per state; a missing over or disabled image falls back.
TEST_F(CheckboxTest, ImagePerState) {
    Checkbox* box = AddBox(nullptr);
    Image* checkedDisabled = MakeImage(30, 30);
    struct Case {
        bool checked, over, disabled, withCheckedOver, withCheckedDisabled;
        Image* expected;
    };
    // Disabled outranks over when its image exists, and a missing image falls back within the same
    // checked state. Checked, over and disabled gives checkedDisabled; checked and disabled
    // without that image gives mChecked.
    const Case cases[] = {
        {false, false, false, true, true, mUnchecked},   {false, true, false, true, true, mUncheckedOver},
        {false, true, true, true, true, mUncheckedOver}, // no unchecked-disabled image
        {true, false, false, true, true, mChecked},      {true, true, false, true, true, mCheckedOver},
        {true, true, false, false, true, mChecked},      {true, true, true, true, true, checkedDisabled},
        {true, false, true, true, false, mChecked},
    };
    for (const Case& c : cases) {
        box->mChecked = c.checked;
        box->mIsOver = c.over;
        box->mDisabled = c.disabled;
        box->mCheckedOverImage = c.withCheckedOver ? mCheckedOver : nullptr;
        box->mCheckedDisabledImage = c.withCheckedDisabled ? checkedDisabled : nullptr;
        const std::vector<SlotCall> calls = DrawCalls(box);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].image, c.expected) << c.checked << c.over << c.disabled;
        // The box stands at (100, 100), but Draw is called directly on an untranslated Graphics,
        // so its own origin is 0.
        EXPECT_EQ(calls[0].x, 0);
        EXPECT_EQ(calls[0].y, 0);
    }
}

} // namespace
