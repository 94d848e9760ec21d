#pragma once

#include "framework/Widget.h"

class CheckboxListener;
class Image;

// A two-state image toggle: any mouse button flips it, with the click sound, and tells the
// listener. The images are not owned; a missing over or disabled image falls back to the
// plain image of the same state.
class Checkbox : public Widget {
public:
    Checkbox(Image* unchecked, Image* uncheckedOver, Image* checked, Image* checkedOver,
             CheckboxListener* listener);

    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseEnter() override;
    void MouseLeave() override;

    // Tells the listener only when notify is set.
    virtual void SetChecked(bool checked, bool notify);
    virtual bool IsChecked();

    CheckboxListener* mListener; // not owned
    bool mChecked = false;
    bool mSoundsOn = true;
    int mHighlightSound = 0;
    int mClickSound = 0;
    Image* mUncheckedImage;
    Image* mCheckedImage;
    Image* mUncheckedOverImage;
    Image* mCheckedOverImage;
    Image* mUncheckedDisabledImage = nullptr;
    Image* mCheckedDisabledImage = nullptr;
};
