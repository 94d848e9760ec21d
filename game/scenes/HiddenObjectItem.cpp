/*
 * Runs one item of a hidden-object picture from its making to its removal, and works out where a
 * hint should point. A click marks it found, raises it, adds a layer and starts the script
 * "item_selected"; the words "selected" and "done", or the script's end, lead through Select and
 * Done, which report to the current HiddenObjectScene. Flags let each of these steps happen once.
 * ShowHint samples the item's pixels with the widgets' own hit test, so the hint lands where the
 * item can be clicked. Leaving the manager takes the layer and the hint away too.
 */
#include "game/scenes/HiddenObjectItem.h"

#include "base/Matrix4.h"
#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/GenericScene.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/PointInPolygon.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/HiddenObjectStats.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// This one ranks the layer in the top container; the next two rank widgets among the item's
// siblings, where a found item outranks a hint.
constexpr int kFoundLayerZOrder = 0x100000;
constexpr int kHintZOrder = 0x100000;
constexpr int kFoundZOrder = 0x40000000;
constexpr long long kFarAway = 0x40000000; // a squared distance that never wins
constexpr double kPi = 3.14159265358979323846;

// A float truncated toward zero, at the nearest end of a range wider than any screen.
long long TruncateWide(double value) {
    // NaN is the one value unequal to itself; the clamp would let it through, and casting it to an
    // integer is undefined. Other values go on: -3.7 gives -3 and 1e20 gives 1e12.
    if (!(value == value)) return 0;
    return static_cast<long long>(std::clamp(value, -1e12, 1e12));
}

// The parent's hit test (WidgetContainer::HitTest, whose steps this follows) tried from its
// top child down to the item: the widget it would answer when that lies at or above the item,
// else null, and below the item the real test goes on. The hint search asks this once for
// nearly every sampled pixel, and the children beneath the item are most of a picture.
Widget* HitTestDownTo(WidgetContainer* parent, const Widget* item, float x, float y, int flags) {
    // Add comes before remove, so a flag in both masks ends up cleared.
    flags = (flags | parent->mFlagsAddMask) & ~parent->mFlagsRemoveMask;
    bool passedModal = false;
    for (auto it = parent->mChildren.rbegin(); it != parent->mChildren.rend(); ++it) {
        Widget* child = *it;
        WidgetManager* manager = child->mManager;
        if (manager == nullptr) {
            if (child == item) return nullptr;
            continue;
        }
        int childFlags = (flags | child->mFlagsAddMask) & ~child->mFlagsRemoveMask;
        if (passedModal)
            childFlags = (childFlags | manager->mBelowModalAddMask) & ~manager->mBelowModalRemoveMask;
        if (child->mVisible) {
            const WidgetPoint local = child->GlobalToLocal(x, y);
            const int ix = static_cast<int>(local.x);
            const int iy = static_cast<int>(local.y);
            const bool clippedOut =
                child->mClip && !(ix >= 0 && ix < child->mWidth && iy >= 0 && iy < child->mHeight);
            if (!clippedOut) {
                if (!child->mChildren.empty()) {
                    // Nested widgets are asked before the child that holds them, so they win over
                    // it.
                    if (Widget* hit = child->HitTest(local.x, local.y, childFlags, nullptr, nullptr))
                        return hit;
                }
                if ((childFlags & kWidgetFlagMouse) && child->mMouseVisible &&
                    child->IsPointVisible(local.x, local.y))
                    return child;
            }
        }
        // The item itself has just been tested without a hit, so the answer lies below it, if
        // anywhere.
        if (child == item) return nullptr;
        // Set after the child was tested: the modal widget keeps its own flags, and the
        // below-modal masks apply from the next child down.
        if (child == manager->mModalWidget) passedModal = true;
    }
    return nullptr;
}

} // namespace

// The record is kept by address and read again in later hit tests, so it has to outlive the item.
HiddenObjectItem::HiddenObjectItem(const HiddenObjectRecord& record, int instanceIndex, int sceneWidth,
                                   int sceneHeight, bool listed)
    : AnimationWidget("", record.mX, record.mY, 0), mName(record.mName), mGroup(record.mGroup),
      mPartOfGroup(record.mPartOfGroup), mKey(HiddenObjectKey(record)),
      mValue(HiddenObjectValue(record, instanceIndex)), mListed(listed), mAwarded(mValue == kHogAwarded),
      mRecord(&record) {
    // Decoration takes no mouse, so clicks go on to what lies beneath it.
    mMouseVisible = mValue != kHogDecoration;
    // A missing image leaves the item 0 x 0.
    SetImage(GetImageByName(record.mImage));
    if (record.mAngle != 0.0) RotateBy(static_cast<float>(-record.mAngle), 0.0f);
    if (record.mFlipped) Flip(false);
    mDrawMode = record.mBlend;
    if (record.mTrigger) mPolygonBox = SceneItem::BoundingBox(record.mPolygon, sceneWidth, sceneHeight);
    if (!record.mAnimation.empty()) RunScriptNamed(record.mAnimation);
}

