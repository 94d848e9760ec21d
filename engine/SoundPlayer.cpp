#include "engine/SoundPlayer.h"

#include "framework/KivoAppBase.h"
#include "sound/SoundManager.h"

namespace {

// Read at each call: the application may create its manager after the player.
SoundInstance* NewInstance(KivoAppBase* app, int soundId) {
    if (!app || !app->mSoundManager) return nullptr;
    return app->mSoundManager->GetSoundInstance(soundId);
}

} // namespace

SoundPlayer::SoundPlayer(KivoAppBase* app) : mApp(app) {}

SoundPlayer::~SoundPlayer() {
    mLastPlayed.clear();
    mLoops.clear();
}

void SoundPlayer::Update() {
    ++mUpdateCount;
}

void SoundPlayer::Play(int soundId, int minUpdates) {
    auto last = mLastPlayed.find(soundId);
    if (last != mLastPlayed.end() && minUpdates >= mUpdateCount - last->second) return;
    if (SoundInstance* instance = NewInstance(mApp, soundId)) instance->Play(false, true);
    // Also without an instance, so a busy mixer is not asked again at once.
    mLastPlayed[soundId] = mUpdateCount;
}

SoundPlayer::Loop* SoundPlayer::StartLoop(int soundId) {
    auto found = mLoops.find(soundId);
    if (found != mLoops.end()) {
        ++found->second.mRefCount;
        // Stopping every sound (a scene change, a script) halts the loop but keeps its
        // owners; a new owner expects to hear it.
        if (!found->second.mInstance->IsPlaying()) found->second.mInstance->Play(true, false);
        return &found->second;
    }
    SoundInstance* instance = NewInstance(mApp, soundId);
    if (!instance) return nullptr;
    instance->Play(true, false);
    return &(mLoops[soundId] = Loop{instance, 1});
}

void SoundPlayer::StopLoop(int soundId) {
    auto found = mLoops.find(soundId);
    if (found == mLoops.end()) return;
    if (--found->second.mRefCount > 0) return;
    found->second.mInstance->Release();
    mLoops.erase(found);
}
