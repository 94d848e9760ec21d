#include "sound/SoundFileReaders.h"

#include "platform/dsound/DSound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <tremor/ivorbisfile.h>

namespace {

// The most PCM one sound buffer takes; a longer stream is refused before any of it is
// decoded.
constexpr uint64_t kMaxPcmBytes = DSBSIZE_MAX;

// Reads from a byte range; every read fails, reading nothing, when fewer bytes are left.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}
    void Seek(size_t pos) { mPos = std::min(pos, mSize); }
    bool Bytes(void* out, size_t count) {
        if (count > mSize - mPos) return false;
        if (count > 0) std::memcpy(out, mBytes + mPos, count);
        mPos += count;
        return true;
    }
    bool Le16(uint32_t* value) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        *value = b[0] | (b[1] << 8);
        return true;
    }
    bool Le32(uint32_t* value) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    bool Be32(uint32_t* value) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        *value = (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        return true;
    }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPos = 0;
};

// "xor " chunks: a non-zero key scrambles every sample byte as byte ^ key.
void Unscramble(uint8_t* bytes, size_t size, uint8_t key) {
    for (size_t i = 0; i < size; ++i)
        bytes[i] ^= key;
}

// Sun audio 8-bit mu-law to 16-bit PCM. The magnitude rows are the loader's own table; the
// two loudest codes (0x00 and 0x80) continue the last row (0x9EE0 - u * 256), so they give
// -31616 and +31616 like their neighbours' progression, not a near-silent value.
int16_t MuLawToPcm(uint8_t b) {
    const int s = b >= 0x80 ? 1 : -1;
    const int u = b | 0x80;
    int m;
    if (u >= 0xF0)
        m = (0xFF - u) * 2;
    else if (u >= 0xE0)
        m = (0xF7 - u) * 4;
    else if (u >= 0xD0)
        m = (0xEB - u) * 8;
    else if (u >= 0xC0)
        m = (0xDD - u) * 16;
    else if (u >= 0xB0)
        m = (0xCE - u) * 32;
    else if (u >= 0xA0)
        m = 0x2FA0 - u * 64;
    else if (u >= 0x90)
        m = 0x5760 - u * 128;
    else
        m = 0x9EE0 - u * 256; // 0x80..0x8F
    return static_cast<int16_t>(s * m * 4);
}

// The Ogg decoder's file callbacks over the bytes in memory.
struct MemoryFile {
    const uint8_t* bytes;
    size_t size;
    size_t pos = 0; // never past size
};

size_t OggRead(void* buffer, size_t size, size_t count, void* source) {
    auto* file = static_cast<MemoryFile*>(source);
    if (!file || size == 0) return 0;
    const size_t whole = std::min(count, (file->size - file->pos) / size);
    if (whole == 0) return 0; // also an empty file, whose bytes may be null
    std::memcpy(buffer, file->bytes + file->pos, whole * size);
    file->pos += whole * size;
    return whole;
}
int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(source);
    if (!file) return -1;
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(file->pos);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(file->size);
    else if (whence != SEEK_SET)
        return -1;
    if (offset < -base) return -1;
    // Past the end reads nothing, as a packed file's does.
    const ogg_int64_t target = base + offset;
    file->pos = target >= static_cast<ogg_int64_t>(file->size) ? file->size : static_cast<size_t>(target);
    return 0;
}
int OggClose(void*) {
    return 0;
}
long OggTell(void* source) {
    return source ? static_cast<long>(static_cast<MemoryFile*>(source)->pos) : -1;
}

} // namespace

bool ReadWav(const uint8_t* bytes, size_t size, DecodedSound* sound,
             std::vector<WavDependency>* dependencies) {
    ByteReader in(bytes, size);
    char magic[4];
    uint32_t riffSize = 0;
    if (size < 12 || !in.Bytes(magic, 4) || std::memcmp(magic, "RIFF", 4) != 0 || !in.Le32(&riffSize) ||
        !in.Bytes(magic, 4) || std::memcmp(magic, "WAVE", 4) != 0)
        return false;

    uint32_t channels = 1, rate = 22050, bits = 16;
    uint8_t xorKey = 0;
    size_t pos = 12;
    while (true) {
        char id4[4];
        uint32_t chunkSize = 0;
        in.Seek(pos);
        if (!in.Bytes(id4, 4) || !in.Le32(&chunkSize)) return false; // no "data" chunk
        const size_t body = pos + 8;
        // A size running past the end of the file is damage, not a reason to allocate it.
        if (chunkSize > size - body) return false;
        if (std::memcmp(id4, "fmt ", 4) == 0) {
            uint32_t tag = 0, byteRate = 0, blockAlign = 0;
            if (chunkSize < 16 || !in.Le16(&tag) || !in.Le16(&channels) || !in.Le32(&rate) ||
                !in.Le32(&byteRate) || !in.Le16(&blockAlign) || !in.Le16(&bits))
                return false;
            if (tag != 1) return false;
        } else if (std::memcmp(id4, "dep ", 4) == 0) {
            uint32_t nameLength = 0;
            if (!in.Le16(&nameLength) || chunkSize < 2 + nameLength + 8) return false;
            std::string name(nameLength, '\0');
            uint8_t stored[8];
            if (!in.Bytes(name.data(), nameLength) || !in.Bytes(stored, 8)) return false;
            if (name.size() > 255) name.resize(255);
            // Written as a C string, perhaps with its terminator counted.
            name.resize(std::strlen(name.c_str()));
            uint64_t storedTime = 0;
            for (int i = 7; i >= 0; --i)
                storedTime = (storedTime << 8) | stored[i];
            if (dependencies) dependencies->push_back(WavDependency{std::move(name), storedTime});
        } else if (std::memcmp(id4, "xor ", 4) == 0) {
            if (chunkSize < 1 || !in.Bytes(&xorKey, 1)) return false;
        } else if (std::memcmp(id4, "data", 4) == 0) {
            if (chunkSize == 0) return false;
            sound->channels = static_cast<int>(channels);
            sound->rate = rate;
            sound->bits = static_cast<int>(bits);
            sound->pcm.assign(bytes + body, bytes + body + chunkSize);
            if (xorKey != 0) Unscramble(sound->pcm.data(), sound->pcm.size(), xorKey);
            return true;
        }
        // The next chunk starts right after this one's body (no pad byte for odd sizes).
        const size_t next = body + chunkSize;
        if (next <= pos || next >= size) return false;
        pos = next;
    }
}

