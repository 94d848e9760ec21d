/*
 * Plays a jigsaw whose pieces are dragged, or brought in by items, until all are placed and a
 * closing script ends the game. Setup scatters the pieces inside a drag range kept clear of the
 * HUD, hides those the script calls missing and replays saved positions. A released piece reaches
 * ButtonDepress and an item reaches UseItem; both go through PlacePiece, which does the snapping,
 * and then CheckComplete, which shows the trigger or starts the solved script. That script's
 * signal comes back to OnAnimationSignal. mPending counts the records still missing and decides
 * whether a skip is allowed.
 */
#include "game/minigames/MapPuzzle.h"

#include "base/MTRand.h"
#include "base/Utilities.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "framework/KivoAppBase.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/DraggableWidget.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cstdint>

namespace {

// The piece name for number n, when the pattern takes exactly that one integer: a pattern
// that ignores its number, or that the checked formatter refuses, names no pieces.
bool PieceNames(const std::string& pattern, int count, std::vector<std::string>* names) {
    // Formatting 1 and 2 shows whether the number matters: "piece_%d" gives two different names,
    // while "piece" gives the same one twice and is refused. Nothing is added to names on refusal.
    const std::string one = FormatChecked(pattern, {1});
    const std::string two = FormatChecked(pattern, {2});
    if (one == two) return false;
    for (int n = 1; n <= count; ++n)
        names->push_back(FormatChecked(pattern, {n}));
    return true;
}

} // namespace

MapPuzzle::MapPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void MapPuzzle::CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out) {
    if (index < commands.size()) {
        const auto solved = commands[index].mAttributes.find("solved");
        if (solved != commands[index].mAttributes.end() && HasScript(solved->second))
            CollectScriptAssets(GetScript(solved->second), out);
    }
    for (int n = 1; n <= 4; ++n)
        out.mSounds.insert(FormatString("place_paper%d", n));
}

