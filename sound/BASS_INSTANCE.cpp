/*
 * Loads the music library at run time, turns its exported functions into typed pointers, and
 * shares one such table among its users by counting them. The first AcquireBassInstance builds the
 * table, later ones return the same pointer, and the last ReleaseBassInstance deletes it, which
 * unloads the library. One mutex covers the count and the pointer together. A caller that has
 * given back its reference must stop calling through the table, since the code behind the pointers
 * may be gone.
 */
#include "sound/BASS_INSTANCE.h"

#include "base/Utilities.h"
#include "platform/win32/WinUser.h"

#include <atomic>
#include <mutex>

std::string BASS_INSTANCE::sFileName = "bass.dll";

namespace {

// Held while the table is being built, so a second thread that acquires meanwhile waits and gets a
// filled table, not a half-resolved one.
std::mutex gInstanceMutex;
std::atomic<int> gInstanceCount{0};
// Non-null exactly while the count is above zero, as seen by a thread that holds the mutex.
BASS_INSTANCE* gInstance = nullptr;

// The program cannot play music without the library: it says so and ends. The exit code
// is 1, a failure, so whatever started the program is not told it ran fine.
[[noreturn]] void FatalLibraryError(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONERROR);
    // Does not return, which is what [[noreturn]] promises: code after a failed check may rely on
    // the check having passed.
    ExitProcess(1);
}

} // namespace

// Returns null only for an optional name, because a missing required one ends the program here.
// That is why required pointers are stored without a test, while users of optional ones must test
// before calling.
FARPROC BASS_INSTANCE::Resolve(const char* name, bool required) {
    FARPROC proc = GetProcAddress(mModule, name);
    if (!proc && required) FatalLibraryError(FormatString("%s function not found in bass.dll", name));
    return proc;
}

