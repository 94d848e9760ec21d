/*
 * Runs a walk over nodes and links, then waits for a scene entity to confirm the end. Setup builds
 * the lists from the script, drops links with bad ends, lays out the lines and restores a saved
 * walk. From then on ButtonPress changes mCurrentNode and the walked flags, and the two Refresh
 * methods show that state. A wrong click or the reset button leads through BeginReset and the
 * nodes' signals to EndReset; the last link leads to CompleteNetwork.
 */
#include "game/minigames/NetworkPuzzle.h"

#include "engine/Assets.h"
#include "engine/GameApp.h"
#include "framework/ButtonWidget.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleCels.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/SceneObject.h"

#include <cmath>

namespace {

constexpr float kFrameFade = 20.0f;
using PuzzleCels::kNodeCurrent;
using PuzzleCels::kNodePlain;
using PuzzleCels::kNodeReachable;
using PuzzleCels::kNodeWrong;

// CollectResources lists these same three constants, so a sound swapped here is still collected.
const char* const kCorrectSound = "pathway_correct";
const char* const kIncorrectSound = "pathway_incorrect";
const char* const kGateSound = "minigame_gate_open";

Image* ImageNamed(const char* name) {
    return Assets::FindImage(name).value_or(nullptr);
}

} // namespace

NetworkPuzzle::NetworkPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

// A button still held would keep a listener that no longer exists, so it is detached first. If the
// button went earlier, OnWidgetRemoved has already cleared the pointer.
NetworkPuzzle::~NetworkPuzzle() {
    if (mResetButton != nullptr) mResetButton->DetachRemovalListener();
}

void NetworkPuzzle::Setup() {
    mDoneEntity = GetAttribute("done");
    // The script counts nodes from 1 and the lists from 0, so 1 becomes 0. The range can be
    // checked only after all nodes are read.
    const int start = GetAttributeInt("node") - 1;

    if (SceneObject* reset = FindObject(GetAttribute("reset"))) {
        if (AnimationWidget* visual = reset->GetObjectWidget()) {
            mResetButton = ButtonWidget::ButtonWidgetWithImages(
                "Reset", SceneItem::TruncateToInt(visual->mX), SceneItem::TruncateToInt(visual->mY),
                ImageNamed("ButtonUp"), nullptr, ImageNamed("ButtonOver"), ImageNamed("ButtonDisabled"));
            mResetButton->mListener = this;
            RemovalListener::Attach(mResetButton);
            AddWidget(mResetButton);
            mResetButton->mX = visual->mX;
            reset->Remove();
        }
    }

    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        SceneObject* entity = FindObject(GetAttribute("name"));
        AnimationWidget* visual = entity != nullptr ? entity->GetObjectWidget() : nullptr;
        if (word == "node") {
            NetworkNode node;
            node.mResetScript = GetAttribute(PuzzleScripts::kNodeReset.mAttribute);
            if (visual != nullptr) {
                auto* widget = new AnimationWidget("", SceneItem::TruncateToInt(visual->mX),
                                                   SceneItem::TruncateToInt(visual->mY), 0);
                widget->SetImage(visual->mImage);
                widget->mMouseVisible = true;
                widget->mHandCursor = true;
                AddWidget(widget);
                RegisterObject(*this, entity->GetName(), widget);
                entity->Remove();
                node.mWidget.Set(widget);
            }
            // Added with or without a widget, because links refer to nodes by position. If node 2
            // of 3 has no object, a link to node 3 still finds index 2.
            mNodes.push_back(node);
        } else if (word == "link") {
            NetworkLink link;
            link.mFirst = GetAttributeInt("node1") - 1;
            link.mSecond = GetAttributeInt("node2") - 1;
            if (visual != nullptr) {
                auto* widget = new DynamicWidget(0, 0, visual->mImage, 0.0f);
                // A line over the nodes must not take their clicks.
                widget->mMouseVisible = false;
                AddWidget(widget);
                link.mWidget.Set(widget);
            }
            mLinks.push_back(link);
        } else if (word == "door") {
            // A door without a widget is left out altogether, as nothing refers to doors by
            // number.
            if (visual != nullptr) {
                NetworkDoor door;
                door.mAnimation = GetAttribute("animation");
                door.mWidget.Set(visual);
                mDoors.push_back(door);
            }
        }
    }

    // The nodes may follow the links in the script: the links are checked against the whole list.
    const int nodes = static_cast<int>(mNodes.size());
    // erase returns the following link, so the iterator is advanced only past a link that is kept.
    // This pass has to precede LayLinks, which indexes mNodes without a check, and the reading of
    // progress, which counts the links that remain.
    for (auto link = mLinks.begin(); link != mLinks.end();) {
        if (link->mFirst >= 0 && link->mFirst < nodes && link->mSecond >= 0 && link->mSecond < nodes) {
            ++link;
            continue;
        }
        if (DynamicWidget* widget = link->mWidget.Get()) widget->Remove();
        link = mLinks.erase(link);
    }
    // One flag per node, in the order of mNodes, since the reset code uses one index for both
    // lists.
    mNodeReset.assign(mNodes.size(), false);
    // A start outside the nodes could never be walked from: the first node is the start then.
    mStartNode = start >= 0 && start < nodes ? start : 0;
    mCurrentNode = mStartNode;
    LayLinks();

    // Word 0 is the current node and word k + 1 belongs to link k, as SaveProgress writes them, so
    // three links need four words. A saved node out of range means a fresh start.
    const ProgressReader saved(mProgress, mLinks.size() + 1);
    const int savedNode = saved.Signed(0);
    if (saved.IsUsable() && savedNode >= 0 && savedNode < nodes) {
        mCurrentNode = savedNode;
        for (size_t k = 0; k < mLinks.size(); ++k)
            mLinks[k].mWalked = saved.Flag(k + 1);
        RefreshNodes();
        RefreshLinks();
        if (AllWalked()) CompleteNetwork();
    } else {
        RefreshNodes();
        RefreshLinks();
    }
    // A report while Setup runs is dropped: a restored network whose gate is through reports now.
    if (mComplete && IsDoneInUniverse()) OnSolved();
}

