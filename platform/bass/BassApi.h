#pragma once

// The music library "bass.dll" as the program sees it: the entry points it resolves at run
// time, their argument lists (a newer and an older interface differ in two of them) and the
// values it passes. The library itself is ours (this folder) and is built as a shared object
// under that file name; the values below are its own and are kept consistent here.
//
// What the program relies on: a handle of 0 means failure; BASS_ChannelIsActive answers 1
// for playing and 3 for paused; a module position with the high 32 bits all ones and bit 31
// set names an order; flag 4 loops.

#include <cstdint>

struct HWND__;
typedef HWND__* HWND;

typedef int BASSBOOL;        // 0 false, 1 true
typedef uint32_t BASSHANDLE; // module or stream; 0 = none or failure

// Channel states (BASS_ChannelIsActive).
constexpr uint32_t BASS_ACTIVE_STOPPED = 0;
constexpr uint32_t BASS_ACTIVE_PLAYING = 1;
constexpr uint32_t BASS_ACTIVE_PAUSED = 3;

// Channel flags (BASS_MusicLoad, BASS_StreamCreateFile, BASS_ChannelSetFlags).
constexpr uint32_t BASS_FLAG_LOOP = 4;
// Given with module playback. This library gives them no behaviour of its own, because it
// always does what they ask: volume changes glide over a few milliseconds instead of
// stepping (0x200), and every position jump cuts the notes that were sounding (0x8000).
constexpr uint32_t BASS_MUSIC_RAMP = 0x200;
constexpr uint32_t BASS_MUSIC_POSRESET = 0x8000;

// Module positions: high 32 bits all ones, bit 31 set, order in bits 0..15, row in bits
// 16..30. Any other value is a byte position of the decoded output (44100 Hz, 16-bit
// stereo for modules; the stream's own rate and channels for streams).
constexpr uint64_t BassModuleOrderPosition(uint32_t order, uint32_t row = 0) {
    return 0xFFFFFFFF00000000ull | 0x80000000u | ((row & 0x7FFFu) << 16) | (order & 0xFFFFu);
}

// BASS_ChannelSetAttributes: these values leave frequency and pan unchanged.
constexpr int BASS_KEEP_FREQUENCY = -1;
constexpr int BASS_KEEP_VOLUME = -1;
constexpr int BASS_KEEP_PAN = -101;

// BASS_MusicSetAttribute / BASS_MusicGetAttribute: amplification 0..100, 50 = as authored.
constexpr uint32_t BASS_MUSIC_ATTRIB_AMPLIFY = 0;

// BASS_SetConfig options. The global volumes scale every channel of their kind linearly,
// 0..10000 (10000 = full); the older interface sets them 0..100 with BASS_SetGlobalVolumes.
constexpr uint32_t BASS_CONFIG_BUFFER = 0; // milliseconds of output buffering; recorded only
constexpr uint32_t BASS_CONFIG_GVOL_SAMPLE = 4;
constexpr uint32_t BASS_CONFIG_GVOL_MUSIC = 5;
constexpr uint32_t BASS_CONFIG_GVOL_STREAM = 6;

// BASS_ErrorGetCode: the last error of the calling thread.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_START = 9;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_NOPLAY = 24;
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_UNKNOWN = -1;

// BASS_GetInfo.
struct BASS_INFO {
    uint32_t size;     // set by the caller to sizeof(BASS_INFO)
    uint32_t freq;     // output rate
    uint32_t speakers; // output channels
    uint32_t latency;  // milliseconds
};