BASS_INSTANCE::BASS_INSTANCE(const std::string& fileName) {
    mModule = LoadLibraryA(fileName.c_str());
    if (!mModule) FatalLibraryError("Can't find bass.dll.");

    // In the order of the library's table; BASS_Init and BASS_MusicLoad are typed once the
    // interface is known.
    FARPROC init = Resolve("BASS_Init", true);
    BASS_Free = reinterpret_cast<BASS_Free_Proc>(Resolve("BASS_Free", true));
    BASS_Stop = reinterpret_cast<BASS_Stop_Proc>(Resolve("BASS_Stop", true));
    BASS_Start = reinterpret_cast<BASS_Start_Proc>(Resolve("BASS_Start", true));
    // Either volume function is enough. A library that has only BASS_SetVolume passes the test
    // below with BASS_SetGlobalVolumes null, so callers check the pointer first, as
    // BassMusicInterface does.
    BASS_SetGlobalVolumes =
        reinterpret_cast<BASS_SetGlobalVolumes_Proc>(Resolve("BASS_SetGlobalVolumes", false));
    BASS_SetVolume = reinterpret_cast<BASS_SetVolume_Proc>(Resolve("BASS_SetVolume", false));
    if (!BASS_SetGlobalVolumes && !BASS_SetVolume)
        FatalLibraryError("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
    BASS_SetConfig = reinterpret_cast<BASS_SetConfig_Proc>(Resolve("BASS_SetConfig", false));
    BASS_GetConfig = reinterpret_cast<BASS_GetConfig_Proc>(Resolve("BASS_GetConfig", false));
    // Decides the block at the end, so it must be set before that. BASS_GetConfig plays no part in
    // the choice and can be null on its own.
    mNewerInterface = BASS_SetConfig != nullptr;
    BASS_GetVolume = reinterpret_cast<BASS_GetVolume_Proc>(Resolve("BASS_GetVolume", true));
    BASS_GetInfo = reinterpret_cast<BASS_GetInfo_Proc>(Resolve("BASS_GetInfo", true));
    BASS_GetVersion = reinterpret_cast<BASS_GetVersion_Proc>(Resolve("BASS_GetVersion", true));
    BASS_ChannelStop = reinterpret_cast<BASS_ChannelStop_Proc>(Resolve("BASS_ChannelStop", true));
    BASS_ChannelPlay = reinterpret_cast<BASS_ChannelPlay_Proc>(Resolve("BASS_ChannelPlay", true));
    BASS_ChannelPause = reinterpret_cast<BASS_ChannelPause_Proc>(Resolve("BASS_ChannelPause", true));
    BASS_ChannelSetAttributes =
        reinterpret_cast<BASS_ChannelSetAttributes_Proc>(Resolve("BASS_ChannelSetAttributes", true));
    BASS_ChannelGetAttributes =
        reinterpret_cast<BASS_ChannelGetAttributes_Proc>(Resolve("BASS_ChannelGetAttributes", true));
    BASS_ChannelSetPosition =
        reinterpret_cast<BASS_ChannelSetPosition_Proc>(Resolve("BASS_ChannelSetPosition", true));
    BASS_ChannelGetPosition =
        reinterpret_cast<BASS_ChannelGetPosition_Proc>(Resolve("BASS_ChannelGetPosition", true));
    BASS_ChannelIsActive = reinterpret_cast<BASS_ChannelIsActive_Proc>(Resolve("BASS_ChannelIsActive", true));
    BASS_ChannelSetFlags = reinterpret_cast<BASS_ChannelSetFlags_Proc>(Resolve("BASS_ChannelSetFlags", true));
    BASS_ChannelSlideAttributes =
        reinterpret_cast<BASS_ChannelSlideAttributes_Proc>(Resolve("BASS_ChannelSlideAttributes", true));
    BASS_ChannelIsSliding =
        reinterpret_cast<BASS_ChannelIsSliding_Proc>(Resolve("BASS_ChannelIsSliding", true));
    BASS_ChannelGetLevel = reinterpret_cast<BASS_ChannelGetLevel_Proc>(Resolve("BASS_ChannelGetLevel", true));
    BASS_ChannelSetSync = reinterpret_cast<BASS_ChannelSetSync_Proc>(Resolve("BASS_ChannelSetSync", true));
    BASS_ChannelRemoveSync =
        reinterpret_cast<BASS_ChannelRemoveSync_Proc>(Resolve("BASS_ChannelRemoveSync", true));
    BASS_ChannelGetData = reinterpret_cast<BASS_ChannelGetData_Proc>(Resolve("BASS_ChannelGetData", true));
    BASS_FXSetParameters = reinterpret_cast<BASS_FXSetParameters_Proc>(Resolve("BASS_FXSetParameters", true));
    BASS_FXGetParameters = reinterpret_cast<BASS_FXGetParameters_Proc>(Resolve("BASS_FXGetParameters", true));
    BASS_ChannelSetFX = reinterpret_cast<BASS_ChannelSetFX_Proc>(Resolve("BASS_ChannelSetFX", true));
    BASS_ChannelRemoveFX = reinterpret_cast<BASS_ChannelRemoveFX_Proc>(Resolve("BASS_ChannelRemoveFX", true));
    // Kept untyped for now: the export has the same name in both interfaces but takes different
    // arguments, and a call through the wrong type would pass a wrong argument list.
    FARPROC musicLoad = Resolve("BASS_MusicLoad", true);
    BASS_MusicFree = reinterpret_cast<BASS_MusicFree_Proc>(Resolve("BASS_MusicFree", true));
    BASS_MusicGetAttribute =
        reinterpret_cast<BASS_MusicGetAttribute_Proc>(Resolve("BASS_MusicGetAttribute", true));
    BASS_MusicSetAttribute =
        reinterpret_cast<BASS_MusicSetAttribute_Proc>(Resolve("BASS_MusicSetAttribute", true));
    BASS_StreamCreateFile =
        reinterpret_cast<BASS_StreamCreateFile_Proc>(Resolve("BASS_StreamCreateFile", true));
    BASS_StreamFree = reinterpret_cast<BASS_StreamFree_Proc>(Resolve("BASS_StreamFree", true));
    BASS_MusicGetOrders = reinterpret_cast<BASS_MusicGetOrders_Proc>(Resolve("BASS_MusicGetOrders", true));
    BASS_MusicGetOrderPosition =
        reinterpret_cast<BASS_MusicGetOrderPosition_Proc>(Resolve("BASS_MusicGetOrderPosition", true));
    BASS_SampleLoad = reinterpret_cast<BASS_SampleLoad_Proc>(Resolve("BASS_SampleLoad", true));
    BASS_SampleFree = reinterpret_cast<BASS_SampleFree_Proc>(Resolve("BASS_SampleFree", true));
    BASS_SampleSetInfo = reinterpret_cast<BASS_SampleSetInfo_Proc>(Resolve("BASS_SampleSetInfo", true));
    BASS_SampleGetInfo = reinterpret_cast<BASS_SampleGetInfo_Proc>(Resolve("BASS_SampleGetInfo", true));
    BASS_SampleGetChannel =
        reinterpret_cast<BASS_SampleGetChannel_Proc>(Resolve("BASS_SampleGetChannel", true));
    BASS_SampleStop = reinterpret_cast<BASS_SampleStop_Proc>(Resolve("BASS_SampleStop", true));
    BASS_ErrorGetCode = reinterpret_cast<BASS_ErrorGetCode_Proc>(Resolve("BASS_ErrorGetCode", true));
    // Fills one pointer of each pair and leaves the other null. Callers must branch on
    // mNewerInterface as well, or they would call through a null pointer.
    if (mNewerInterface) {
        BASS_Init = reinterpret_cast<BASS_Init_Proc>(init);
        BASS_MusicLoad = reinterpret_cast<BASS_MusicLoad_Proc>(musicLoad);
        // These three are optional even in the newer interface, so mNewerInterface alone does not
        // prove that they are set.
        BASS_PluginLoad = reinterpret_cast<BASS_PluginLoad_Proc>(Resolve("BASS_PluginLoad", false));
        BASS_ChannelGetLength =
            reinterpret_cast<BASS_ChannelGetLength_Proc>(Resolve("BASS_ChannelGetLength", false));
        BASS_ChannelPreBuf = reinterpret_cast<BASS_ChannelPreBuf_Proc>(Resolve("BASS_ChannelPreBuf", false));
    } else {
        BASS_InitOld = reinterpret_cast<BASS_InitOld_Proc>(init);
        BASS_MusicLoadOld = reinterpret_cast<BASS_MusicLoadOld_Proc>(musicLoad);
    }
}

BASS_INSTANCE::~BASS_INSTANCE() {
    if (mModule) FreeLibrary(mModule);
}

// fetch_add returns the count before the addition: 0 marks the first user, who creates the table,
// and 1 or more returns the existing one. Each call needs one matching ReleaseBassInstance.
BASS_INSTANCE* AcquireBassInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (gInstanceCount.fetch_add(1) == 0) gInstance = new BASS_INSTANCE(BASS_INSTANCE::sFileName);
    return gInstance;
}

void ReleaseBassInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    // A release without a matching acquire is ignored. Otherwise the count would drop to -1 and
    // the next acquire would not see 0 and so would create nothing.
    if (gInstanceCount.load() == 0) return;
    // The old value 1 means this was the last user. With two users the count goes from 2 to 1 and
    // the table stays.
    if (gInstanceCount.fetch_sub(1) == 1) {
        delete gInstance;
        gInstance = nullptr;
    }
}

// Adds no reference, so the pointer holds good only as long as some other user keeps its own.
BASS_INSTANCE* GetBassInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    return gInstance;
}
