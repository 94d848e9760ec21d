#pragma once

// Something that plays into the process-wide AudioOutput: a sound buffer or a music channel.
// The output calls MixInto on its mixing thread with the output lock held; every change
// to a source's playing state is made under the same lock.
class AudioSource {
public:
    virtual ~AudioSource() {}

    // Adds `frames` stereo frames (interleaved left, right; full scale is 1.0) to `out`.
    // Returns false once the source has nothing more to play; the output then drops it
    // until it is added again.
    virtual bool MixInto(float* out, int frames) = 0;

private:
    friend class AudioOutput;
    bool mQueued = false; // in the output's list; changed by AudioOutput under its lock only
};
