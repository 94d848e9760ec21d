#pragma once

#include "platform/win32/WinTypes.h"

#include <atomic>

// Failures tests inject into the DirectSound stand-in, one result per call kind; DS_OK (the
// default) lets the call do its work. Reset restores every one.
struct DirectSoundFaults {
    static std::atomic<HRESULT> sCreate;          // DirectSoundCreate
    static std::atomic<HRESULT> sPriorityLevel;   // SetCooperativeLevel with DSSCL_PRIORITY
    static std::atomic<HRESULT> sNormalLevel;     // SetCooperativeLevel with DSSCL_NORMAL
    static std::atomic<HRESULT> sCreatePrimary;   // CreateSoundBuffer of the primary buffer
    static std::atomic<HRESULT> sCreateSecondary; // CreateSoundBuffer of a secondary buffer
    static std::atomic<HRESULT> sDuplicate;       // DuplicateSoundBuffer
    static std::atomic<HRESULT> sLock;            // IDirectSoundBuffer::Lock
    static std::atomic<HRESULT> sUnlock;          // IDirectSoundBuffer::Unlock

    static void Reset();
};
