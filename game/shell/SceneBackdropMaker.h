#pragma once

// The live scene behind a front-end menu (the word "scene" of the menus' scripts): by default
// the scene model's backdrop form of a scene (Scene::CreateBackdrop), which shows the record
// as a scene does but leaves the profile alone (it joins no visited scenes and saves nothing).
// Tests install makers of their own. Main thread only.

class Widget;
struct SceneRecord;

class SceneBackdropMaker {
public:
    virtual ~SceneBackdropMaker() = default;

    // A new backdrop of the record (null: a name without a definition), not yet in the tree;
    // null when none is made. The caller adds it to its menu, which then owns it.
    virtual Widget* MakeBackdrop(const SceneRecord* record) = 0;

    // Not owned; null puts the scene model's maker back.
    static void Set(SceneBackdropMaker* maker);
    static SceneBackdropMaker& Get();
};
