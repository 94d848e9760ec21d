/*
 * Plays the planned steps against the running game, driven by the calls the game's loop makes
 * before, during and after its run. AfterUpdate lets Play poll the current step; PollStep hands it
 * to a method that sends at most one piece of input an update and keeps its place in mPhase, which
 * Begin resets for the next step. AfterFrame measures the frame and takes wanted pictures. Fail
 * and End close the game early, while AfterRun judges a game that closed by itself. Progress and
 * outcome go to the SessionState, pictures and frame times to a results file that ReadResults
 * reads back.
 */
#include "tools/play-route/RoutePlayer.h"

#include "base/MTRand.h"
#include "base/Utilities.h"
#include "engine/GameApp.h"
#include "framework/WidgetManager.h"
#include "game/shell/ProfileManager.h"
#include "game/shell/SceneMenu.h"
#include "game/shell/Universe.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/DiskSync.h"
#include "platform/audio/AudioOutput.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/SyntheticInput.h"
#include "platform/win32/WinUser.h"
#include "tools/play-route/ChapterLog.h"
#include "tools/play-route/DrawnTexts.h"
#include "tools/play-route/LayoutCheck.h"
#include "tools/play-route/PieceTurns.h"
#include "tools/play-route/PointCheck.h"
#include "tools/play-route/Route.h"
#include "tools/play-route/RouteConditions.h"
#include "tools/play-route/ScreenKinds.h"
#include "tools/play-route/SessionState.h"
#include "tools/play-route/TargetKinds.h"
#include "tools/play-route/VirtualClock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// The hand's moves of a drag, one an update. A click's move, press and release each have an
// update of their own too: the loop hands all input of a pass to the game before its update.
constexpr int kDragMoves = 10;
// A picture waits this many updates for a frame to be drawn; then the last one is taken.
constexpr int kShotUpdates = 100;
// A frame of 5 ms, shorter than the 10 ms of kUpdatePeriod.
constexpr UINT kDisplayRefresh = 200;
// The framework's update period, until the application says its own.
constexpr int kUpdatePeriod = 10;

// Whatever handle is asked about, there is no window to present to.
SDL_Window* NoWindow(HWND) {
    return nullptr;
}

// Real time from a start that means nothing by itself: only differences count. A change of the
// system's date does not move it.
long long MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Ms(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string Listed(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The key that makes a typed character, or 0 for text alone.
int KeyOf(char c, bool* shift) {
    *shift = c >= 'A' && c <= 'Z';
    // The virtual key codes of letters are their capitals in ASCII, so 'q' and 'Q' are the same
    // key and differ by shift alone.
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    if (c == ' ') return VK_SPACE;
    // Punctuation ends here: Type then sends the character as text without a key.
    return 0;
}

} // namespace

// A session after a restart gets a later first than the one before, so mPosition need not start at
// 0. The clock's two hooks are set before it is installed, so that no wait finds it without them.
RoutePlayer::RoutePlayer(const Route& route, const RoutePlan& plan, const RouteOptions& options,
                         SessionState* state, size_t first, std::string resultsFile)
    : mRoute(route), mPlan(plan), mOptions(options), mState(state), mResultsFile(std::move(resultsFile)),
      mPosition(first) {
    // Before the application exists, so that everything it reads of the time is the clock's.
    // It starts at the seed: the program seeds its random generators with the tick count.
    mClock = std::make_unique<VirtualClock>(options.mSeed, kUpdatePeriod);
    // Once the game has run, its last waits (for its threads) really wait too.
    mClock->mHold = [this] { return mRunEnded || LoaderWorks(); };
    mClock->mWhileHeld = [this] {
        // A failed route shows no more life: a game that cannot end is stopped.
        if (mEnded || !mApp) return;
        // A wait held for the loader polls no step by itself, so the sign of life and the limits
        // are tended here as well.
        Alive();
        if (mPosition < mPlan.mSteps.size() && OverLimits(Current()))
            Fail(Current(), "the game was still loading " + Waited());
    };
    mClock->Install();
    if (options.mCheckLayout) mLayout = std::make_unique<LayoutCheck>(options.mSkippedLayoutRules);
    // The game's generator and the C library's both get the seed, so that runs with the same
    // --seed draw the same numbers.
    SeedRandom(options.mSeed);
    std::srand(options.mSeed);
}

// The resolver and the adapters belong to the graphics layer, not to this object, and would
// otherwise stay set after it is gone.
RoutePlayer::~RoutePlayer() {
    D3D9SetWindowResolver(nullptr);
    D3D9SetAdapters({});
}

// Takes the application over before it sets itself up. Begin comes last, because the first step's
// start is read from the application's update count.
void RoutePlayer::BeforeInit(GameApp* app) {
    mApp = app;
    mClock->SetUpdatePeriod(app->mUpdatePeriod);
    AudioOutput::Shared().SelectBackEnd(AudioOutput::BackEnd::Null);
    // Frames stay in memory and wait for no display. The display the game sees is the
    // system's, with a refresh beyond the loop's highest rate: the loop then runs at that rate,
    // one update a frame, and never counts on a present waiting for the display.
    D3D9SetWindowResolver(NoWindow);
    D3D9Adapter adapter = D3D9DefaultAdapter();
    adapter.currentMode.Width = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
    adapter.currentMode.Height = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));
    adapter.currentMode.RefreshRate = kDisplayRefresh;
    // The current mode is the whole list, so there is no other one to switch to.
    adapter.modes = {adapter.currentMode};
    D3D9SetAdapters({adapter});
    D3D9SetRenderThreads(mOptions.mRenderThreads);
    // Room for one update of sound. A rate of 44100 with two channels and a period of 10 ms would
    // give 441 * 2 = 882 samples. Dividing before multiplying by the channels keeps whole sample
    // frames.
    mAudio.resize(
        static_cast<size_t>(AudioOutput::kRate * app->mUpdatePeriod / 1000 * AudioOutput::kChannels));
    if (mOptions.ChecksLayout("drawn-texts")) mDrawn = std::make_unique<DrawnTexts>(app);
    Begin();
}

