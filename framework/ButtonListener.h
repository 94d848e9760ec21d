#pragma once

// Told about the presses, releases and hovering of the buttons it listens to; id is the
// button's widget id. Every operation does nothing here, except that the press with a click
// count passes on to the press without one.
class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void ButtonPress(int id, int clickCount) {
        (void)clickCount;
        ButtonPress(id);
    }
    virtual void ButtonPress(int /*id*/) {}
    virtual void ButtonDepress(int /*id*/) {}
    virtual void ButtonDownTick(int /*id*/) {}
    virtual void ButtonMouseEnter(int /*id*/) {}
    virtual void ButtonMouseLeave(int /*id*/) {}
    virtual void ButtonMouseMove(int /*id*/, int /*x*/, int /*y*/) {}
};