void MapPuzzle::Setup() {
    mSolvedScript = GetAttribute(PuzzleScripts::kMapSolved.mAttribute);
    const std::string triggerName = GetAttribute("trigger");
    for (Trigger* trigger : GetTriggers()) {
        if (trigger == nullptr || trigger->GetName() != triggerName) continue;
        mTrigger.Set(trigger);
        trigger->SetVisible(false);
        break;
    }
    if (HasAttribute("threshold")) mThreshold = GetAttributeInt("threshold");
    if (SceneObject* frame = FindObject(GetAttribute("frame"))) {
        frame->mZOrder = 2;
        BringToFront(frame);
    }

    int count = GetAttributeInt("pieces");
    if (count > kMaxPieces) {
        DebugLogLine(
            FormatString("map puzzle \"%s\": %d pieces cut to %d", GetName().c_str(), count, kMaxPieces));
        count = kMaxPieces;
    }
    std::vector<std::string> names;
    if (count > 0 && !PieceNames(GetAttribute("template"), count, &names))
        DebugLogLine(
            FormatString("map puzzle \"%s\": the template \"%s\" takes no piece number, so no pieces",
                         GetName().c_str(), GetAttribute("template").c_str()));

    // The minigame's own origin on the screen, negated, is the screen's corner in the minigame's
    // coordinates: an origin at (100, 50) gives left -100 and top -50.
    const WidgetPoint at = LocalToAbsolute(0.0f, 0.0f);
    const int left = -SceneItem::TruncateToInt(at.x);
    const int top = -SceneItem::TruncateToInt(at.y);
    const int screenWidth = gKivoApp != nullptr ? gKivoApp->mWidth : 1280;
    const int screenHeight = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
    const int hudButtonY = GetConstantInt("hud-button-y");
    // Buttons along the foot of the screen: the pieces keep above them, dragged and scattered.
    const bool buttonsBelow = hudButtonY >= screenHeight / 2;
    // Buttons at the top (or a constant that is missing) leave nothing above them: the pieces
    // keep to the rows the HUD leaves free, between the buttons and the bar with the party's
    // portraits, dragged and scattered, so that none is ever left under the HUD; without a
    // HUD to say, the whole screen.
    int freeTop = 0;
    int freeBottom = screenHeight;
    if (!buttonsBelow && GetGameHud()->GetFreeRows(&freeTop, &freeBottom)) {
        // The top is clamped first because it is the lower bound for the bottom, and std::clamp
        // needs its bounds in order.
        freeTop = std::clamp(freeTop, 0, screenHeight);
        freeBottom = std::clamp(freeBottom, freeTop, screenHeight);
    }
    for (const std::string& name : names) {
        Piece piece;
        SceneObject* object = FindObject(name);
        AnimationWidget* picture = object != nullptr ? object->GetObjectWidget() : nullptr;
        if (picture == nullptr) {
            // Nothing to place: it keeps the numbering and counts as placed.
            piece.mPlaced = true;
            mPieces.push_back(piece);
            continue;
        }
        auto* widget = new DraggableWidget(0.0f, 0.0f, picture->mImage, -1);
        widget->mDraggable = true;
        widget->mPerPixelHitTest = true;
        widget->mZOrder = 1;
        // It starts anywhere in the drag's range. A piece taller than the free rows keeps to
        // their top.
        widget->mClampLeft = left;
        widget->mClampTop = buttonsBelow ? top : top + freeTop;
        // The range counts positions of the piece's left edge, so its own size is taken off: 1280
        // pixels of screen and a piece 200 wide leave 1080.
        widget->mClampWidth = std::max(screenWidth - widget->mWidth, 0);
        widget->mClampHeight =
            std::max((buttonsBelow ? hudButtonY : freeBottom - freeTop) - widget->mHeight, 0);
        // The opening words stand at the top of the free rows while the pieces are dealt: the
        // pieces start below the rows the content keeps for them ("map-pieces-top", on the
        // screen), and may be dragged up there once the words are gone.
        int scatterTop = widget->mClampTop;
        int scatterHeight = widget->mClampHeight;
        const int wordsBottom = top + GetConstantInt("map-pieces-top");
        if (!buttonsBelow && wordsBottom > scatterTop) {
            // With a range from 80, 440 high, and words down to 200, the scatter runs from 200 for
            // 320 rows. If the words reach past the bottom, min stops there and the height is 0,
            // not negative.
            const int bottom = scatterTop + scatterHeight;
            scatterTop = std::min(wordsBottom, bottom);
            scatterHeight = bottom - scatterTop;
        }
        piece.mWidget = widget;
        piece.mTargetX = SceneItem::TruncateToInt(picture->mX);
        piece.mTargetY = SceneItem::TruncateToInt(picture->mY);
        // A piece never starts where it would snap: loose words saved there would come back
        // placed.
        for (int draw = 0; draw < kScatterDraws; ++draw) {
            const int x = left + RandomInt(widget->mClampWidth);
            const int y = scatterTop + RandomInt(scatterHeight);
            widget->Move(static_cast<float>(x), static_cast<float>(y));
            // The number of draws is bounded so that a range lying wholly within the threshold
            // cannot keep setup looping; the last draw then stands.
            if (!WithinThreshold(piece, x, y)) break;
        }
        AddWidget(widget);
        RemovalListener::Attach(widget);
        // Named as a script's own button is, for whoever drags by name.
        AnimatorEvent named;
        named.mButton = widget;
        named.mName = name;
        mButtonsByName[name] = named;
        mPieces.push_back(piece);
        object->Remove();
    }

    while (StepScript()) {
        if (CurrentCommand()->mWord != "missing") continue;
        const int number = GetAttributeInt("piece");
        if (number < 1 || number > PieceCount()) {
            DebugLogLine(FormatString("map puzzle \"%s\": there is no piece %d to be missing",
                                      GetName().c_str(), number));
            continue;
        }
        Missing missing;
        missing.mPiece = number - 1;
        missing.mItem = GetAttribute("item");
        mMissing.push_back(missing);
        Piece& piece = mPieces[static_cast<size_t>(missing.mPiece)];
        piece.mHidden = true;
        if (piece.mWidget != nullptr) piece.mWidget->SetVisible(false);
    }
    // Counted before the restore, because SupplyPiece lowers it. Until here it is -1, so
    // IsSkippable says no.
    mPending = static_cast<int>(mMissing.size());

    // Two words per piece and one per missing record: 3 pieces and 1 record make 7 words, with the
    // record's at index 6.
    const size_t pieceWords = 2 * mPieces.size();
    const ProgressReader saved(mProgress, pieceWords + mMissing.size());
    if (saved.IsUsable()) {
        for (size_t i = 0; i < mPieces.size(); ++i) {
            const Piece& piece = mPieces[i];
            if (piece.mWidget == nullptr) continue;
            // Being placed is not saved as such: a piece saved on its target, inside the drag
            // range, is at distance 0 and snaps again through PlacePiece. The clamp brings a
            // position from outside the present range back to where it can be reached.
            const int x = ClampX(piece, saved.Signed(2 * i)), y = ClampY(piece, saved.Signed(2 * i + 1));
            // A piece still missing only lies there: it snaps once it is supplied.
            if (piece.mHidden)
                piece.mWidget->Move(static_cast<float>(x), static_cast<float>(y));
            else
                PlacePiece(static_cast<int>(i), x, y);
        }
        // Runs after the positions are back, since kKeepInt makes SupplyPiece test the piece where
        // it now lies.
        for (size_t j = 0; j < mMissing.size(); ++j)
            if (saved.Word(pieceWords + j) != 1)
                SupplyPiece(static_cast<int>(j), DynamicWidget::kKeepInt, DynamicWidget::kKeepInt);
        CheckComplete();
    } else if (mPieces.empty()) {
        CheckComplete();
    }
    if (mPending == 0) GetGameHud()->EnableSkipButton(IsSkippable());
}