void RoutePlayer::BeforeRun(GameApp*) {
    // The first frame starts with the loop: the program's start before it is no frame.
    mFrameStart = Clock::now();
    mOwnTime = {};
    // Taken and dropped, as is the disk time below: what the start spent waiting and syncing must
    // not be charged to the first frame.
    mClock->TakeHeldTime();
    DiskSync::TakeMs();
    if (mPosition < mPlan.mSteps.size()) mFrameLine = Current().mLine;
}

// Two lookups: mPosition counts within the plan, and the plan's entry is the index in the route.
// With the plan {0, 1, 7}, position 2 is step 7. Callers must know that mPosition is still inside
// the plan.
const RouteStep& RoutePlayer::Current() const {
    return mRoute.mSteps[static_cast<size_t>(mPlan.mSteps[mPosition])];
}

// While this is true the clock holds the game's waits, so that a loader thread gets real time to
// work in.
bool RoutePlayer::LoaderWorks() const {
    if (!mApp) return false;
    if (mApp->mLoadingThreadStarted && !mApp->mLoadingThreadDone) return true;
    // The in-game host's loader: a scene or a screen.
    const SceneMenu* host = SceneMenu::GetSceneMenu();
    return host && host->IsLoading();
}

// Asked besides LoaderWorks because a load can be unfinished although its loader has stopped: an
// update still has to build the result.
bool RoutePlayer::BuildPending() const {
    const SceneMenu* host = SceneMenu::GetSceneMenu();
    return mApp && host && host->HasLoadInProgress();
}

void RoutePlayer::Alive() {
    mState->mAlive = MonotonicMs();
}

// The mixed sound is dropped, the buffer being overwritten at the next update; mixing it lets
// sounds advance with the game's updates. Render counts in sample frames, hence the division by
// the channels.
void RoutePlayer::RenderAudio() {
    AudioOutput::Shared().Render(mAudio.data(), static_cast<int>(mAudio.size() / AudioOutput::kChannels));
}

void RoutePlayer::AfterUpdate(GameApp* app) {
    // All of it is the player's own work, the sound card's mixing included (a thread of its
    // own does that in the game).
    const Clock::time_point from = Clock::now();
    mClock->Updated();
    // A frame of the loop's sync rate may be longer than an update: a sleep must reach its end.
    if (app->mSyncRate > 0) mClock->SetMostAhead(2 * ((1000 + app->mSyncRate - 1) / app->mSyncRate));
    RenderAudio();
    mState->mUpdates = app->mUpdateCount;
    Alive();
    // Remembered until the frame ends, since a load may begin and finish between two frames.
    if (LoaderWorks()) mLoadedDuringFrame = true;
    // Before Play, so that a save made by this update is noted under the step that was current,
    // and a chapter starting now can still log it.
    if (!mOptions.mLog.empty()) WatchSaves();
    // After the end the loop may run some more updates while it closes; no step is played in
    // those.
    if (!mEnded) Play();
    // A text that shows only between two steps is read as it stands.
    if (mLayout && !mEnded && mPosition < mPlan.mSteps.size())
        for (const std::string& finding : mLayout->Updated(app))
            LayoutFinding(Current(), finding);
    mOwnTime += Clock::now() - from;
}

// The frame's time is what remains of the real time after the player's own work and the held
// waits: 20 ms with 3 ms of own work and 5 ms held counts as 12 ms.
void RoutePlayer::AfterFrame(GameApp* app) {
    const Clock::time_point from = Clock::now();
    if (mShotWanted) TakeShot();
    // The findings are taken even where they are dropped, or they would be reported later under a
    // step they have nothing to do with.
    if (mDrawn)
        for (const std::string& finding : mDrawn->TakeFindings())
            if (!mEnded && mPosition < mPlan.mSteps.size()) LayoutFinding(Current(), finding);
    // The time is taken after the picture and the findings, so that writing a PNG is deducted as
    // own work.
    const Clock::time_point now = Clock::now();
    mOwnTime += now - from;
    const double ms = Ms(now - mFrameStart - mOwnTime - mClock->TakeHeldTime());
    const void* screen = CurrentScreen(app);
    // A frame that loads, builds or changes the screen is counted as a load, so that its length
    // does not distort the times of a screen kind.
    const bool load = mLoadedDuringFrame || LoaderWorks() || BuildPending() || screen != mLastScreen;
    const double syncMs = DiskSync::TakeMs();
    // Steps that only bring the game to the first chapter asked for leave no frame times. The line
    // is the one current when the frame began, as the step may have changed since.
    if (Reporting() && !mEnded)
        mFrames.push_back({load ? FrameTimes::kLoads : CurrentScreenKind(app), ms, mFrameLine, syncMs});
    mLastScreen = screen;
    if (mPosition < mPlan.mSteps.size()) mFrameLine = Current().mLine;
    // The next frame's update may build what was loaded.
    mLoadedDuringFrame = BuildPending();
    // The new start is taken last, so that the bookkeeping above falls into neither frame.
    mOwnTime = {};
    mFrameStart = Clock::now();
}

