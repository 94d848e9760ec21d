#pragma once

#include <set>
#include <string>

class Animator;

// Whoever wants to hear from script hosts: the animated widgets and the game's hosts. An
// Animator reports to at most one listener and stands in that listener's attached set. What
// keeps the two in step (attaching an Animator, and a listener's destruction clearing the
// listener of every Animator still attached) works on the Animator and lives with it. Every
// event carries the widget id of the Animator's owner. Main thread only.
class AnimationListener {
public:
    AnimationListener() = default;
    AnimationListener(const AnimationListener&) = delete;
    AnimationListener& operator=(const AnimationListener&) = delete;

    virtual void OnAnimationDone(int /*ownerId*/) {}
    virtual void OnAnimationPersist(int /*ownerId*/) {}
    virtual void OnAnimationSignal(int /*ownerId*/, const std::string& /*message*/) {}
    // Every Animator still attached loses its listener.
    virtual ~AnimationListener();

    // Makes this the Animator's listener, taking it from the listener it had.
    void Attach(Animator* animator);

    std::set<Animator*> mAttached; // not owned
};