// The last position is first + width - 1: from -100 with a range of 1080 that is 979. The inner
// max keeps the upper bound from falling below the lower one, which std::clamp does not allow.
int MapPuzzle::ClampX(const Piece& piece, int x) const {
    if (piece.mWidget == nullptr) return x;
    const int first = piece.mWidget->mClampLeft;
    return std::clamp(x, first, first + std::max(piece.mWidget->mClampWidth - 1, 0));
}

int MapPuzzle::ClampY(const Piece& piece, int y) const {
    if (piece.mWidget == nullptr) return y;
    const int first = piece.mWidget->mClampTop;
    return std::clamp(y, first, first + std::max(piece.mWidget->mClampHeight - 1, 0));
}

// Compares squares, in 64 bits so that far-off coordinates do not overflow. The edge counts as
// inside: with a threshold of 40, offsets of 24 and 32 give 576 + 1024 = 1600 and the piece snaps.
bool MapPuzzle::WithinThreshold(const Piece& piece, int x, int y) const {
    const int64_t dx = static_cast<int64_t>(piece.mTargetX) - x;
    const int64_t dy = static_cast<int64_t>(piece.mTargetY) - y;
    const int64_t threshold = mThreshold;
    return dx * dx + dy * dy <= threshold * threshold;
}

// Moves the piece and reports a snap but leaves the completion test to the caller, so a restore
// can place many pieces and test once. A snapped piece is not loosened again: mPlaced is set here
// and cleared nowhere.
bool MapPuzzle::PlacePiece(int index, int x, int y) {
    Piece& piece = mPieces[static_cast<size_t>(index)];
    DraggableWidget* widget = piece.mWidget;
    if (widget == nullptr) return false;
    if (!WithinThreshold(piece, x, y)) {
        widget->Move(static_cast<float>(x), static_cast<float>(y));
        return false;
    }
    piece.mPlaced = true;
    widget->Move(static_cast<float>(piece.mTargetX), static_cast<float>(piece.mTargetY));
    // A placed piece takes no more mouse input and goes behind the loose ones, so it can neither
    // be dragged off nor block one lying over the same spot.
    widget->mMouseVisible = false;
    SendToBack(widget);
    return true;
}

// Must run once per record, since each call lowers mPending. (x, y) is the picture's top left
// corner, not the drop point.
void MapPuzzle::SupplyPiece(int record, int x, int y) {
    Missing& missing = mMissing[static_cast<size_t>(record)];
    missing.mMissing = false;
    Piece& piece = mPieces[static_cast<size_t>(missing.mPiece)];
    piece.mHidden = false;
    if (DraggableWidget* widget = piece.mWidget) {
        widget->SetVisible(true);
        // kKeepInt is tested before clamping, which would otherwise turn it into an edge of the
        // range.
        const int px = x == DynamicWidget::kKeepInt ? SceneItem::TruncateToInt(widget->mX) : ClampX(piece, x);
        const int py = y == DynamicWidget::kKeepInt ? SceneItem::TruncateToInt(widget->mY) : ClampY(piece, y);
        if (!piece.mPlaced) PlacePiece(missing.mPiece, px, py);
    }
    if (--mPending == 0) GetGameHud()->EnableSkipButton(IsSkippable());
}

