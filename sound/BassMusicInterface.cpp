/*
 * Plays songs by integer id through the music library. LoadMusic reads a file into memory, gets a
 * library handle for it and stores both in the map; the play, fade and volume methods look the id
 * up and act on the handle, ignoring unknown ids. Fades only set a step, which takes effect when
 * Update is called again and again. What the channel gets is the master volume times the song's
 * own volume. A handle must be freed before its memory block, and the map is used only under the
 * lock.
 */
#include "sound/BassMusicInterface.h"

#include "base/PakInterface.h"
#include "sound/BASS_INSTANCE.h"
#include "sound/WaveOutVolume.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// True for the extensions that are streams; anything else (or no extension) is a module.
bool IsStreamFile(const std::string& fileName) {
    // The last dot counts: "a.b.OGG" gives "ogg" and is a stream, while "dir.x/song" gives
    // "x/song" and is a module.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = fileName.substr(dot + 1);
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "wav" || ext == "ogg" || ext == "mp3";
}

// The whole file through the pack-aware functions; null when it cannot be read.
std::shared_ptr<std::vector<uint8_t>> ReadWholeFile(const std::string& fileName) {
    auto data = std::make_shared<std::vector<uint8_t>>();
    // An empty file counts as unreadable, so the library is not handed a block of zero bytes.
    if (!PakFile::ReadWholeFile(fileName, data.get()) || data->empty()) return nullptr;
    return data;
}

// (int)(value) as the library is given it, for any value: truncated toward zero, with
// values no volume reaches (and NaN) held inside the range of an int.
int TruncateToInt(double value) {
    // Converting NaN or a double outside int's range is undefined in C++, hence the tests before
    // the cast. 39.9 gives 39, -0.5 gives 0 and 5e9 gives 1000000000.
    if (std::isnan(value)) return 0;
    if (value < -1e9) return -1000000000;
    if (value > 1e9) return 1000000000;
    return static_cast<int>(value);
}

// Packs an order number into a 64-bit position: order 3 becomes 0xFFFFFFFF80000003. Only the low
// 16 bits of the order survive, so 65536 would come out as order 0.
constexpr uint64_t ModuleOrderPosition(int order) {
    return 0xFFFFFFFF00000000ull | 0x80000000u | (static_cast<uint32_t>(order) & 0xFFFFu);
}

} // namespace

BassMusicInterface::BassMusicInterface(HWND window) : mBass(AcquireBassInstance()) {
    // Starting the library must leave the system's wave-out volume as it was.
    DWORD waveOut = 0;
    // The value is written back only if it was read; otherwise the 0 above would be written and
    // mute the system's output.
    const bool haveWaveOut = ReadWaveOutVolume(&waveOut);
    if (mBass->mNewerInterface) {
        mBass->BASS_Init(1, 44100, 0, window, nullptr);
        mBass->BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
    } else {
        mBass->BASS_InitOld(-1, 44100, 0, window);
    }
    if (haveWaveOut) WriteWaveOutVolume(waveOut);
    mBass->BASS_Start();

    mMasterVolume = 100;
    mVolume = 40;
    mMusicLoadFlags = mBass->mNewerInterface ? 516 : 4;
    if (mBass->mNewerInterface) {
        // The newer calls take the volume on a scale a hundred times larger: mVolume 40 is sent as
        // 4000, the same figure as for streams, while the older call below takes 40 as it is.
        mBass->BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, 4000);
        mBass->BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, static_cast<uint32_t>(mVolume * 100));
    } else if (mBass->BASS_SetGlobalVolumes) {
        mBass->BASS_SetGlobalVolumes(mVolume, mVolume, mVolume);
    }
}

