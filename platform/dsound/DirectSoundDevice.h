#pragma once

#include "platform/dsound/DSound.h"

#include <atomic>

// The DirectSound object. It keeps the shared output open while it exists.
class DirectSoundDevice : public IDirectSound {
public:
    DirectSoundDevice();

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                              IUnknown* outer) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;

    DWORD GetCooperativeLevel() const { return mLevel; }
    HWND GetCooperativeWindow() const { return mWindow; }

private:
    ~DirectSoundDevice() override;

    std::atomic<ULONG> mRefs{1};
    std::atomic<DWORD> mLevel{0}; // 0 until a level is set
    std::atomic<HWND> mWindow{nullptr};
};