extern "C" {
// Newer interface.
typedef BASSBOOL (*BASS_Init_Proc)(int device, uint32_t freq, uint32_t flags, HWND window, const void* clsid);
typedef BASSHANDLE (*BASS_MusicLoad_Proc)(BASSBOOL mem, const void* file, uint64_t offset, uint32_t length,
                                          uint32_t flags, uint32_t freq);
// Older interface (no BASS_SetConfig).
typedef BASSBOOL (*BASS_InitOld_Proc)(int device, uint32_t freq, uint32_t flags, HWND window);
typedef BASSHANDLE (*BASS_MusicLoadOld_Proc)(BASSBOOL mem, const void* file, uint32_t offset, uint32_t length,
                                             uint32_t flags);

typedef BASSBOOL (*BASS_Free_Proc)();
typedef BASSBOOL (*BASS_Stop_Proc)();
typedef BASSBOOL (*BASS_Start_Proc)();
typedef BASSBOOL (*BASS_SetGlobalVolumes_Proc)(int music, int sample, int stream);
typedef BASSBOOL (*BASS_SetVolume_Proc)(uint32_t volume);
typedef BASSBOOL (*BASS_SetConfig_Proc)(uint32_t option, uint32_t value);
typedef uint32_t (*BASS_GetConfig_Proc)(uint32_t option);
typedef uint32_t (*BASS_GetVolume_Proc)();
typedef BASSBOOL (*BASS_GetInfo_Proc)(BASS_INFO* info);
typedef uint32_t (*BASS_GetVersion_Proc)();
typedef BASSBOOL (*BASS_ChannelStop_Proc)(BASSHANDLE handle);
typedef BASSBOOL (*BASS_ChannelPlay_Proc)(BASSHANDLE handle, BASSBOOL restart);
typedef BASSBOOL (*BASS_ChannelPause_Proc)(BASSHANDLE handle);
typedef BASSBOOL (*BASS_ChannelSetAttributes_Proc)(BASSHANDLE handle, int freq, int volume, int pan);
typedef BASSBOOL (*BASS_ChannelGetAttributes_Proc)(BASSHANDLE handle, uint32_t* freq, uint32_t* volume,
                                                   int* pan);
typedef BASSBOOL (*BASS_ChannelSetPosition_Proc)(BASSHANDLE handle, uint64_t position);
typedef uint64_t (*BASS_ChannelGetPosition_Proc)(BASSHANDLE handle);
typedef uint32_t (*BASS_ChannelIsActive_Proc)(BASSHANDLE handle);
typedef BASSBOOL (*BASS_ChannelSetFlags_Proc)(BASSHANDLE handle, uint32_t flags);
typedef BASSBOOL (*BASS_ChannelSlideAttributes_Proc)(BASSHANDLE handle, int freq, int volume, int pan,
                                                     uint32_t time);
typedef uint32_t (*BASS_ChannelIsSliding_Proc)(BASSHANDLE handle);
typedef uint32_t (*BASS_ChannelGetLevel_Proc)(BASSHANDLE handle);
typedef void (*BASS_SyncCallback)(uint32_t sync, BASSHANDLE handle, uint32_t data, void* user);
typedef uint32_t (*BASS_ChannelSetSync_Proc)(BASSHANDLE handle, uint32_t type, uint64_t param,
                                             BASS_SyncCallback callback, void* user);
typedef BASSBOOL (*BASS_ChannelRemoveSync_Proc)(BASSHANDLE handle, uint32_t sync);
typedef uint32_t (*BASS_ChannelGetData_Proc)(BASSHANDLE handle, void* buffer, uint32_t length);
typedef BASSBOOL (*BASS_FXSetParameters_Proc)(uint32_t fx, const void* parameters);
typedef BASSBOOL (*BASS_FXGetParameters_Proc)(uint32_t fx, void* parameters);
typedef uint32_t (*BASS_ChannelSetFX_Proc)(BASSHANDLE handle, uint32_t type, int priority);
typedef BASSBOOL (*BASS_ChannelRemoveFX_Proc)(BASSHANDLE handle, uint32_t fx);
typedef BASSBOOL (*BASS_MusicFree_Proc)(BASSHANDLE handle);
typedef uint32_t (*BASS_MusicGetAttribute_Proc)(BASSHANDLE handle, uint32_t attribute);
typedef BASSBOOL (*BASS_MusicSetAttribute_Proc)(BASSHANDLE handle, uint32_t attribute, uint32_t value);
typedef BASSHANDLE (*BASS_StreamCreateFile_Proc)(BASSBOOL mem, const void* file, uint64_t offset,
                                                 uint64_t length, uint32_t flags);
typedef BASSBOOL (*BASS_StreamFree_Proc)(BASSHANDLE handle);
typedef uint32_t (*BASS_MusicGetOrders_Proc)(BASSHANDLE handle);
typedef uint32_t (*BASS_MusicGetOrderPosition_Proc)(BASSHANDLE handle);
typedef uint32_t (*BASS_SampleLoad_Proc)(BASSBOOL mem, const void* file, uint64_t offset, uint32_t length,
                                         uint32_t max, uint32_t flags);
typedef BASSBOOL (*BASS_SampleFree_Proc)(uint32_t sample);
typedef BASSBOOL (*BASS_SampleSetInfo_Proc)(uint32_t sample, const void* info);
typedef BASSBOOL (*BASS_SampleGetInfo_Proc)(uint32_t sample, void* info);
typedef uint32_t (*BASS_SampleGetChannel_Proc)(uint32_t sample, BASSBOOL onlyNew);
typedef BASSBOOL (*BASS_SampleStop_Proc)(uint32_t sample);
typedef int (*BASS_ErrorGetCode_Proc)();
// Newer interface only; optional.
typedef uint32_t (*BASS_PluginLoad_Proc)(const char* file, uint32_t flags);
typedef uint64_t (*BASS_ChannelGetLength_Proc)(BASSHANDLE handle);
typedef BASSBOOL (*BASS_ChannelPreBuf_Proc)(BASSHANDLE handle, uint32_t length);
}
