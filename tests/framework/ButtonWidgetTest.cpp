#include "framework/ButtonWidget.h"

#include "framework/KivoAppBase.h"
#include "framework/RemovalListener.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

class SoundApp : public KivoAppBase {
public:
    void PlaySample(int id) override { mSounds.push_back(id); }
    std::vector<int> mSounds;
};

class RecListener : public ButtonListener {
public:
    void ButtonPress(int id, int clicks) override {
        Add("Press " + std::to_string(id) + " c" + std::to_string(clicks));
    }
    void ButtonDepress(int id) override { Add("Depress " + std::to_string(id)); }
    void ButtonDownTick(int id) override { Add("Tick " + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { Add("Enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { Add("Leave " + std::to_string(id)); }
    void ButtonMouseMove(int id, int x, int y) override {
        Add("Move " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void Add(const std::string& line) { mLines.push_back(line); }
    Lines Take() {
        Lines out;
        out.swap(mLines);
        return out;
    }
    Lines mLines;
};

class ListenerPanel : public Widget, public RecListener {};

class RecRemoval : public RemovalListener {
public:
    void OnWidgetRemoved(int id) override { mRemoved.push_back(id); }
    std::vector<int> mRemoved;
};

void ExpectRect(const Widget* widget, const std::vector<float>& rect) {
    EXPECT_EQ((std::vector<float>{widget->mX, widget->mY, static_cast<float>(widget->mWidth),
                                  static_cast<float>(widget->mHeight)}),
              rect);
}

constexpr int kHighlight = 7;
constexpr int kPress = 8;

// The engine's tables, as plain maps; a name they lack gives the empty value.
class ButtonWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = std::make_unique<WidgetManager>(&mApp);
        mManager->SetMouseScaling(Rect{0, 0, 800, 600}, Rect{0, 0, 800, 600});
        mSoundTable = {{"Highlight", kHighlight}, {"Button", kPress}};
        InstallTables();
    }
    void TearDown() override {
        mManager.reset();
        mApp.FlushDeferredDeletes();
        while (!mApp.mDeferredDeletes.empty()) {
            Widget* widget = mApp.mDeferredDeletes.front().mWidget;
            mApp.mDeferredDeletes.pop_front();
            delete widget;
        }
        ButtonWidget::SetTables({});
    }

    void InstallTables() {
        ButtonTables tables;
        tables.image = [this](const std::string& name) {
            return Find(mImageTable, name, static_cast<Image*>(nullptr));
        };
        tables.sound = [this](const std::string& name) { return Find(mSoundTable, name, 0); };
        tables.font = [this](const std::string& name) { return name == "button" ? mButtonFont : nullptr; };
        tables.real = [this](const std::string& name) { return Find(mRealTable, name, 0.0); };
        tables.integer = [this](const std::string& name) { return Find(mIntTable, name, 0); };
        tables.localized = [this](const std::string& name) { return Find(mTextTable, name, std::string()); };
        ButtonWidget::SetTables(std::move(tables));
    }

    template <typename Map, typename Value>
    static Value Find(const Map& map, const std::string& name, Value empty) {
        auto found = map.find(name);
        return found == map.end() ? empty : found->second;
    }

    Image* MakeImage(int width, int height, std::uint32_t argb = 0xFF808080) {
        auto& image = mImages.emplace_back(std::make_unique<Image>());
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width * height), argb);
        image->SetBits(height, width, pixels.data(), false);
        return image.get();
    }

    // A 100 x 40 button at (100, 100) with an up and an over image.
    ButtonWidget* AddButton(ButtonListener* listener) {
        mUp = MakeImage(100, 40);
        mOver = MakeImage(100, 40);
        ButtonWidget* button =
            ButtonWidget::ButtonWidgetWithImages("", 150, 100, mUp, nullptr, mOver, nullptr);
        button->mListener = listener;
        mManager->AddWidget(button);
        return button;
    }

    // What one Draw sends to the destination: the images drawn and where.
    std::vector<SlotCall> DrawCalls(ButtonWidget* button) {
        RecordingImage target(800, 600);
        {
            Graphics g(&target);
            button->Draw(&g);
        }
        return target.TakeCalls();
    }

    SoundApp mApp;
    std::unique_ptr<WidgetManager> mManager;
    std::vector<std::unique_ptr<Image>> mImages;
    std::map<std::string, Image*> mImageTable;
    std::map<std::string, int> mSoundTable;
    std::map<std::string, double> mRealTable;
    std::map<std::string, int> mIntTable;
    std::map<std::string, std::string> mTextTable;
    Font* mButtonFont = nullptr;
    Image* mUp = nullptr;
    Image* mOver = nullptr;
};

// A click counts only when released over the button; the right button sends nothing and plays
// nothing; holding the button over it ticks every update; without the application's focus a
// release is no click.
TEST_F(ButtonWidgetTest, PressReleaseAndTicks) {
    RecListener listener;
    ButtonWidget* button = AddButton(&listener);
    const std::string id = std::to_string(button->mId);

    mManager->MouseMove(120, 110);
    mManager->MouseDown(120, 110, 1);
    mManager->UpdateFrame();
    mManager->MouseUp(120, 110, 1);
    EXPECT_EQ(listener.Take(), (Lines{"Enter " + id, "Move " + id + " 20,10", "Press " + id + " c1",
                                      "Tick " + id, "Depress " + id}));
    EXPECT_EQ(mApp.mSounds, (std::vector<int>{kHighlight, kPress}));

    mManager->MouseDown(120, 110, 1);
    mManager->MouseMove(10, 10);
    mManager->UpdateFrame();
    mManager->MouseUp(10, 10, 1);
    Lines lines = listener.Take();
    EXPECT_EQ(lines.front(), "Press " + id + " c1");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Depress"), std::string::npos);
        EXPECT_EQ(line.find("Tick"), std::string::npos);
    }

    mManager->MouseMove(120, 110);
    listener.Take();
    mApp.mSounds.clear();
    mManager->MouseDown(120, 110, -1);
    mManager->MouseUp(120, 110, -1);
    EXPECT_EQ(listener.Take(), Lines{});
    EXPECT_TRUE(mApp.mSounds.empty());

    mManager->mHasFocus = false;
    mManager->MouseDown(120, 110, 1);
    mManager->MouseUp(120, 110, 1);
    EXPECT_EQ(listener.Take(), (Lines{"Press " + id + " c1"}));

    // Sounds are for an enabled button only, and only while switched on.
    button->mSoundsOn = false;
    mApp.mSounds.clear();
    mManager->mHasFocus = true;
    mManager->MouseDown(120, 110, 1);
    mManager->MouseUp(120, 110, 1);
    EXPECT_TRUE(mApp.mSounds.empty());
    button->Remove(); // before the listener goes
}

// Fading in and out by the constants' steps, and drawing the state it has reached.
TEST_F(ButtonWidgetTest, FadeStepsAndImages) {
    struct Case {
        double fadeIn;
        double fadeOut;
        std::vector<double> overFades; // fade after each update while over
        std::vector<double> leftFades; // fade after each update after leaving
    };
    const Case cases[] = {
        {0.0, 0.0, {0, 0}, {0}},                      // constants missing: instant both ways
        {0.25, 0.0, {0.25, 0.5, 0.75, 1, 1}, {0, 0}}, // fade-out step 0 clears at the leave
        {0.5, 0.1, {0.5, 1}, {0.4, 0.3, 0.2, 0.1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeIn);
        mRealTable = {{"button_fade_in", c.fadeIn}, {"button_fade_out", c.fadeOut}};
        ButtonWidget* button = AddButton(nullptr);
        mManager->MouseMove(120, 110);
        for (double expected : c.overFades) {
            mManager->mDirty = false;
            mManager->UpdateFrame();
            EXPECT_NEAR(button->mFade, expected, 1e-12);
        }
        if (c.fadeIn == 0.5) button->mFade = 0.5; // stop half-way, as the case says
        std::vector<SlotCall> calls = DrawCalls(button);
        ASSERT_EQ(calls.size(), 1u);
        if (button->mFade >= 1 || c.fadeIn == 0) {
            EXPECT_EQ(calls[0].image, mOver); // over image alone, at once without a fade-in step
        } else {
            EXPECT_NE(calls[0].image, mOver); // the cross-fade's composited scratch image
            EXPECT_NE(calls[0].image, mUp);
        }
        mManager->MouseMove(10, 10);
        for (double expected : c.leftFades) {
            mManager->UpdateFrame();
            EXPECT_NEAR(button->mFade, expected, 1e-12);
            if (expected == 0) {
                EXPECT_EQ(button->mFade, 0.0); // no residue of the steps
            }
        }
        calls = DrawCalls(button);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].image, mUp);
        button->Remove();
    }
}

