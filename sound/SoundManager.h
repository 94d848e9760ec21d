#pragma once

#include "sound/SoundInstance.h"

#include <string>

// Window handle as the platform layer declares it.
typedef struct HWND__* HWND;

// Sound effects: loaded sounds live under ids 0..1023, playing ones are SoundInstances.
// The application creates one manager at start-up and owns it.
class SoundManager {
public:
    static constexpr int kMaxSounds = 1024;
    static constexpr int kMaxChannels = 32;

    virtual ~SoundManager() {}

    virtual bool Initialized() = 0;
    // The id of a sound already loaded under that exact name, else a newly loaded one; -1 on failure.
    virtual int LoadSoundByName(const std::string& name) = 0;
    virtual bool LoadSound(int id, const std::string& name) = 0;
    virtual void ReleaseSound(int id) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual bool SetBaseVolume(int id, double volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    // A new instance the manager keeps owning, or null (bad id, nothing loaded, all slots busy).
    virtual SoundInstance* GetSoundInstance(int id) = 0;
    virtual SoundInstance* FindPlayingInstance(int id) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseChannels() = 0;
    // The system wave-out volume, 0..1.
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void Flush() = 0;
    virtual void SetCooperativeWindow(HWND window) = 0;
    virtual void StopAllSounds() = 0;
    virtual void StopSound(int id) = 0;
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
};
