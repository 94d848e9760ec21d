#pragma once

// What --check-layout's rule "points" looks at: a point a route clicks or drags by its
// coordinates while play shows a scene or a minigame (a scene, a popup or a hidden-object
// screen, not a menu or a text screen such as a hint), which is meant for what that screen
// owns. What the player sees at the point (the topmost opaque picture from that screen up) and
// what the widget manager's hit test resolves it to, both past what the player holds and past
// what a drag carries, land elsewhere when they are the HUD (its panels where their pictures are
// opaque, its buttons), the inventory bar, the build panel, a text's box (a script's box with a
// text that is no part of a scene or a minigame: a minigame's intro, a tooltip, a remark), or,
// for the hit test, another screen than the one shown. An overlay over the whole screen that
// takes every press is what a point on it is for (a dialog clicked away). Main thread.

#include <string>

class GameApp;
class Widget;

class PointCheck {
public:
    // What the point (game coordinates) lands on instead, or empty; carried is out of the way
    // (null for none).
    static std::string Lands(GameApp* app, float x, float y, Widget* carried);
    // What a press at the point takes, past what the player holds: what a drag from it carries.
    static Widget* TakenAt(GameApp* app, float x, float y);
};