void MapPuzzle::CheckComplete() {
    bool allPlaced = true;
    bool onlyHidden = true;
    for (const Piece& piece : mPieces) {
        if (piece.mPlaced) continue;
        allPlaced = false;
        onlyHidden = onlyHidden && piece.mHidden;
    }
    Trigger* trigger = mTrigger.Get();
    if (!allPlaced) {
        if (trigger != nullptr) trigger->SetVisible(onlyHidden);
        return;
    }
    if (trigger != nullptr) trigger->SetVisible(false);
    // A further call while the solved animation exists must not start a second one.
    if (mSolvedAnimation.Get() != nullptr) return;
    GetGameHud()->EnableSkipButton(false);
    if (!SceneItem::IsRunnableScript(mSolvedScript)) {
        // Nothing would ever say "finish": the placed map is the end.
        DebugLogLine(FormatString("map puzzle \"%s\": no solved script \"%s\"", GetName().c_str(),
                                  mSolvedScript.c_str()));
        // During setup the end goes straight to OnSolved, afterwards through OnScriptFinished;
        // OnAnimationSignal makes the same choice.
        if (IsSetupDone())
            OnScriptFinished();
        else
            OnSolved();
        return;
    }
    auto* animation = new AnimationWidget(mSolvedScript, 0, 0, 1);
    animation->mMouseVisible = false;
    // Remembered before it is added, because a script may signal at once and OnAnimationSignal
    // accepts the signal by this widget's id.
    mSolvedAnimation.Set(animation);
    AddWidget(animation);
}

int MapPuzzle::IndexOf(int widgetId) const {
    for (size_t i = 0; i < mPieces.size(); ++i)
        if (mPieces[i].mWidget != nullptr && mPieces[i].mWidget->mId == widgetId) return static_cast<int>(i);
    return -1;
}

void MapPuzzle::ButtonPress(int id) {
    const int index = IndexOf(id);
    if (index >= 0) BringToFront(mPieces[static_cast<size_t>(index)].mWidget);
}

void MapPuzzle::ButtonDepress(int id) {
    const int index = IndexOf(id);
    if (index < 0 || mState != kMinigamePlaying) return;
    const Piece& piece = mPieces[static_cast<size_t>(index)];
    if (piece.mPlaced || piece.mHidden) return;
    if (!PlacePiece(index, SceneItem::TruncateToInt(piece.mWidget->mX),
                    SceneItem::TruncateToInt(piece.mWidget->mY)))
        return;
    PlaySoundByName(FormatString("place_paper%d", RandomIntRange(1, 5)));
    CheckComplete();
}

bool MapPuzzle::UseItem(const std::string& item, int x, int y) {
    if (mState != kMinigamePlaying) return false;
    // Records are tried in order, so when several want the same item each drop supplies the next
    // one still missing.
    for (size_t j = 0; j < mMissing.size(); ++j) {
        const Missing& missing = mMissing[j];
        if (!missing.mMissing || missing.mItem != item) continue;
        const DraggableWidget* widget = mPieces[static_cast<size_t>(missing.mPiece)].mWidget;
        // Half the size turns the drop point into the top left corner: x 300 and a width of 120
        // give 240, which SupplyPiece then clamps.
        const int width = widget != nullptr ? widget->mWidth : 0;
        const int height = widget != nullptr ? widget->mHeight : 0;
        // The point is the minigame's own already: it is converted no further.
        SupplyPiece(static_cast<int>(j), x - width / 2, y - height / 2);
        CheckComplete();
        return true;
    }
    return false;
}

bool MapPuzzle::IsSkippable() {
    return mPending == 0;
}

void MapPuzzle::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (message != PuzzleScripts::kMapSolved.mSignal || !mSolvedAnimation.Is(id)) return;
    // A script that says it at once does so while a restored board is being set up.
    if (IsSetupDone())
        OnScriptFinished();
    else
        OnSolved();
}

void MapPuzzle::OnWidgetRemoved(int id) {
    for (Piece& piece : mPieces) {
        if (piece.mWidget == nullptr || piece.mWidget->mId != id) continue;
        // The name entry holds the same raw pointer and is found by it, so it has to be erased
        // before mWidget is cleared.
        for (auto named = mButtonsByName.begin(); named != mButtonsByName.end(); ++named) {
            if (named->second.mButton != piece.mWidget) continue;
            mButtonsByName.erase(named);
            break;
        }
        piece.mWidget = nullptr;
    }
    Minigame::OnWidgetRemoved(id);
}

void MapPuzzle::SaveProgress() {
    mProgress.clear();
    for (const Piece& piece : mPieces) {
        // A piece without a widget still writes two zeros, which Setup skips, so the words after
        // it keep their places. Coordinates can be negative, hence FromSigned.
        const int x = piece.mWidget != nullptr ? SceneItem::TruncateToInt(piece.mWidget->mX) : 0;
        const int y = piece.mWidget != nullptr ? SceneItem::TruncateToInt(piece.mWidget->mY) : 0;
        mProgress.push_back(ProgressReader::FromSigned(x));
        mProgress.push_back(ProgressReader::FromSigned(y));
    }
    for (const Missing& missing : mMissing)
        mProgress.push_back(missing.mMissing ? 1u : 0u);
}
