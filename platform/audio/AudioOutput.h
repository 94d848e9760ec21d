#pragma once

#include "platform/audio/AudioSource.h"

#include <cstdint>
#include <mutex>
#include <vector>

// The one sound output of the process: every sound buffer and music channel mixes into it
// in software, and the result goes to one SDL audio device (44100 Hz, 16-bit stereo).
// With the null back end nothing plays by itself: a test pumps it with Render and reads
// back what would have been heard.
//
// The program and the music library (a shared object of its own) must use one output. The
// program exports BwSharedAudioOutput; Shared() in the music library finds it there and
// falls back to an output of its own only when the program does not export it.
//
// Its operations are virtual so that a caller in the other module runs this module's code.
class AudioOutput {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    // The system wave-out volume this output stands in for: a linear factor on the whole
    // mix, 0..65535, full by default.
    static constexpr uint32_t kMaxWaveOutVolume = 65535;
    // Frames per block the device asks for: a sound card's, and SDL's silent driver's.
    static constexpr int kBlockFrames = 1024;
    static constexpr int kSilentBlockFrames = 4096;

    enum class BackEnd { Device, Null };

    static AudioOutput& Shared();

    AudioOutput();
    virtual ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Choosing the null back end closes a device opened already; users stay attached.
    virtual void SelectBackEnd(BackEnd backEnd);
    virtual BackEnd GetBackEnd();

    // Users (the DirectSound device, the music library) attach while they exist; the first
    // opens the back end, the last closes it. Release must not be called with the lock held. A device that
    // cannot be opened gives SDL's silent driver, so playback still advances in real time.
    virtual void Acquire();
    virtual void Release();
    virtual int GetUserCount();

    // Guards every source's playing state and the source list; never held while taking a
    // lock of a user (users lock themselves first, then the output).
    virtual void Lock();
    virtual void Unlock();

    // Idempotent; take effect from the next mixed block. RemoveSource returns only once the
    // source is no longer being mixed, so it may be deleted right after.
    virtual void AddSource(AudioSource* source);
    virtual void RemoveSource(AudioSource* source);
    virtual bool HasSource(AudioSource* source);
    virtual int GetSourceCount();

    virtual uint32_t GetWaveOutVolume();
    virtual void SetWaveOutVolume(uint32_t volume);

    // Mixes `frames` stereo frames into `out` (interleaved, 16-bit signed, saturated). The
    // device's callback calls it; tests call it on the null back end. Once silenced, every
    // block is silence and no source is touched.
    virtual void Render(int16_t* out, int frames);

    // The program crashed: from the next block on the output is silent for good. One
    // lock-free atomic store, so a signal handler may call it whatever lock the crashed
    // thread holds.
    static void SilenceForCrash() noexcept;
    static bool IsSilencedForCrash() noexcept;

private:
    struct OpenDevice {
        uint32_t device = 0;
        bool subsystem = false; // opened through SDL_InitSubSystem, else SDL_AudioInit("dummy")
    };
    static int BlockFrames(); // for the driver SDL's audio runs on now
    void OpenBackEnd();
    OpenDevice DetachBackEnd();
    static void CloseDevice(OpenDevice open);
    static void DeviceCallback(void* self, uint8_t* stream, int length);

    std::recursive_mutex mMutex;
    std::vector<AudioSource*> mSources;
    std::vector<float> mMixBuffer;
    BackEnd mBackEnd = BackEnd::Device;
    int mUsers = 0;
    uint32_t mDevice = 0; // SDL audio device id, 0 when closed
    bool mAudioSubsystem = false;
    uint32_t mWaveOutVolume = kMaxWaveOutVolume;
};

// Scoped hold of the output's lock.
class AudioOutputLock {
public:
    explicit AudioOutputLock(AudioOutput& output) : mOutput(output) { mOutput.Lock(); }
    ~AudioOutputLock() { mOutput.Unlock(); }
    AudioOutputLock(const AudioOutputLock&) = delete;
    AudioOutputLock& operator=(const AudioOutputLock&) = delete;

private:
    AudioOutput& mOutput;
};
