#pragma once

// One session of the game under a route: the driver that plays the route's steps on the live
// game from the application's update and frame hooks, one step after the other, and says on
// standard output how each went. It gives the game the virtual clock, silent audio pumped one
// update's worth per update, frames that wait for no display, and seeded random generators;
// mouse and keys reach the game as SDL events for its window (SyntheticInput.h).
//
// Made on the main thread before the application; the hooks come on the main thread.

#include "game/shell/GameDriver.h"
#include "tools/play-route/FrameTimes.h"
#include "tools/play-route/RouteOptions.h"
#include "tools/play-route/RoutePlan.h"
#include "tools/play-route/Tour.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DrawnTexts;
class LayoutCheck;
class Route;
struct RouteStep;
struct RouteTarget;
struct TargetSpot;
struct SessionState;
class VirtualClock;

class RoutePlayer : public GameDriver {
public:
    using Clock = std::chrono::steady_clock;

    // Plays the plan from position first; the results (pictures taken, frame times) go to
    // resultsFile as the session ends.
    RoutePlayer(const Route& route, const RoutePlan& plan, const RouteOptions& options, SessionState* state,
                size_t first, std::string resultsFile);
    ~RoutePlayer() override;

    void BeforeInit(GameApp* app) override;
    void BeforeRun(GameApp* app) override;
    void AfterUpdate(GameApp* app) override;
    void AfterFrame(GameApp* app) override;
    void AfterRun(GameApp* app) override;

    // The results file's lines, read back by the route player's process.
    static void ReadResults(const std::string& file, Tour* tour, FrameTimes* times);

private:
    enum class Poll { kPending, kDone, kFailed };

    const RouteStep& Current() const;
    bool Reporting() const { return mPosition >= mPlan.mReportFrom; }
    void Play();
    void Begin();
    Poll PollStep(const RouteStep& step);
    Poll Click(const RouteStep& step);
    Poll Drag(const RouteStep& step);
    // Clicks the piece (each piece, for "all") until it stands upright, each click once the
    // turn before has played; done once the puzzle is solved.
    Poll Turn(const RouteStep& step);
    Poll Type(const RouteStep& step);
    Poll Condition(const RouteStep& step, bool wait);
    Poll Resumed(const RouteStep& step);
    // The chapter's start as the profiles file holds it, into the chapter log.
    void LogChapter(const RouteStep& step);
    // With a chapter log: a save that no chapter's start follows before the next save (or the
    // session's end) is one a resume could not find; it is reported, with the step it came at.
    void WatchSaves();
    void Unlogged(const char* next);
    // Input to a scene of play after a save that no chapter's start has logged yet: a resume
    // from that save goes on at the next chapter, and would skip it.
    void CheckInputAfterSave(const RouteStep& step);
    // Finds a target; kPending while it is not there or cannot be clicked yet, kFailed once
    // the wait is over.
    // The point goes shiftX, shiftY game pixels further; the spot found lands in spot.
    Poll Aim(const RouteStep& step, const RouteTarget& target, int* windowX, int* windowY, float shiftX = 0,
             float shiftY = 0, TargetSpot* found = nullptr);
    // With --check-layout: the target found (once a step), and the texts on the screen.
    void CheckTarget(const RouteStep& step, const RouteTarget& target, const TargetSpot& spot);
    void CheckTexts(const RouteStep& step);
    // A point clicked or dragged by its coordinates (once a step); where a drag ends, past what
    // it carries from where it started.
    void CheckPoint(const RouteStep& step, const char* what, float x, float y, bool dragged = false);
    void LayoutFinding(const RouteStep& step, const std::string& finding);
    bool OverLimits(const RouteStep& step) const;
    // The step has lasted longer than --wait-seconds (never when that is 0).
    bool OverRealSeconds() const;
    // All of the step's input has gone to the game.
    bool Delivered(const RouteStep& step) const;
    int StepUpdates() const;
    void Report(const RouteStep& step);
    // Says what went wrong, keeps the picture of the screen and ends the game.
    void Fail(const RouteStep& step, const std::string& problem);
    // How long the step has waited, for a report: "after 6000 updates", "after 60 s".
    std::string Waited() const;
    void End(int outcome);
    bool LoaderWorks() const;
    // The in-game host has a load under way that it has not built yet.
    bool BuildPending() const;
    void Alive();
    void WindowPoint(float gameX, float gameY, int* windowX, int* windowY) const;
    void TakeShot();
    bool Capture(const std::string& path) const;
    void RenderAudio();

    const Route& mRoute;
    const RoutePlan& mPlan;
    const RouteOptions& mOptions;
    SessionState* mState; // shared with the route player's process
    std::string mResultsFile;
    std::unique_ptr<VirtualClock> mClock;
    std::unique_ptr<LayoutCheck> mLayout;  // with --check-layout
    std::unique_ptr<DrawnTexts> mDrawn;    // with its rule
    std::set<std::string> mTargetsChecked; // of the step, by kind and name
    GameApp* mApp = nullptr;               // not owned
    size_t mPosition;                      // in the plan
    bool mEnded = false;                   // no step is played any more
    bool mRunEnded = false;                // the application's main loop is over

    // The step being played.
    int mPhase = 0;
    int mStartUpdate = 0;
    Clock::time_point mStartReal;
    int mWindowX = 0, mWindowY = 0; // where the hand is
    int mToX = 0, mToY = 0;         // where a drag goes
    float mGrabX = 0, mGrabY = 0;   // where a drag took its target, from the target's centre
    float mFromX = 0, mFromY = 0;   // where a drag took its target, in game coordinates
    size_t mTyped = 0;
    size_t mTurning = 0; // turn: the piece of the step's list being turned
    bool mShotWanted = false;
    bool mShotTaken = false;

    // Frame times: the work of the game alone, without the player's own or the held waits.
    Clock::time_point mFrameStart;
    Clock::duration mOwnTime{};
    const void* mLastScreen = nullptr; // compared only
    bool mLoadedDuringFrame = false;
    int mFrameLine = 0; // the step's line as the frame began
    struct Frame {
        std::string mKind;
        double mMs;
        int mLine;
        double mSyncMs; // of the frame's time, in disk syncs
    };
    std::vector<Frame> mFrames;
    std::vector<Tour::Shot> mShots;
    std::vector<int16_t> mAudio;

    // The profiles file as last seen (its identity), and the step of a save no chapter's start
    // has logged yet (-1: none).
    std::string mSaveSeen;
    bool mSaveWatched = false;
    int mUnloggedLine = -1;
    size_t mUnloggedPosition = 0; // the step it came at
    std::string mUnloggedChapter;
};