bool ReadOgg(const uint8_t* bytes, size_t size, DecodedSound* sound) {
    MemoryFile file{bytes, size};
    OggVorbis_File vorbis;
    ov_callbacks callbacks{&OggRead, &OggSeek, &OggClose, &OggTell};
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0) return false;

    bool ok = false;
    vorbis_info* info = ov_info(&vorbis, -1);
    const ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
    if (info && frames > 0) {
        const int channels = info->channels;
        const uint64_t blockAlign = static_cast<uint64_t>(channels) * 2;
        const uint64_t total = frames <= static_cast<ogg_int64_t>(kMaxPcmBytes)
                                   ? static_cast<uint64_t>(frames) * blockAlign
                                   : ~0ull;
        if (channels >= 1 && channels <= 2 && total <= kMaxPcmBytes) {
            // The stream's stated length is only a claim: memory grows with what really
            // decodes, never beyond the claim.
            std::vector<uint8_t> pcm;
            try {
                pcm.reserve(static_cast<size_t>(std::min<uint64_t>(total, 1u << 20)));
                uint64_t remaining = total;
                char chunk[16384];
                while (remaining > 0) {
                    int bitstream = 0;
                    const int want = static_cast<int>(std::min<uint64_t>(remaining, sizeof chunk));
                    const long got = ov_read(&vorbis, chunk, want, &bitstream);
                    if (got <= 0) break;
                    pcm.insert(pcm.end(), chunk, chunk + got);
                    remaining -= static_cast<uint64_t>(got);
                }
                if (remaining == 0) {
                    sound->channels = channels;
                    sound->rate = static_cast<uint32_t>(info->rate);
                    sound->bits = 16;
                    sound->pcm = std::move(pcm);
                    ok = true;
                }
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    ov_clear(&vorbis);
    return ok;
}

bool ReadSnd(const uint8_t* bytes, size_t size, DecodedSound* sound) {
    ByteReader in(bytes, size);
    char magic[4];
    uint32_t offset = 0, dataSize = 0, encoding = 0, rate = 0, channels = 0;
    if (size < 24 || !in.Bytes(magic, 4) || std::memcmp(magic, ".snd", 4) != 0 || !in.Be32(&offset) ||
        !in.Be32(&dataSize) || !in.Be32(&encoding) || !in.Be32(&rate) || !in.Be32(&channels))
        return false;
    if (offset < 24 || offset > size) return false;
    const uint64_t available = size - offset;
    // All ones is the format's "size unknown": the data runs to the end of the file.
    if (dataSize == 0xFFFFFFFFu) dataSize = static_cast<uint32_t>(std::min<uint64_t>(available, 0xFFFFFFFFu));
    if (dataSize == 0 || dataSize > available) return false;
    int bits;
    if (encoding == 1)
        bits = 16;
    else if (encoding == 2)
        bits = 8;
    else
        return false;
    const uint64_t pcmSize = static_cast<uint64_t>(bits) * dataSize / 8;
    if (pcmSize > kMaxPcmBytes) return false;

    const uint8_t* data = bytes + offset;
    std::vector<uint8_t> pcm(static_cast<size_t>(pcmSize));
    if (encoding == 2) {
        // The format's 8-bit data is signed; the buffer plays 8-bit data unsigned.
        for (size_t i = 0; i < dataSize; ++i)
            pcm[i] = data[i] ^ 0x80;
    } else {
        for (size_t i = 0; i < dataSize; ++i) {
            const int16_t s = MuLawToPcm(data[i]);
            pcm[i * 2] = static_cast<uint8_t>(s & 0xFF);
            pcm[i * 2 + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
        }
    }
    sound->channels = static_cast<int>(channels);
    sound->rate = rate;
    sound->bits = bits;
    sound->pcm = std::move(pcm);
    return true;
}