// Settles the outcome if neither End nor Fail has done so, then writes the results. It needs the
// application alive for Report and lets go of it at the end.
void RoutePlayer::AfterRun(GameApp*) {
    if (mDrawn) mDrawn->Stop();
    if (!mEnded && mPosition < mPlan.mSteps.size()) {
        const RouteStep& step = Current();
        // With mPhase still 0 the player had not yet closed the window, so an end at that moment
        // was the game's own doing.
        const bool closing =
            (step.mWord == RouteStep::Word::kRestart || step.mWord == RouteStep::Word::kQuit) && mPhase > 0;
        // The last click or key of a step may end the game (a quit confirmed): it was made.
        if (closing || Delivered(step)) {
            Report(step);
            ++mPosition;
            mState->mStepsPlayed++;
            // Where the next session has to go on, just past the restart.
            mState->mNext = static_cast<int>(mPosition);
        }
        mEnded = true;
        // A restart as the last planned step has nothing to start for, so it falls to the branch
        // below and finishes the run.
        if (closing && step.mWord == RouteStep::Word::kRestart && mPosition < mPlan.mSteps.size()) {
            mState->mOutcome = SessionState::kRestart;
        } else if (closing || mPosition >= mPlan.mSteps.size()) {
            mState->mOutcome = SessionState::kFinished;
        } else {
            // If a delivered step was counted above, this is already the one after it: the first
            // step that was not done.
            const RouteStep& left = Current();
            std::printf(
                "FAILED at line %d (chapter %s, update %d): %s\n  the game ended by itself before the "
                "step was done\n",
                left.mLine, left.mChapter.empty() ? "-" : left.mChapter.c_str(), mState->mUpdates.load(),
                left.mText.c_str());
            std::fflush(stdout);
            mState->mOutcome = SessionState::kFailed;
        }
    }
    // The game's last save, as it closes, replaces one no chapter has logged.
    if (!mOptions.mLog.empty() && mUnloggedLine >= 0) Unlogged("the session's end");
    // Appended, because each session of a run adds its lines to those of the sessions before.
    // Fields are parted by tabs in the order ReadResults expects.
    std::ofstream out(mResultsFile, std::ios::binary | std::ios::app);
    for (const Tour::Shot& shot : mShots)
        out << "shot\t" << shot.mFile << '\t' << shot.mName << '\t' << shot.mLine << '\t' << shot.mChapter
            << '\n';
    for (const Frame& frame : mFrames)
        out << "frame\t" << frame.mKind << '\t' << FormatString("%.4f", frame.mMs) << '\t' << frame.mLine
            << '\t' << FormatString("%.4f", frame.mSyncMs) << '\n';
    // With mApp gone LoaderWorks answers false, so from here on the clock's hold rests on this
    // flag alone.
    mRunEnded = true;
    mApp = nullptr; // deleted next
}

// Lines of another form are passed over, and a file that cannot be opened adds nothing.
void RoutePlayer::ReadResults(const std::string& file, Tour* tour, FrameTimes* times) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        // Four fields are enough: getline yields no field after a closing tab, so a shot without a
        // chapter splits into "shot", file, name and line.
        if (fields.size() >= 4 && fields[0] == "shot") {
            tour->Add(
                {fields[1], fields[2], fields.size() > 4 ? fields[4] : "", std::atoi(fields[3].c_str())});
        } else if (fields.size() == 5 && fields[0] == "frame") {
            times->Add(fields[1], std::atof(fields[2].c_str()), std::atoi(fields[3].c_str()),
                       std::atof(fields[4].c_str()));
        }
    }
}

// Everything a step keeps between polls is reset here, so a new field of that sort needs its line
// too. Clearing mTargetsChecked lets a later step report the same target again.
void RoutePlayer::Begin() {
    mPhase = 0;
    mTyped = 0;
    mTurning = 0;
    mShotWanted = mShotTaken = false;
    mTargetsChecked.clear();
    mStartUpdate = mApp ? mApp->mUpdateCount : 0;
    mStartReal = Clock::now();
    mState->mPosition = static_cast<int>(mPosition);
}

// Counted from the step's start and not from its last click, so the repeats of a click share one
// limit. Needs mApp.
int RoutePlayer::StepUpdates() const {
    return mApp->mUpdateCount - mStartUpdate;
}

bool RoutePlayer::OverRealSeconds() const {
    return mOptions.mWaitSeconds > 0 &&
           Clock::now() - mStartReal > std::chrono::seconds(mOptions.mWaitSeconds);
}

// Real time bounds each step that asks here. The count of updates does too, except for a wait
// whose condition sets its own length: it may rightly ask for more than mWaitUpdates.
bool RoutePlayer::OverLimits(const RouteStep& step) const {
    if (OverRealSeconds()) return true;
    if (step.mWord == RouteStep::Word::kWait) {
        const RouteCondition* condition = FindRouteCondition(step.mCondition);
        if (condition && condition->mOwnLength) return false;
    }
    return mApp && StepUpdates() >= mOptions.mWaitUpdates;
}

// Goes through as many steps as are done at once: a chapter start or a condition that already
// holds costs no update. It stops at the first step that needs another update or has failed.
void RoutePlayer::Play() {
    while (!mEnded) {
        if (mPosition >= mPlan.mSteps.size()) {
            End(SessionState::kFinished);
            return;
        }
        const RouteStep& step = Current();
        const Poll result = PollStep(step);
        if (result != Poll::kDone) return;
        // These come before the position moves on and Begin restarts the step's clock, since they
        // compare the position and report the time of the step just done.
        CheckInputAfterSave(step);
        CheckTexts(step);
        Report(step);
        ++mPosition;
        mState->mStepsPlayed++;
        Begin();
    }
}

