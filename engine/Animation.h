#pragma once

// An animated widget that is also a script host: the widget of Base (a DynamicWidget) drives
// its Animator once per smooth update, adds the script's widgets to itself, and ties the
// script to its place in the tree: the script starts when the widget joins a widget manager,
// runs to its end when the widget leaves its parent (unless it was removed to be kept), and
// the listener hears it is done when the widget leaves the manager.
//
// The template's further parameters are unused; the engine uses the one instance
// Animation<DynamicWidget, void*, void*, void*>. Main thread only.

#include "engine/Animator.h"
#include "engine/DynamicWidget.h"

#include <string>

template <class Base, class A, class B, class C> class Animation : public Base, public Animator {
public:
    explicit Animation(const std::string& scriptName);
    // The script's objects and buttons go, and its buttons stop reporting here.
    ~Animation() override;

    void UpdateSmoothSelf(float step) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void AddedToParent(WidgetContainer* parent) override;
    void RemovedFromParent(WidgetContainer* parent) override;
    void RemoveKeepAlive() override;
    // A played animation is done: it no longer counts as running, and a wait for it ends.
    void OnAnimationDone(int id) override;

    bool HasManager() override;
    WidgetContainer* GetParent() override;
    int GetOwnerId() override;
    // While the widget is in a widget manager the dispatch hears every click there; a widget
    // that listens when it joins a manager (again) is registered then.
    void SetListenClicks(bool on) override;
    WidgetContainer* GetPauseOwner() override;
};

extern template class Animation<DynamicWidget, void*, void*, void*>;
