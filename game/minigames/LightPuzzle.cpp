/*
 * Runs a grid of switchable lights that ends when a click leaves them all dark. Setup reads the
 * first command, builds one widget per cell, steps through the remaining commands to mark the
 * starting lights, and then lays saved progress over that pattern. Clicks arrive in ButtonPress,
 * which passes them to Reset or Toggle, and both change cells through SetCell so that the stored
 * state and the shown frame agree. The cells lie row by row in one vector, and index, widget name
 * and saved word all follow that order.
 */
#include "game/minigames/LightPuzzle.h"

#include "base/MTRand.h"
#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "framework/ButtonWidget.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleCels.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"
#include "graphics/Image.h"

#include <algorithm>

namespace {

// The picture of a scene object: where it lies in the minigame and what it shows.
struct Picture {
    float x = 0.0f;
    float y = 0.0f;
    Image* image = nullptr;
    int width = 0;
    int height = 0;
};

// A missing object, or one without a widget, yields the empty picture, at the origin with no image
// and no size, so callers may pass the result of FindObject unchecked.
Picture PictureOf(SceneObject* object) {
    Picture picture;
    AnimationWidget* widget = object != nullptr ? object->GetObjectWidget() : nullptr;
    if (widget == nullptr) return picture;
    picture.x = widget->mX;
    picture.y = widget->mY;
    picture.image = widget->mImage;
    picture.width = widget->mWidth;
    picture.height = widget->mHeight;
    return picture;
}

// origin + index * step, kept to where a widget can stand.
int Place(int origin, int index, int step) {
    // The product is taken in 64 bits because the step comes from the script and could overflow an
    // int. Origin 100, index 3 and step 40 give 220.
    const long long place = static_cast<long long>(origin) + static_cast<long long>(index) * step;
    return static_cast<int>(std::clamp<long long>(place, -DynamicWidget::kKeepInt, DynamicWidget::kKeepInt));
}

// A side from the script brought into 0 to kMaxSide: 40 becomes 32 with a line in the log, and -3
// becomes 0 without one. The cap also keeps rows times columns at 1024 or less, so cell indices
// fit an int.
int SideFromScript(int value, const char* what, const std::string& minigame) {
    if (value > LightPuzzle::kMaxSide) {
        DebugLogLine(FormatString("light puzzle \"%s\": %d %s cut to %d", minigame.c_str(), value, what,
                                  LightPuzzle::kMaxSide));
        return LightPuzzle::kMaxSide;
    }
    return value < 0 ? 0 : value;
}

} // namespace

LightPuzzle::LightPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void LightPuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    Assets::CollectAssetsByPath("mg_iron_gate", out);
}

