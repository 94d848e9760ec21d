/*
 * Keeps the sliding bars in two forms: cells in mBars and mGrid, which change the moment a slide
 * is accepted, and widgets, which catch up by moving. Setup builds both from the script and then
 * from the saved words; a KeySliderPiece calls SlidePiece with its index, and Update notices the
 * widget's arrival and decides between knock and win. mMoving links these two steps and refuses a
 * second slide meanwhile. With a keyhole, a win passes through the keyhole's script and comes back
 * in OnAnimationSignal, which reports the solve.
 */
#include "game/minigames/KeySlider.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "framework/ButtonWidget.h"
#include "framework/WidgetManager.h"
#include "game/minigames/KeySliderPiece.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleEntities.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>
#include <climits>

namespace {

// The order is col1, row1, col2, row2; Setup, IsRestorable and SaveProgress all rely on it.
constexpr int kWordsPerBar = 4;

// The cell a position lies in with 40-pixel cells, truncated towards 0 as the data expects.
int CellOf(int position, int origin) {
    // With origin 10, position 130 gives 120 / 40 = cell 3, and position 0 gives -10 / 40 = 0, not
    // -1. The subtraction is done in 64 bits so it cannot overflow, and the clamp to half the int
    // range leaves room for the + 1 in CellsFromStart.
    const long long cell = (static_cast<long long>(position) - origin) / KeySlider::kCellSize;
    return static_cast<int>(std::clamp<long long>(cell, INT_MIN / 2, INT_MAX / 2));
}

// Where a cell lies, as a float (the steps may be anything).
float CellPosition(int origin, int cell, int step) {
    return static_cast<float>(static_cast<double>(origin) + static_cast<double>(cell) * step);
}

} // namespace

KeySlider::KeySlider(const MinigameSceneRecord& definition) : Minigame(definition) {}

bool KeySlider::IsOccupied(int col, int row) const {
    if (col < 0 || row < 0 || col >= mCols || row >= mRows) return true;
    // With 6 rows, cell (2, 1) is at 2 * 6 + 1 = 13; SetCell must use the same formula.
    return mGrid[static_cast<size_t>(col) * static_cast<size_t>(mRows) + static_cast<size_t>(row)] != 0;
}

void KeySlider::SetCell(int col, int row, bool occupied) {
    if (col < 0 || row < 0 || col >= mCols || row >= mRows) return;
    mGrid[static_cast<size_t>(col) * static_cast<size_t>(mRows) + static_cast<size_t>(row)] =
        occupied ? 1 : 0;
}

// Any value but 0 is vertical, as in KeySliderPiece::IsVertical; the two must agree, since
// SlidePiece goes by the piece's answer.
bool KeySlider::IsVertical(size_t index) const {
    return mBars[index].orientation != 0;
}

void KeySlider::CellsFromStart(size_t index) {
    Bar& bar = mBars[index];
    bar.col1 = CellOf(bar.startX, mGridX);
    bar.row1 = CellOf(bar.startY, mGridY);
    bar.col2 = IsVertical(index) ? bar.col1 : bar.col1 + 1;
    bar.row2 = IsVertical(index) ? bar.row1 + 1 : bar.row1;
}