BassMusicInterface::~BassMusicInterface() {
    ScopedLock lock(mLock);
    // The order matters: output stops, the handles are freed, then the library's output, then the
    // shared table. No library call may follow ReleaseBassInstance, which may unload it. The
    // memory blocks go last, when no handle refers to them.
    mBass->BASS_Stop();
    // The other interface may keep the library's output alive, so its songs would outlive
    // the memory blocks freed with the map: free them here first.
    for (auto& entry : mMusicMap)
        FreeSong(entry.second);
    mBass->BASS_Free();
    ReleaseBassInstance();
    mMusicMap.clear();
}

// Takes no lock itself, so the caller must hold mLock and use the pointer only while holding it.
// Adding other songs does not move an entry of a std::map.
MusicInfo* BassMusicInterface::Find(int songId) {
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

const MusicInfo* BassMusicInterface::GetMusicInfo(int songId) {
    ScopedLock lock(mLock);
    return Find(songId);
}

int BassMusicInterface::GetMasterVolume() {
    ScopedLock lock(mLock);
    return mMasterVolume;
}

// Master 80 and song volume 0.5 send 40. The fraction is cut off, so at master 100 a song volume
// of 0.009 already sends 0. Frequency and pan stay as they are.
void BassMusicInterface::SendVolume(const MusicInfo& info) {
    mBass->BASS_ChannelSetAttributes(info.GetHandle(), BASS_KEEP_FREQUENCY,
                                     TruncateToInt(mMasterVolume * info.mVolume), BASS_KEEP_PAN);
}

// Frees only the library's side. The memory block stays until the entry is erased or overwritten,
// which callers must do afterwards.
void BassMusicInterface::FreeSong(MusicInfo& info) {
    if (info.mHStream) {
        mBass->BASS_StreamFree(info.mHStream);
    } else {
        mBass->BASS_MusicFree(info.mHMusic);
    }
    info.mHStream = info.mHMusic = 0;
}

// The map is touched only once a new handle exists, so a failed read or a refused file returns
// false and leaves a song already loaded under the id as it was.
bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    const bool stream = IsStreamFile(fileName);
    // Reading and the library's parsing run outside the lock.
    std::shared_ptr<std::vector<uint8_t>> data = ReadWholeFile(fileName);
    if (!data) return false;
    const uint32_t size = static_cast<uint32_t>(data->size());
    MusicInfo info;
    if (stream) {
        // A stream made from memory reads the block while it plays, so the block has to be kept
        // next to the handle.
        info.mHStream = mBass->BASS_StreamCreateFile(1, data->data(), 0, size, 0);
    } else if (mBass->mNewerInterface) {
        info.mHMusic = mBass->BASS_MusicLoad(1, data->data(), 0, size, mMusicLoadFlags, 0);
    } else {
        info.mHMusic = mBass->BASS_MusicLoadOld(1, data->data(), 0, size, mMusicLoadFlags);
    }
    if (!info.GetHandle()) return false;
    info.mData = std::move(data);

    ScopedLock lock(mLock);
    if (MusicInfo* old = Find(songId)) {
        // Loading again under a song id replaces its song; the old handle must not leak.
        StopSong(*old);
        // Comes before the assignment, which lets go of the old memory block.
        FreeSong(*old);
        *old = std::move(info);
    } else {
        mMusicMap.emplace(songId, std::move(info));
    }
    return true;
}

// Playing with restart 0 keeps the position set just before; a restart would go back to the
// beginning.
void BassMusicInterface::PlayModuleAt(BASSHANDLE handle, int order, uint32_t flags) {
    mBass->BASS_ChannelStop(handle);
    mBass->BASS_ChannelSetPosition(handle, ModuleOrderPosition(order));
    mBass->BASS_ChannelSetFlags(handle, flags);
    mBass->BASS_ChannelPlay(handle, 0);
}

void BassMusicInterface::PlayStream(BASSHANDLE handle, uint32_t flags, bool restart) {
    mBass->BASS_ChannelSetFlags(handle, flags);
    mBass->BASS_ChannelPlay(handle, restart ? 1 : 0);
}

