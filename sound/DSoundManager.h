#pragma once

#include "base/CriticalSection.h"
#include "platform/dsound/DSound.h"
#include "sound/SoundManager.h"

#include <cstdint>
#include <string>

class DSoundInstance;
struct DecodedSound;

// Sound effects over DirectSound. Every loaded sound is one static buffer under a sound id
// (0..1023; LoadSoundByName hands them out from 1023 down), every playing sound a
// duplicate of it in one of 32 instance slots. Without DirectSound (sound off, library
// missing, creation failed) loads succeed without loading and instances are silent.
//
// Threads: loader threads load and release sounds while the main thread plays them and the
// mixer runs; one lock guards every table and slot. Files are decoded outside it. Every
// operation that takes an id refuses ids outside 0..1023 (a failed asset load passes -1).
class DSoundManager : public SoundManager {
public:
    explicit DSoundManager(HWND window);
    ~DSoundManager() override;

    bool Initialized() override;
    int LoadSoundByName(const std::string& name) override;
    bool LoadSound(int id, const std::string& name) override;
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    SoundInstance* GetSoundInstance(int id) override;
    SoundInstance* FindPlayingInstance(int id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Flush() override;
    void SetCooperativeWindow(HWND window) override;
    void StopAllSounds() override;
    void StopSound(int id) override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    // Sound files: each opens and decodes one file (SoundFileReaders.h) and puts it in the
    // id's buffer; true on success.
    bool LoadWav(int id, const std::string& path);
    bool LoadOgg(int id, const std::string& path);
    bool LoadSnd(int id, const std::string& path);
    // Writes the id's PCM as a plain WAV file (the sound cache).
    bool WriteCachedWav(int id, const std::string& path);

    // Hundredths of a decibel for a volume 0..1: 1.0 gives 0, 0.5 gives -605, and anything
    // below about 0.0432 is silent (-10000).
    static int VolumeToDirectSound(double volume);

    IDirectSound* GetDirectSound() const { return mDirectSound; }
    double GetVolume();
    uint32_t GetDataSize(int id);
    // The id's buffer (no reference added), or null.
    IDirectSoundBuffer* GetSourceBuffer(int id);

private:
    friend class DSoundInstance;

    int FindFreeChannel();
    // The candidate files of LoadSound, in their order, and the cache.
    bool LoadSoundFiles(int id, const std::string& name);
    // Creates a static secondary buffer for the sound's format, fills it with the PCM and
    // puts it under the id; false when DirectSound refuses it.
    bool InstallBuffer(int id, const DecodedSound& sound);
    static bool ValidId(int id) { return id >= 0 && id < kMaxSounds; }

    IDirectSoundBuffer* mBuffers[kMaxSounds] = {}; // one reference each
    std::string mNames[kMaxSounds];
    bool mLoading[kMaxSounds] = {}; // a load into the id is running (its files decode unlocked)
    IDirectSoundBuffer* mPrimaryBuffer = nullptr;
    uint32_t mDataSizes[kMaxSounds] = {};
    double mBaseVolumes[kMaxSounds];
    int mBasePans[kMaxSounds] = {};
    DSoundInstance* mInstances[kMaxChannels] = {}; // owned
    double mVolume = 1.0;
    DWORD mLastPurge = 0;
    IDirectSound* mDirectSound = nullptr;
    CriticalSection mLock;
};

// The last-write time of a file (from the pack or a loose file) as a Windows file time;
// 0 when it cannot be opened.
uint64_t GetFileWriteTime(const std::string& path);
