#pragma once

// One object flying past the tornado's house: a hidden-object record of the wave's picture, to
// be caught (a click catches it: "mg_tornado_object_caught") or a decoy (a click sends it into
// the house: "mg_tornado_object_crash", aimed at the house where it stands then). It flies in
// with "mg_tornado_object" (or floats at once, "mg_tornado_object_float", when a wave comes
// back), and removes itself when its script ends. Its scripts read "name" (its image's file),
// "correct", "wave", "cow" (the file name holds "cow") and "target-x", "target-y" (the house's
// centre). A polygon of three points or more is its hit area, relative to its place; else its
// image's pixels are.
//
// A script that is missing or empty still reports what it stands for (caught: "got-item" and
// "removed-item"; crash: "crash-item"; disappear: "item-gone") and the object goes, so a wave
// never waits for a signal nothing would send. Main thread only.

#include "engine/AnimationWidget.h"
#include "game/scenes/PointInPolygon.h"
#include "game/scenes/WeakWidget.h"

#include <string>
#include <vector>

class TornadoObject : public AnimationWidget {
public:
    static constexpr const char* kEnterScript = "mg_tornado_object";
    static constexpr const char* kFloatScript = "mg_tornado_object_float";
    static constexpr const char* kCaughtScript = "mg_tornado_object_caught";
    static constexpr const char* kCrashScript = "mg_tornado_object_crash";
    static constexpr const char* kDisappearScript = "mg_tornado_object_disappear";

    // The house is not owned; the polygon is in the picture's coordinates, as the record has it.
    TornadoObject(const std::string& name, Image* image, bool toCatch, int x, int y, double angle,
                  bool flipped, const std::vector<IntPoint>& polygon, AnimationWidget* house, int wave);

    bool IsPointVisible(float x, float y) override;
    void MouseDownCount(int x, int y, int clickCount) override;
    void OnEmptyScript() override;

    // Runs the script, remembering which it is (for a script with nothing in it).
    void Play(const std::string& script);

    const std::string& GetName() const { return mName; }
    bool IsCatch() const { return mCatch; }
    const std::vector<IntPoint>& GetPolygon() const { return mPolygon; }

    int mProgressIndex = 0; // its word in the progress vector
    // What the tornado has taken from it already: each counts once.
    bool mGotCounted = false;
    bool mRemovedCounted = false;
    bool mGoneCounted = false;

private:
    void AimAtHouse();

    std::string mName; // the record's, as the content and a route name it
    bool mCatch;
    std::vector<IntPoint> mPolygon;
    WeakWidget<AnimationWidget> mHouse;
    std::string mPlaying;
};
