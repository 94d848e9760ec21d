/*
 * Controls one playable copy of a sound, made by duplicating the manager's source buffer. Its own
 * volume and pan are combined with base values from the manager and sent to the buffer on each
 * change. Release only marks the instance; the manager deletes it later, when it looks for a free
 * slot.
 */
#include "sound/DSoundInstance.h"

#include "sound/DSoundManager.h"

#include <cmath>

DSoundInstance::DSoundInstance(DSoundManager* manager, int soundId, IDirectSoundBuffer* sourceBuffer)
    : mManager(manager), mSourceBuffer(sourceBuffer), mSoundId(soundId) {
    if (!mSourceBuffer || !mManager->mDirectSound) return;
    mDuplicateResult = mManager->mDirectSound->DuplicateSoundBuffer(mSourceBuffer, &mBuffer);
    if (FAILED(mDuplicateResult)) {
        mBuffer = nullptr;
        return;
    }
    DWORD frequency = 0;
    if (SUCCEEDED(mBuffer->GetFrequency(&frequency))) mBaseFrequency = frequency;
    RehupVolume();
}

DSoundInstance::~DSoundInstance() {
    if (mBuffer) mBuffer->Release();
}

void DSoundInstance::RehupVolume() {
    if (!mBuffer) return;
    // The manager's SetVolume calls this with the lock already held, so the lock must allow the
    // same thread to enter twice.
    ScopedLock lock(mManager->mLock);
    mBuffer->SetVolume(DSoundManager::VolumeToDirectSound(mVolume * mBaseVolume * mManager->mVolume));
}

void DSoundInstance::SetVolume(double volume) {
    mVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetBaseVolume(double volume) {
    mBaseVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetPan(int pan) {
    mPan = pan;
    if (!mBuffer) return;
    // The sum of two pans can leave DirectSound's range, which the buffer would refuse.
    const long total = static_cast<long>(mPan) + mBasePan;
    // Pans of 8000 and 5000 add up to 13000 and are sent as 10000; mPan and mBasePan keep their
    // full values.
    mBuffer->SetPan(static_cast<LONG>(total < DSBPAN_LEFT    ? DSBPAN_LEFT
                                      : total > DSBPAN_RIGHT ? DSBPAN_RIGHT
                                                             : total));
}

void DSoundInstance::SetBasePan(int pan) {
    mBasePan = pan;
    SetPan(mPan);
}

bool DSoundInstance::Play(bool looping, bool autoRelease) {
    Stop();
    mHasPlayed = true;
    // Set after Stop, which clears the flag.
    mAutoRelease = autoRelease;
    if (!mBuffer) return false;
    return SUCCEEDED(mBuffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0));
}

void DSoundInstance::Stop() {
    if (mBuffer) {
        mBuffer->Stop();
        mBuffer->SetCurrentPosition(0);
    }
    mAutoRelease = false;
}

void DSoundInstance::Release() {
    Stop();
    mReleased = true;
}

void DSoundInstance::AdjustPitch(double semitones) {
    if (!mBuffer) return;
    // The factor is the twelfth root of 2, so 12 semitones turn 44100 into 88200 and -12 into
    // 22050. It starts from the base frequency, so calls do not add up.
    double frequency = mBaseFrequency * std::pow(1.0594630943592953, semitones);
    if (!(frequency >= DSBFREQUENCY_MIN)) frequency = DSBFREQUENCY_MIN; // also NaN
    if (frequency > DSBFREQUENCY_MAX) frequency = DSBFREQUENCY_MAX;
    mBuffer->SetFrequency(static_cast<DWORD>(frequency));
}

bool DSoundInstance::IsPlaying() {
    if (!mHasPlayed || !mBuffer) return false;
    DWORD status = 0;
    return SUCCEEDED(mBuffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
}

bool DSoundInstance::IsReleased() {
    // More than a query: a finished auto-release sound is released here, which lets its slot be
    // reused.
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) Release();
    return mReleased;
}

double DSoundInstance::GetVolume() {
    return mVolume;
}
