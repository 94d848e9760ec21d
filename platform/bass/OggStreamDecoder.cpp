/*
 * Decodes Ogg Vorbis from a memory block into interleaved 16-bit samples through vorbisfile
 * callbacks that behave like fread, fseek and ftell. The callbacks share the position in mSource,
 * to which the library keeps a pointer, so neither the decoder nor the caller's block may go away
 * while the file is open. Open fixes the channel count and rate, and Decode stops where the stream
 * departs from them.
 */
#include "platform/bass/OggStreamDecoder.h"

#include <cstring>

size_t OggStreamDecoder::Read(void* buffer, size_t size, size_t count, void* source) {
    auto* s = static_cast<Source*>(source);
    if (size == 0) return 0;
    // Only whole items are handed out: with 10 bytes left and items of 4, two are copied and pos
    // advances by 8.
    const size_t available = (s->size - s->pos) / size;
    const size_t n = count < available ? count : available;
    std::memcpy(buffer, s->data + s->pos, n * size);
    s->pos += n * size;
    return n;
}

int OggStreamDecoder::SeekSource(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<Source*>(source);
    ogg_int64_t base = whence == SEEK_CUR   ? static_cast<ogg_int64_t>(s->pos)
                       : whence == SEEK_END ? static_cast<ogg_int64_t>(s->size)
                                            : 0;
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(s->size)) return -1;
    s->pos = static_cast<size_t>(target);
    // Success is 0, as with fseek, not the new position; the library asks Tell for that.
    return 0;
}

long OggStreamDecoder::Tell(void* source) {
    return static_cast<long>(static_cast<Source*>(source)->pos);
}

std::unique_ptr<OggStreamDecoder> OggStreamDecoder::Open(const uint8_t* data, size_t size) {
    if (!data || size == 0) return nullptr;
    auto decoder = std::unique_ptr<OggStreamDecoder>(new OggStreamDecoder());
    decoder->mSource = Source{data, size, 0};
    ov_callbacks callbacks{&OggStreamDecoder::Read, &OggStreamDecoder::SeekSource, nullptr,
                           &OggStreamDecoder::Tell};
    if (ov_open_callbacks(&decoder->mSource, &decoder->mFile, nullptr, 0, callbacks) != 0) return nullptr;
    // Set only once the open succeeded, so the destructor clears mFile just when there is
    // something to clear.
    decoder->mOpen = true;
    vorbis_info* info = ov_info(&decoder->mFile, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate < 100 || info->rate > 192000)
        return nullptr;
    decoder->mChannels = info->channels;
    decoder->mRate = static_cast<uint32_t>(info->rate);
    const ogg_int64_t total = ov_pcm_total(&decoder->mFile, -1);
    decoder->mFrames = total > 0 ? static_cast<uint64_t>(total) : 0;
    return decoder;
}

OggStreamDecoder::~OggStreamDecoder() {
    if (mOpen) ov_clear(&mFile);
}

int OggStreamDecoder::Decode(int16_t* out, int frames) {
    const int frameBytes = mChannels * 2;
    char* dest = reinterpret_cast<char*>(out);
    int wanted = frames * frameBytes;
    int done = 0;
    int holes = 0;
    while (done < wanted) {
        int bitstream = 0;
        long got = ov_read(&mFile, dest + done, wanted - done, &bitstream);
        // A gap in the data: go on after it, but not forever on a stream made of gaps.
        if (got == OV_HOLE && ++holes < 64) continue;
        if (got <= 0) break;
        // A chained stream whose next part has another layout cannot go on in this channel.
        vorbis_info* info = ov_info(&mFile, bitstream);
        // Leaving before done is advanced keeps the bytes just read in the other layout out of the
        // returned count.
        if (!info || info->channels != mChannels || static_cast<uint32_t>(info->rate) != mRate) break;
        done += static_cast<int>(got);
    }
    return done / frameBytes;
}

bool OggStreamDecoder::Seek(uint64_t frame) {
    // A frame equal to the length passes, and an unknown length of 0 leaves the decision to the
    // library.
    if (mFrames && frame > mFrames) return false;
    return ov_pcm_seek(&mFile, static_cast<ogg_int64_t>(frame)) == 0;
}
