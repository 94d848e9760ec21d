#pragma once

#include "platform/bass/BassDecoder.h"

#include <cstddef>
#include <memory>

// Tracker modules through libxmp, rendered at the output rate in 16-bit stereo. The module
// is parsed at load and does not read from the memory block afterwards.
class ModuleDecoder : public BassDecoder {
public:
    static std::unique_ptr<ModuleDecoder> Open(const uint8_t* data, size_t size, uint32_t rate);
    ~ModuleDecoder() override;

    int GetChannels() const override { return 2; }
    uint32_t GetRate() const override { return mRate; }
    // Plays on past the song's end when looping; otherwise stops there.
    int Decode(int16_t* out, int frames) override;
    // By time: a frame of the output at the output rate.
    bool Seek(uint64_t frame) override;
    uint64_t GetLength() const override { return mFrames; }

    void SetLooping(bool loop);
    // Jumps to an order at a row; false for an order the module does not have, one naming a
    // pattern it does not have, or a row past the end of the order's pattern.
    bool SetOrder(int order, int row);
    void Restart();
    int GetOrderCount() const { return mOrders; }
    int GetOrder() const;
    int GetRow() const;

private:
    void* mContext = nullptr; // xmp_context
    bool mPlaying = false;    // the player is started
    bool mLoop = false;
    bool mEnded = false;
    int mLoopLimit = 1; // loop count at which a non-looping song ends
    uint32_t mRate = 0;
    uint64_t mFrames = 0;
    int mOrders = 0;
    // The frame being handed out: the library's mixing buffer, valid until the next frame is
    // played or the player restarts.
    const uint8_t* mFrameSamples = nullptr;
    size_t mFrameSize = 0;
    size_t mFrameUsed = 0;
    static constexpr int kMaxEmptyFrames = 64;
};