// Pending means to ask again at the next update. Before Failed is returned, Fail has already
// reported the problem and begun to close the game.
RoutePlayer::Poll RoutePlayer::PollStep(const RouteStep& step) {
    using Word = RouteStep::Word;
    switch (step.mWord) {
    case Word::kChapter: {
        // A chapter without a scene compares two empty names and starts at once, wherever the game
        // is.
        const std::string scene = step.mScene.empty() ? std::string() : CurrentSceneName(mApp);
        if (scene == step.mScene) {
            LogChapter(step);
            return Poll::kDone;
        }
        if (!OverLimits(step)) return Poll::kPending;
        Fail(step, "the chapter starts in the scene '" + step.mScene + "', but " + Waited() +
                       " the game shows " + (scene.empty() ? "no scene" : "the scene '" + scene + "'"));
        return Poll::kFailed;
    }
    case Word::kClick:
        return Click(step);
    case Word::kDrag:
        return Drag(step);
    case Word::kTurn:
        return Turn(step);
    case Word::kType:
        return Type(step);
    case Word::kKey:
        // Pressed at the first poll, released at the second, done at the third, so that the game
        // has an update to act on the release.
        if (mPhase == 2) return Poll::kDone;
        SyntheticKey(mApp->mMainWindow, step.mKey, mPhase == 0, false);
        ++mPhase;
        return Poll::kPending;
    case Word::kWait:
        return Condition(step, true);
    case Word::kExpect:
        return Condition(step, false);
    case Word::kShot:
        if (mShotTaken) return Poll::kDone;
        if (mPhase == 0) {
            // A frame of the screen as it is now.
            mApp->mWidgetManager->MarkDirty();
            mShotWanted = true;
            mPhase = 1;
        } else if (StepUpdates() >= kShotUpdates) {
            TakeShot(); // nothing was drawn: the last frame is the screen
            return Poll::kDone;
        }
        return Poll::kPending;
    case Word::kResume:
        return Resumed(step);
    case Word::kRestart:
    case Word::kQuit:
        // Done when the game has ended (AfterRun).
        if (mPhase == 0) {
            // Closed as a user would close it, so the game goes through its own ending, saves
            // included.
            SyntheticClose(mApp->mMainWindow);
            mPhase = 1;
        } else if (OverLimits(step)) {
            Fail(step, "the game still runs " + Waited() + " after its window was closed");
            return Poll::kFailed;
        }
        return Poll::kPending;
    }
    return Poll::kPending;
}

// Asked only when the game ended before the step could be polled as done. Each bound is the phase
// just after the last input: 3 follows a click's release, 14 a drag's with its 10 moves. Steps
// that send no input of their own count as undelivered, and so does a turn.
bool RoutePlayer::Delivered(const RouteStep& step) const {
    switch (step.mWord) {
    case RouteStep::Word::kClick:
        return mPhase >= 3;
    case RouteStep::Word::kKey:
        return mPhase >= 2;
    case RouteStep::Word::kDrag:
        return mPhase > 3 + kDragMoves;
    case RouteStep::Word::kType:
        return mTyped >= step.mTyped.size();
    default:
        return false;
    }
}

// Finds where in the window the hand must go. A point is known at once and leaves found untouched;
// a named target has to exist and be reachable by a click, and until then the answer is pending.
// The shift is in game coordinates and is added before the conversion to the window.
RoutePlayer::Poll RoutePlayer::Aim(const RouteStep& step, const RouteTarget& target, int* windowX,
                                   int* windowY, float shiftX, float shiftY, TargetSpot* found) {
    if (target.IsPoint()) {
        WindowPoint(static_cast<float>(target.mX) + shiftX, static_cast<float>(target.mY) + shiftY, windowX,
                    windowY);
        return Poll::kDone;
    }
    const TargetKind* kind = FindTargetKind(target.mKind);
    const TargetSpot spot = kind->mFind(mApp, target.mName);
    if (spot.mFound && spot.mClickable) {
        CheckTarget(step, target, spot);
        WindowPoint(spot.mX + shiftX, spot.mY + shiftY, windowX, windowY);
        if (found) *found = spot;
        return Poll::kDone;
    }
    if (!OverLimits(step)) return Poll::kPending;
    const std::string what = std::string(kind->mName) + " '" + target.mName + "'";
    // Two different problems to tell apart: a target that something covers, and one that is not
    // there at all.
    if (spot.mFound)
        Fail(step, FormatString("the %s is there, but %s a click at its centre (%.0f, %.0f) reaches %s",
                                what.c_str(), Waited().c_str(), spot.mX, spot.mY, spot.mCovered.c_str()));
    else
        Fail(step, "no " + what + " to click " + Waited());
    return Poll::kFailed;
}

// The insertion fails for a target already checked in this step, so a click repeated until its
// condition holds reports a covered button once and not at each click.
void RoutePlayer::CheckTarget(const RouteStep& step, const RouteTarget& target, const TargetSpot& spot) {
    if (!mLayout || !mTargetsChecked.insert(target.mKind + " " + target.mName).second) return;
    // What shows as the hand comes is what the player reads before the click.
    CheckTexts(step);
    const std::string covered = mLayout->Covered(mApp, spot);
    if (!covered.empty())
        LayoutFinding(step, "the " + target.mKind + " '" + target.mName + "' is covered: " + covered);
}

