#pragma once

// What a program that runs the game adds to it: the shipped program adds nothing; the smoke
// run and the route player watch and steer the game through these hooks, called on the main
// thread by the game's application.

class GameApp;

class GameDriver {
public:
    virtual ~GameDriver() = default;
    // The application is made but not yet initialised: no window, no device, no data.
    virtual void BeforeInit(GameApp* app) { (void)app; }
    // Initialised: the main loop starts next.
    virtual void BeforeRun(GameApp* app) { (void)app; }
    // After every update step of the main loop.
    virtual void AfterUpdate(GameApp* app) { (void)app; }
    // After every frame the loop drew and presented.
    virtual void AfterFrame(GameApp* app) { (void)app; }
    // The main loop has ended; the application still exists.
    virtual void AfterRun(GameApp* app) { (void)app; }
};
