#include "game/minigames/DialPuzzle.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "framework/WidgetManager.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/SceneObject.h"

namespace {

// Wide enough for any dial a script may describe: a value one past the digits, times a width.
int Wrap(long long value, int digits) {
    if (value > digits) return 1;
    if (value <= 0) return digits;
    return static_cast<int>(value);
}

// Where the centre strip stands when position stands in the window.
int CentreX(int baseX, long long position, int width, int digits) {
    return static_cast<int>(baseX - (position - 1) * width / digits);
}

AnimationWidget* MakeStrip(int x, int y, Image* image, const Rect& window) {
    auto* strip = new AnimationWidget("", x, y, 0);
    strip->SetImage(image);
    // The window is what shows: the strip is hit wherever it shows, transparent or not.
    strip->mPixelHitTest = false;
    strip->mMouseVisible = true;
    strip->mHandCursor = true;
    strip->SetClip(window.x, window.y, window.x + window.width, window.y + window.height, false);
    return strip;
}

} // namespace

DialPuzzle::DialPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void DialPuzzle::Setup() {
    while (StepScript()) {
        if (CurrentCommand()->mWord != "dial") continue;
        SceneObject* object = FindObject(GetAttribute("name"));
        AnimationWidget* picture = object != nullptr ? object->GetObjectWidget() : nullptr;
        if (picture == nullptr) continue;
        Dial dial;
        dial.goal = GetAttributeInt("goal");
        dial.digits = GetAttributeInt("digits");
        // A strip of no positions has no width to share out.
        if (dial.digits < 1) {
            DebugLogLine(FormatString("dial puzzle \"%s\": the dial \"%s\" has %d digits: left out",
                                      GetName().c_str(), object->GetName().c_str(), dial.digits));
            continue;
        }
        const Rect window = object->GetLocalRect();
        const int x = SceneItem::TruncateToInt(picture->mX);
        const int y = SceneItem::TruncateToInt(picture->mY);
        AnimationWidget* centre = MakeStrip(x, y, picture->mImage, window);
        AnimationWidget* right = MakeStrip(x + centre->mWidth, y, picture->mImage, window);
        AnimationWidget* left = MakeStrip(x - centre->mWidth, y, picture->mImage, window);
        AddWidget(centre);
        AddWidget(right);
        AddWidget(left);
        object->Remove();
        dial.baseX = x;
        dial.centre.Set(centre);
        dial.right.Set(right);
        dial.left.Set(left);
        mDials.push_back(std::move(dial));
    }
    const ProgressReader saved(mProgress, mDials.size());
    if (!saved.IsUsable()) return;
    for (size_t i = 0; i < mDials.size(); ++i)
        SetValue(mDials[i], saved.Signed(i));
}

void DialPuzzle::PlaceStrips(Dial& dial, int centreX) {
    AnimationWidget* centre = dial.centre.Get();
    if (centre == nullptr) return;
    const int width = centre->mWidth;
    centre->Move(static_cast<float>(centreX), centre->mY);
    if (AnimationWidget* right = dial.right.Get())
        right->Move(static_cast<float>(centreX + width), right->mY);
    if (AnimationWidget* left = dial.left.Get()) left->Move(static_cast<float>(centreX - width), left->mY);
    centre->MarkDirty();
}

void DialPuzzle::SetValue(Dial& dial, int value) {
    dial.value = Wrap(value, dial.digits);
    const int width = dial.centre.Get() != nullptr ? dial.centre.Get()->mWidth : 0;
    PlaceStrips(dial, CentreX(dial.baseX, dial.value, width, dial.digits));
}

void DialPuzzle::Roll(Dial& dial, int step) {
    AnimationWidget* centre = dial.centre.Get();
    if (centre == nullptr) return;
    const int width = centre->mWidth;
    // An earlier roll still playing starts again from where the value now shows.
    SetValue(dial, dial.value);
    // Not wrapped yet: the strips roll on into the neighbour that shows the wrapped position.
    const long long raw = static_cast<long long>(dial.value) + step;
    const int centreX = CentreX(dial.baseX, raw, width, dial.digits);
    // The value first: the script may signal as it starts.
    dial.value = Wrap(raw, dial.digits);
    const struct {
        AnimationWidget* strip;
        int x;
    } targets[] = {
        {centre, centreX}, {dial.right.Get(), centreX + width}, {dial.left.Get(), centreX - width}};
    if (!HasScript(kScrollScript)) {
        // Without its animation the roll shows at once, and is checked at once.
        DebugLogLine(FormatString("dial puzzle \"%s\": the script \"%s\" does not exist", GetName().c_str(),
                                  kScrollScript));
        SetValue(dial, dial.value);
        if (AllDialsAtGoals()) OnScriptFinished();
        return;
    }
    for (const auto& target : targets) {
        if (target.strip == nullptr) continue;
        target.strip->SetVariableInt("new-x", target.x);
        target.strip->RunScriptNamed(kScrollScript);
    }
}

void DialPuzzle::ButtonPress(int id) {
    const int button = mManager != nullptr ? mManager->mLastPressedButton : 1;
    const int step = button > 0 ? 1 : button < 0 ? -1 : 0;
    for (Dial& dial : mDials)
        if (dial.centre.Is(id) || dial.right.Is(id) || dial.left.Is(id)) Roll(dial, step);
}

bool DialPuzzle::AllDialsAtGoals() const {
    for (const Dial& dial : mDials)
        if (dial.value != dial.goal) return false;
    return true;
}

void DialPuzzle::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (message == PuzzleScripts::kDialScroll.mSignal && AllDialsAtGoals()) OnScriptFinished();
}

void DialPuzzle::SaveProgress() {
    mProgress.clear();
    for (const Dial& dial : mDials)
        mProgress.push_back(ProgressReader::FromSigned(dial.value));
}

void DialPuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    if (HasScript(kScrollScript)) CollectScriptAssetsByName(kScrollScript, out);
}