// Finding -----------------------------------------------------------------------------------

bool HiddenObjectItem::IsPointVisible(float x, float y) {
    if (!(mRecord->mTrigger && mListed)) return AnimationWidget::IsPointVisible(x, y);
    const int px = SceneItem::TruncateToInt(x + static_cast<float>(mRecord->mX));
    const int py = SceneItem::TruncateToInt(y + static_cast<float>(mRecord->mY));
    return SceneItem::RectContains(mPolygonBox, px, py) && PointInPolygonForward(mRecord->mPolygon, px, py);
}

void HiddenObjectItem::MouseDownCount(int x, int y, int clickCount) {
    AnimationWidget::MouseDownCount(x, y, clickCount);
    if (mFound || !(mListed || mAwarded)) return;

    if (AnimationWidget* hint = mHint.Get()) {
        const auto sparkle = hint->mObjects.find("item");
        if (sparkle != hint->mObjects.end()) {
            // The pointer is copied out first, because RegisterObject with null erases the entry
            // that sparkle refers to.
            Widget* widget = sparkle->second;
            GenericScene::RegisterObject(*hint, "item", nullptr);
            // The name may stand for this item itself, which still has its own animation to run
            // and must stay.
            if (widget != nullptr && widget != this && widget->mParent != nullptr) widget->Remove();
        }
        hint->SetVariable("done", "1");
        hint->Run(true);
    }
    if (HiddenObjectScene* scene = HiddenObjectScene::GetCurrent()) scene->SetItemHit();

    // Set before the script starts: "selected", "done" and the script-end handlers act on the find
    // only when mFound is true, and an empty script ends inside RunScriptNamed.
    mFound = true;
    mFlagsRemoveMask |= kWidgetFlagMouse;
    mZOrder = kFoundZOrder;
    if (mParent != nullptr) mParent->BringToFront(this);

    const WidgetPoint at = GetAbsolutePosition();
    // The centre is in absolute coordinates and uses the unscaled size with whole halves: a width
    // of 75 at x 100 gives 137.
    SetVariableFloat("center-x", at.x + static_cast<float>(mWidth / 2));
    SetVariableFloat("center-y", at.y + static_cast<float>(mHeight / 2));
    if (WidgetContainer* top = SceneItem::TopContainer(this)) {
        auto* layer = new DynamicWidget(0, 0, nullptr, 1.0f);
        layer->mZOrder = kFoundLayerZOrder;
        mFoundLayer.Set(layer);
        top->AddWidget(layer);
        mLayer = layer;
        // Entered as a borrowed object, so the script's layer falls back to the item if the
        // layer is gone first.
        GenericScene::RegisterObject(*this, "found-layer", layer);
    }
    // An empty or missing script ends the find at once (OnEmptyScript).
    RunScriptNamed("item_selected");
}

// Done calls this as well, so a script that ends without the word "selected" still reports its
// find.
void HiddenObjectItem::Select() {
    if (mSelected) return;
    mSelected = true;
    if (HiddenObjectScene* scene = HiddenObjectScene::GetCurrent()) scene->SetItemFound(mId, mKey);
}

// The word "done" and the end of the script can both arrive here; the first call does the work.
// Select goes first so that the scene learns of the find before it is told to remove the item, and
// mDone is set before the removal so that a call coming back during it returns at once.
void HiddenObjectItem::Done() {
    if (mDone) return;
    Select();
    mDone = true;
    if (HiddenObjectScene* scene = HiddenObjectScene::GetCurrent()) scene->RemoveFoundItem(mId);
    if (mParent != nullptr) Remove();
}

// Before the find, for instance while the record's own animation runs, both words go to the base
// class.
int HiddenObjectItem::HandleScriptCommand(const ScriptCommand& command) {
    if (mFound && command.mWord == "selected") {
        Select();
        return 2;
    }
    if (mFound && command.mWord == "done") {
        Done();
        return 1;
    }
    return AnimationWidget::HandleScriptCommand(command);
}

void HiddenObjectItem::OnScriptFinished() {
    AnimationWidget::OnScriptFinished();
    // The record's animation may also finish, long before a click, and that must not take the item
    // away.
    if (mFound) Done();
}

