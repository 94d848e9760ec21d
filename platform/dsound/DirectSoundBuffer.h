#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/audio/PcmMixer.h"
#include "platform/dsound/DSound.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class DirectSoundDevice;

// A DirectSound buffer. The primary buffer only holds the output format; a secondary
// buffer holds PCM and plays it into the shared output. Duplicates share the PCM of their
// source by reference count, so a playing duplicate outlives the release of its source.
// State is guarded by the output's lock, which the mixer holds while it reads it.
class DirectSoundBuffer : public IDirectSoundBuffer, public AudioSource {
public:
    // Validates the description; on success *buffer holds one reference.
    static HRESULT Create(DirectSoundDevice* device, const DSBUFFERDESC& description,
                          DirectSoundBuffer** buffer);
    HRESULT Duplicate(DirectSoundBuffer** duplicate);

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT GetFrequency(DWORD* frequency) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, DWORD* bytes1, LPVOID* audio2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override;

    bool MixInto(float* out, int frames) override;

    bool IsPrimary() const { return mPrimary; }

    // Linear gain of a DirectSound volume or pan attenuation (hundredths of a decibel).
    static float GainOf(LONG hundredthsOfDecibel);

private:
    struct Pcm {
        std::vector<uint8_t> bytes; // 16-bit samples stay 2-byte aligned in a vector
    };

    DirectSoundBuffer(DirectSoundDevice* device, DWORD flags, bool primary);
    ~DirectSoundBuffer() override;
    uint32_t FrameBytes() const { return mFormat.nBlockAlign; }

    std::atomic<ULONG> mRefs{1};
    DirectSoundDevice* mDevice; // holds one reference
    DWORD mFlags;
    bool mPrimary;
    WAVEFORMATEX mFormat{};
    std::shared_ptr<Pcm> mPcm;
    DWORD mFrequency = 0;
    LONG mVolume = 0;
    LONG mPan = 0;
    bool mPlaying = false;
    bool mLooping = false;
    int mLocks = 0;
    PcmVoiceState mVoice;
};
