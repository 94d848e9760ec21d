#pragma once

#include "platform/bass/BassApi.h"
#include "platform/win32/WinBase.h"

#include <string>

// The music library "bass.dll", loaded at run time and shared by every music interface of
// the process (music and voices) through one reference count. The library is looked for in
// the program's folder, which is also the working directory once the program runs.
//
// Members are named after the entry points they hold. BASS_Init and BASS_MusicLoad have two
// argument lists; mNewerInterface (the library has "BASS_SetConfig") says which one is set.
class BASS_INSTANCE {
public:
    // Loads the library and resolves every entry point; a missing library or required entry
    // point shows the "Error" box and ends the program.
    explicit BASS_INSTANCE(const std::string& fileName);
    virtual ~BASS_INSTANCE();
    BASS_INSTANCE(const BASS_INSTANCE&) = delete;
    BASS_INSTANCE& operator=(const BASS_INSTANCE&) = delete;

    // The file loaded by the next first AcquireBassInstance ("bass.dll"); tests name a variant.
    static std::string sFileName;

    HMODULE mModule = nullptr;
    bool mNewerInterface = false;

    BASS_Init_Proc BASS_Init = nullptr;       // newer interface
    BASS_InitOld_Proc BASS_InitOld = nullptr; // older interface
    BASS_Free_Proc BASS_Free = nullptr;
    BASS_Stop_Proc BASS_Stop = nullptr;
    BASS_Start_Proc BASS_Start = nullptr;
    BASS_SetGlobalVolumes_Proc BASS_SetGlobalVolumes = nullptr;
    BASS_SetVolume_Proc BASS_SetVolume = nullptr;
    BASS_SetConfig_Proc BASS_SetConfig = nullptr;
    BASS_GetConfig_Proc BASS_GetConfig = nullptr;
    BASS_GetVolume_Proc BASS_GetVolume = nullptr;
    BASS_GetInfo_Proc BASS_GetInfo = nullptr;
    BASS_GetVersion_Proc BASS_GetVersion = nullptr;
    BASS_ChannelStop_Proc BASS_ChannelStop = nullptr;
    BASS_ChannelPlay_Proc BASS_ChannelPlay = nullptr;
    BASS_ChannelPause_Proc BASS_ChannelPause = nullptr;
    BASS_ChannelSetAttributes_Proc BASS_ChannelSetAttributes = nullptr;
    BASS_ChannelGetAttributes_Proc BASS_ChannelGetAttributes = nullptr;
    BASS_ChannelSetPosition_Proc BASS_ChannelSetPosition = nullptr;
    BASS_ChannelGetPosition_Proc BASS_ChannelGetPosition = nullptr;
    BASS_ChannelIsActive_Proc BASS_ChannelIsActive = nullptr;
    BASS_ChannelSetFlags_Proc BASS_ChannelSetFlags = nullptr;
    BASS_ChannelSlideAttributes_Proc BASS_ChannelSlideAttributes = nullptr;
    BASS_ChannelIsSliding_Proc BASS_ChannelIsSliding = nullptr;
    BASS_ChannelGetLevel_Proc BASS_ChannelGetLevel = nullptr;
    BASS_ChannelSetSync_Proc BASS_ChannelSetSync = nullptr;
    BASS_ChannelRemoveSync_Proc BASS_ChannelRemoveSync = nullptr;
    BASS_ChannelGetData_Proc BASS_ChannelGetData = nullptr;
    BASS_FXSetParameters_Proc BASS_FXSetParameters = nullptr;
    BASS_FXGetParameters_Proc BASS_FXGetParameters = nullptr;
    BASS_ChannelSetFX_Proc BASS_ChannelSetFX = nullptr;
    BASS_ChannelRemoveFX_Proc BASS_ChannelRemoveFX = nullptr;
    BASS_MusicLoad_Proc BASS_MusicLoad = nullptr;       // newer interface
    BASS_MusicLoadOld_Proc BASS_MusicLoadOld = nullptr; // older interface
    BASS_MusicFree_Proc BASS_MusicFree = nullptr;
    BASS_MusicGetAttribute_Proc BASS_MusicGetAttribute = nullptr;
    BASS_MusicSetAttribute_Proc BASS_MusicSetAttribute = nullptr;
    BASS_StreamCreateFile_Proc BASS_StreamCreateFile = nullptr;
    BASS_StreamFree_Proc BASS_StreamFree = nullptr;
    BASS_MusicGetOrders_Proc BASS_MusicGetOrders = nullptr;
    BASS_MusicGetOrderPosition_Proc BASS_MusicGetOrderPosition = nullptr;
    BASS_SampleLoad_Proc BASS_SampleLoad = nullptr;
    BASS_SampleFree_Proc BASS_SampleFree = nullptr;
    BASS_SampleSetInfo_Proc BASS_SampleSetInfo = nullptr;
    BASS_SampleGetInfo_Proc BASS_SampleGetInfo = nullptr;
    BASS_SampleGetChannel_Proc BASS_SampleGetChannel = nullptr;
    BASS_SampleStop_Proc BASS_SampleStop = nullptr;
    BASS_ErrorGetCode_Proc BASS_ErrorGetCode = nullptr;
    BASS_PluginLoad_Proc BASS_PluginLoad = nullptr;
    BASS_ChannelGetLength_Proc BASS_ChannelGetLength = nullptr;
    BASS_ChannelPreBuf_Proc BASS_ChannelPreBuf = nullptr;

private:
    FARPROC Resolve(const char* name, bool required);
};

// The shared instance: the first acquire creates it, the last release deletes it (and
// unloads the library). Safe from any thread.
BASS_INSTANCE* AcquireBassInstance();
void ReleaseBassInstance();
// The instance while at least one user holds it, else null.
BASS_INSTANCE* GetBassInstance();
