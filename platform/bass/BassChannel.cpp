/*
 * Plays one decoded module or stream into the output's float block, resampled to the output's rate
 * and scaled by its gains. MixInto pulls the data: when the voice runs out of decoded frames,
 * Refill asks the decoder for the next block, and PcmMixer reads from it and advances the voice.
 * The source position is split between mBlockStart and the voice's position inside the block, so a
 * jump first moves the decoder and then calls ResetBlock to bring both back in line.
 */
#include "platform/bass/BassChannel.h"

#include "platform/audio/AudioOutput.h"
#include "platform/bass/BassApi.h"
#include "platform/bass/ModuleDecoder.h"

BassChannel::BassChannel(Kind kind, std::unique_ptr<BassDecoder> decoder, uint32_t flags,
                         const std::atomic<bool>* outputStarted)
    : mKind(kind), mDecoder(std::move(decoder)), mOutputStarted(outputStarted) {
    // One frame more than a decode delivers, for the frame Refill carries over: 2049 frames, or
    // 4098 samples in stereo.
    mBlock.resize(static_cast<size_t>(kBlockFrames + 1) * mDecoder->GetChannels());
    SetFlags(flags);
}

BassChannel::~BassChannel() = default;

ModuleDecoder* BassChannel::GetModule() const {
    // The cast is unchecked: a channel built with Kind::Module must own a ModuleDecoder.
    return mKind == Kind::Module ? static_cast<ModuleDecoder*>(mDecoder.get()) : nullptr;
}

void BassChannel::SetFlags(uint32_t flags) {
    mFlags = flags;
    // A module loops inside its decoder; a stream is rewound by MixInto, which reads mFlags.
    if (ModuleDecoder* module = GetModule()) module->SetLooping((flags & BASS_FLAG_LOOP) != 0);
}

void BassChannel::ResetBlock(uint64_t frame) {
    // With no frames held, the next mix refills without carrying over a frame from before the
    // jump. The gains in mVoice stay, so a jump does not restart their glide.
    mBlockFrames = 0;
    mBlockStart = frame;
    mEndOfData = false;
    mVoice.position = 0;
}

void BassChannel::Refill() {
    const int channels = mDecoder->GetChannels();
    uint32_t keep = 0;
    if (mBlockFrames > 0) {
        // Carry the last frame over as frame 0 of the new block.
        const uint32_t last = mBlockFrames - 1;
        for (int c = 0; c < channels; ++c)
            mBlock[c] = mBlock[static_cast<size_t>(last) * channels + c];
        // The two changes cancel out, so GetPosition stays the same: with 2048 frames and the
        // voice at 2047.5, the start grows by 2047 and the voice moves to 0.5.
        mBlockStart += last;
        mVoice.position -= static_cast<uint64_t>(last) << 32;
        keep = 1;
    }
    const int got = mDecoder->Decode(mBlock.data() + static_cast<size_t>(keep) * channels, kBlockFrames);
    mBlockFrames = keep + static_cast<uint32_t>(got > 0 ? got : 0);
    if (got < kBlockFrames) mEndOfData = true;
}

