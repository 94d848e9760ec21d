#pragma once

// The live scene behind a front-end menu (the word "scene" of the menus' scripts): the scene
// model installs the maker of its backdrop form of a scene, which shows the record as a scene
// does but leaves the profile alone (it joins no visited scenes and saves nothing). Until
// then a stand-in logs one line for each backdrop asked for and makes none. Main thread only.

class Widget;
struct SceneRecord;

class SceneBackdropMaker {
public:
    virtual ~SceneBackdropMaker() = default;

    // A new backdrop of the record (null: a name without a definition), not yet in the tree;
    // null when none is made. The caller adds it to its menu, which then owns it.
    virtual Widget* MakeBackdrop(const SceneRecord* record) = 0;

    // Not owned; null puts the stand-in back.
    static void Set(SceneBackdropMaker* maker);
    static SceneBackdropMaker& Get();
};