// Stretches each line from the centre of one node to the centre of the other. With centres at (50,
// 50) and (350, 450), dx is 300 and dy 400, so the length is 500. A picture 100 wide and 10 high
// is then scaled by (500 - 100) / 100 + 1 = 5, pivots on the middle of its left edge, moves to
// (50, 45) and turns by about -53.1 degrees.
void NetworkPuzzle::LayLinks() {
    for (NetworkLink& link : mLinks) {
        DynamicWidget* widget = link.mWidget.Get();
        AnimationWidget* first = mNodes[static_cast<size_t>(link.mFirst)].mWidget.Get();
        AnimationWidget* second = mNodes[static_cast<size_t>(link.mSecond)].mWidget.Get();
        if (widget == nullptr || first == nullptr || second == nullptr) continue;
        const float x1 = first->mX + static_cast<float>(first->mWidth / 2);
        const float y1 = first->mY + static_cast<float>(first->mHeight / 2);
        const float dx = second->mX + static_cast<float>(second->mWidth / 2) - x1;
        const float dy = second->mY + static_cast<float>(second->mHeight / 2) - y1;
        const float w = static_cast<float>(widget->mWidth);
        const int h = widget->mHeight;
        // A picture without width cannot be stretched to the link's length.
        if (widget->mWidth > 0) widget->ScaleBy((std::sqrt(dx * dx + dy * dy) - w) / w + 1.0f, 1.0f);
        widget->SetPivot(0.0f, static_cast<float>(h / 2), 0.0f);
        widget->MoveTo(x1, y1 - static_cast<float>(h / 2), DynamicWidget::kKeep, 0.0f, 0.0f, 0.0f, false,
                       0.0f);
        widget->RotateBy(static_cast<float>(-std::atan2(dy, dx) * 180.0 / 3.14159265358979323846), 0.0f);
    }
}

