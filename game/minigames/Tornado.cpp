#include "game/minigames/Tornado.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "game/minigames/ProgressReader.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/HudCountdownList.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/InGameHost.h"

#include <algorithm>

namespace {

const char* const kHouseEntity = "mg_tornado_house";
const char* const kCloudEntity = "mg_tornado_cloud_parallax_top";
const char* const kHouseStart = "mg_tornado_house_start";
const char* const kHouseShake = "mg_tornado_house_shake";
const char* const kHouseFall = "mg_tornado_house_fall";
const char* const kLineScript = "character_topdialog";
const char* const kLineCharacter = "wren";
const char* const kIntroText = "mg_tornado_intro1_1";

std::string Reaction(int wave) {
    return FormatString("mg_tornado_reaction%d", wave);
}

} // namespace

Tornado::Tornado(const MinigameSceneRecord& definition) : Minigame(definition) {}

void Tornado::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    Assets::CollectAssetsByPath("mg_tornado", out);
}

void Tornado::Setup() {
    mNextScene = GetAttribute("next-scene");
    mWaveCount = GetAttributeInt("waves");

    // Without its entity the house is a place without a picture: the waves still aim at it.
    auto* house = new AnimationWidget(kHouseStart, 0, 0, 0);
    if (SceneObject* entity = FindObject(kHouseEntity)) {
        const EntityPicture picture = PictureOf(*entity);
        house->MoveTo(static_cast<float>(SceneItem::TruncateToInt(picture.x)),
                      static_cast<float>(SceneItem::TruncateToInt(picture.y)), DynamicWidget::kKeep, 0.0f,
                      0.0f, 0.0f, false, 0.0f);
        if (picture.image != nullptr) house->SetImage(picture.image);
        entity->Remove();
    }
    mHouse.Set(house);
    AddWidget(house);

    if (mProgress.empty()) {
        if (mLine.Get() == nullptr) ShowLine(kIntroText);
    } else {
        mWave = ProgressReader(mProgress, mProgress.size()).Signed(0);
    }
    StartWave();
}

void Tornado::StartWave() {
    if (mWave > kWaves) {
        FallHouse();
        return;
    }
    if (mWave < 1) mWave = 1;
    PlaySoundByName("tornado_whoosh_in");
    const HiddenObjectInstance* instance = FindHiddenObjectScene(FormatString("mg_tornado_wave%d", mWave));
    static const std::vector<HiddenObjectRecord> kNone;
    const std::vector<HiddenObjectRecord>& candidates =
        instance != nullptr && instance->mScene != nullptr ? instance->mScene->mObjects : kNone;
    if (instance == nullptr)
        DebugLogLine(
            FormatString("tornado \"%s\": no scene-instance \"mg_tornado_wave%d\", the wave is empty",
                         GetName().c_str(), mWave));
    mObjects.clear();
    mCatchRemaining = 0;
    mEnding = false;

    const size_t n = candidates.size();
    const bool restoring = mProgress.size() == n + 1 && mProgress[0] == ProgressReader::FromSigned(mWave);
    if (!restoring) {
        mProgress.assign(n + 1, 1u);
        mProgress[0] = ProgressReader::FromSigned(mWave);
    }
    // From the last down: later objects are added first, so earlier ones fly above them.
    for (size_t i = n; i-- > 0;) {
        if (restoring && mProgress[i + 1] == 0) continue;
        const HiddenObjectRecord& record = candidates[i];
        const int value = HiddenObjectValue(record, *instance);
        if (value != kHogListed && value != kHogCandidate) continue;
        auto* object = new TornadoObject(record.mName, GetImageByName(record.mImage), value == kHogListed,
                                         record.mX, record.mY, record.mAngle, record.mFlipped,
                                         record.mPolygon, mHouse.Get(), mWave);
        object->mProgressIndex = static_cast<int>(i) + 1;
        if (object->IsCatch()) ++mCatchRemaining;
        if (restoring) object->Play(TornadoObject::kFloatScript);
        WeakWidget<TornadoObject> held;
        held.Set(object);
        mObjects.push_back(held);
        AddWidget(object);
    }
    if (SceneObject* cloud = FindObject(kCloudEntity); cloud != nullptr && cloud->mParent != nullptr)
        cloud->mParent->BringToFront(cloud);

    auto* list = new HudCountdownList(FormatString("tornado_wave%d_find_text", mWave));
    list->SetCount(mCatchRemaining);
    mFindList = list;
    RemovalListener::Attach(list);
    GameHud* hud = GetGameHud();
    // Without a HUD panel the list stays with the puzzle: the waves still count it down.
    if (!hud->PushPanelWidget(list, 1)) AddWidget(list);
    hud->CenterPanelLayout();

    if (mCatchRemaining == 0) {
        list->SetText(Reaction(mWave));
        EndWave();
    }
}

