#pragma once

// Told about the value of a slider it listens to; id is the slider's widget id. Changes come
// while the thumb moves; the release comes once a drag that changed the value ends, and
// after a press beside the thumb.
class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void SliderValueChanged(int /*id*/, double /*value*/) {}
    virtual void SliderReleased(int /*id*/, double /*value*/) {}
};