bool BassChannel::MixInto(float* out, int frames) {
    if (mState != BASS_ACTIVE_PLAYING) return false;
    if (mOutputStarted && !mOutputStarted->load()) return true; // output stopped: hold still

    // Volume 50, global gain 0.5 and amplification 100 give 0.5 * 0.5 * 2 = 0.5. A pan of 25 then
    // lowers the left side to 0.75 of that and leaves the right alone.
    float gain = mVolume / 100.0f * mGlobalGain;
    if (mKind == Kind::Module) gain *= mAmplify / 50.0f;
    const float left = gain * (mPan > 0 ? (100 - mPan) / 100.0f : 1.0f);
    const float right = gain * (mPan < 0 ? (100 + mPan) / 100.0f : 1.0f);
    const uint64_t step = PcmMixer::StepFor(GetFrequency(), AudioOutput::kRate);

    int done = 0;
    int idle = 0;
    while (done < frames) {
        const uint32_t index = static_cast<uint32_t>(mVoice.position >> 32);
        // Interpolation needs the frame after the current one, so the block is replaced as soon as
        // the voice reaches its last frame.
        if (!mEndOfData && index + 1 >= mBlockFrames) {
            Refill();
            continue;
        }
        PcmData data;
        data.bytes = reinterpret_cast<const uint8_t*>(mBlock.data());
        data.channels = mDecoder->GetChannels();
        data.bits = 16;
        // Until the data ends, the last frame waits for the next block, which follows it.
        data.frames = mEndOfData ? mBlockFrames : mBlockFrames - 1;
        data.hasNextFrame = !mEndOfData;
        const int n =
            data.frames ? PcmMixer::Mix(data, step, false, left, right, mVoice, out + done * 2, frames - done)
                        : 0;
        done += n;
        if (done >= frames) break;
        if (!mEndOfData) continue;
        // The end of the data.
        if ((mFlags & BASS_FLAG_LOOP) && mKind == Kind::Stream && ++idle < 3 && mDecoder->Seek(0)) {
            ResetBlock(0);
            continue;
        }
        mState = BASS_ACTIVE_STOPPED;
        return false;
    }
    return true;
}

void BassChannel::Play(bool restart) {
    if (restart) {
        if (ModuleDecoder* module = GetModule()) {
            module->Restart();
            module->SetLooping((mFlags & BASS_FLAG_LOOP) != 0);
        } else {
            mDecoder->Seek(0);
        }
        ResetBlock(0);
    }
    // Without a restart the voice goes on from where it stood, whether it was paused or stopped.
    mState = BASS_ACTIVE_PLAYING;
}

void BassChannel::Stop() {
    mState = BASS_ACTIVE_STOPPED;
}

bool BassChannel::Pause() {
    if (mState != BASS_ACTIVE_PLAYING) return false;
    mState = BASS_ACTIVE_PAUSED;
    return true;
}

bool BassChannel::SetPosition(uint64_t position) {
    const uint64_t frameBytes = static_cast<uint64_t>(mDecoder->GetChannels()) * 2;
    if (ModuleDecoder* module = GetModule()) {
        if ((position >> 32) == 0xFFFFFFFFu && (position & 0x80000000u)) {
            // 0xFFFFFFFF80020003 is order 3, row 2. After such a jump, byte positions count from
            // the jump.
            const int order = static_cast<int>(position & 0xFFFF);
            const int row = static_cast<int>((position >> 16) & 0x7FFF);
            if (!module->SetOrder(order, row)) return false;
            ResetBlock(0);
            return true;
        }
    }
    // Rounds down to a whole frame: byte 10 in stereo is frame 2. If the seek fails, the block is
    // untouched and playback goes on.
    const uint64_t frame = position / frameBytes;
    if (!mDecoder->Seek(frame)) return false;
    ResetBlock(frame);
    return true;
}

uint64_t BassChannel::GetPosition() const {
    const uint64_t frameBytes = static_cast<uint64_t>(mDecoder->GetChannels()) * 2;
    return (mBlockStart + (mVoice.position >> 32)) * frameBytes;
}

uint64_t BassChannel::GetLength() const {
    return mDecoder->GetLength() * static_cast<uint64_t>(mDecoder->GetChannels()) * 2;
}

bool BassChannel::SetAttributes(int frequency, int volume, int pan) {
    // Checked before the first assignment, so a refused frequency leaves volume and pan unchanged
    // too.
    if (frequency != BASS_KEEP_FREQUENCY && frequency != 0 && (frequency < 100 || frequency > 100000))
        return false;
    if (frequency != BASS_KEEP_FREQUENCY) mFrequency = static_cast<uint32_t>(frequency);
    // Volumes and pans out of range are taken at their limit.
    if (volume != BASS_KEEP_VOLUME) mVolume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
    if (pan != BASS_KEEP_PAN) mPan = pan < -100 ? -100 : pan > 100 ? 100 : pan;
    return true;
}

uint32_t BassChannel::GetFrequency() const {
    return mFrequency ? mFrequency : mDecoder->GetRate();
}