int NetworkPuzzle::FindLink(const std::vector<NetworkLink>& links, int a, int b) {
    for (size_t k = 0; k < links.size(); ++k)
        if ((links[k].mFirst == a && links[k].mSecond == b) ||
            (links[k].mFirst == b && links[k].mSecond == a))
            return static_cast<int>(k);
    return -1;
}

// Has to run after each change of the current node or the walked flags. Suppose a walked link
// joins node 1 to the current node, an unwalked one joins node 2, and none joins node 3: node 1 is
// clickable but plain, node 2 is clickable and marked reachable, and node 3 takes no clicks.
void NetworkPuzzle::RefreshNodes() {
    for (size_t i = 0; i < mNodes.size(); ++i) {
        NetworkNode& node = mNodes[i];
        AnimationWidget* widget = node.mWidget.Get();
        int frame = kNodePlain;
        bool clickable = false;
        node.mReachable = false;
        if (static_cast<int>(i) == mCurrentNode) {
            frame = kNodeCurrent;
        } else if (const int link = FindLink(mLinks, static_cast<int>(i), mCurrentNode); link >= 0) {
            node.mReachable = !mLinks[static_cast<size_t>(link)].mWalked;
            // Over a walked link too: clicking it is the wrong move that resets.
            clickable = true;
            frame = node.mReachable ? kNodeReachable : kNodePlain;
        }
        if (widget == nullptr) continue;
        widget->mMouseVisible = clickable;
        widget->mHandCursor = clickable;
        widget->CrossFadeToFrame(frame, kFrameFade);
    }
}

void NetworkPuzzle::RefreshLinks() {
    for (NetworkLink& link : mLinks) {
        DynamicWidget* widget = link.mWidget.Get();
        if (widget == nullptr) continue;
        if (link.mWalked)
            widget->FadeTo(1.0f, 0.05f, false);
        else
            widget->FadeTo(0.0f, 0.02f, false);
    }
}

bool NetworkPuzzle::AllWalked() const {
    for (const NetworkLink& link : mLinks)
        if (!link.mWalked) return false;
    return true;
}

void NetworkPuzzle::ButtonPress(int id) {
    // mResetting is not tested, so nodes still take clicks during a reset. EndReset clears such a
    // walk again, unless it was the last link and CompleteNetwork has ended the reset.
    if (mState != kMinigamePlaying || mComplete) return;
    if (mResetButton != nullptr && id == mResetButton->mId) {
        BeginReset();
        return;
    }
    for (size_t a = 0; a < mNodes.size(); ++a) {
        AnimationWidget* widget = mNodes[a].mWidget.Get();
        if (widget == nullptr || !mNodes[a].mWidget.Is(id)) continue;
        const int k = FindLink(mLinks, static_cast<int>(a), mCurrentNode);
        if (k < 0) return;
        NetworkLink& link = mLinks[static_cast<size_t>(k)];
        if (link.mWalked) {
            PlaySoundByName(kIncorrectSound);
            widget->CrossFadeToFrame(kNodeWrong, kFrameFade);
            BeginReset();
            return;
        }
        PlaySoundByName(kCorrectSound);
        link.mWalked = true;
        mCurrentNode = static_cast<int>(a);
        RefreshNodes();
        RefreshLinks();
        if (AllWalked()) CompleteNetwork();
        return;
    }
}