void KeySlider::Setup() {
    mCols = GetAttributeInt("cols");
    mRows = GetAttributeInt("rows");
    mGridDy = GetAttributeInt("grid-dy");
    mGridDx = GetAttributeInt("grid-dx");
    mGridY = GetAttributeInt("grid-y");
    mGridX = GetAttributeInt("grid-x");
    mWinPos = GetAttributeInt("win_pos");
    mSound = GetAttribute("sound");
    // A cell takes a pixel at the least: no more of them than the minigame can show.
    const int cols = std::clamp(mCols, 0, std::max(mWidth, 0)),
              rows = std::clamp(mRows, 0, std::max(mHeight, 0));
    if (cols != mCols || rows != mRows)
        DebugLogLine(FormatString("minigame \"%s\": a grid of %d x %d cells is cut to %d x %d",
                                  GetName().c_str(), mCols, mRows, cols, rows));
    mCols = cols;
    mRows = rows;
    mGrid.assign(static_cast<size_t>(mCols) * static_cast<size_t>(mRows), 0);

    while (StepScript()) {
        SceneObject* object = FindObject(GetAttribute("name"));
        if (object == nullptr) continue;
        const EntityPicture picture = PictureOf(*object);
        Bar bar;
        bar.startX = SceneItem::TruncateToInt(picture.x);
        bar.startY = SceneItem::TruncateToInt(picture.y);
        bar.type = GetAttributeInt("type");
        bar.orientation = GetAttributeInt("orientation");
        object->Remove();
        // The index is taken before push_back, so it is the place this bar gets in mBars. Commands
        // without an object were skipped above and leave no gap.
        auto* widget = new KeySliderPiece(bar.startX, bar.startY, GetAttribute("name"), bar.type,
                                          bar.orientation, static_cast<int>(mBars.size()));
        AddWidget(widget);
        bar.widget.Set(widget);
        mBars.push_back(bar);
        CellsFromStart(mBars.size() - 1);
    }

    // Restored cells must be in place before the loop below enters the bars in the grid, which is
    // still empty here.
    if (IsRestorable()) {
        for (size_t i = 0; i < mBars.size(); ++i) {
            Bar& bar = mBars[i];
            bar.col1 = static_cast<int32_t>(mProgress[kWordsPerBar * i]);
            bar.row1 = static_cast<int32_t>(mProgress[kWordsPerBar * i + 1]);
            bar.col2 = static_cast<int32_t>(mProgress[kWordsPerBar * i + 2]);
            bar.row2 = static_cast<int32_t>(mProgress[kWordsPerBar * i + 3]);
            if (KeySliderPiece* widget = bar.widget.Get())
                widget->SetPos(CellPosition(mGridX, bar.col1, mGridDx),
                               CellPosition(mGridY, bar.row1, mGridDy));
        }
    }
    for (const Bar& bar : mBars) {
        // Both cells are tested before either is marked, so a bar is entered whole or not at all.
        if (IsOccupied(bar.col1, bar.row1) || IsOccupied(bar.col2, bar.row2)) continue;
        SetCell(bar.col1, bar.row1, true);
        SetCell(bar.col2, bar.row2, true);
    }

    if (SceneObject* reset = FindObject(PuzzleEntities::kLockReset.mName)) {
        const EntityPicture picture = PictureOf(*reset);
        mResetButton = ButtonWidget::ButtonWidgetWithImages("Reset", 0, 0, GetImageByName("ButtonUp"),
                                                            nullptr, GetImageByName("ButtonOver"), nullptr);
        mResetButton->Move(picture.x, static_cast<float>(SceneItem::TruncateToInt(picture.y)));
        AddWidget(mResetButton);
        reset->Remove();
    }
    if (SceneObject* keyhole = FindObject(PuzzleEntities::kLockKeyhole.mName)) {
        const EntityPicture picture = PictureOf(*keyhole);
        auto* widget = new AnimationWidget("", 0, 0, 0);
        widget->SetPos(picture.x, picture.y);
        if (picture.image != nullptr) widget->SetImage(picture.image);
        widget->mMouseVisible = false;
        AddWidget(widget);
        mKeyhole.Set(widget);
        keyhole->Remove();
    }
}

bool KeySlider::IsRestorable() const {
    const ProgressReader saved(mProgress, kWordsPerBar * mBars.size());
    if (!saved.IsUsable() || mBars.empty()) return false;
    for (size_t i = 0; i < mBars.size(); ++i) {
        const int col1 = saved.Signed(kWordsPerBar * i), row1 = saved.Signed(kWordsPerBar * i + 1);
        const int col2 = saved.Signed(kWordsPerBar * i + 2), row2 = saved.Signed(kWordsPerBar * i + 3);
        // Testing one end of each range is enough, because the check of the axis puts the second
        // cell right after the first. A vertical bar passes with 2, 1, 2, 2 but not with 2, 1, 3,
        // 1.
        const bool inside = col1 >= 0 && row1 >= 0 && col2 < mCols && row2 < mRows;
        const bool along =
            IsVertical(i) ? col2 == col1 && row2 - row1 == 1 : row2 == row1 && col2 - col1 == 1;
        if (!inside || !along) return false;
    }
    return true;
}

// A save during a slide holds the cells the bar is going to, since SlidePiece sets them at the
// start.
void KeySlider::SaveProgress() {
    mProgress.clear();
    for (const Bar& bar : mBars)
        for (int word : {bar.col1, bar.row1, bar.col2, bar.row2})
            mProgress.push_back(ProgressReader::FromSigned(word));
}

