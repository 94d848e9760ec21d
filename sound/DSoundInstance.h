#pragma once

#include "platform/dsound/DSound.h"
#include "sound/SoundInstance.h"

#include <cstdint>

class DSoundManager;

// One playing sound: a duplicate of its sound id's buffer, held in one of the manager's
// instance slots. Without a source buffer (sound switched off) it is silent and every
// buffer operation is skipped.
class DSoundInstance : public SoundInstance {
public:
    // Duplicates the source buffer; when that fails the instance stays without buffer and
    // GetDuplicateResult tells why (the manager then hands out nothing).
    DSoundInstance(DSoundManager* manager, int soundId, IDirectSoundBuffer* sourceBuffer);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    int GetSoundId() const { return mSoundId; }
    bool GetAutoRelease() const { return mAutoRelease; }
    void SetAutoRelease(bool autoRelease) { mAutoRelease = autoRelease; }
    HRESULT GetDuplicateResult() const { return mDuplicateResult; }
    IDirectSoundBuffer* GetBuffer() const { return mBuffer; }
    // Re-applies the volume (the manager's volume changed).
    void RehupVolume();

private:
    DSoundManager* mManager;
    IDirectSoundBuffer* mSourceBuffer;     // not owned: the id's buffer at creation
    IDirectSoundBuffer* mBuffer = nullptr; // the duplicate that plays; one reference
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mSoundId;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mBaseFrequency = 44100;
    HRESULT mDuplicateResult = DS_OK;
};
