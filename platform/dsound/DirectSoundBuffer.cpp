/*
 * Implements sound buffers that hold PCM and hand it, scaled and resampled, to the process-wide
 * output. Create checks a description and builds either a primary buffer, which carries just a
 * format, or a secondary one with its own PCM; Duplicate builds another secondary on the same PCM.
 * Play registers the buffer with the output, whose mixer then pulls samples through MixInto until
 * that answers false. Callers and mixer meet in the playback fields (position, volume, pan,
 * frequency, playing flag), so these are touched under the output's lock. Each buffer keeps its
 * device referenced for as long as it lives.
 */
#include "platform/dsound/DirectSoundBuffer.h"

#include "platform/audio/AudioOutput.h"
#include "platform/dsound/DirectSoundDevice.h"
#include "platform/dsound/DirectSoundFaults.h"

#include <cmath>
#include <new>

namespace {
// The derived fields must agree with the basic ones: 44100 Hz, stereo, 16 bits needs a block of 2
// * 16 / 8 = 4 bytes and 176400 bytes per second. Later code divides by nBlockAlign, and this
// check is what keeps it from being zero.
bool ValidFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}
} // namespace

// Decibels of amplitude are 20 * log10(gain), hence the division by 2000 for hundredths: -2000
// gives 0.1 and -600 about 0.5. The minimum is cut to true silence, where the formula would still
// give 0.00001, and positive input never amplifies.
float DirectSoundBuffer::GainOf(LONG hundredthsOfDecibel) {
    if (hundredthsOfDecibel <= DSBVOLUME_MIN) return 0.0f;
    if (hundredthsOfDecibel >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

DirectSoundBuffer::DirectSoundBuffer(DirectSoundDevice* device, DWORD flags, bool primary)
    : mDevice(device), mFlags(flags), mPrimary(primary) {
    // Balanced by the Release in the destructor.
    mDevice->AddRef();
}

DirectSoundBuffer::~DirectSoundBuffer() {
    // The output was given a bare pointer in Play, so it has to drop it before the members go.
    AudioOutput::Shared().RemoveSource(this);
    mDevice->Release();
}

HRESULT DirectSoundBuffer::Create(DirectSoundDevice* device, const DSBUFFERDESC& d,
                                  DirectSoundBuffer** buffer) {
    *buffer = nullptr;
    if (d.dwSize < kDSBufferDescSize) return DSERR_INVALIDPARAM;
    if (d.dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // A primary buffer takes neither a size nor a format here; its format is changed later
        // through SetFormat.
        if (d.dwBufferBytes != 0 || d.lpwfxFormat) return DSERR_INVALIDPARAM;
        // A failing code stored in this atomic is returned in place of creating the buffer; a
        // success code lets creation go on.
        const HRESULT fault = DirectSoundFaults::sCreatePrimary.load();
        if (FAILED(fault)) return fault;
        auto* primary = new DirectSoundBuffer(device, d.dwFlags, true);
        // The output's own format until someone sets another.
        primary->mFormat = WAVEFORMATEX{
            WAVE_FORMAT_PCM, AudioOutput::kChannels, AudioOutput::kRate, AudioOutput::kRate * 4, 4, 16, 0};
        primary->mFrequency = AudioOutput::kRate;
        *buffer = primary;
        return DS_OK;
    }
    // Tested before the size, so a missing format answers DSERR_BADFORMAT whatever dwBufferBytes
    // holds.
    if (!d.lpwfxFormat || !ValidFormat(*d.lpwfxFormat)) return DSERR_BADFORMAT;
    if (d.dwBufferBytes < DSBSIZE_MIN || d.dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    const HRESULT fault = DirectSoundFaults::sCreateSecondary.load();
    if (FAILED(fault)) return fault;
    auto pcm = std::make_shared<Pcm>();
    try {
        // Fills with silence: 8-bit samples are unsigned and rest at 0x80, 16-bit ones are signed
        // and rest at zero.
        pcm->bytes.assign(d.dwBufferBytes, d.lpwfxFormat->wBitsPerSample == 8 ? 0x80 : 0x00);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    auto* made = new DirectSoundBuffer(device, d.dwFlags, false);
    made->mFormat = *d.lpwfxFormat;
    made->mFormat.cbSize = 0;
    made->mFrequency = made->mFormat.nSamplesPerSec;
    made->mPcm = std::move(pcm);
    *buffer = made;
    return DS_OK;
}

HRESULT DirectSoundBuffer::Duplicate(DirectSoundBuffer** duplicate) {
    AudioOutputLock lock(AudioOutput::Shared());
    if (mPrimary) return DSERR_INVALIDCALL;
    // Stopped at the start, full volume, centred, at the source's present frequency.
    auto* made = new DirectSoundBuffer(mDevice, mFlags, false);
    made->mFormat = mFormat;
    made->mFrequency = mFrequency;
    // Samples written through either buffer are heard in both, while position, volume, pan and
    // lock count stay separate.
    made->mPcm = mPcm;
    *duplicate = made;
    return DS_OK;
}

ULONG DirectSoundBuffer::AddRef() {
    return ++mRefs;
}

ULONG DirectSoundBuffer::Release() {
    // The count is kept in a local because no member may be read after the delete.
    const ULONG left = --mRefs;
    if (left == 0) delete this;
    return left;
}

HRESULT DirectSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) {
    AudioOutputLock lock(AudioOutput::Shared());
    // A null format is a size query, answered through sizeWritten alone.
    if (!format) {
        if (!sizeWritten) return DSERR_INVALIDPARAM;
        *sizeWritten = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (sizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *format = mFormat;
    if (sizeWritten) *sizeWritten = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    if (!mPrimary) return DSERR_INVALIDCALL;
    if (!format || !ValidFormat(*format)) return DSERR_BADFORMAT;
    // Other levels are refused, so the device must be set to DSSCL_PRIORITY first.
    if (mDevice->GetCooperativeLevel() != DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    // Recorded only: the shared output mixes at its own rate whatever is set here.
    AudioOutputLock lock(AudioOutput::Shared());
    mFormat = *format;
    mFormat.cbSize = 0;
    mFrequency = format->nSamplesPerSec;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFrequency(DWORD* frequency) {
    if (!frequency) return DSERR_INVALIDPARAM;
    // The primary buffer answers even without the control flag.
    if (!(mFlags & DSBCAPS_CTRLFREQUENCY) && !mPrimary) return DSERR_CONTROLUNAVAIL;
    AudioOutputLock lock(AudioOutput::Shared());
    *frequency = mFrequency;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFrequency(DWORD frequency) {
    if (mPrimary) return DSERR_INVALIDCALL;
    if (!(mFlags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL is 0, below the minimum, so it must be let past the range test; it
    // then restores the format's own rate.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    AudioOutputLock lock(AudioOutput::Shared());
    mFrequency = frequency == DSBFREQUENCY_ORIGINAL ? mFormat.nSamplesPerSec : frequency;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    if (!(mFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    AudioOutputLock lock(AudioOutput::Shared());
    *volume = mVolume;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetVolume(LONG volume) {
    if (!(mFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    AudioOutputLock lock(AudioOutput::Shared());
    mVolume = volume;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetPan(LONG* pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    if (!(mFlags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    AudioOutputLock lock(AudioOutput::Shared());
    *pan = mPan;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetPan(LONG pan) {
    if (!(mFlags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    AudioOutputLock lock(AudioOutput::Shared());
    mPan = pan;
    return DS_OK;
}

// Looping is reported only together with playing, since Stop leaves mLooping as it was.
HRESULT DirectSoundBuffer::GetStatus(DWORD* status) {
    if (!status) return DSERR_INVALIDPARAM;
    AudioOutputLock lock(AudioOutput::Shared());
    *status = mPlaying ? (DSBSTATUS_PLAYING | (mLooping ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
    if (mPrimary) return DSERR_INVALIDCALL;
    AudioOutputLock lock(AudioOutput::Shared());
    // The upper 32 bits of the position count whole frames and the lower 32 the fraction between
    // two. Frame 1000 of 4-byte frames reads as byte 4000.
    const DWORD position = static_cast<DWORD>(mVoice.position >> 32) * FrameBytes();
    if (playCursor) *playCursor = position;
    if (writeCursor) *writeCursor = position;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetCurrentPosition(DWORD position) {
    if (mPrimary) return DSERR_INVALIDCALL;
    AudioOutputLock lock(AudioOutput::Shared());
    // The size itself is accepted as a position; a one-shot Play from there starts over.
    if (position > mPcm->bytes.size()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame and clears the fraction: byte 4003 with 4-byte frames becomes
    // frame 1000.
    mVoice.position = static_cast<uint64_t>(position / FrameBytes()) << 32;
    return DS_OK;
}

HRESULT DirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
    if (mPrimary) return DS_OK; // the output always runs
    AudioOutput& output = AudioOutput::Shared();
    AudioOutputLock lock(output);
    // Playing from the very end of a one-shot buffer starts it over, as a ring buffer would.
    if (!(flags & DSBPLAY_LOOPING) && (mVoice.position >> 32) >= mPcm->bytes.size() / FrameBytes())
        mVoice.position = 0;
    // Must be tested before mPlaying is set, so that Play on a sounding buffer leaves its gains
    // alone.
    if (!mPlaying) mVoice.gainsSet = false; // a start takes its volume at once, no glide
    mPlaying = true;
    mLooping = (flags & DSBPLAY_LOOPING) != 0;
    output.AddSource(this);
    return DS_OK;
}

HRESULT DirectSoundBuffer::Stop() {
    AudioOutputLock lock(AudioOutput::Shared());
    // Keeps the position; the mixer lets go of the buffer at its next block.
    mPlaying = false;
    return DS_OK;
}

HRESULT DirectSoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* audio1, DWORD* bytes1, LPVOID* audio2,
                                DWORD* bytes2, DWORD flags) {
    // The outputs are cleared before the remaining checks, so a later failure leaves null pointers
    // and zero sizes.
    if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
    *audio1 = nullptr;
    *bytes1 = 0;
    if (audio2) *audio2 = nullptr;
    if (bytes2) *bytes2 = 0;
    if (mPrimary) return DSERR_PRIOLEVELNEEDED; // the primary buffer holds no data here
    const HRESULT fault = DirectSoundFaults::sLock.load();
    if (FAILED(fault)) return fault;
    AudioOutputLock lock(AudioOutput::Shared());
    const DWORD size = static_cast<DWORD>(mPcm->bytes.size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    // Also keeps size - offset below from wrapping around.
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    uint8_t* base = mPcm->bytes.data();
    // A region running past the end continues at the start (the second region).
    const DWORD first = bytes < size - offset ? bytes : size - offset;
    // With 1000 bytes, offset 900 and 300 wanted, the first region is 100 bytes and the second 200
    // from the start. A caller that passed no second pair is refused, not given a shortened
    // region.
    if (first < bytes && (!audio2 || !bytes2)) return DSERR_INVALIDPARAM;
    *audio1 = base + offset;
    *bytes1 = first;
    if (first < bytes) {
        *audio2 = base;
        *bytes2 = bytes - first;
    }
    // Counts Lock calls, not regions; a wrapped lock is still undone by one Unlock.
    ++mLocks;
    return DS_OK;
}

HRESULT DirectSoundBuffer::Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) {
    const HRESULT fault = DirectSoundFaults::sUnlock.load();
    if (FAILED(fault)) return fault;
    AudioOutputLock lock(AudioOutput::Shared());
    if (mPrimary || mLocks == 0) return DSERR_INVALIDCALL;
    const uint8_t* begin = mPcm->bytes.data();
    const uint8_t* end = begin + mPcm->bytes.size();
    auto inside = [&](LPVOID p, DWORD n) {
        const auto* q = static_cast<const uint8_t*>(p);
        // Compares n with the room left instead of adding it to q, which could run past the
        // address range. A zero length at the very end passes.
        return q >= begin && q <= end && n <= static_cast<size_t>(end - q);
    };
    if (!audio1 || !inside(audio1, bytes1) || (audio2 && !inside(audio2, bytes2))) return DSERR_INVALIDPARAM;
    --mLocks;
    return DS_OK;
}

// Called by the mixer with the output's lock already held. False means the buffer has nothing more
// to play.
bool DirectSoundBuffer::MixInto(float* out, int frames) {
    if (!mPlaying) return false;
    PcmData data;
    data.bytes = mPcm->bytes.data();
    data.channels = mFormat.nChannels;
    data.bits = mFormat.wBitsPerSample;
    // Integer division drops an incomplete last frame: 1001 bytes of 4-byte frames give 250.
    data.frames = static_cast<uint32_t>(mPcm->bytes.size() / FrameBytes());
    const float gain = GainOf(mVolume);
    // GainOf expects attenuations as negative numbers, so a rightward pan is negated. Volume -600
    // with pan 600 gives about 0.25 left and 0.5 right.
    const float left = gain * (mPan > 0 ? GainOf(-mPan) : 1.0f);
    const float right = gain * (mPan < 0 ? GainOf(mPan) : 1.0f);
    // Worked out anew for each block, so a changed frequency is heard from the next one.
    const uint64_t step = PcmMixer::StepFor(mFrequency, AudioOutput::kRate);
    const int done = PcmMixer::Mix(data, step, mLooping, left, right, mVoice, out, frames);
    // The second test catches a one-shot sound whose last frame fills the block exactly: done
    // equals frames, yet nothing is left, and the status should not say playing until another
    // block.
    if (done < frames || (!mLooping && (mVoice.position >> 32) >= data.frames)) {
        mPlaying = false; // a one-shot buffer reached its end
        return false;
    }
    return true;
}
