#pragma once

// Told when a check box it listens to changes state; id is the box's widget id.
class CheckboxListener {
public:
    virtual ~CheckboxListener() = default;
    virtual void CheckboxChecked(int /*id*/, bool /*checked*/) {}
};
