#pragma once

// The network puzzle (type key "network-puzzle"): nodes joined by links, made from the scene
// objects its script names. From the start node the player walks every link exactly once by
// clicking the node at the far end of a link not yet walked; walking a link a second time
// resets the whole network (every node plays its reset script, and the network starts again
// once each has signalled "node-reset"). When every link is walked the gates open; the puzzle
// is solved as soon as the entity named by "done" is in the state "done", then or later.
//
// The first command: "done" (that entity), "node" (the start node, 1-based) and "reset" (the
// object whose place the reset button takes). Then "node" (name, animation: its reset script),
// "link" (name, node1, node2: 1-based in the order of the nodes) and "door" (name, animation).
// A link whose nodes are not both in the list is dropped; a node whose object is missing keeps
// its number without a widget. Nodes are named to the minigame's script by their object's name,
// so a route can click them. Progress: the current node, then one word per link (1 walked).
// Main thread only.

#include "game/minigames/Minigame.h"
#include "game/minigames/NetworkDoor.h"
#include "game/minigames/NetworkLink.h"
#include "game/minigames/NetworkNode.h"

#include <string>
#include <vector>

class ButtonWidget;

class NetworkPuzzle : public Minigame {
public:
    explicit NetworkPuzzle(const MinigameSceneRecord& definition);
    ~NetworkPuzzle() override;

    void Setup() override;
    void SaveProgress() override;
    // Then, once the done entity is "done", solved.
    void RefreshState() override;
    using Minigame::ButtonPress;
    void ButtonPress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;
    void OnWidgetRemoved(int id) override;

    // The sounds of a walk and of the gate.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);
    // The first link, in the list's order, that joins the two nodes either way; -1 for none.
    static int FindLink(const std::vector<NetworkLink>& links, int a, int b);

    const std::vector<NetworkNode>& GetNodes() const { return mNodes; }
    const std::vector<NetworkLink>& GetLinks() const { return mLinks; }
    int GetCurrentNode() const { return mCurrentNode; }
    bool IsResetting() const { return mResetting; }
    bool IsComplete() const { return mComplete; }
    ButtonWidget* GetResetButton() const { return mResetButton; }

private:
    void RefreshNodes();
    void RefreshLinks();
    void LayLinks();
    void BeginReset();
    void EndReset();
    void CompleteNetwork();
    bool AllWalked() const;
    bool IsDoneInUniverse();

    std::vector<NetworkNode> mNodes;
    std::vector<NetworkLink> mLinks;
    std::vector<NetworkDoor> mDoors;
    int mCurrentNode = 0;
    int mStartNode = 0;
    // A reset under way, and which nodes have signalled that theirs is through.
    bool mResetting = false;
    std::vector<bool> mNodeReset;
    bool mComplete = false;
    ButtonWidget* mResetButton = nullptr; // a child; forgotten when it is removed
    std::string mDoneEntity;
};