// An offset of -1 continues from where the stream stands, 0 starts at the beginning, and a
// positive one starts there and then jumps. The jump has to follow the play call, whose restart
// would undo it.
void BassMusicInterface::StartStream(const MusicInfo& info, int offset, bool noLoop) {
    PlayStream(info.mHStream, noLoop ? 0 : BASS_FLAG_LOOP, offset != -1);
    if (offset > 0)
        mBass->BASS_ChannelSetPosition(info.mHStream, static_cast<uint64_t>(static_cast<int64_t>(offset)));
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    ScopedLock lock(mLock);
    MusicInfo* info = Find(songId);
    if (!info) return;
    // Playing goes straight to the song's cap and cancels a running fade. The volume is sent
    // before the channel starts, so no old level is heard.
    info->mVolume = info->mVolumeCap;
    info->mStopOnFade = noLoop;
    info->mVolumeAdd = 0.0;
    SendVolume(*info);
    mBass->BASS_ChannelStop(info->GetHandle());
    if (info->mHMusic) {
        const uint32_t flags = (noLoop ? 0 : BASS_FLAG_LOOP) | (mBass->mNewerInterface ? 0x8200u : 0u);
        PlayModuleAt(info->mHMusic, offset, flags);
    } else {
        StartStream(*info, offset, noLoop);
    }
}

// The zero volume has later effects: FadeOut sets no step on a stopped song, and FadeIn starts
// from silence.
void BassMusicInterface::StopSong(MusicInfo& info) {
    info.mVolume = 0.0;
    mBass->BASS_ChannelStop(info.GetHandle());
}

void BassMusicInterface::StopMusic(int songId) {
    ScopedLock lock(mLock);
    if (MusicInfo* info = Find(songId)) StopSong(*info);
}

void BassMusicInterface::StopAllMusic() {
    ScopedLock lock(mLock);
    for (auto& entry : mMusicMap)
        StopSong(entry.second);
}

void BassMusicInterface::UnloadMusic(int songId) {
    ScopedLock lock(mLock);
    auto it = mMusicMap.find(songId);
    if (it == mMusicMap.end()) return;
    StopSong(it->second);
    FreeSong(it->second);
    mMusicMap.erase(it); // the memory block goes with the song
}

void BassMusicInterface::UnloadAllMusic() {
    ScopedLock lock(mLock);
    for (auto& entry : mMusicMap)
        StopSong(entry.second);
    // A second pass, so that all songs are stopped before the first one is freed.
    for (auto& entry : mMusicMap)
        FreeSong(entry.second);
    mMusicMap.clear();
}

void BassMusicInterface::PauseMusic(int songId) {
    ScopedLock lock(mLock);
    if (MusicInfo* info = Find(songId)) mBass->BASS_ChannelPause(info->GetHandle());
}

void BassMusicInterface::ResumeMusic(int songId) {
    ScopedLock lock(mLock);
    if (MusicInfo* info = Find(songId)) mBass->BASS_ChannelPlay(info->GetHandle(), 0);
}

void BassMusicInterface::PauseAllMusic() {
    ScopedLock lock(mLock);
    for (auto& entry : mMusicMap) {
        const BASSHANDLE handle = entry.second.GetHandle();
        // Only playing channels are paused, and ResumeAllMusic starts only paused ones, so stopped
        // songs stay stopped. A song paused on its own by PauseMusic is resumed there too.
        if (mBass->BASS_ChannelIsActive(handle) == BASS_ACTIVE_PLAYING) mBass->BASS_ChannelPause(handle);
    }
}

void BassMusicInterface::ResumeAllMusic() {
    ScopedLock lock(mLock);
    for (auto& entry : mMusicMap) {
        const BASSHANDLE handle = entry.second.GetHandle();
        if (mBass->BASS_ChannelIsActive(handle) == BASS_ACTIVE_PAUSED) mBass->BASS_ChannelPlay(handle, 0);
    }
}