void HiddenObjectItem::OnEmptyScript() {
    AnimationWidget::OnEmptyScript();
    if (mFound) Done();
}

void HiddenObjectItem::RemovedFromManager(WidgetManager* manager) {
    // The layer is a child of the top container, not of the item, so it would stay on the screen
    // if it were not removed here. Its handle is reset first, and mLayer returns to the item only
    // if it still points to this layer.
    if (DynamicWidget* layer = mFoundLayer.Get()) {
        mFoundLayer.Reset();
        if (mLayer == layer) mLayer = this;
        if (layer->mParent != nullptr) layer->Remove();
    }
    RemoveHint();
    AnimationWidget::RemovedFromManager(manager);
}

void HiddenObjectItem::OnAnimationDone(int id) {
    // Animations other than the hint may report here, so the id is checked before the handle is
    // dropped.
    if (mHint.Is(id)) mHint.Reset();
    AnimationWidget::OnAnimationDone(id);
}

// Hints -------------------------------------------------------------------------------------

void HiddenObjectItem::RemoveHint() {
    AnimationWidget* hint = mHint.Get();
    // The handle is cleared before the removal, so nothing that runs during it finds the old hint.
    mHint.Reset();
    if (hint != nullptr && hint->mParent != nullptr) hint->Remove();
}

