/*
 * Connects a script's run to the callbacks of the widget tree. The constructor loads the script,
 * joining a manager starts it, and smooth updates carry it forward. Leaving the parent moves it to
 * its end, unless RemoveKeepAlive set mSkipNextStart first. The same flag then makes the next
 * joining pass without a start, so a kept widget goes on from where it stood.
 */
#include "engine/Animation.h"

#include "framework/ButtonWidget.h"
#include "framework/WidgetManager.h"

// Base is built before Animator, which takes this widget as the layer for script objects. Virtual
// calls made from here reach this class, not a class derived from it.
template <class Base, class A, class B, class C>
Animation<Base, A, B, C>::Animation(const std::string& scriptName)
    : Base(0, 0, nullptr, 1.0f), Animator(this) {
    RunScriptNamed(scriptName);
}

template <class Base, class A, class B, class C> Animation<Base, A, B, C>::~Animation() {
    // Nothing may resume the script while its objects go.
    mWaitState = kRunning;
    // mDispatch goes with this object, so a button still pointing at it would call into freed
    // memory. A button that was given another listener keeps it.
    for (auto& [id, record] : mButtonsById)
        if (record.mButton != nullptr && record.mButton->mListener == &mDispatch)
            record.mButton->mListener = nullptr;
    RemoveScriptObjects(true);
}

template <class Base, class A, class B, class C> void Animation<Base, A, B, C>::UpdateSmoothSelf(float step) {
    Base::UpdateSmoothSelf(step);
    UpdateScript(step);
}

template <class Base, class A, class B, class C>
void Animation<Base, A, B, C>::AddedToManager(WidgetManager* manager) {
    Base::AddedToManager(manager);
    if (mListensToClicks && manager != nullptr) {
        // A press noted before the widget left must not complete a click now.
        mDispatch.mPressed = false;
        manager->AddMouseListener(&mDispatch);
    }
    if (mSkipNextStart) {
        mSkipNextStart = false;
    } else if (!IsFinished()) {
        Run(false);
    }
}

template <class Base, class A, class B, class C>
void Animation<Base, A, B, C>::RemovedFromManager(WidgetManager* manager) {
    if (mListener != nullptr) mListener->OnAnimationDone(this->mId);
    // Click listening stays switched on, so the widget hears clicks again when it rejoins.
    if (mListensToClicks && manager != nullptr) manager->RemoveMouseListener(&mDispatch);
    StopSoundLoops();
    Base::RemovedFromManager(manager);
}

template <class Base, class A, class B, class C>
void Animation<Base, A, B, C>::AddedToParent(WidgetContainer* parent) {
    Base::AddedToParent(parent);
    // A listener chosen earlier is kept; the parent is a fallback.
    if (mListener == nullptr) {
        if (auto* listener = dynamic_cast<AnimationListener*>(parent)) listener->Attach(this);
    }
}

template <class Base, class A, class B, class C>
void Animation<Base, A, B, C>::RemovedFromParent(WidgetContainer* parent) {
    // At its end the script counts as finished, so rejoining a manager does not start it again.
    if (!mSkipNextStart) JumpToEnd();
    Base::RemovedFromParent(parent);
}

template <class Base, class A, class B, class C> void Animation<Base, A, B, C>::RemoveKeepAlive() {
    // Set before the base call, because RemovedFromParent reads it.
    mSkipNextStart = true;
    Base::RemoveKeepAlive();
}

template <class Base, class A, class B, class C> void Animation<Base, A, B, C>::OnAnimationDone(int id) {
    mRunningPlays.erase(id);
    if (mWaitState == kWaitAnimation && mWaitedId == id) Run(true);
}

template <class Base, class A, class B, class C> bool Animation<Base, A, B, C>::HasManager() {
    return this->mManager != nullptr;
}

template <class Base, class A, class B, class C> WidgetContainer* Animation<Base, A, B, C>::GetParent() {
    return this->mParent;
}

template <class Base, class A, class B, class C> int Animation<Base, A, B, C>::GetOwnerId() {
    return this->mId;
}

template <class Base, class A, class B, class C> void Animation<Base, A, B, C>::SetListenClicks(bool on) {
    // Without this check the dispatch could be added to the manager twice.
    if (on == mListensToClicks) return;
    mListensToClicks = on;
    WidgetManager* manager = this->mManager;
    if (manager == nullptr) return;
    if (on) {
        mDispatch.mPressed = false;
        manager->AddMouseListener(&mDispatch);
    } else {
        manager->RemoveMouseListener(&mDispatch);
    }
}

template <class Base, class A, class B, class C> WidgetContainer* Animation<Base, A, B, C>::GetPauseOwner() {
    return this->mPauseOwner;
}

// The method bodies live here, so another instance needs its own line here.
template class Animation<DynamicWidget, void*, void*, void*>;
