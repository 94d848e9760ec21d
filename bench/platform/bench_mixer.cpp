// What mixing costs: 32 voices into the shared output, per block of 1024 frames. The
// "audio_s" counter is seconds of 44100 Hz stereo output mixed per second of CPU time, so
// 1 / audio_s is the share of one core the mixer needs while 32 voices play.
#include "platform/audio/AudioOutput.h"
#include "platform/audio/PcmMixer.h"
#include "platform/dsound/DSound.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

constexpr int kVoices = 32;
constexpr int kBlock = 1024;

std::vector<int16_t> Tone(int frames, int channels) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    return pcm;
}

void Count(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["audio_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock / AudioOutput::kRate, benchmark::Counter::kIsRate);
}

// The inner loop alone: args are channels and the source rate.
void BM_PcmMixer32Voices(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const uint32_t rate = static_cast<uint32_t>(state.range(1));
    const std::vector<int16_t> pcm = Tone(44100, channels);
    PcmData data{reinterpret_cast<const uint8_t*>(pcm.data()), 44100, channels, 16};
    std::vector<PcmVoiceState> voices(kVoices);
    std::vector<float> out(kBlock * 2);
    const uint64_t step = PcmMixer::StepFor(rate, AudioOutput::kRate);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (PcmVoiceState& voice : voices)
            PcmMixer::Mix(data, step, true, 0.5f, 0.4f, voice, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    Count(state);
}
BENCHMARK(BM_PcmMixer32Voices)->Args({1, 44100})->Args({2, 44100})->Args({1, 22050})->Args({2, 48000});

// The whole path the game takes: 32 playing DirectSound buffers at varied pitches, volumes
// and pans, mixed and converted to 16-bit output.
void BM_Output32DirectSoundBuffers(benchmark::State& state) {
    AudioOutput& output = AudioOutput::Shared();
    output.SelectBackEnd(AudioOutput::BackEnd::Null);
    IDirectSound* device = nullptr;
    DirectSoundCreate(nullptr, &device, nullptr);
    device->SetCooperativeLevel(reinterpret_cast<HWND>(1), DSSCL_NORMAL);
    const std::vector<int16_t> pcm = Tone(22050, 1);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC d{kDSBufferDescSize,
                   DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME,
                   static_cast<DWORD>(pcm.size() * 2), 0, &format};
    std::vector<IDirectSoundBuffer*> buffers;
    for (int i = 0; i < kVoices; ++i) {
        IDirectSoundBuffer* buffer = nullptr;
        device->CreateSoundBuffer(&d, &buffer, nullptr);
        void* p = nullptr;
        DWORD n = 0;
        buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        std::copy(pcm.begin(), pcm.end(), static_cast<int16_t*>(p));
        buffer->Unlock(p, n, nullptr, 0);
        buffer->SetFrequency(11025 + i * 1500);
        buffer->SetVolume(-i * 50);
        buffer->SetPan((i - 16) * 400);
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(buffer);
    }
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        output.Render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    for (IDirectSoundBuffer* buffer : buffers)
        buffer->Release();
    device->Release();
    Count(state);
}
BENCHMARK(BM_Output32DirectSoundBuffers);

} // namespace

BENCHMARK_MAIN();