void Tornado::EndWave(const TornadoObject* last) {
    if (mEnding) return;
    mEnding = true;
    PlaySoundByName("tornado_whoosh_out");
    if (mFindList != nullptr) {
        // It stays in the panel until the next wave's list takes its place.
        mFindList->DetachRemovalListener();
        mFindList = nullptr;
    }
    const std::vector<TornadoObject*> flying = GetObjects();
    mObjectsRemaining = static_cast<int>(flying.size());
    for (TornadoObject* object : flying)
        object->mMouseVisible = false;
    // The object whose catch ended the wave is inside its own script: it finishes flying off,
    // and its end counts as its going.
    for (TornadoObject* object : flying)
        if (object != last) object->Play(TornadoObject::kDisappearScript);
    // Nothing left to vanish: nothing would say it has.
    if (mEnding && mObjectsRemaining <= 0) NextWave();
}

void Tornado::NextWave() {
    if (!mEnding) return;
    mEnding = false;
    ++mWave;
    if (mWave <= kWaves)
        StartWave();
    else
        FallHouse();
}

void Tornado::FallHouse() {
    if (mFallen) return;
    mFallen = true;
    AnimationWidget* house = mHouse.Get();
    if (house != nullptr && SceneItem::IsRunnableScript(kHouseFall)) {
        house->RunScriptNamed(kHouseFall);
        return;
    }
    // No fall to wait for: the puzzle is through.
    DebugLogLine(FormatString("tornado \"%s\": no \"%s\" for the house, it is solved at once",
                              GetName().c_str(), kHouseFall));
    OnSolved();
}

void Tornado::ShowLine(const std::string& text) {
    auto* line = new AnimationWidget(kLineScript, 0, 0, 0);
    line->mRemoveWhenFinished = true;
    line->SetVariable("character", kLineCharacter);
    line->SetVariable("text", text);
    line->mZOrder = kLineZOrder;
    mLine.Set(line);
    AnimationListener::Attach(line);
    AddWidget(line);
}

std::vector<TornadoObject*> Tornado::GetObjects() const {
    std::vector<TornadoObject*> objects;
    for (const WeakWidget<TornadoObject>& held : mObjects)
        if (TornadoObject* object = held.Get(); object != nullptr && object->mParent == this)
            objects.push_back(object);
    return objects;
}

TornadoObject* Tornado::Listed(int id) const {
    for (const WeakWidget<TornadoObject>& held : mObjects)
        if (held.Is(id)) return held.Get();
    return nullptr;
}

void Tornado::ClearWord(const TornadoObject& object) {
    const auto index = static_cast<size_t>(object.mProgressIndex);
    if (index >= 1 && index < mProgress.size()) mProgress[index] = 0;
}

// Signals -----------------------------------------------------------------------------------------

void Tornado::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (mState != kMinigamePlaying || mLeaving) return;
    if (message == "house-gone") {
        if (!mHouse.Is(id) || !mFallen) return;
        // Setup must return before the minigame may leave.
        if (IsSetupDone())
            FinishMinigame();
        else
            OnSolved();
        return;
    }
    TornadoObject* object = Listed(id);
    if (message == "crash-item") {
        TakeCrash(object);
    } else if (object == nullptr) {
        return;
    } else if (message == "got-item") {
        TakeGot(*object);
    } else if (message == "removed-item") {
        TakeRemoved(*object);
    } else if (message == "item-gone") {
        TakeGone(*object);
    }
}

