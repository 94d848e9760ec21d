/*
 * Builds one storm object from its picture record and turns a click on it into a script. The
 * constructor passes the scripts their variables and sets place, angle and hit area. Play notes a
 * script's name before running it, and OnEmptyScript uses that note to send the signals the script
 * could not.
 */
#include "game/minigames/TornadoObject.h"

#include "base/Utilities.h"
#include "engine/AnimationListener.h"
#include "game/scenes/SceneItem.h"
#include "graphics/Image.h"

TornadoObject::TornadoObject(const std::string& name, Image* image, bool toCatch, int x, int y, double angle,
                             bool flipped, const std::vector<IntPoint>& polygon, AnimationWidget* house,
                             int wave)
    : AnimationWidget(kEnterScript, 0, 0, 0), mName(name), mCatch(toCatch) {
    // The base class gets the enter script directly, not through Play, so its name is noted by
    // hand. OnEmptyScript has no message for it and leaves the object standing.
    mPlaying = kEnterScript;
    mRemoveWhenFinished = true;
    mMouseVisible = true;
    mHandCursor = true;
    if (image != nullptr) SetImage(image);
    mHouse.Set(house);
    const std::string file = image != nullptr ? image->mFileName : std::string();
    SetVariable("name", file);
    SetVariable("correct", toCatch ? "1" : "0");
    SetVariable("wave", FormatString("%d", wave));
    SetVariable("cow", file.find("cow") != std::string::npos ? "1" : "0");
    AimAtHouse();
    mPolygon.reserve(polygon.size());
    // With x 300, a point at 320 is kept as 20.
    for (const IntPoint& point : polygon)
        mPolygon.push_back({point.x - x, point.y - y});
    MoveTo(static_cast<float>(x), static_cast<float>(y), kKeep, 0.0f, 0.0f, 0.0f, false, 0.0f);
    if (angle != 0.0) RotateBy(static_cast<float>(angle), 0.0f);
    if (flipped) Flip(false);
}

void TornadoObject::AimAtHouse() {
    AnimationWidget* house = mHouse.Get();
    if (house == nullptr) return;
    // Whole halves: a house at 100 with width 51 gives 100 + 25 = 125.
    SetVariable("target-x", FormatString("%d", SceneItem::TruncateToInt(
                                                   house->mX + static_cast<float>(house->mWidth / 2))));
    SetVariable("target-y", FormatString("%d", SceneItem::TruncateToInt(
                                                   house->mY + static_cast<float>(house->mHeight / 2))));
}

bool TornadoObject::IsPointVisible(float x, float y) {
    if (mPolygon.size() < 3) return AnimationWidget::IsPointVisible(x, y);
    return PointInPolygonForward(mPolygon, SceneItem::TruncateToInt(x), SceneItem::TruncateToInt(y));
}

void TornadoObject::MouseDownCount(int x, int y, int clickCount) {
    AnimationWidget::MouseDownCount(x, y, clickCount);
    if (mCatch) {
        // A second click must not start the catch again.
        mMouseVisible = false;
        Play(kCaughtScript);
    } else {
        AimAtHouse();
        Play(kCrashScript);
    }
}

void TornadoObject::Play(const std::string& script) {
    mPlaying = script;
    RunScriptNamed(script);
}

void TornadoObject::OnEmptyScript() {
    AnimationListener* listener = mListener;
    const std::string playing = mPlaying;
    // Cleared before the signals go out, so a name found here afterwards means a handler called
    // Play.
    mPlaying.clear();
    std::vector<const char*> messages;
    if (playing == kCaughtScript)
        messages = {"got-item", "removed-item"};
    else if (playing == kCrashScript)
        messages = {"crash-item"};
    else if (playing == kDisappearScript)
        messages = {"item-gone"};
    else
        return;
    // A handler may detach the object or change its listener, so both are tested before each
    // message.
    for (const char* message : messages)
        if (listener != nullptr && mListener == listener && mParent != nullptr)
            listener->OnAnimationSignal(mId, message);
    // Unless a signal has given it a script of its own meanwhile, it goes.
    if (mParent != nullptr && mPlaying.empty()) Remove();
}