void LightPuzzle::Setup() {
    SceneObject* templateObject = FindObject(GetAttribute("light"));
    const Picture light = PictureOf(templateObject);
    const int rowStep = GetAttributeInt("grid-dx");
    const int columnStep = GetAttributeInt("grid-dy");
    mCols = SideFromScript(GetAttributeInt("cols"), "columns", GetName());
    mRows = SideFromScript(GetAttributeInt("rows"), "rows", GetName());
    if (templateObject == nullptr) {
        DebugLogLine(FormatString("light puzzle \"%s\": no template object \"%s\", so no lights",
                                  GetName().c_str(), GetAttribute("light").c_str()));
        mRows = mCols = 0;
    }

    if (SceneObject* resetObject = FindObject(GetAttribute("reset"))) {
        const Picture place = PictureOf(resetObject);
        mResetButton = ButtonWidget::ButtonWidgetWithImages(
            "Reset", 0, 0, Assets::FindImage("ButtonUp").value_or(nullptr), nullptr,
            Assets::FindImage("ButtonOver").value_or(nullptr),
            Assets::FindImage("ButtonDisabled").value_or(nullptr));
        // The picture's left edge, as the key slider's reset stands: the maker would centre it.
        mResetButton->Move(place.x, static_cast<float>(SceneItem::TruncateToInt(place.y)));
        AddWidget(mResetButton);
        RemovalListener::Attach(mResetButton);
        // Named as a script's own button is, for whoever clicks by name.
        AnimatorEvent named;
        named.mButton = mResetButton;
        named.mName = "reset";
        mButtonsByName["reset"] = named;
        resetObject->Remove();
    }

    const int x0 = SceneItem::TruncateToInt(light.x);
    const int y0 = SceneItem::TruncateToInt(light.y);
    mCells.resize(static_cast<size_t>(mRows * mCols));
    for (int row = 0; row < mRows; ++row) {
        for (int col = 0; col < mCols; ++col) {
            auto* widget =
                new DynamicWidget(Place(x0, col, columnStep), Place(y0, row, rowStep), light.image, 0.0f);
            widget->FadeTo(1.0f, 0.01f, false);
            widget->mMouseVisible = true;
            widget->mHandCursor = true;
            AddWidget(widget);
            RegisterObject(*this, FormatString("light_%d_%d", row + 1, col + 1), widget);
            // With 5 columns, row 1 and column 2 give index 7, the cell named light_2_3.
            const int index = row * mCols + col;
            mCells[static_cast<size_t>(index)].mWidget.Set(widget);
            SetCell(index, false);
        }
    }

    while (StepScript()) {
        if (CurrentCommand()->mWord != "light") continue;
        SceneObject* mark = FindObject(GetAttribute("name"));
        if (mark == nullptr) continue;
        const Picture place = PictureOf(mark);
        const float cx =
            static_cast<float>(SceneItem::TruncateToInt(place.x) + static_cast<long long>(place.width / 2));
        const float cy =
            static_cast<float>(SceneItem::TruncateToInt(place.y) + static_cast<long long>(place.height / 2));
        // The first cell whose picture is visible under the centre takes the mark, and the break
        // keeps one mark from lighting two overlapping cells.
        for (size_t i = 0; i < mCells.size(); ++i) {
            DynamicWidget* widget = mCells[i].mWidget.Get();
            if (widget == nullptr || !widget->IsPointVisible(cx - widget->mX, cy - widget->mY)) continue;
            mCells[i].mStart = true;
            SetCell(static_cast<int>(i), true);
            break;
        }
        mark->Remove();
    }
    if (templateObject != nullptr) templateObject->Remove();

    // Progress replaces mOn but leaves mStart alone, so Reset after a restore still returns to the
    // script's pattern, not to the saved one.
    const ProgressReader saved(mProgress, mCells.size());
    if (saved.IsUsable()) {
        for (size_t i = 0; i < mCells.size(); ++i)
            SetCell(static_cast<int>(i), saved.Word(i) == 1);
        // A restored dark grid stays until a click solves it again: a report now is dropped.
        bool anyOn = false;
        for (const Cell& cell : mCells)
            anyOn = anyOn || cell.mOn;
        if (!anyOn) OnScriptFinished();
    }
}

// Keeps state and picture together; the state changes even when the widget has gone. The index is
// not checked here, so callers must pass one inside mCells.
void LightPuzzle::SetCell(int index, bool on) {
    Cell& cell = mCells[static_cast<size_t>(index)];
    cell.mOn = on;
    if (DynamicWidget* widget = cell.mWidget.Get())
        widget->CrossFadeToFrame(on ? PuzzleCels::kLightOn : PuzzleCels::kLightOff, 20.0f);
}

void LightPuzzle::ButtonPress(int id) {
    if (!IsSetupDone() || mState != kMinigamePlaying) return;
    if (mResetButton != nullptr && id == mResetButton->mId) {
        Reset();
        return;
    }
    for (size_t i = 0; i < mCells.size(); ++i) {
        if (!mCells[i].mWidget.Is(id)) continue;
        Toggle(static_cast<int>(i));
        return;
    }
}

void LightPuzzle::OnWidgetRemoved(int id) {
    if (mResetButton != nullptr && mResetButton->mId == id) {
        mButtonsByName.erase("reset");
        mResetButton = nullptr;
    }
    Minigame::OnWidgetRemoved(id);
}

void LightPuzzle::Toggle(int index) {
    // A column count below 1 is refused here because the next steps divide by it.
    if (index < 0 || index >= CellCount() || mCols < 1) return;
    PlaySoundByName(FormatString("gem_switch_var%d", RandomIntRange(1, 8)));
    const int col = index % mCols;
    const int row = index / mCols;
    const int around[5][2] = {{col, row}, {col, row - 1}, {col, row + 1}, {col - 1, row}, {col + 1, row}};
    for (const auto& [c, r] : around) {
        // Neighbours are tested by column and row, not by index: with 5 columns, cell 5 has no
        // left neighbour, though index 4 exists at the end of the row above.
        if (c < 0 || c >= mCols || r < 0 || r >= mRows) continue;
        const int i = c + r * mCols;
        SetCell(i, !mCells[static_cast<size_t>(i)].mOn);
    }
    for (const Cell& cell : mCells)
        if (cell.mOn) return;
    OnScriptFinished();
}

void LightPuzzle::Reset() {
    for (size_t i = 0; i < mCells.size(); ++i)
        SetCell(static_cast<int>(i), mCells[i].mStart);
}

void LightPuzzle::SaveProgress() {
    // Cleared first, since the words are appended and a second save would otherwise pile up more
    // than the one per cell that Setup asks for.
    mProgress.clear();
    for (const Cell& cell : mCells)
        mProgress.push_back(cell.mOn ? 1u : 0u);
}
