#include "platform/bass/ModuleDecoder.h"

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
    const int result = xmp_play_buffer(ctx, out, frames * 4, mLoop ? 0 : mLoopLimit);
    if (result != 0) {
        mEnded = true;
        return 0;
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
