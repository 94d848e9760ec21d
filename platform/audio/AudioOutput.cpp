#include "platform/audio/AudioOutput.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Published by the program so that the music library, loaded at run time, mixes into the
// same output (see AudioOutput.h); the build exports it from the executable. The music
// library's own copy is hidden, so a lookup from there finds only the program's.
extern "C" AudioOutput* BwSharedAudioOutput();

namespace {
// Set from a signal handler; lock-free, so reading and writing it there is safe.
std::atomic<bool> gSilencedForCrash{false};
static_assert(std::atomic<bool>::is_always_lock_free);

AudioOutput& OwnOutput() {
    static AudioOutput output;
    return output;
}
} // namespace

AudioOutput* BwSharedAudioOutput() {
    return &OwnOutput();
}

AudioOutput& AudioOutput::Shared() {
    static AudioOutput* shared = [] {
        using Getter = AudioOutput* (*)();
        // From the program this finds its own function; from inside the music library
        // (whose copy is hidden) the program's, when the program exports it.
        auto getter = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "BwSharedAudioOutput"));
        return getter ? getter() : &OwnOutput();
    }();
    return *shared;
}

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput() {
    CloseDevice(DetachBackEnd());
}

void AudioOutput::SelectBackEnd(BackEnd backEnd) {
    OpenDevice old{};
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (backEnd == mBackEnd) return;
        old = DetachBackEnd();
        mBackEnd = backEnd;
        if (mUsers > 0) OpenBackEnd();
    }
    CloseDevice(old);
}

AudioOutput::BackEnd AudioOutput::GetBackEnd() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mBackEnd;
}

void AudioOutput::Acquire() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mUsers++ == 0) OpenBackEnd();
}

void AudioOutput::Release() {
    OpenDevice old{};
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (mUsers == 0) return;
        if (--mUsers == 0) old = DetachBackEnd();
    }
    CloseDevice(old);
}

int AudioOutput::GetUserCount() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mUsers;
}

void AudioOutput::Lock() {
    mMutex.lock();
}
void AudioOutput::Unlock() {
    mMutex.unlock();
}

void AudioOutput::AddSource(AudioSource* source) {
    if (!source) return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (source->mQueued) return;
    source->mQueued = true;
    mSources.push_back(source);
}

void AudioOutput::RemoveSource(AudioSource* source) {
    if (!source) return;
    // The device callback mixes with the lock held, so once we hold it the source is idle.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!source->mQueued) return;
    source->mQueued = false;
    mSources.erase(std::remove(mSources.begin(), mSources.end(), source), mSources.end());
}

bool AudioOutput::HasSource(AudioSource* source) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return source && source->mQueued;
}

int AudioOutput::GetSourceCount() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return static_cast<int>(mSources.size());
}

uint32_t AudioOutput::GetWaveOutVolume() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mWaveOutVolume;
}

void AudioOutput::SetWaveOutVolume(uint32_t volume) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mWaveOutVolume = std::min(volume, kMaxWaveOutVolume);
}

void AudioOutput::SilenceForCrash() noexcept {
    gSilencedForCrash.store(true, std::memory_order_relaxed);
}

bool AudioOutput::IsSilencedForCrash() noexcept {
    return gSilencedForCrash.load(std::memory_order_relaxed);
}

void AudioOutput::Render(int16_t* out, int frames) {
    if (frames <= 0) return;
    // Before the lock: the crashed thread may hold it, and its sources may be broken.
    if (IsSilencedForCrash()) {
        std::fill(out, out + static_cast<size_t>(frames) * kChannels, int16_t{0});
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const size_t samples = static_cast<size_t>(frames) * kChannels;
    if (mMixBuffer.size() < samples) mMixBuffer.resize(samples);
    float* mix = mMixBuffer.data();
    std::fill(mix, mix + samples, 0.0f);

    // A source may finish while being mixed; it is dropped here, never by itself.
    size_t kept = 0;
    for (size_t i = 0; i < mSources.size(); ++i) {
        AudioSource* source = mSources[i];
        if (source->MixInto(mix, frames)) {
            mSources[kept++] = source;
        } else {
            source->mQueued = false;
        }
    }
    mSources.resize(kept);

    const float scale = 32768.0f * static_cast<float>(mWaveOutVolume) / kMaxWaveOutVolume;
    // Clamped to the 16-bit range before rounding (to nearest, ties to even), so that a level
    // too loud for a long saturates too instead of wrapping; NaN gives -32768.
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f), factor = _mm_set1_ps(scale);
    auto four = [&](size_t at) {
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(mix + at), factor);
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, low), high));
    };
    for (; i + 8 <= samples; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(four(i), four(i + 4)));
#endif
    for (; i < samples; ++i) {
        const float v = mix[i] * scale;
        const float c = v > -32768.0f ? (v < 32767.0f ? v : 32767.0f) : -32768.0f;
        out[i] = static_cast<int16_t>(std::lrintf(c));
    }
}

void AudioOutput::DeviceCallback(void* self, uint8_t* stream, int length) {
    static_cast<AudioOutput*>(self)->Render(reinterpret_cast<int16_t*>(stream),
                                            length / static_cast<int>(kChannels * sizeof(int16_t)));
}

int AudioOutput::BlockFrames() {
    // Nothing SDL's silent driver plays is heard, so how soon a block would be heard means
    // nothing there, and each block wakes the mixing thread: its blocks are four times as
    // long. Playing still advances in real time, in steps under a tenth of a second.
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && SDL_strcmp(driver, "dummy") == 0 ? kSilentBlockFrames : kBlockFrames;
}

void AudioOutput::OpenBackEnd() {
    if (mBackEnd == BackEnd::Null || mDevice != 0) return;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.callback = &AudioOutput::DeviceCallback;
    want.userdata = this;

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        mAudioSubsystem = true;
        want.samples = BlockFrames();
        // No changes allowed: SDL converts to whatever the device wants.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    if (mDevice == 0) {
        // No usable sound card: SDL's silent driver still consumes audio in real time, so
        // one-shot sounds end and everything waiting on them goes on.
        std::fprintf(stderr, "Audio output: no sound device (%s); playing silently\n", SDL_GetError());
        if (mAudioSubsystem) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mAudioSubsystem = false;
        }
        if (SDL_AudioInit("dummy") == 0) {
            want.samples = BlockFrames();
            mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        }
        if (mDevice == 0) {
            SDL_AudioQuit();
            return;
        }
    }
    SDL_PauseAudioDevice(mDevice, 0);
}

AudioOutput::OpenDevice AudioOutput::DetachBackEnd() {
    OpenDevice open{mDevice, mAudioSubsystem};
    mDevice = 0;
    mAudioSubsystem = false;
    return open;
}

void AudioOutput::CloseDevice(OpenDevice open) {
    if (open.device == 0) return;
    // Never with our lock held: SDL waits for a running callback, which takes that lock.
    SDL_CloseAudioDevice(open.device);
    if (open.subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        SDL_AudioQuit();
    }
}