void RoutePlayer::CheckTexts(const RouteStep& step) {
    if (!mLayout) return;
    for (const std::string& finding : mLayout->Texts(mApp))
        LayoutFinding(step, finding);
}

// Checked once a step for each use and place, under a key such as "of the click 100 200". With
// dragged set, mFromX and mFromY must already hold the place of the press.
void RoutePlayer::CheckPoint(const RouteStep& step, const char* what, float x, float y, bool dragged) {
    if (!mOptions.ChecksLayout("points") ||
        !mTargetsChecked.insert(FormatString("%s %g %g", what, x, y)).second)
        return;
    // What the press took goes with the hand: where it lands is what lies under it there.
    Widget* carried = dragged ? PointCheck::TakenAt(mApp, mFromX, mFromY) : nullptr;
    const std::string lands = PointCheck::Lands(mApp, x, y, carried);
    if (!lands.empty())
        LayoutFinding(step, FormatString("the point %.0f, %.0f %s lands on %s", x, y, what, lands.c_str()));
}

// Counts and prints the finding but lets the route go on, so one run can collect many of them.
void RoutePlayer::LayoutFinding(const RouteStep& step, const std::string& finding) {
    if (!Reporting()) return;
    std::printf("LAYOUT at line %d (chapter %s, update %d): %s\n  %s\n", step.mLine,
                step.mChapter.empty() ? "-" : step.mChapter.c_str(), mApp->mUpdateCount, step.mText.c_str(),
                finding.c_str());
    std::fflush(stdout);
    mState->mLayoutFindings++;
}

// Phase 0 aims and moves, 1 presses, 2 releases, 3 ends the step or starts over.
RoutePlayer::Poll RoutePlayer::Click(const RouteStep& step) {
    switch (mPhase) {
    case 0: {
        // Clicking until the condition holds: none at all when it holds already.
        if (!step.mCondition.empty()) {
            const RouteCondition* condition = FindRouteCondition(step.mCondition);
            // StepUpdates grows over all the clicks of the step, so the limit is on the whole
            // series.
            if (condition->mHolds(mApp, step.mArguments, StepUpdates())) return Poll::kDone;
            if (OverLimits(step)) {
                const std::string instead = condition->mInstead(mApp, step.mArguments);
                Fail(step, "clicked until " + step.mCondition + ", but " + Waited() +
                               (instead.empty() ? std::string(" it is not so") : " " + instead));
                return Poll::kFailed;
            }
        }
        const Poll aimed = Aim(step, step.mTarget, &mWindowX, &mWindowY);
        // The phase stays at 0 while the target is missing or covered, so the next update aims
        // again.
        if (aimed != Poll::kDone) return aimed;
        if (step.mTarget.IsPoint())
            CheckPoint(step, "of the click", static_cast<float>(step.mTarget.mX),
                       static_cast<float>(step.mTarget.mY));
        SyntheticMouseMove(mApp->mMainWindow, mWindowX, mWindowY);
        break;
    }
    case 1:
        SyntheticMouseButton(mApp->mMainWindow, mWindowX, mWindowY, true);
        break;
    case 2:
        SyntheticMouseButton(mApp->mMainWindow, mWindowX, mWindowY, false);
        break;
    default:
        if (step.mCondition.empty()) return Poll::kDone;
        // Clicked once more: the condition is asked again at the next update.
        mPhase = 0;
        return Poll::kPending;
    }
    ++mPhase;
    return Poll::kPending;
}

// Phase 0 moves to the target, 1 presses, 2 aims at the goal, 3 to 12 move there, 13 releases and
// 14 is done.
RoutePlayer::Poll RoutePlayer::Drag(const RouteStep& step) {
    if (mPhase == 0) {
        TargetSpot grabbed;
        const Poll aimed = Aim(step, step.mTarget, &mWindowX, &mWindowY, 0, 0, &grabbed);
        if (aimed != Poll::kDone) return aimed;
        // Taken beside its centre (its centre lay under something else), the target still
        // comes with its centre onto where it goes.
        mGrabX = grabbed.mFromCentreX;
        mGrabY = grabbed.mFromCentreY;
        // Kept in game coordinates for CheckPoint, which asks what the press took; mWindowX and
        // mWindowY are the same place in the window.
        mFromX = step.mTarget.IsPoint() ? static_cast<float>(step.mTarget.mX) : grabbed.mX;
        mFromY = step.mTarget.IsPoint() ? static_cast<float>(step.mTarget.mY) : grabbed.mY;
        if (step.mTarget.IsPoint()) CheckPoint(step, "where the drag starts", mFromX, mFromY);
        SyntheticMouseMove(mApp->mMainWindow, mWindowX, mWindowY);
    } else if (mPhase == 1) {
        SyntheticMouseButton(mApp->mMainWindow, mWindowX, mWindowY, true);
    } else if (mPhase == 2) {
        // Held: what it goes onto may show only now.
        const Poll aimed = Aim(step, step.mOnto, &mToX, &mToY, mGrabX, mGrabY);
        if (aimed != Poll::kDone) return aimed;
        if (step.mOnto.IsPoint())
            CheckPoint(step, "where the drag ends", static_cast<float>(step.mOnto.mX) + mGrabX,
                       static_cast<float>(step.mOnto.mY) + mGrabY, true);
    } else if (mPhase < 3 + kDragMoves) {
        // Runs from 1 at phase 3 to 10 at phase 12, so the last move lands exactly on the goal.
        // From 100 to 200 the hand passes 110, 120 and so on up to 200. Multiplying before
        // dividing keeps the steps even in whole numbers.
        const int move = mPhase - 2;
        SyntheticMouseMove(mApp->mMainWindow, mWindowX + (mToX - mWindowX) * move / kDragMoves,
                           mWindowY + (mToY - mWindowY) * move / kDragMoves);
    } else if (mPhase == 3 + kDragMoves) {
        SyntheticMouseButton(mApp->mMainWindow, mToX, mToY, false);
    } else {
        return Poll::kDone;
    }
    ++mPhase;
    return Poll::kPending;
}