void NetworkPuzzle::BeginReset() {
    // Set before any script runs, since OnAnimationSignal ignores reset signals while it is false.
    mResetting = true;
    if (mResetButton != nullptr) mResetButton->SetDisabled(true);
    // A node that cannot play its script (no widget, no such script) counts as reset at once,
    // else the network would wait for it for ever.
    for (size_t i = 0; i < mNodes.size(); ++i) {
        AnimationWidget* widget = mNodes[i].mWidget.Get();
        mNodeReset[i] = widget == nullptr || !SceneItem::IsRunnableScript(mNodes[i].mResetScript);
    }
    // Scripts start only once every flag is set. One that signals at once would otherwise be
    // judged by flags left from the last reset, or have its own flag set back to false.
    for (size_t i = 0; i < mNodes.size(); ++i)
        if (!mNodeReset[i])
            if (AnimationWidget* widget = mNodes[i].mWidget.Get())
                widget->RunScriptNamed(mNodes[i].mResetScript);
    // With every script through already (or none to play) the reset is through now.
    for (bool reset : mNodeReset)
        if (!reset) return;
    // If the scripts all signalled during the loop above, EndReset has already run, and its
    // mResetting check turns this second call into nothing.
    EndReset();
}

void NetworkPuzzle::EndReset() {
    if (!mResetting) return;
    mResetting = false;
    mCurrentNode = mStartNode;
    for (NetworkLink& link : mLinks)
        link.mWalked = false;
    RefreshNodes();
    RefreshLinks();
    if (mResetButton != nullptr) mResetButton->SetDisabled(false);
}

// Both callers refresh the nodes before this call; a RefreshNodes afterwards would make
// neighbouring nodes clickable again. The closing RefreshState catches a done entity that has
// already reached its state.
void NetworkPuzzle::CompleteNetwork() {
    mComplete = true;
    // A reset still under way would undo the walk: it ends here.
    mResetting = false;
    PlaySoundByName(kGateSound);
    for (NetworkDoor& door : mDoors)
        if (AnimationWidget* widget = door.mWidget.Get()) widget->RunScriptNamed(door.mAnimation);
    for (NetworkNode& node : mNodes)
        if (AnimationWidget* widget = node.mWidget.Get()) {
            widget->mMouseVisible = false;
            widget->mHandCursor = false;
        }
    if (mResetButton != nullptr) mResetButton->mDisabled = true;
    RefreshState();
}

void NetworkPuzzle::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (message != PuzzleScripts::kNodeReset.mSignal || !mResetting) return;
    // Each node's script counts once, however often it signals.
    for (size_t i = 0; i < mNodes.size(); ++i)
        if (mNodes[i].mWidget.Is(id)) mNodeReset[i] = true;
    for (bool reset : mNodeReset)
        if (!reset) return;
    EndReset();
}

// Uses find, so that asking adds no entry. A missing universe, an empty name and an entity without
// an entry all count as not done.
bool NetworkPuzzle::IsDoneInUniverse() {
    Universe* universe = GetUniverse();
    if (universe == nullptr || mDoneEntity.empty()) return false;
    const auto entry = universe->mEntityStates.find(mDoneEntity);
    return entry != universe->mEntityStates.end() && entry->second.mState == "done";
}

void NetworkPuzzle::RefreshState() {
    Minigame::RefreshState();
    if (IsDoneInUniverse()) OnScriptFinished();
}

// Cleared first, so repeated saves do not pile up. With three links and only the first walked, the
// words after the node are 1, 0, 0.
void NetworkPuzzle::SaveProgress() {
    mProgress.clear();
    mProgress.push_back(ProgressReader::FromSigned(mCurrentNode));
    for (const NetworkLink& link : mLinks)
        mProgress.push_back(link.mWalked ? 1u : 0u);
}

void NetworkPuzzle::OnWidgetRemoved(int id) {
    // Forgotten here so that neither later id comparisons nor the destructor reach for a removed
    // button.
    if (mResetButton != nullptr && id == mResetButton->mId) mResetButton = nullptr;
    Minigame::OnWidgetRemoved(id);
}

void NetworkPuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    out.mSounds.insert(kCorrectSound);
    out.mSounds.insert(kIncorrectSound);
    out.mSounds.insert(kGateSound);
}