// Tries every second pixel of the item's visible box in both directions and keeps those that are
// opaque enough and where the hit test answers this item. The result, in absolute coordinates, is
// the kept point nearest to their mean, since the mean itself could fall in a hole or on a
// covering widget. When no point is kept, the middle of the scaled size is returned.
WidgetPoint HiddenObjectItem::FindHintTarget() {
    const WidgetPoint origin = GetAbsolutePosition();
    const long long originX = TruncateWide(origin.x);
    const long long originY = TruncateWide(origin.y);
    const int width = mWidth;
    const int height = mHeight;
    const long long hw = TruncateWide(static_cast<double>(width) * mScaleX) / 2;
    const long long hh = TruncateWide(static_cast<double>(height) * mScaleY) / 2;
    const double angle = static_cast<double>(mAngle) * kPi / 180.0;
    const double c = std::fabs(std::cos(angle));
    const double s = std::fabs(std::sin(angle));
    // Half the width and height of the upright box around the turned item: halves of 50 and 20 at
    // 90 degrees give bw 20 and bh 50.
    const long long bw = TruncateWide(static_cast<double>(hw) * c + static_cast<double>(hh) * s);
    const long long bh = TruncateWide(static_cast<double>(hh) * c + static_cast<double>(hw) * s);
    const WidgetPoint fallback{static_cast<float>(originX + hw), static_cast<float>(originY + hh)};

    // The turned box within the clip rectangle, and within the screen: a point the player
    // cannot see is no place for a hint, and huge scales or clips stay a screen's worth of work.
    long long x0 = hw - bw, x1 = hw + bw, y0 = hh - bh, y1 = hh + bh;
    const long long clipX = TruncateWide(mAbsClip.x1 - mX);
    const long long clipY = TruncateWide(mAbsClip.y1 - mY);
    x0 = std::max(x0, clipX);
    x1 = std::min(x1, clipX + TruncateWide(mAbsClip.x2 - mAbsClip.x1));
    y0 = std::max(y0, clipY);
    y1 = std::min(y1, clipY + TruncateWide(mAbsClip.y2 - mAbsClip.y1));
    const long long screenWidth = gKivoApp != nullptr ? gKivoApp->mWidth : 1280;
    const long long screenHeight = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
    // The bounds are offsets from the item's origin: with originX 1200 on a screen 1280 wide, x1
    // is at most 79.
    x0 = std::max(x0, -originX);
    x1 = std::min(x1, screenWidth - 1 - originX);
    y0 = std::max(y0, -originY);
    y1 = std::min(y1, screenHeight - 1 - originY);

    Image* image = mImage;
    const std::uint32_t* bits = image != nullptr ? image->GetBits() : nullptr;
    // An empty range has to leave here, as the reserve below would otherwise be given a size
    // computed from negative spans.
    if (bits == nullptr || mParent == nullptr || mManager == nullptr || x0 > x1 || y0 > y1) return fallback;
    const Rect cel = image->GetCelRect(mImageStrip.frame);
    const int threshold = GetConstantInt("opacity_threshold");
    const Matrix4& inverse = *GetInverseTransform();
    const float cx = static_cast<float>(width) * 0.5f;
    const float cy = static_cast<float>(height) * 0.5f;
    const int flags = mManager->GetWidgetFlags();

    std::vector<std::pair<int, int>> accepted;
    // Room for half the samples; the vector grows if more are kept.
    accepted.reserve(static_cast<size_t>((x1 - x0) / 2 + 1) * static_cast<size_t>((y1 - y0) / 2 + 1) / 2);
    long long sumX = 0, sumY = 0;
    Widget* last = nullptr; // what the last full hit test found
    for (long long x = x0; x <= x1; x += 2) {
        for (long long y = y0; y <= y1; y += 2) {
            // The inverse turns about the item's centre, so half the size is taken off before and
            // added back after; the cel's corner then leads to the current frame within the image.
            const Vector3 v =
                inverse.TransformPoint({static_cast<float>(x) - cx, static_cast<float>(y) - cy, 1.0f});
            const long long px = TruncateWide(v.x + cx + static_cast<float>(cel.x));
            const long long py = TruncateWide(v.y + cy + static_cast<float>(cel.y));
            // Pixels of a neighbouring cel must not count for this frame, and the image's own size
            // bounds the array index.
            if (px < cel.x || px >= static_cast<long long>(cel.x) + cel.width || py < cel.y ||
                py >= static_cast<long long>(cel.y) + cel.height || px >= image->mWidth ||
                py >= image->mHeight)
                continue;
            // Alpha is the top byte: 0xC0123456 gives 192.
            const int alpha = static_cast<int>(bits[py * image->mWidth + px] >> 24);
            if (alpha <= threshold) continue;
            const float parentX = mX + static_cast<float>(x);
            const float parentY = mY + static_cast<float>(y);
            // Neighbouring samples are often covered by the same widget, so the last blocker is
            // asked first; if it has this point too, the walk over the children is saved.
            if (last != nullptr && last != this) {
                // A sibling converts from the parent's coordinates; a widget elsewhere in the tree
                // needs absolute ones.
                const WidgetPoint local = last->mParent == mParent
                                              ? last->GlobalToLocal(parentX, parentY)
                                              : last->AbsoluteToLocal(static_cast<float>(originX + x),
                                                                      static_cast<float>(originY + y));
                if (last->IsPointVisible(local.x, local.y)) continue;
            }
            last = HitTestDownTo(mParent, this, parentX, parentY, flags);
            // Nothing at or above the item was hit, so the sample is lost already; the full test
            // finds what lies beneath, to serve as the blocker asked first next time.
            if (last == nullptr) last = mParent->HitTest(parentX, parentY, flags, nullptr, nullptr);
            if (last != this) continue;
            accepted.emplace_back(static_cast<int>(x), static_cast<int>(y));
            sumX += x;
            sumY += y;
        }
    }
    if (accepted.empty()) return fallback;

    const long long count = static_cast<long long>(accepted.size());
    const long long meanX = sumX / count;
    const long long meanY = sumY / count;
    std::pair<int, int> best = accepted.front();
    long long bestDistance = kFarAway;
    for (const auto& [x, y] : accepted) {
        const long long dx = x - meanX, dy = y - meanY;
        const long long distance = dx * dx + dy * dy;
        // Points at x 0, 2 and 10 in one row have the mean 4 and squared distances 16, 4 and 36,
        // so 2 wins. The strict comparison keeps the first of equally near points, the one with
        // the smaller x, then the smaller y.
        if (distance < bestDistance) {
            best = {x, y};
            bestDistance = distance;
        }
    }
    return {static_cast<float>(originX + best.first), static_cast<float>(originY + best.second)};
}

// An earlier hint is removed first, so the item has at most one at a time.
void HiddenObjectItem::ShowHint() {
    RemoveHint();
    if (mParent == nullptr) return;
    const WidgetPoint target = FindHintTarget();
    if (!SceneItem::IsRunnableScript("hog_hint")) {
        // It would never end, and the item could never be hinted again.
        DebugLogLine("the script library has no \"hog_hint\": no hint shown");
        return;
    }
    auto* hint = new AnimationWidget("hog_hint", 0, 0, 0);
    hint->mRemoveWhenFinished = true;
    // The target is absolute although the hint becomes a sibling of the item. Both variables are
    // set before AddWidget, so they are there once the hint enters the tree.
    hint->SetVariableInt("target-x", static_cast<int>(target.x));
    hint->SetVariableInt("target-y", static_cast<int>(target.y));
    hint->mZOrder = kHintZOrder;
    Attach(hint);
    // Recorded before AddWidget, so OnAnimationDone would know the hint's id even if it ended
    // while being added.
    mHint.Set(hint);
    mParent->AddWidget(hint);
}
