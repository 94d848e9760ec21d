#include "framework/Slider.h"

#include "framework/SliderListener.h"
#include "tests/framework/ControlTestSupport.h"

#include <cmath>

namespace {

class RecSliderListener : public SliderListener {
public:
    void SliderValueChanged(int, double value) override { mLines.push_back("Changed " + Text(value)); }
    void SliderReleased(int, double value) override { mLines.push_back("Released " + Text(value)); }
    Lines Take() {
        Lines out;
        out.swap(mLines);
        return out;
    }
    static std::string Text(double value) { return std::to_string(value).substr(0, 5); }
    Lines mLines;
};

constexpr int kCursorArrow = 0;
constexpr int kCursorDrag = 2;

class SliderTest : public ControlFixture {
protected:
    // A slider of the given length at (100, 100), 20 across, with a track of its size and a
    // thumb 20 x 20; vertical when asked.
    Slider* AddSlider(int length, int thumbLength = 20, bool horizontal = true) {
        Image* track = horizontal ? MakeImage(length, 10) : MakeImage(10, length);
        Image* thumb = horizontal ? MakeImage(thumbLength, 20) : MakeImage(20, thumbLength);
        auto* slider = new Slider(track, thumb, &mListener);
        slider->mHorizontal = horizontal;
        if (horizontal)
            slider->Resize(100, 100, length, 20);
        else
            slider->Resize(100, 100, 20, length);
        mManager->AddWidget(slider);
        return slider;
    }

    RecSliderListener mListener;
};

// A press beside the thumb jumps there and sends both events; its release sends the value
// once more. Pressing the thumb and letting go without moving sends no release event.
TEST_F(SliderTest, JumpOnClickAndAStillPressOfTheThumb) {
    Slider* slider = AddSlider(200);
    mManager->MouseDown(200, 110, 1); // the middle of the track
    EXPECT_EQ(slider->mValue, 0.5);
    EXPECT_EQ(mListener.Take(), (Lines{"Changed 0.500", "Released 0.500"}));
    mManager->MouseUp(200, 110, 1);
    EXPECT_EQ(mListener.Take(), Lines{"Changed 0.500"});

    // The thumb now covers 90..110 of the slider.
    mManager->MouseDown(195, 110, 1);
    EXPECT_TRUE(slider->mDragging);
    EXPECT_EQ(slider->mGrabOffsetX, 5);
    EXPECT_EQ(mApp.GetCursor(), kCursorDrag);
    EXPECT_TRUE(mListener.Take().empty());
    mManager->MouseUp(195, 110, 1);
    EXPECT_EQ(mListener.Take(), Lines{"Changed 0.500"});
    EXPECT_EQ(mApp.GetCursor(), kCursorArrow);

    slider->mJumpOnClick = false;
    mManager->MouseDown(290, 110, 1);
    EXPECT_EQ(slider->mValue, 0.5);
    EXPECT_TRUE(mListener.Take().empty());
    mManager->MouseUp(290, 110, 1);
    mListener.Take();
    slider->Remove();
}

// Dragging keeps the grab offset and stops at both ends; each new value is sent once, and
// the release after a change sends the release event.
TEST_F(SliderTest, DraggingPastBothEnds) {
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        Slider* slider = AddSlider(200, 20, horizontal);
        auto at = [&](int along) {
            return horizontal ? std::pair{100 + along, 110} : std::pair{110, 100 + along};
        };
        auto press = [&](int along) { mManager->MouseDown(at(along).first, at(along).second, 1); };
        auto move = [&](int along) { mManager->MouseMove(at(along).first, at(along).second); };
        press(5); // the thumb at 0..20, grabbed 5 in
        move(95); // thumb at 90: 90 / 180
        move(600);
        move(700);
        move(-300);
        move(-400);
        EXPECT_EQ(mListener.Take(), (Lines{"Changed 0.500", "Changed 1.000", "Changed 0.000"}));
        mManager->MouseUp(at(-400).first, at(-400).second, 1);
        EXPECT_EQ(mListener.Take(), (Lines{"Changed 0.000", "Released 0.000"}));
        EXPECT_FALSE(slider->mDragging);
        slider->Remove();
    }
}

// A thumb as long as the track, or no length at all, leaves nothing to divide by: the value
// stays and no change is sent.
TEST_F(SliderTest, NoTravelKeepsTheValue) {
    Slider* full = AddSlider(20, 20);
    full->SetValue(0.25);
    mManager->MouseDown(110, 110, 1); // grabs the thumb, which covers the whole slider
    EXPECT_TRUE(full->mDragging);
    mManager->MouseMove(150, 110);
    mManager->MouseMove(50, 110);
    EXPECT_EQ(full->mValue, 0.25);
    EXPECT_TRUE(mListener.Take().empty());
    mManager->MouseUp(50, 110, 1);
    EXPECT_EQ(mListener.Take(), Lines{"Changed 0.250"});
    full->Remove();

    // An empty slider: the manager never hits it, and a press from code changes nothing.
    Slider* empty = AddSlider(0, 0);
    empty->SetValue(0.75);
    empty->MouseDownCount(0, 0, 1);
    empty->MouseDrag(5, 0);
    EXPECT_EQ(empty->mValue, 0.75);
    EXPECT_TRUE(mListener.Take().empty());
    empty->Remove();
}

// The track centred, the thumb at value x travel (truncated) and centred across; the drag
// cursor over the thumb only, kept when leaving while dragging.
TEST_F(SliderTest, DrawingAndCursor) {
    struct Case {
        bool horizontal;
        double value;
        float thumbX, thumbY;
    };
    const Case cases[] = {{true, 0.0, 0, 0}, {true, 0.5, 90, 0}, {true, 0.999, 179, 0}, {false, 0.5, 0, 90}};
    for (const Case& c : cases) {
        Slider* slider = AddSlider(200, 20, c.horizontal);
        slider->mTrackImage = c.horizontal ? MakeImage(150, 10) : MakeImage(10, 150);
        slider->SetValue(c.value);
        const std::vector<SlotCall> calls = DrawCalls(slider);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].x, c.horizontal ? 25 : 5);
        EXPECT_EQ(calls[0].y, c.horizontal ? 5 : 25);
        EXPECT_EQ(calls[1].image, slider->mThumbImage);
        EXPECT_EQ(calls[1].x, c.thumbX) << c.value;
        EXPECT_EQ(calls[1].y, c.thumbY) << c.value;
        slider->Remove();
    }

    Slider* slider = AddSlider(200);
    slider->SetValue(2);
    EXPECT_EQ(slider->mValue, 1);
    slider->SetValue(std::nan(""));
    EXPECT_EQ(slider->mValue, 0);
    mManager->MouseMove(119, 110);
    EXPECT_EQ(mApp.GetCursor(), kCursorDrag);
    mManager->MouseMove(120, 110);
    EXPECT_EQ(mApp.GetCursor(), kCursorArrow);
    mManager->MouseMove(105, 110);
    mManager->MouseDown(105, 110, 1);
    mManager->MouseMove(105, 300); // dragged off the slider
    slider->MouseLeave();
    EXPECT_EQ(mApp.GetCursor(), kCursorDrag);
    mManager->MouseUp(105, 300, 1);
    slider->Remove();
}

} // namespace