bool KeySlider::SlidePiece(int index, bool towardLower, bool vertical) {
    if (mMoving >= 0 || index < 0 || index >= static_cast<int>(mBars.size()) || mState != kMinigamePlaying)
        return false;
    Bar& bar = mBars[static_cast<size_t>(index)];
    const int step = towardLower ? -1 : 1;
    const int offset = towardLower ? -1 : 2;
    const int limit = vertical ? mRows : mCols;
    // The search starts just past the bar's leading end and stops at the first blocked cell or
    // past the edge. In a free row of 6 columns, a bar on 1 and 2 sent to the higher end starts at
    // 3 and stops at 6, so first is 6 - 2 = 4 and it ends on 4 and 5; sent to the lower end it
    // stops at -1, so first is -1 + 1 = 0.
    int at = (vertical ? bar.row1 : bar.col1) + offset;
    while (at >= 0 && at < limit && !(vertical ? IsOccupied(bar.col1, at) : IsOccupied(at, bar.row1)))
        at += step;
    const int first = at - offset;
    if (first == (vertical ? bar.row1 : bar.col1)) return false;

    mMoving = index;
    // The old cells are freed before the new ones are taken: a slide from 1, 2 to 2, 3 shares cell
    // 2, which the other order would leave free.
    SetCell(bar.col1, bar.row1, false);
    SetCell(bar.col2, bar.row2, false);
    if (vertical) {
        bar.row1 = first;
        bar.col2 = bar.col1;
        bar.row2 = first + 1;
    } else {
        bar.col1 = first;
        bar.col2 = first + 1;
        bar.row2 = bar.row1;
    }
    SetCell(bar.col1, bar.row1, true);
    SetCell(bar.col2, bar.row2, true);
    if (KeySliderPiece* widget = bar.widget.Get()) {
        if (vertical)
            widget->MoveTo(kKeep, CellPosition(mGridY, bar.row1, mGridDy), kKeep, 0, 0, 0, false,
                           kSlideSpeed);
        else
            widget->MoveTo(CellPosition(mGridX, bar.col1, mGridDx), kKeep, kKeep, 0, 0, 0, false,
                           kSlideSpeed);
    }
    PlaySound(mSound);
    return true;
}

void KeySlider::Update() {
    Minigame::Update();
    if (mMoving < 0) return;
    const Bar& bar = mBars[static_cast<size_t>(mMoving)];
    KeySliderPiece* widget = bar.widget.Get();
    // A widget that is gone counts as arrived, so mMoving cannot stay set and block later slides.
    if (widget != nullptr && widget->IsMoving()) return;
    mMoving = -1;
    if (bar.type != 0 || bar.col2 != mWinPos) {
        PlaySound("piece_impact");
        return;
    }
    if (widget != nullptr) widget->FadeTo(0.0f, 0.06f, false);
    AnimationWidget* keyhole = mKeyhole.Get();
    if (keyhole == nullptr) {
        // No keyhole to play the finish: solved at once.
        OnScriptFinished();
        return;
    }
    if (mManager != nullptr) {
        // The bit goes into one mask and out of the other; OnAnimationSignal takes it back out of
        // the remove mask when the script signals its end.
        mManager->mFlagsRemoveMask |= kWidgetFlagMouse;
        mManager->mFlagsAddMask &= ~kWidgetFlagMouse;
    }
    keyhole->RunScriptNamed(PuzzleScripts::kKeySliderFinish.mScript);
}

void KeySlider::ButtonPress(int id) {
    if (mResetButton == nullptr || id != mResetButton->mId) return;
    // The whole grid is wiped first: freeing cells bar by bar could clear one that an earlier bar
    // has just been given.
    std::fill(mGrid.begin(), mGrid.end(), 0);
    for (size_t i = 0; i < mBars.size(); ++i) {
        CellsFromStart(i);
        SetCell(mBars[i].col1, mBars[i].row1, true);
        SetCell(mBars[i].col2, mBars[i].row2, true);
        // A bar in the middle of its slide stops where it was placed.
        if (KeySliderPiece* widget = mBars[i].widget.Get()) {
            widget->StopAll();
            widget->SetPos(static_cast<float>(mBars[i].startX), static_cast<float>(mBars[i].startY));
        }
    }
}

void KeySlider::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (message != PuzzleScripts::kKeySliderFinish.mSignal) return;
    if (mManager != nullptr) mManager->mFlagsRemoveMask &= ~kWidgetFlagMouse;
    OnScriptFinished();
}

// Slide and knock both sound through here, so an override catches both.
void KeySlider::PlaySound(const std::string& name) {
    PlaySoundByName(name);
}

void KeySlider::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    Assets::CollectAssetsByPath("mg_lock", out);
}
