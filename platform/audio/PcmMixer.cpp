/*
 * Resamples PCM voices and adds them, scaled by left and right gains, to a float stereo buffer.
 * Mix picks the MixTyped instance for the sample format; that cuts the request into runs with no
 * wrap or ramp end inside, and MixRun does the arithmetic. Positions and steps are 32.32 fixed
 * point: source frame above, fraction below. Position and gains live in PcmVoiceState between
 * calls, so consecutive blocks join up.
 */
#include "platform/audio/PcmMixer.h"

#include <algorithm>

namespace {

constexpr float kFracScale = 1.0f / 4294967296.0f;

inline float Sample(const int16_t* p, uint32_t index) {
    return p[index] * (1.0f / 32768.0f);
}
// Unsigned 8-bit data is centred on 128: 0 gives -1.0, 128 gives 0, 255 gives about 0.992.
inline float Sample(const uint8_t* p, uint32_t index) {
    return (static_cast<int>(p[index]) - 128) * (1.0f / 128.0f);
}

// One stretch of output frames in which every source frame read (and its successor, when
// interpolating) lies inside the data: no bounds checks in the loop.
template <typename T, int Channels, bool Interpolate>
void MixRun(const T* src, uint64_t& pos, uint64_t step, uint32_t nextOfLast, uint32_t lastIndex, float*& out,
            int count, float& gl, float& gr, float dgl, float dgr) {
    for (int i = 0; i < count; ++i) {
        const uint32_t idx = static_cast<uint32_t>(pos >> 32);
        float left;
        float right;
        if constexpr (Interpolate) {
            const uint32_t next = idx == lastIndex ? nextOfLast : idx + 1;
            const float frac = static_cast<float>(pos & 0xFFFFFFFFu) * kFracScale;
            if constexpr (Channels == 2) {
                const float l0 = Sample(src, idx * 2), r0 = Sample(src, idx * 2 + 1);
                left = l0 + (Sample(src, next * 2) - l0) * frac;
                right = r0 + (Sample(src, next * 2 + 1) - r0) * frac;
            } else {
                const float s0 = Sample(src, idx);
                left = right = s0 + (Sample(src, next) - s0) * frac;
            }
        } else {
            if constexpr (Channels == 2) {
                left = Sample(src, idx * 2);
                right = Sample(src, idx * 2 + 1);
            } else {
                left = right = Sample(src, idx);
            }
        }
        // Added, not stored, so voices pile up in one buffer. The gain moves after use: a ramp's
        // first frame still has the old gain.
        out[0] += left * gl;
        out[1] += right * gr;
        out += 2;
        gl += dgl;
        gr += dgr;
        pos += step;
    }
}

template <typename T, int Channels>
int MixTyped(const T* src, uint32_t frames, bool hasNextFrame, uint64_t step, bool loop, float targetLeft,
             float targetRight, PcmVoiceState& state, float* out, int wanted) {
    const uint64_t end = static_cast<uint64_t>(frames) << 32;
    const uint32_t lastIndex = frames - 1;
    // Past the last frame a looping voice interpolates towards its first frame; a one-shot
    // voice holds its last one.
    const uint32_t nextOfLast = loop ? 0 : (hasNextFrame ? frames : lastIndex);
    uint64_t pos = state.position;
    float gl = state.gainLeft;
    float gr = state.gainRight;
    // Gains that differ from the targets start a full-length ramp; if the block ends first, the
    // next call starts a new one from the gain reached.
    int ramp = (gl == targetLeft && gr == targetRight) ? 0 : PcmMixer::kGainRampFrames;
    const float dgl = ramp ? (targetLeft - gl) / ramp : 0.0f;
    const float dgr = ramp ? (targetRight - gr) / ramp : 0.0f;

    int done = 0;
    // Run length rounds up: with 10 source frames left and a step of 1.5, 7 output frames read
    // positions 0 to 9, leaving the position at 10.5.
    while (done < wanted) {
        if (pos >= end) {
            if (!loop) break;
            // The remainder keeps the overshoot, so a loop of 10 frames goes on from 10.5 at 0.5.
            pos %= end;
        }
        // Frames that stay within the data before the position passes its end.
        int count = static_cast<int>(std::min<uint64_t>(wanted - done, (end - pos + step - 1) / step));
        const bool rampNow = ramp > 0;
        if (rampNow) count = std::min(count, ramp);
        const float stepL = rampNow ? dgl : 0.0f;
        const float stepR = rampNow ? dgr : 0.0f;
        // On whole frames at unit step the fraction stays 0, so interpolating would change
        // nothing.
        if (step == PcmMixer::kUnitStep && (pos & 0xFFFFFFFFu) == 0) {
            MixRun<T, Channels, false>(src, pos, step, nextOfLast, lastIndex, out, count, gl, gr, stepL,
                                       stepR);
        } else {
            MixRun<T, Channels, true>(src, pos, step, nextOfLast, lastIndex, out, count, gl, gr, stepL,
                                      stepR);
        }
        if (rampNow) {
            ramp -= count;
            // Set exactly, since summed steps carry rounding error and the next call would see a
            // difference and ramp again.
            if (ramp == 0) {
                gl = targetLeft;
                gr = targetRight;
            }
        }
        done += count;
    }
    // Nothing was mixed because a one-shot voice is past its end, so the gains can jump unheard.
    if (ramp > 0 && done == 0) {
        gl = targetLeft;
        gr = targetRight;
    }
    state.position = pos;
    state.gainLeft = gl;
    state.gainRight = gr;
    return done;
}

} // namespace

int PcmMixer::Mix(const PcmData& data, uint64_t step, bool loop, float targetLeft, float targetRight,
                  PcmVoiceState& state, float* out, int frames) {
    // Done before the early return below: a voice's first call starts at its target gains instead
    // of ramping to them.
    if (!state.gainsSet) {
        state.gainLeft = targetLeft;
        state.gainRight = targetRight;
        state.gainsSet = true;
    }
    // Zero frames or a zero step would divide by zero in MixTyped.
    if (!data.bytes || data.frames == 0 || step == 0 || frames <= 0) return 0;
    const uint32_t n = data.frames;
    const bool next = data.hasNextFrame;
    if (data.bits == 16) {
        const auto* src = reinterpret_cast<const int16_t*>(data.bytes);
        return data.channels == 2 ? MixTyped<int16_t, 2>(src, n, next, step, loop, targetLeft, targetRight,
                                                         state, out, frames)
                                  : MixTyped<int16_t, 1>(src, n, next, step, loop, targetLeft, targetRight,
                                                         state, out, frames);
    }
    const uint8_t* src = data.bytes;
    return data.channels == 2
               ? MixTyped<uint8_t, 2>(src, n, next, step, loop, targetLeft, targetRight, state, out, frames)
               : MixTyped<uint8_t, 1>(src, n, next, step, loop, targetLeft, targetRight, state, out, frames);
}

// Source frames per output frame, rounded down: 22050 into 44100 gives 0x80000000, half a frame.
// An output rate of 0 gives 0, for which Mix adds nothing.
uint64_t PcmMixer::StepFor(uint32_t sourceRate, uint32_t outputRate) {
    if (outputRate == 0) return 0;
    return (static_cast<uint64_t>(sourceRate) << 32) / outputRate;
}