// One round of aim, press and release is one click; phase 0 then looks at the piece anew. mTurning
// counts the pieces already found right and at rest.
RoutePlayer::Poll RoutePlayer::Turn(const RouteStep& step) {
    if (mPhase == 1) {
        SyntheticMouseButton(mApp->mMainWindow, mWindowX, mWindowY, true);
        mPhase = 2;
        return Poll::kPending;
    }
    if (mPhase == 2) {
        SyntheticMouseButton(mApp->mMainWindow, mWindowX, mWindowY, false);
        mPhase = 0;
        return Poll::kPending;
    }
    // Solved before the last pieces came: those no longer matter.
    if (TurningPuzzleSolved()) return Poll::kDone;
    // For "all" the list is fetched again at each look while mTurning keeps counting, so the
    // pieces have to be listed in a steady order.
    const std::vector<std::string> names =
        step.mName == "all" ? TurningPieceNames(mApp) : std::vector<std::string>{step.mName};
    PieceTurn turn;
    // Passes over pieces that are at rest with no quarters left to turn. It stops at one that is
    // missing, still moving or not yet right, and turn then describes that piece.
    while (mTurning < names.size()) {
        turn = FindPieceTurn(names[mTurning]);
        if (!turn.mFound || turn.mMoving || turn.mQuarters != 0) break;
        ++mTurning;
    }
    // An empty list at the very start means that the pieces have not come yet, so the step waits.
    // Once a piece has been passed, an emptied list counts as done.
    if (mTurning >= names.size() && (!names.empty() || mTurning > 0)) return Poll::kDone;
    TargetSpot spot;
    // A moving piece is not clicked: how many quarters it lacks is judged only when it rests.
    if (turn.mFound && !turn.mMoving) {
        spot = WidgetSpot(mApp, turn.mWidget);
        if (spot.mClickable) {
            RouteTarget piece;
            piece.mKind = "piece";
            piece.mName = names[mTurning];
            CheckTarget(step, piece, spot);
            WindowPoint(spot.mX, spot.mY, &mWindowX, &mWindowY);
            SyntheticMouseMove(mApp->mMainWindow, mWindowX, mWindowY);
            mPhase = 1;
            return Poll::kPending;
        }
    }
    // Reached for a piece that is missing, still turning or covered; all three may pass, so they
    // fail only at the limit.
    if (!OverLimits(step)) return Poll::kPending;
    if (turn.mFound && !turn.mMoving)
        Fail(step, FormatString(
                       "the piece '%s' is there, but %s a click at its centre (%.0f, %.0f) reaches %s",
                       names[mTurning].c_str(), Waited().c_str(), spot.mX, spot.mY, spot.mCovered.c_str()));
    else if (turn.mFound)
        Fail(step, "the piece '" + names[mTurning] + "' still turns " + Waited());
    else
        Fail(step, "no piece '" + (names.empty() ? step.mName : names[mTurning]) + "' to turn " + Waited());
    return Poll::kFailed;
}

// Two updates a character, one to press and one to release: "ab" takes four and is done at the
// fifth poll.
RoutePlayer::Poll RoutePlayer::Type(const RouteStep& step) {
    if (mTyped >= step.mTyped.size()) return Poll::kDone;
    const char c = step.mTyped[mTyped];
    bool shift = false;
    const int key = KeyOf(c, &shift);
    if (mPhase == 0) {
        // The key goes first and the text after it. A character without a key sends text alone but
        // keeps the same two updates.
        if (key) SyntheticKey(mApp->mMainWindow, key, true, shift);
        SyntheticText(mApp->mMainWindow, std::string(1, c));
        mPhase = 1;
    } else {
        if (key) SyntheticKey(mApp->mMainWindow, key, false, shift);
        mPhase = 0;
        // Counted at the release, so Delivered is true only once the last key is up again.
        ++mTyped;
    }
    return Poll::kPending;
}

// Both words ask the same test. An "expect" has to hold at its first poll, while a "wait" is asked
// again each update until a limit is reached.
RoutePlayer::Poll RoutePlayer::Condition(const RouteStep& step, bool wait) {
    const RouteCondition* condition = FindRouteCondition(step.mCondition);
    if (condition->mHolds(mApp, step.mArguments, StepUpdates())) return Poll::kDone;
    if (wait && !OverLimits(step)) return Poll::kPending;
    std::string asked = step.mCondition;
    for (const std::string& word : step.mArguments)
        asked += " " + word;
    // The message reads like "waited for screen title, but after 6000 updates the screen is menu".
    const std::string instead = condition->mInstead(mApp, step.mArguments);
    Fail(step, (wait ? "waited for " + asked + ", but " + Waited() : "expected " + asked + ", but") +
                   (instead.empty() ? std::string(" it is not so") : " " + instead));
    return Poll::kFailed;
}

