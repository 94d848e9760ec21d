#pragma once

#include "base/CriticalSection.h"
#include "platform/win32/WinTypes.h"
#include "sound/MusicInfo.h"
#include "sound/MusicInterface.h"

#include <map>
#include <string>

class BASS_INSTANCE;

// Music, streamed music and voices over the music library. Each interface initialises the
// library's output for itself (the library counts its users) and shares the one loaded
// library with every other interface.
//
// Threads: loader threads load and unload voices while the main thread plays them and
// advances fades; one lock guards the songs. Files are read and decoded outside it.
class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(HWND window);
    ~BassMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double maxVolume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int songId, double amplify) override;
    void Update() override;

    // For tests: the song's state, or null when the id is not loaded. Valid until the song
    // is unloaded.
    const MusicInfo* GetMusicInfo(int songId);
    int GetMasterVolume();

private:
    MusicInfo* Find(int songId);
    void SendVolume(const MusicInfo& info);
    void StopSong(MusicInfo& info);
    void FreeSong(MusicInfo& info);
    void PlayModuleAt(BASSHANDLE handle, int order, uint32_t flags);
    void PlayStream(BASSHANDLE handle, uint32_t flags, bool restart);
    // The stream part of PlayMusic and FadeIn.
    void StartStream(const MusicInfo& info, int offset, bool noLoop);

    BASS_INSTANCE* mBass;
    std::map<int, MusicInfo> mMusicMap;
    int mMasterVolume = 100; // 0..100; channel volume = master volume * song volume
    int mVolume = 40;        // global volume given to the library at start
    uint32_t mMusicLoadFlags = 4;
    CriticalSection mLock;
};
