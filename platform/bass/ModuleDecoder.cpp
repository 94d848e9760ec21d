#include "platform/bass/ModuleDecoder.h"

#include <algorithm>
#include <cstring>
#include <xmp.h>

namespace {
xmp_context Ctx(void* c) {
    return static_cast<xmp_context>(c);
}
} // namespace

std::unique_ptr<ModuleDecoder> ModuleDecoder::Open(const uint8_t* data, size_t size, uint32_t rate) {
    // libxmp takes a long size; a block of 0 bytes, or one beyond that, is no module.
    if (!data || size == 0 || size > 0x7FFFFFFF) return nullptr;
    auto decoder = std::unique_ptr<ModuleDecoder>(new ModuleDecoder());
    xmp_context ctx = xmp_create_context();
    if (!ctx) return nullptr;
    decoder->mContext = ctx;
    if (xmp_load_module_from_memory(ctx, data, static_cast<long>(size)) != 0) {
        xmp_free_context(ctx);
        decoder->mContext = nullptr;
        return nullptr;
    }
    if (xmp_start_player(ctx, static_cast<int>(rate), 0) != 0) return nullptr;
    decoder->mPlaying = true;
    decoder->mRate = rate;
    xmp_module_info mi{};
    xmp_get_module_info(ctx, &mi);
    decoder->mOrders = mi.mod ? mi.mod->len : 0;
    xmp_frame_info fi{};
    xmp_get_frame_info(ctx, &fi);
    decoder->mFrames = fi.total_time > 0 ? static_cast<uint64_t>(fi.total_time) * rate / 1000 : 0;
    decoder->mLoopLimit = fi.loop_count + 1;
    return decoder;
}

ModuleDecoder::~ModuleDecoder() {
    if (!mContext) return;
    xmp_context ctx = Ctx(mContext);
    if (mPlaying) xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

void ModuleDecoder::SetLooping(bool loop) {
    if (loop == mLoop) return;
    mLoop = loop;
    if (!loop) {
        // From now on the song ends at its next pass through the end.
        xmp_frame_info fi{};
        xmp_get_frame_info(Ctx(mContext), &fi);
        mLoopLimit = fi.loop_count + 1;
    }
}

int ModuleDecoder::Decode(int16_t* out, int frames) {
    if (frames <= 0 || mEnded) return 0;
    xmp_context ctx = Ctx(mContext);
    // The library's own buffer loop spins for ever on a module whose frames hold no samples
    // (no channels, a tempo of 0), so frames are played here: a song that renders nothing
    // for a run of frames has ended. Otherwise this is the library's loop: a frame's samples
    // are handed out across calls, and a song ending within a call pads the rest with
    // silence, ending for good at the next call.
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    size_t remain = static_cast<size_t>(frames) * 4;
    size_t filled = 0;
    int emptyFrames = 0;
    while (remain > 0) {
        if (mFrameUsed == mFrameSize) {
            const int played = xmp_play_frame(ctx);
            xmp_frame_info fi{};
            xmp_get_frame_info(ctx, &fi);
            const bool songEnd = played < 0 || (!mLoop && mLoopLimit > 0 && fi.loop_count >= mLoopLimit);
            const bool silentRun = fi.buffer_size <= 0 && ++emptyFrames > kMaxEmptyFrames;
            if (songEnd || silentRun) {
                mFrameUsed = mFrameSize = 0;
                mFrameSamples = nullptr;
                if (filled == 0 || silentRun) {
                    mEnded = true;
                    return 0;
                }
                std::memset(bytes + filled, 0, remain);
                return frames;
            }
            mFrameSamples = static_cast<const uint8_t*>(fi.buffer);
            mFrameSize = fi.buffer_size > 0 ? static_cast<size_t>(fi.buffer_size) : 0;
            mFrameUsed = 0;
            if (mFrameSize == 0) continue;
            emptyFrames = 0;
        }
        const size_t copy = std::min(remain, mFrameSize - mFrameUsed);
        std::memcpy(bytes + filled, mFrameSamples + mFrameUsed, copy);
        mFrameUsed += copy;
        filled += copy;
        remain -= copy;
    }
    return frames;
}

bool ModuleDecoder::Seek(uint64_t frame) {
    const uint64_t ms = frame * 1000 / mRate;
    if (ms > 0x7FFFFFFF) return false;
    xmp_seek_time(Ctx(mContext), static_cast<int>(ms));
    mEnded = false;
    xmp_frame_info fi{};
    xmp_get_frame_info(Ctx(mContext), &fi);
    mLoopLimit = fi.loop_count + 1;
    return true;
}

bool ModuleDecoder::SetOrder(int order, int row) {
    if (order < 0 || order >= mOrders) return false;
    xmp_context ctx = Ctx(mContext);
    // An order may name a pattern the module does not have (libxmp plays past it), and the
    // library's row jump reads that pattern unchecked: such a position, or a row past the
    // pattern's end, is refused here.
    xmp_module_info mi{};
    xmp_get_module_info(ctx, &mi);
    if (!mi.mod) return false;
    const int pattern = mi.mod->xxo[order];
    if (pattern >= mi.mod->pat || !mi.mod->xxp[pattern] || row < 0 || row >= mi.mod->xxp[pattern]->rows)
        return false;
    // It answers the position it is heading for (-1 on the way to order 0), or an error code.
    const int result = xmp_set_position(ctx, order);
    if (result == -XMP_ERROR_INVALID || result == -XMP_ERROR_STATE) return false;
    if (row > 0 && xmp_set_row(ctx, row) < 0) return false;
    mEnded = false;
    xmp_frame_info fi{};
    xmp_get_frame_info(ctx, &fi);
    mLoopLimit = fi.loop_count + 1;
    return true;
}

void ModuleDecoder::Restart() {
    xmp_context ctx = Ctx(mContext);
    // A fresh player: position, tempo, notes and the loop count all start over.
    xmp_end_player(ctx);
    mFrameSamples = nullptr;
    mFrameSize = mFrameUsed = 0;
    mPlaying = xmp_start_player(ctx, static_cast<int>(mRate), 0) == 0;
    mEnded = !mPlaying;
    mLoopLimit = 1;
}

int ModuleDecoder::GetOrder() const {
    xmp_frame_info fi{};
    xmp_get_frame_info(Ctx(mContext), &fi);
    return fi.pos;
}

int ModuleDecoder::GetRow() const {
    xmp_frame_info fi{};
    xmp_get_frame_info(Ctx(mContext), &fi);
    return fi.row;
}
