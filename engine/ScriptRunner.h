#pragma once

// A headless host for a content folder's scripts, for the script-run tool, tests and fuzzing:
// an application with a software device that draws into memory and silent audio (pumped by
// each update as far as the update's 10 ms), the script services and the buttons' tables, the
// folder's asset, font, constant and text tables and its script library, and a root widget
// in the widget manager that runs one script. Updates are driven by hand, one main-loop
// update at a time.
//
// The folder becomes the working directory while the runner lives (the engine reads its
// files relative to it), and its "main.pak" is used when it has one. One runner at a time,
// on the main thread.

#include <memory>
#include <string>

class AnimationWidget;
class KivoAppBase;
class MusicInterface;
class PakInterface;
class RemovalListener;
class RunnerScriptServices;

class ScriptRunner {
public:
    ScriptRunner();
    // On an application of the caller's (a test's, with hooks of its own), which the runner
    // then owns and sets up as it would its own.
    explicit ScriptRunner(std::unique_ptr<KivoAppBase> app);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Sets the headless video and audio drivers and sends message boxes and debug lines to
    // standard error, unless the environment chose otherwise. Before anything starts.
    static void UseHeadlessEnvironment();

    // Forgets every table and script read before, then reads the folder's. False, with a
    // message, when the folder has no script library.
    bool Load(const std::string& folder, std::string* error);

    // Runs the named script on a new root widget, in place of the one before.
    AnimationWidget* Start(const std::string& scriptName);
    // Runs the root's script; the runner owns the root from then on.
    AnimationWidget* Start(AnimationWidget* root);

    // One update of the main loop: the fixed update, one smooth update of one step, and the
    // deletions it left.
    void Update();
    void Update(int count);

    // The root script's state, its variables and every named object's position, size,
    // opacity, angle, scale and frame, one a line.
    std::string Describe() const;

    KivoAppBase* App() const { return mApp.get(); }

    AnimationWidget* mRoot = nullptr; // in the widget manager, which owns it
    int mUpdates = 0;                 // since the last start
    // What the script words reach of an application (installed while the runner lives).
    std::unique_ptr<RunnerScriptServices> mServices;

private:
    void StartRenderer();
    void RemoveRoot();

    std::unique_ptr<KivoAppBase> mApp;
    std::unique_ptr<MusicInterface> mVoices;
    std::unique_ptr<PakInterface> mPak;
    std::unique_ptr<RemovalListener> mRootWatch; // clears mRoot when the root goes
    std::string mStartFolder;
    void* mWindow = nullptr;
};
