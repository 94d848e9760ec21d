#pragma once

// One playing sound handed out by a SoundManager. The manager owns it: a caller gives it
// back with Release (or lets it release itself with auto-release) and must not touch it
// afterwards.
class SoundInstance {
public:
    virtual ~SoundInstance() {}

    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0;
    // Hundredths of a decibel: negative lowers the right channel, positive the left.
    virtual void SetBasePan(int pan) = 0;
    virtual void AdjustPitch(double semitones) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(int pan) = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};
