#pragma once

// DirectSound as the sound manager uses it: a device with cooperative levels, a primary
// buffer whose format can be set, static secondary buffers of 8-bit unsigned or 16-bit
// signed PCM (mono or stereo, 100 to 100000 Hz), duplicates sharing their source's PCM,
// locking, format and frequency queries, volume and pan in hundredths of a decibel, play,
// loop, stop and rewind. Every buffer mixes into the process-wide AudioOutput.
//
// "dsound.dll" is a built-in module: RegisterDirectSoundModule makes LoadLibraryA find it,
// with its one entry point "DirectSoundCreate".
//
// Numeric values of results and flags are this stand-in's own.

#include "platform/win32/WinTypes.h"

inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x88AA0001u);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x88AA0002u);
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x88AA0003u);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88AA0004u);
inline constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x88AA0005u);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88AA0006u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x88AA0007u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88AA0008u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88AA0009u);
inline constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x88AA000Au);

// Cooperative levels.
inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;

// Buffer description flags. Static and software location and global focus are accepted
// and change nothing: every buffer is a memory buffer mixed in software, heard always.
inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x01;
inline constexpr DWORD DSBCAPS_STATIC = 0x02;
inline constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x04;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x08;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x10;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x20;
inline constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x40;

inline constexpr DWORD DSBPLAY_LOOPING = 1;
inline constexpr DWORD DSBSTATUS_PLAYING = 1;
inline constexpr DWORD DSBSTATUS_LOOPING = 2;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 1;

// Hundredths of a decibel: -10000 is silence. A pan lowers one side: negative values the
// right, positive the left, by that many hundredths of a decibel (+-10000 silences it).
inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_CENTER = 0;
inline constexpr LONG DSBPAN_RIGHT = 10000;
inline constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 100000;
inline constexpr DWORD DSBSIZE_MIN = 1;
inline constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

inline constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

// dwSize is 20 or more: the description as callers built it, without later additions.
struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
};
inline constexpr DWORD kDSBufferDescSize = 20;

struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, DWORD* bytes1, LPVOID* audio2,
                         DWORD* bytes2, DWORD flags) = 0;
    virtual HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) = 0;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IDirectSound : IUnknown {
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                                      IUnknown* outer) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) = 0;
};
typedef IDirectSound* LPDIRECTSOUND;

// deviceGuid: null for the default (and only) device.
HRESULT DirectSoundCreate(const void* deviceGuid, IDirectSound** device, IUnknown* outer);
typedef HRESULT (*DirectSoundCreate_Proc)(const void* deviceGuid, IDirectSound** device, IUnknown* outer);

// Idempotent; call before LoadLibraryA("dsound.dll").
void RegisterDirectSoundModule();