// Which image is drawn where, for the states that take no cross-fade, and where the label goes.
TEST_F(ButtonWidgetTest, DrawnImageAndLabelPerState) {
    Image* up = MakeImage(100, 40);
    Image* over = MakeImage(100, 40);
    Image* down = MakeImage(100, 40);
    Image* disabled = MakeImage(100, 40);
    struct Case {
        bool over, down, disabled, withDown;
        Image* expected;
        float at;
        int labelX, labelY;
    };
    // The label "OK" (20 pixels) is centred in the 100-pixel box on the baseline
    // (10 + (40 - 1 - 1)) / 2 - (wrapped height - 14 + 2) / 2 = 24 (one line wraps to 12
    // pixels in this font), one pixel further while pressed.
    const Case cases[] = {
        {false, false, false, true, up, 0, 40, 24},
        {true, false, false, true, over, 0, 40, 24},
        {false, true, false, true, over, 0, 40, 24}, // down but dragged off
        {true, true, false, true, down, 0, 41, 25},
        {true, true, false, false, over, 1, 41, 25}, // pressed without a down image
        {true, true, true, true, disabled, 0, 40, 24},
    };
    FixedFont font;
    mButtonFont = &font;
    for (const Case& c : cases) {
        ButtonWidget* button = ButtonWidget::ButtonWidgetWithImages(
            "OK", 50, 0, up, c.withDown ? down : nullptr, over, disabled);
        mManager->AddWidget(button);
        button->mIsOver = c.over;
        button->mIsDown = c.down;
        button->mDisabled = c.disabled;
        std::vector<SlotCall> calls = DrawCalls(button);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].image, c.expected);
        EXPECT_EQ(calls[0].x, c.at);
        EXPECT_EQ(calls[0].y, c.at);
        auto* drawn = static_cast<FixedFont*>(button->mCurrentFont);
        ASSERT_FALSE(drawn->mDrawn.empty()); // measuring the wrap also runs the font
        EXPECT_EQ(drawn->mDrawn.back(), (FixedFont::Drawn{c.labelX, c.labelY, "OK"}));
        button->Remove();
    }
}

