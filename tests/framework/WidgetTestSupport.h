/*
 * Records what the manager does to widgets as text lines, so a test can compare the exact order of
 * events. Widgets made by the fixture write to its one shared log, and an override that has a hook
 * logs its line before running it, so whatever the hook sets off appears later. A test builds a
 * tree with Add, drives the manager and then takes the lines, which empties the log for the next
 * step.
 */
#pragma once

// Shared by the widget tests: a widget that writes what happens to it into a log, and a
// fixture with an application (for deferred deletion and the sounds played) and a manager.

#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class EventLog {
public:
    void Add(const std::string& line) { mLines.push_back(line); }
    // The lines so far, and a fresh start.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        lines.swap(mLines);
        return lines;
    }
    // The lines so far that contain the text, and a fresh start.
    std::vector<std::string> Take(const std::string& containing) {
        std::vector<std::string> lines;
        // The inner Take empties the log, so lines that don't match are dropped too, not kept for
        // a later call. "ocus" picks out both GotFocus and LostFocus.
        for (const std::string& line : Take())
            if (line.find(containing) != std::string::npos) lines.push_back(line);
        return lines;
    }

private:
    std::vector<std::string> mLines;
};

class RecWidget : public Widget {
public:
    using Widget::MouseUp;

    RecWidget(EventLog* log, std::string name) : mLog(log), mName(std::move(name)) {}
    // Logs on destruction, so the log must outlive the widget.
    ~RecWidget() override { Log("Deleted"); }

    void UpdateSelf() override {
        Log("Update");
        if (onUpdate) onUpdate();
    }
    void UpdateSmoothSelf(float) override {
        Log("Smooth");
        if (onSmooth) onSmooth();
    }
    void Draw(Graphics* g) override {
        Log("Draw");
        if (onDraw) onDraw(g);
    }
    void DrawOverlayAt(Graphics* g, int priority) override {
        Log("Overlay" + std::to_string(priority));
        if (onOverlay) onOverlay(g, priority);
    }
    void OrderChanged() override { Log("OrderChanged"); }
    void GotFocus() override {
        Widget::GotFocus();
        Log("GotFocus");
    }
    void LostFocus() override {
        Widget::LostFocus();
        Log("LostFocus");
    }
    void KeyChar(char c) override { Log(std::string("Char ") + c); }
    // Logged before the base call, so anything this widget logs in response to the key comes after
    // it.
    void KeyDown(int key) override {
        Log("KeyDown " + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Log("KeyUp " + std::to_string(key)); }
    void MouseEnter() override { Log("Enter"); }
    void MouseLeave() override { Log("Leave"); }
    void MouseMove(int x, int y) override { Log("Move " + Xy(x, y)); }
    // The button and click count follow the point: MouseDown(10, 10, 0, 1) on "A" gives "A Down
    // 10,10 b0 c1".
    void MouseDown(int x, int y, int button, int clicks) override {
        Log("Down " + Xy(x, y) + " b" + std::to_string(button) + " c" + std::to_string(clicks));
        if (onMouseDown) onMouseDown();
    }
    void MouseUp(int x, int y, int button, int clicks) override {
        Log("Up " + Xy(x, y) + " b" + std::to_string(button) + " c" + std::to_string(clicks));
    }
    void MouseDrag(int x, int y) override { Log("Drag " + Xy(x, y)); }
    void MouseWheel(int delta) override { Log("Wheel " + std::to_string(delta)); }

    // Hooks are optional; each is tested before the call because calling an empty std::function
    // throws.
    std::function<void()> onUpdate;
    std::function<void()> onSmooth;
    std::function<void(Graphics*)> onDraw;
    std::function<void(Graphics*, int)> onOverlay;
    std::function<void()> onMouseDown;

    const std::string& Name() const { return mName; }

private:
    static std::string Xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void Log(const std::string& what) { mLog->Add(mName + " " + what); }

    EventLog* mLog;
    std::string mName;
};

// Writes "sound id pan" (or "sound id" without a pan) for every sample it is asked to play.
class SoundLogApp : public KivoAppBase {
public:
    void PlaySamplePan(int id, int pan) override {
        mSounds.push_back("sound " + std::to_string(id) + " " + std::to_string(pan));
    }
    void PlaySample(int id) override { mSounds.push_back("sound " + std::to_string(id)); }
    std::vector<std::string> TakeSounds() {
        std::vector<std::string> out;
        out.swap(mSounds);
        return out;
    }
    std::vector<std::string> mSounds;
};

class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = std::make_unique<WidgetManager>(&mApp);
        // Equal rectangles map window points to the same game points, so tests can pass widget
        // coordinates directly.
        mManager->SetMouseScaling(Rect{0, 0, 800, 600}, Rect{0, 0, 800, 600});
    }

    void TearDown() override {
        // The manager goes first because its destruction queues the remaining widgets on the
        // application; flushing earlier would miss them.
        mManager.reset();
        FlushDeletes();
    }

    // Deletes what the application's deferred-delete list holds, as the main loop does after
    // an update; the number it held.
    int FlushDeletes() {
        // Counted before the flush, so widgets queued while others are being deleted are not in
        // the result.
        const int queued = static_cast<int>(mApp.mDeferredDeletes.size());
        mApp.FlushDeferredDeletes();
        while (!mApp.mDeferredDeletes.empty()) {
            // The pointer is copied and the entry popped before the delete, so a destructor that
            // queues more widgets finds the list consistent and the loop picks them up.
            Widget* widget = mApp.mDeferredDeletes.front().mWidget;
            mApp.mDeferredDeletes.pop_front();
            delete widget;
        }
        return queued;
    }

    RecWidget* Make(const std::string& name, float x = 0, float y = 0, int width = 0, int height = 0,
                    int z = 0) {
        // Belongs to the caller until it is added to a container.
        auto* widget = new RecWidget(&mLog, name);
        widget->mX = x;
        widget->mY = y;
        widget->mWidth = width;
        widget->mHeight = height;
        widget->mZOrder = z;
        return widget;
    }

    RecWidget* Add(WidgetContainer* parent, const std::string& name, float x = 0, float y = 0, int width = 0,
                   int height = 0, int z = 0) {
        RecWidget* widget = Make(name, x, y, width, height, z);
        parent->AddWidget(widget);
        return widget;
    }

    // Names of a container's children, bottom first.
    static std::string Order(const WidgetContainer* container) {
        std::string names;
        for (const Widget* child : container->mChildren) {
            if (!names.empty()) names += ' ';
            // The cast is unchecked: every child of the container must be a RecWidget.
            names += static_cast<const RecWidget*>(child)->Name();
        }
        return names;
    }

    // Members are destroyed in reverse order, so the log outlasts the application and the manager,
    // which holds a pointer to the application.
    EventLog mLog;
    SoundLogApp mApp;
    std::unique_ptr<WidgetManager> mManager;
};