// Proves that the game really went on from the save: the first argument is the slot, the second
// the universe as text. It waits for a universe to exist, and the first poll that finds one
// decides.
RoutePlayer::Poll RoutePlayer::Resumed(const RouteStep& step) {
    const Universe* universe = gCurrentUniverse;
    if (!universe && !OverLimits(step)) return Poll::kPending;
    const int slot = std::atoi(step.mArguments[0].c_str());
    const std::string& saved = step.mArguments[1];
    std::string loaded;
    if (universe) universe->ToXml(loaded);
    // The texts must match byte for byte, so the game has to write the universe out just as the
    // save did.
    if (universe && gProfileTable.mSelected == slot && loaded == saved) return Poll::kDone;
    if (!universe) {
        Fail(step, "the game selected no player " + Waited());
        return Poll::kFailed;
    }
    // Where the two part, with a little of what comes before.
    size_t part = 0;
    while (part < loaded.size() && part < saved.size() && loaded[part] == saved[part])
        ++part;
    // Up to 40 bytes before the difference are shown: a difference at byte 100 is shown from byte
    // 60, one at byte 30 from the start.
    const size_t from = part > 40 ? part - 40 : 0;
    Fail(step, FormatString("the game loaded slot %d, the save selects slot %d; from byte %zu the universe "
                            "loaded reads \"%s\", the saved one \"%s\"",
                            gProfileTable.mSelected, slot, part, loaded.substr(from, 120).c_str(),
                            saved.substr(from, 120).c_str()));
    return Poll::kFailed;
}

namespace {

// Which save the profiles file holds: a save replaces the file with a new one.
std::string SaveIdentity(const std::string& path) {
    // The file number alone could be used again for the new file, so time and size are compared
    // with it. A missing file gives an empty identity.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "";
    return FormatString("%llu %lld.%09ld %lld", static_cast<unsigned long long>(info.st_ino),
                        static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
                        static_cast<long long>(info.st_size));
}

} // namespace

// Each change of the profiles file is a save that a chapter start should log before the next save
// replaces it. mUnloggedLine holds the line of such a save, LogChapter clears it, and the first
// call only notes what is there.
void RoutePlayer::WatchSaves() {
    const std::string seen = SaveIdentity(ProfileManager::ProfilesPath().string());
    if (!mSaveWatched) {
        // A session after a restart starts on the save its predecessor made as it closed.
        mSaveWatched = true;
        mSaveSeen = seen;
        if (mPosition > 0 && !seen.empty() && mPosition < mPlan.mSteps.size()) {
            mUnloggedLine = Current().mLine;
            mUnloggedPosition = mPosition;
            mUnloggedChapter = Current().mChapter;
        }
        return;
    }
    if (seen == mSaveSeen) return;
    mSaveSeen = seen;
    // The save before this one is still pending, which means no chapter logged it, and it is
    // reported before its place is overwritten.
    if (mUnloggedLine >= 0) Unlogged("the next save");
    if (mPosition < mPlan.mSteps.size()) {
        mUnloggedLine = Current().mLine;
        // Lets CheckInputAfterSave tell the steps after the save from the one that made it.
        mUnloggedPosition = mPosition;
        mUnloggedChapter = Current().mChapter;
    }
}

void RoutePlayer::Unlogged(const char* next) {
    std::printf("UNLOGGED SAVE at line %d (chapter %s): no chapter started before %s; a chapter in the "
                "scene belongs right after the scene's construction\n",
                mUnloggedLine, mUnloggedChapter.empty() ? "-" : mUnloggedChapter.c_str(), next);
    std::fflush(stdout);
    mState->mUnloggedSaves++;
    // The value for no save pending; without it the same save would be reported again.
    mUnloggedLine = -1;
}

// Reports input played inside a scene while a save still waits for its chapter. The save stays
// pending, so further input steps are reported too until a chapter logs it.
void RoutePlayer::CheckInputAfterSave(const RouteStep& step) {
    using Word = RouteStep::Word;
    const bool input = step.mWord == Word::kClick || step.mWord == Word::kDrag || step.mWord == Word::kTurn ||
                       step.mWord == Word::kType || step.mWord == Word::kKey;
    // The step that brought the save about is before it.
    if (mOptions.mLog.empty() || mUnloggedLine < 0 || mPosition <= mUnloggedPosition || !input ||
        CurrentSceneName(mApp).empty())
        return;
    std::printf("INPUT AFTER A SAVE at line %d (chapter %s): the save at line %d is resumed at the next "
                "chapter, which would skip this step; a chapter in the scene belongs right after the "
                "scene's construction\n",
                step.mLine, step.mChapter.empty() ? "-" : step.mChapter.c_str(), mUnloggedLine);
    std::fflush(stdout);
    mState->mUnloggedSaves++;
}

void RoutePlayer::LogChapter(const RouteStep& step) {
    if (mOptions.mLog.empty()) return;
    // Whatever was saved up to now belongs to this chapter. The file's identity is read again
    // below, so that WatchSaves does not take the same save for a new one.
    mUnloggedLine = -1;
    mSaveSeen = SaveIdentity(ProfileManager::ProfilesPath().string());
    ChapterLog::Entry entry;
    entry.mChapter = step.mName;
    // Read from the file and not from the running game, because a resume will start from what the
    // file holds.
    ChapterLog::ReadSavedUniverse(ProfileManager::ProfilesPath().string(), &entry.mSlot, &entry.mUniverse);
    // A log that cannot be written is only told on stderr; the route plays on.
    if (!ChapterLog::Append(mOptions.mLog, entry))
        std::fprintf(stderr, "play-route: cannot write the chapter log %s\n", mOptions.mLog.c_str());
}

void RoutePlayer::Report(const RouteStep& step) {
    if (!Reporting()) return;
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mStartReal).count();
    std::printf("line %4d  %-16s update %7d  %6lld ms  %s\n", step.mLine,
                step.mChapter.empty() ? "-" : step.mChapter.c_str(), mApp ? mApp->mUpdateCount : 0, ms,
                step.mText.c_str());
    std::fflush(stdout);
}