// Rises from the volume the song has now, which is not reset here; Update adds speed on each call
// until the cap is passed.
void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    ScopedLock lock(mLock);
    MusicInfo* info = Find(songId);
    if (!info) return;
    info->mStopOnFade = noLoop;
    info->mVolumeAdd = speed;
    mBass->BASS_ChannelStop(info->GetHandle());
    SendVolume(*info);
    if (info->mHMusic) {
        if (offset == -1) {
            mBass->BASS_ChannelPlay(info->mHMusic, 1);
        } else {
            const uint32_t flags = (noLoop ? 0 : BASS_FLAG_LOOP) | (mBass->mNewerInterface ? 0x200u : 0u);
            PlayModuleAt(info->mHMusic, offset, flags);
        }
    } else {
        StartStream(*info, offset, noLoop);
    }
}

void BassMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed) {
    ScopedLock lock(mLock);
    MusicInfo* info = Find(songId);
    if (!info) return;
    // A silent song gets no step, since the next Update would take it below zero and could stop
    // its channel. FadeOutAll makes no such exception.
    if (info->mVolume != 0.0) info->mVolumeAdd = -speed;
    info->mStopOnFade = stopWhenFaded;
}

void BassMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
    ScopedLock lock(mLock);
    for (auto& entry : mMusicMap) {
        entry.second.mVolumeAdd = -speed;
        entry.second.mStopOnFade = stopWhenFaded;
    }
}

void BassMusicInterface::SetSongVolume(int songId, double volume) {
    ScopedLock lock(mLock);
    MusicInfo* info = Find(songId);
    if (!info) return;
    // Not held to the cap, and a running fade goes on from the new value.
    info->mVolume = volume;
    SendVolume(*info);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double maxVolume) {
    ScopedLock lock(mLock);
    MusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolumeCap = maxVolume;
    // Lowering the cap pulls the volume down with it, but raising it does not bring the volume
    // back: 0.8 under a cap of 0.5 becomes 0.5 and stays there when the cap returns to 1.
    info->mVolume = std::min(info->mVolume, maxVolume);
    SendVolume(*info);
}

bool BassMusicInterface::IsPlaying(int songId) {
    ScopedLock lock(mLock);
    MusicInfo* info = Find(songId);
    return info && mBass->BASS_ChannelIsActive(info->GetHandle()) == BASS_ACTIVE_PLAYING;
}

void BassMusicInterface::SetVolume(double volume) {
    ScopedLock lock(mLock);
    // 0.75 becomes 75. The new level is sent to all loaded songs, playing or not.
    mMasterVolume = TruncateToInt(volume * 100);
    for (auto& entry : mMusicMap)
        SendVolume(entry.second);
}

void BassMusicInterface::SetMusicAmplify(int songId, double amplify) {
    ScopedLock lock(mLock);
    MusicInfo* info = Find(songId);
    if (!info) return;
    mBass->BASS_MusicSetAttribute(info->GetHandle(), BASS_MUSIC_ATTRIB_AMPLIFY,
                                  static_cast<uint32_t>(TruncateToInt(amplify * 100)));
}

// Steps are per call, so the length of a fade depends on how often this runs. From 0.5 with step
// -0.25 the volume goes to 0.25, then 0.0, and only the third call falls below zero, ends the fade
// and stops the channel if asked. A rise ends in the same way, one step past the cap.
void BassMusicInterface::Update() {
    ScopedLock lock(mLock);
    for (auto& entry : mMusicMap) {
        MusicInfo& info = entry.second;
        if (info.mVolumeAdd == 0.0) continue;
        info.mVolume += info.mVolumeAdd;
        if (info.mVolume > info.mVolumeCap) {
            info.mVolume = info.mVolumeCap;
            info.mVolumeAdd = 0.0;
        } else if (info.mVolume < 0.0) {
            info.mVolume = 0.0;
            info.mVolumeAdd = 0.0;
            if (info.mStopOnFade) mBass->BASS_ChannelStop(info.GetHandle());
        }
        SendVolume(info);
    }
}