// Size and place from the first image, else from the label in the button font; a localized
// label whose key is missing is empty; the state only follows where a state font exists.
TEST_F(ButtonWidgetTest, SizingLocalizingAndStateFonts) {
    FixedFont font;
    mButtonFont = &font;
    mImageTable["okOver"] = MakeImage(60, 30);
    std::unique_ptr<ButtonWidget> fromAssets(
        ButtonWidget::ButtonWidgetFromAssets(200, 50, "ok", "KEY_OK", true));
    EXPECT_EQ(fromAssets->mLabel, "");
    EXPECT_EQ(fromAssets->mOverImage, mImageTable["okOver"]);
    EXPECT_EQ(fromAssets->mUpImage, nullptr);
    ExpectRect(fromAssets.get(), {170, 50, 60, 30});
    EXPECT_EQ(fromAssets->mHighlightSound, kHighlight);
    EXPECT_EQ(fromAssets->mPressSound, kPress);
    EXPECT_TRUE(fromAssets->mHandCursor);

    mTextTable["KEY_OK"] = "Okay";
    std::unique_ptr<ButtonWidget> labelled(
        ButtonWidget::ButtonWidgetFromAssets(200, 50, "none", "KEY_OK", true));
    EXPECT_EQ(labelled->mLabel, "Okay");
    ExpectRect(labelled.get(), {180, 50, 40, 14});

    mButtonFont = nullptr;
    std::unique_ptr<ButtonWidget> bare(
        ButtonWidget::ButtonWidgetFromAssets(200, 50, "none", "KEY_OK", false));
    EXPECT_EQ(bare->mLabel, "KEY_OK");
    ExpectRect(bare.get(), {200, 50, 0, 0});

    // Hovered without an over font: state 0 stays; with one, the state and font follow.
    labelled->mIsOver = true;
    labelled->UpdateState();
    EXPECT_EQ(labelled->mState, ButtonWidget::kStateNormal);
    FixedFont overFont;
    labelled->SetStateFont(&overFont, ButtonWidget::kStateOver);
    EXPECT_EQ(labelled->mState, ButtonWidget::kStateOver);
    EXPECT_EQ(labelled->mCurrentFont, labelled->mStateFonts[ButtonWidget::kStateOver]);
    EXPECT_NE(labelled->mCurrentFont, &overFont); // an owned copy
    labelled->mIsOver = false;
    labelled->UpdateState();
    EXPECT_EQ(labelled->mState, ButtonWidget::kStateNormal);
    // Applying the images again clears (and frees) the state fonts.
    labelled->SetLabelAndImages(nullptr, "x", 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(labelled->mStateFonts[ButtonWidget::kStateOver], nullptr);
}

// The per-pixel test: alpha above the threshold, read once per run; outside the image nothing
// is hit even inside the widget; a button without an image keeps its rectangle.
TEST_F(ButtonWidgetTest, PerPixelHitTest) {
    std::vector<std::uint32_t> pixels = {0xFF000000, 0x80000000, 0x81000000, 0x00000000};
    Image* image = mImages.emplace_back(std::make_unique<Image>()).get();
    image->SetBits(2, 2, pixels.data(), false);
    mIntTable["opacity_threshold"] = 0x80;
    ButtonWidget button;
    button.mUpImage = image;
    button.Resize(0, 0, 4, 4); // larger than its image
    button.mPerPixelHitTest = true;
    struct Case {
        float x, y;
        bool hit;
    };
    const Case cases[] = {{0.5f, 0.5f, true}, {1.9f, 0, false}, {0, 1, true},  {1, 1, false},
                          {3, 3, false},      {2, 0, false},    {-1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(button.IsPointVisible(c.x, c.y), c.hit) << c.x << "," << c.y;
    mIntTable["opacity_threshold"] = 0;
    EXPECT_FALSE(button.IsPointVisible(1, 0)); // the threshold was read once
    button.mUpImage = nullptr;
    EXPECT_TRUE(button.IsPointVisible(3, 3));
    button.mPerPixelHitTest = false;
    button.mUpImage = image;
    EXPECT_TRUE(button.IsPointVisible(3, 3));
}

// A parent that listens to buttons becomes the listener of a button without one; leaving the
// parent tells the watcher once and forgets both.
TEST_F(ButtonWidgetTest, ParentListenerAndRemovalNotice) {
    auto* panelA = new ListenerPanel();
    auto* panelB = new ListenerPanel();
    mManager->AddWidget(panelA);
    mManager->AddWidget(panelB);
    auto* button = new ButtonWidget();
    button->mDeleteOnRemove = false;
    panelA->AddWidget(button);
    EXPECT_EQ(button->mListener, panelA);

    RecRemoval watcher;
    watcher.Attach(button);
    watcher.Attach(button);
    panelA->RemoveWidget(button);
    EXPECT_EQ(watcher.mRemoved, std::vector<int>{button->mId});
    EXPECT_TRUE(watcher.mWatched.empty());
    EXPECT_EQ(button->mRemovalListener, nullptr);
    EXPECT_EQ(button->mListener, nullptr);

    panelB->AddWidget(button);
    EXPECT_EQ(button->mListener, panelB);
    panelB->RemoveWidget(button);
    EXPECT_EQ(watcher.mRemoved.size(), 1u);

    // Moving between watchers, a watcher gone first, and a button gone first.
    {
        RecRemoval first;
        auto second = std::make_unique<RecRemoval>();
        first.Attach(button);
        second->Attach(button);
        EXPECT_TRUE(first.mWatched.empty());
        EXPECT_EQ(button->mRemovalListener, second.get());
        second.reset();
        EXPECT_EQ(button->mRemovalListener, nullptr);
        panelA->AddWidget(button);
        panelA->RemoveWidget(button); // notifies nobody
        first.Attach(button);
        delete button;
        EXPECT_TRUE(first.mWatched.empty());
    }
}

} // namespace