void Tornado::TakeCrash(TornadoObject* object) {
    if (AnimationWidget* house = mHouse.Get()) house->RunScriptNamed(kHouseShake);
    if (mLine.Get() == nullptr) {
        ++mLineCounter;
        if (mLineCounter > kLines || mLineCounter <= 0) mLineCounter = 1;
        ShowLine(FormatString("mg_tornado1_%d", mLineCounter));
    }
    if (object != nullptr) ClearWord(*object);
}

void Tornado::TakeGot(TornadoObject& object) {
    ClearWord(object);
    if (!object.IsCatch() || object.mGotCounted || mFindList == nullptr) return;
    object.mGotCounted = true;
    --mCatchRemaining;
    mFindList->ItemFound("");
    if (mCatchRemaining == 1) mFindList->SetText(FormatString("tornado_wave%da_find_text", mWave));
    if (mFindList->GetShownCount() == 0) {
        mFindList->SetText(Reaction(mWave));
        const int voice = GetVoiceId(Reaction(mWave));
        if (gGameApp != nullptr && voice != Assets::kNoId) gGameApp->PlayVoice(voice);
    }
}

void Tornado::TakeRemoved(TornadoObject& object) {
    if (!object.IsCatch() || object.mRemovedCounted || mFindList == nullptr) return;
    object.mRemovedCounted = true;
    if (mFindList->ItemDone()) EndWave(&object);
}

void Tornado::TakeGone(TornadoObject& object) {
    // Only while the wave ends: a late one must not move the waves on again.
    if (!mEnding || object.mGoneCounted) return;
    object.mGoneCounted = true;
    if (--mObjectsRemaining <= 0) NextWave();
}

void Tornado::OnAnimationDone(int id) {
    Minigame::OnAnimationDone(id);
    if (mLine.Is(id)) {
        mLine.Reset();
        return;
    }
    const auto found = std::find_if(mObjects.begin(), mObjects.end(),
                                    [id](const WeakWidget<TornadoObject>& held) { return held.Is(id); });
    if (found == mObjects.end()) return;
    TornadoObject* object = found->Get();
    *found = mObjects.back();
    mObjects.pop_back();
    // One still among the puzzle's children leaves with it (its ancestors leave the tree, which
    // takes the children out first): that is no move of the waves.
    if (object == nullptr || object->mParent == this || mLeaving || mState != kMinigamePlaying) return;
    // An object that goes without saying so counts as having said it, else its wave would wait
    // for it for ever: one to be caught as caught, one vanishing as gone.
    if (mEnding) {
        TakeGone(*object);
    } else if (object->IsCatch()) {
        TakeGot(*object);
        TakeRemoved(*object);
    }
}

void Tornado::OnWidgetRemoved(int id) {
    if (mFindList != nullptr && mFindList->mId == id) mFindList = nullptr;
    Minigame::OnWidgetRemoved(id);
}

// Life cycle --------------------------------------------------------------------------------------

void Tornado::SaveProgress() {
    if (mProgress.empty()) mProgress.push_back(0);
    mProgress[0] = ProgressReader::FromSigned(mWave);
}

void Tornado::FinishMinigame() {
    if (mState == kMinigameComplete) return;
    // Its cross-fade would leave with it, and the new minigame would stay masked.
    if (!mNextMinigame.empty()) {
        DebugLogLine(FormatString("tornado \"%s\" leads to a scene: its next minigame \"%s\" is not shown",
                                  GetName().c_str(), mNextMinigame.c_str()));
        mNextMinigame.clear();
    }
    Minigame::FinishMinigame();
    // The effects may have taken it out already (an embedded tornado whose scene-state changed).
    if (mParent != nullptr) Remove();
    GetInGameHost()->LoadScene(mNextScene, "");
}

void Tornado::RemovedFromManager(WidgetManager* manager) {
    // Its objects leave with it: their ends are no moves of the waves.
    mLeaving = true;
    Minigame::RemovedFromManager(manager);
    GetGameHud()->DefaultLayout();
}