// Names the limit that ran out, real seconds first, and the updates waited otherwise.
std::string RoutePlayer::Waited() const {
    if (OverRealSeconds()) return "after " + std::to_string(mOptions.mWaitSeconds) + " s";
    return "after " + std::to_string(StepUpdates()) + " updates";
}

// Only the first failure is reported, as later ones would follow from it. The lists and the
// picture need the game as it stands, so End, which shuts it down, comes last.
void RoutePlayer::Fail(const RouteStep& step, const std::string& problem) {
    if (mEnded) return;
    std::string text = FormatString("FAILED at line %d (chapter %s, update %d): %s\n", step.mLine,
                                    step.mChapter.empty() ? "-" : step.mChapter.c_str(), mApp->mUpdateCount,
                                    step.mText.c_str());
    text += "  " + problem + "\n";
    text += "  the screen: " + CurrentScreenKind(mApp) + "\n";
    if (step.mWord == RouteStep::Word::kClick || step.mWord == RouteStep::Word::kDrag) {
        // Lists what there is of one kind only: the target's, or that of the drag's goal where the
        // target is a point.
        for (const RouteTarget* target : {&step.mTarget, &step.mOnto}) {
            if (target->mKind.empty() || target->IsPoint()) continue;
            const TargetKind* kind = FindTargetKind(target->mKind);
            text += std::string("  the ") + kind->mPlural + " there: " + Listed(kind->mList(mApp)) + "\n";
            break;
        }
    }
    if (step.mWord == RouteStep::Word::kTurn)
        text += "  the pieces there: " + Listed(TurningPieceNames(mApp)) + "\n";
    const std::string& picture = mOptions.mFailed;
    text += Capture(picture) ? "  its picture: " + picture + "\n" : "  no picture of the screen\n";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    End(SessionState::kFailed);
}

void RoutePlayer::End(int outcome) {
    // Set before the shutdown, so that AfterRun finds the outcome settled and no further step is
    // played.
    mEnded = true;
    mState->mOutcome = outcome;
    mState->mNext = static_cast<int>(mPosition);
    mApp->Shutdown();
}

void RoutePlayer::WindowPoint(float gameX, float gameY, int* windowX, int* windowY) const {
    // The point the letterbox maps to the game point: the inverse of the widget manager's
    // mapping of window points into the game (RemapMouse), checked against it, as that rounds.
    const WidgetManager* manager = mApp->mWidgetManager;
    const Rect& game = manager->mMouseGameRect;
    const Rect& window = manager->mMouseWindowRect;
    const int x = static_cast<int>(std::floor(gameX));
    const int y = static_cast<int>(std::floor(gameY));
    // Without a letterbox yet there is nothing to scale by, and dividing by a size of 0 must not
    // happen.
    if (window.width <= 0 || window.height <= 0 || game.width <= 0 || game.height <= 0) {
        *windowX = x;
        *windowY = y;
        return;
    }
    // One axis at a time. With 800 game points over 1024 window points from 0, 401 gives 513.28,
    // rounded up to 514, and that maps back to 401; 513 would map back to 400.
    auto along = [](int value, int gameFrom, int gameSize, int windowFrom, int windowSize) {
        auto remap = [&](int w) {
            return static_cast<int>(static_cast<int64_t>(w - windowFrom) * gameSize / windowSize + gameFrom);
        };
        const int guess =
            windowFrom +
            static_cast<int>(std::ceil(static_cast<double>(value - gameFrom) * windowSize / gameSize));
        // Only a strictly nearer neighbour replaces the guess. In a window smaller than the game
        // some points have no exact match: with 800 over 400, 401 stays at 201, which maps back to
        // 402.
        int best = guess;
        for (int w = guess - 2; w <= guess + 2; ++w)
            if (std::abs(remap(w) - value) < std::abs(remap(best) - value)) best = w;
        return best;
    };
    *windowX = along(x, game.x, game.width, window.x, window.width);
    *windowY = along(y, game.y, game.height, window.y, window.height);
}

void RoutePlayer::TakeShot() {
    mShotWanted = false;
    // Set even where no picture is written, so that a shot step is also done without --tour.
    mShotTaken = true;
    const RouteStep& step = Current();
    if (mOptions.mTour.empty() || !Reporting()) return;
    // The number comes from the session state and not from mShots of this object, so it can go on
    // across sessions: a first shot named title is 001-title.png.
    const std::string file = FormatString("%03d-%s.png", ++mState->mShots, step.mName.c_str());
    if (Capture(mOptions.mTour + "/" + file)) mShots.push_back({file, step.mName, step.mChapter, step.mLine});
}

// False when there is no renderer, no captured picture or no file written; Fail and TakeShot both
// go on without one.
bool RoutePlayer::Capture(const std::string& path) const {
    if (!mApp || !mApp->mRenderer) return false;
    std::unique_ptr<Image> shot(mApp->mRenderer->CaptureScreen());
    const std::uint32_t* bits = shot ? shot->GetBits() : nullptr;
    ImageData data;
    if (!bits || !data.Create(shot->mWidth, shot->mHeight)) return false;
    // Four bytes a pixel, copied in one piece, which needs both pictures to hold their rows
    // without gaps.
    std::memcpy(data.Bits(), bits,
                static_cast<size_t>(shot->mWidth) * static_cast<size_t>(shot->mHeight) * 4);
    return WritePngImage(path, data);
}
