#pragma once

#include <string>

// Music modules, streamed music and voices under song ids the caller chooses. This base
// is the silent variant the application uses when sound is switched off: every operation
// does nothing, loading fails and nothing is ever playing. The application owns it and
// calls Update once per logic update to advance fades.
class MusicInterface {
public:
    virtual ~MusicInterface() {}

    virtual bool LoadMusic(int songId, const std::string& fileName);
    // offset: an order number for modules, a byte position for streams (-1 continues a stream).
    virtual void PlayMusic(int songId, int offset, bool noLoop);
    virtual void StopMusic(int songId);
    virtual void PauseMusic(int songId);
    virtual void ResumeMusic(int songId);
    virtual void StopAllMusic();
    virtual void UnloadMusic(int songId);
    virtual void UnloadAllMusic();
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    // speed: volume change per update (0.01 fades over one second at 100 updates a second).
    virtual void FadeIn(int songId, int offset, double speed, bool noLoop);
    virtual void FadeOut(int songId, bool stopWhenFaded, double speed);
    virtual void FadeOutAll(bool stopWhenFaded, double speed);
    virtual void SetSongVolume(int songId, double volume);
    virtual void SetSongMaxVolume(int songId, double maxVolume);
    virtual bool IsPlaying(int songId);
    virtual void SetVolume(double volume);
    virtual void SetMusicAmplify(int songId, double amplify);
    virtual void Update();
};
