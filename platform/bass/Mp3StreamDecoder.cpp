/*
 * Decodes MPEG audio held in memory into interleaved 16-bit samples by handing libmpg123 a pair of
 * callbacks instead of a file. Open gives the library a pointer to the decoder's own mSource,
 * whose position both callbacks move, so the decoder must stay at one address and the caller's
 * block must outlive it. Open also settles the rate and channel count, on which the frame
 * arithmetic in Decode depends.
 */
#include "platform/bass/Mp3StreamDecoder.h"

#include <cstring>
#include <mpg123.h>
#include <sys/types.h>

namespace {

ssize_t ReadSource(void* handle, void* buffer, size_t bytes) {
    auto* s = static_cast<Mp3StreamDecoder::Source*>(handle);
    // Since pos never exceeds size, the subtraction cannot wrap. With 100 bytes left and 4096
    // asked for, n is 100; the next call returns 0, which the library takes as end of data.
    const size_t n = bytes < s->size - s->pos ? bytes : s->size - s->pos;
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return static_cast<ssize_t>(n);
}

off_t SeekSource(void* handle, off_t offset, int whence) {
    auto* s = static_cast<Mp3StreamDecoder::Source*>(handle);
    off_t base = whence == SEEK_CUR   ? static_cast<off_t>(s->pos)
                 : whence == SEEK_END ? static_cast<off_t>(s->size)
                                      : 0;
    const off_t target = base + offset;
    // A target equal to size is allowed, so seeking to the end works and the next read yields 0
    // bytes.
    if (target < 0 || target > static_cast<off_t>(s->size)) return -1;
    s->pos = static_cast<size_t>(target);
    return target;
}

bool InitLibrary() {
    // The static runs the library's initialisation once and keeps its result, so a failure also
    // holds for later calls.
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

} // namespace

std::unique_ptr<Mp3StreamDecoder> Mp3StreamDecoder::Open(const uint8_t* data, size_t size) {
    if (!data || size == 0 || !InitLibrary()) return nullptr;
    auto decoder = std::unique_ptr<Mp3StreamDecoder>(new Mp3StreamDecoder());
    int error = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &error);
    if (!mh) return nullptr;
    // Stored before the next steps that can fail, so each early return below frees the handle
    // through the destructor.
    decoder->mHandle = mh;
    decoder->mSource = Source{data, size, 0};
    // Damaged input must not print to the console nor make the decoder search forever.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, 4096, 0.0);
    mpg123_format_none(mh);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(mh, &ReadSource, &SeekSource, nullptr) != MPG123_OK) return nullptr;
    if (mpg123_open_handle(mh, &decoder->mSource) != MPG123_OK) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) return nullptr;
    if ((channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16 || rate <= 0) return nullptr;
    // Later format changes are refused: keep the first one.
    mpg123_format_none(mh);
    mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16);
    decoder->mChannels = channels;
    decoder->mRate = static_cast<uint32_t>(rate);
    const off_t length = mpg123_length(mh);
    // A length of 0 stands for unknown, which makes Seek skip its range check.
    decoder->mFrames = length > 0 ? static_cast<uint64_t>(length) : 0;
    return decoder;
}

Mp3StreamDecoder::~Mp3StreamDecoder() {
    if (mHandle) {
        mpg123_close(mHandle);
        mpg123_delete(mHandle);
    }
}

int Mp3StreamDecoder::Decode(int16_t* out, int frames) {
    const size_t frameBytes = static_cast<size_t>(mChannels) * 2;
    unsigned char* dest = reinterpret_cast<unsigned char*>(out);
    const size_t wanted = static_cast<size_t>(frames) * frameBytes;
    size_t done = 0;
    int idle = 0;
    while (done < wanted) {
        size_t got = 0;
        const int result = mpg123_read(mHandle, dest + done, wanted - done, &got);
        // Counted before the result is looked at, because a read can deliver its last bytes
        // together with MPG123_DONE.
        done += got;
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            // A read that makes no progress several times over means damaged data.
            idle = got ? 0 : idle + 1;
            // The ninth fruitless read in a row ends the call; one that delivers bytes resets the
            // count.
            if (idle > 8) break;
            continue;
        }
        break; // MPG123_DONE or an error
    }
    return static_cast<int>(done / frameBytes);
}

bool Mp3StreamDecoder::Seek(uint64_t frame) {
    if (mFrames && frame > mFrames) return false;
    return mpg123_seek(mHandle, static_cast<off_t>(frame), SEEK_SET) >= 0;
}
