#include "sound/DSoundManager.h"

#include "base/PakInterface.h"
#include "base/Utilities.h"
#include "platform/win32/LooseFile.h"
#include "platform/win32/WinBase.h"
#include "sound/DSoundInstance.h"
#include "sound/WaveOutVolume.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <tremor/ivorbisfile.h>
#include <vector>

namespace {

// "dsound.dll" is built in: it must be known before the application loads it at start-up.
const bool kDirectSoundRegistered = (RegisterDirectSoundModule(), true);

constexpr DWORD kSecondaryFlags = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY |
                                  DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;

const char* DirectSoundErrorName(HRESULT result) {
    if (result == DSERR_OUTOFMEMORY) return "DSERR_OUTOFMEMORY";
    if (result == DSERR_INVALIDPARAM) return "DSERR_INVALIDPARAM";
    if (result == DSERR_ALLOCATED) return "DSERR_ALLOCATED";
    if (result == DSERR_INVALIDCALL) return "DSERR_INVALIDCALL";
    if (result == DSERR_UNINITIALIZED) return "DSERR_UNINITIALIZED";
    return "unknown DirectSound error";
}

// Closes a pack-aware file on every way out.
class PakFileCloser {
public:
    explicit PakFileCloser(PakFileHandle* handle) : mHandle(handle) {}
    ~PakFileCloser() { Close(); }
    PakFileCloser(const PakFileCloser&) = delete;
    PakFileCloser& operator=(const PakFileCloser&) = delete;
    PakFileHandle* Get() const { return mHandle; }
    void Close() {
        if (mHandle) PakFile::Close(mHandle);
        mHandle = nullptr;
    }
    // Hands the handle to someone who closes it.
    PakFileHandle* Take() {
        PakFileHandle* h = mHandle;
        mHandle = nullptr;
        return h;
    }

private:
    PakFileHandle* mHandle;
};

bool ReadBytes(PakFileHandle* file, void* buffer, size_t bytes) {
    if (bytes == 0) return true;
    return PakFile::Read(buffer, 1, static_cast<int>(bytes), file) == static_cast<int>(bytes);
}

bool ReadLe16(PakFileHandle* file, uint32_t* value) {
    uint8_t b[2];
    if (!ReadBytes(file, b, 2)) return false;
    *value = b[0] | (b[1] << 8);
    return true;
}

bool ReadLe32(PakFileHandle* file, uint32_t* value) {
    uint8_t b[4];
    if (!ReadBytes(file, b, 4)) return false;
    *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ReadBe32(PakFileHandle* file, uint32_t* value) {
    uint8_t b[4];
    if (!ReadBytes(file, b, 4)) return false;
    *value = (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return true;
}

// The file's size; the position is left at the start.
long FileSize(PakFileHandle* file) {
    if (PakFile::Seek(file, 0, SEEK_END) != 0) return -1;
    const long size = PakFile::Tell(file);
    if (PakFile::Seek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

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

// Ogg callbacks over the pack-aware file functions.
size_t OggRead(void* buffer, size_t size, size_t count, void* source) {
    if (!source || size == 0) return 0;
    const int got = PakFile::Read(buffer, static_cast<int>(size), static_cast<int>(count),
                                  static_cast<PakFileHandle*>(source));
    return got > 0 ? static_cast<size_t>(got) : 0;
}
int OggSeek(void* source, ogg_int64_t offset, int whence) {
    if (!source) return -1;
    // Only the low 32 bits of the offset reach the file functions.
    return PakFile::Seek(static_cast<PakFileHandle*>(source), static_cast<long>(static_cast<int32_t>(offset)),
                         whence);
}
int OggClose(void* source) {
    return source ? PakFile::Close(static_cast<PakFileHandle*>(source)) : 0;
}
long OggTell(void* source) {
    return source ? PakFile::Tell(static_cast<PakFileHandle*>(source)) : -1;
}

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// A name whose cache file would land outside the cache folder gets none.
bool ClimbsOut(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

uint64_t GetFileWriteTime(const std::string& path) {
    PakFileCloser file(PakFile::Open(path));
    PakFileHandle* h = file.Get();
    if (!h) return 0;
    FILETIME time{};
    if (h->mEntry) {
        time = h->mEntry->mFileTime;
    } else if (h->mFile) {
        struct stat st {};
        if (fstat(fileno(h->mFile), &st) != 0) return 0;
        time = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

DSoundManager::DSoundManager(HWND window) {
    (void)kDirectSoundRegistered;
    for (double& v : mBaseVolumes)
        v = 1.0;
    if (!window) return;
    // The application loaded "dsound.dll" at start-up; without it sound stays off.
    HMODULE library = GetModuleHandleA("dsound.dll");
    auto create = library
                      ? reinterpret_cast<DirectSoundCreate_Proc>(GetProcAddress(library, "DirectSoundCreate"))
                      : nullptr;
    if (!create || FAILED(create(nullptr, &mDirectSound, nullptr))) {
        mDirectSound = nullptr;
        return;
    }
    if (FAILED(mDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        mDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL);
        return;
    }
    DSBUFFERDESC description{kDSBufferDescSize, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (FAILED(mDirectSound->CreateSoundBuffer(&description, &mPrimaryBuffer, nullptr))) {
        mPrimaryBuffer = nullptr;
        return;
    }
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    mPrimaryBuffer->SetFormat(&format);
}

DSoundManager::~DSoundManager() {
    ReleaseChannels();
    ReleaseSounds();
    if (mPrimaryBuffer) mPrimaryBuffer->Release();
    if (mDirectSound) mDirectSound->Release();
}

bool DSoundManager::Initialized() {
    return mDirectSound != nullptr;
}

int DSoundManager::VolumeToDirectSound(double volume) {
    if (!(volume > 0.0)) return DSBVOLUME_MIN; // also NaN
    if (volume >= 1.0) return 0;               // full level is the most a buffer takes
    const int a = static_cast<int>((std::log10(9.0 * volume + 1.0) - 1.0) * 2333.0);
    if (a < -2000) return DSBVOLUME_MIN;
    return a;
}

double DSoundManager::GetVolume() {
    ScopedLock lock(mLock);
    return mVolume;
}

uint32_t DSoundManager::GetDataSize(int id) {
    if (!ValidId(id)) return 0;
    ScopedLock lock(mLock);
    return mBuffers[id] ? mDataSizes[id] : 0;
}

IDirectSoundBuffer* DSoundManager::GetSourceBuffer(int id) {
    if (!ValidId(id)) return nullptr;
    ScopedLock lock(mLock);
    return mBuffers[id];
}

int DSoundManager::LoadSoundByName(const std::string& name) {
    int id = -1;
    for (;;) {
        {
            ScopedLock lock(mLock);
            int found = -1;
            for (int i = 0; i < kMaxSounds && found < 0; ++i)
                if (!name.empty() && mNames[i] == name) found = i;
            // A name another thread is still loading is answered once that load is over, so
            // an id handed out while it loads is never one whose buffer is still to come.
            if (found >= 0 && !mLoading[found]) return found;
            if (found < 0) {
                // An id another thread is loading into has no buffer yet but is taken.
                for (int i = kMaxSounds - 1; i >= 0 && id < 0; --i)
                    if (!mBuffers[i] && !mLoading[i]) id = i;
                if (id < 0) return -1;
                mLoading[id] = true;
                mNames[id] = name; // at once, so a caller right behind waits for this load
                break;
            }
        }
        Sleep(1);
    }
    const bool loaded = LoadSound(id, name);
    return loaded ? id : -1;
}

bool DSoundManager::LoadSound(int id, const std::string& name) {
    if (!ValidId(id)) return false;
    {
        ScopedLock lock(mLock);
        ReleaseSound(id);
        if (!mDirectSound) {
            mLoading[id] = false;
            return true;
        }
        mNames[id] = name;
        mLoading[id] = true;
    }
    // Decoding runs outside the lock: the main thread keeps playing meanwhile.
    const bool loaded = LoadSoundFiles(id, name);
    ScopedLock lock(mLock);
    mLoading[id] = false;
    return loaded;
}

bool DSoundManager::LoadSoundFiles(int id, const std::string& name) {
    std::string cachePath;
    if (name.size() > 2 && name[0] != '\\' && name[0] != '/' && name[1] != ':' && !ClimbsOut(name)) {
        cachePath = GetDataFolderOverride() + "cached\\" + name + ".wav";
        if (LoadWav(id, cachePath)) return true;
        CreateFolderPath(PathDirectory(cachePath));
    }
    if (LoadWav(id, name + ".wav")) return true;
    if (!LoadOgg(id, name + ".ogg") && !LoadSnd(id, name + ".au")) return false;
    if (!cachePath.empty()) WriteCachedWav(id, cachePath);
    return true;
}

void DSoundManager::ReleaseSound(int id) {
    if (!ValidId(id)) return;
    ScopedLock lock(mLock);
    if (!mBuffers[id]) return;
    // Playing instances hold their own duplicates, which share the PCM and keep it alive.
    mBuffers[id]->Release();
    mBuffers[id] = nullptr;
    mNames[id].clear();
}

void DSoundManager::SetVolume(double volume) {
    ScopedLock lock(mLock);
    mVolume = volume;
    for (DSoundInstance* instance : mInstances)
        if (instance) instance->RehupVolume();
}

bool DSoundManager::SetBaseVolume(int id, double volume) {
    if (!ValidId(id)) return false;
    ScopedLock lock(mLock);
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan) {
    if (!ValidId(id)) return false;
    ScopedLock lock(mLock);
    mBasePans[id] = pan;
    return true;
}

int DSoundManager::FindFreeChannel() {
    const DWORD now = GetTickCount();
    if (now - mLastPurge > 1000) {
        for (DSoundInstance*& instance : mInstances) {
            if (instance && instance->IsReleased()) {
                delete instance;
                instance = nullptr;
            }
        }
        mLastPurge = now;
    }
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!mInstances[i]) return i;
        if (mInstances[i]->IsReleased()) {
            delete mInstances[i];
            mInstances[i] = nullptr;
            return i;
        }
    }
    return -1;
}

SoundInstance* DSoundManager::GetSoundInstance(int id) {
    if (!ValidId(id)) return nullptr;
    ScopedLock lock(mLock);
    const int slot = FindFreeChannel();
    if (slot < 0) return nullptr;
    DSoundInstance* instance;
    if (mDirectSound) {
        if (!mBuffers[id]) return nullptr;
        instance = new DSoundInstance(this, id, mBuffers[id]);
        if (FAILED(instance->GetDuplicateResult())) {
            // A passing shortage must not end the game: this sound is not played.
            std::fprintf(stderr, "Sound %d (%s) not played: %s\n", id, mNames[id].c_str(),
                         DirectSoundErrorName(instance->GetDuplicateResult()));
            delete instance;
            return nullptr;
        }
    } else {
        instance = new DSoundInstance(this, id, nullptr);
    }
    mInstances[slot] = instance;
    instance->SetBasePan(mBasePans[id]);
    instance->SetBaseVolume(mBaseVolumes[id]);
    return instance;
}

SoundInstance* DSoundManager::FindPlayingInstance(int id) {
    if (!ValidId(id)) return nullptr;
    ScopedLock lock(mLock);
    for (DSoundInstance* instance : mInstances)
        if (instance && instance->GetSoundId() == id && instance->IsPlaying()) return instance;
    return nullptr;
}

void DSoundManager::ReleaseSounds() {
    ScopedLock lock(mLock);
    for (IDirectSoundBuffer*& buffer : mBuffers) {
        if (buffer) buffer->Release();
        buffer = nullptr;
    }
}

void DSoundManager::ReleaseChannels() {
    ScopedLock lock(mLock);
    for (DSoundInstance*& instance : mInstances) {
        delete instance;
        instance = nullptr;
    }
}

double DSoundManager::GetMasterVolume() {
    DWORD value = 0;
    ReadWaveOutVolume(&value);
    return value / 65535.0;
}

void DSoundManager::SetMasterVolume(double volume) {
    const double v = volume < 0.0 ? 0.0 : volume > 1.0 ? 1.0 : volume;
    WriteWaveOutVolume(static_cast<DWORD>(v * 65535));
}

void DSoundManager::Flush() {}

void DSoundManager::SetCooperativeWindow(HWND window) {
    if (mDirectSound) mDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL);
}

void DSoundManager::StopAllSounds() {
    ScopedLock lock(mLock);
    for (DSoundInstance* instance : mInstances) {
        if (!instance) continue;
        const bool autoRelease = instance->GetAutoRelease();
        instance->Stop();
        instance->SetAutoRelease(autoRelease);
    }
}

void DSoundManager::StopSound(int id) {
    if (!ValidId(id)) return;
    ScopedLock lock(mLock);
    for (DSoundInstance* instance : mInstances) {
        if (!instance || instance->GetSoundId() != id) continue;
        const bool autoRelease = instance->GetAutoRelease();
        instance->Stop();
        instance->SetAutoRelease(autoRelease);
    }
}

int DSoundManager::GetFreeSoundId() {
    ScopedLock lock(mLock);
    for (int i = 0; i < kMaxSounds; ++i)
        if (!mBuffers[i]) return i;
    return -1;
}

int DSoundManager::GetNumSounds() {
    ScopedLock lock(mLock);
    int count = 0;
    for (IDirectSoundBuffer* buffer : mBuffers)
        if (buffer) ++count;
    return count;
}

// Creates the static buffer the way every reader does, outside the manager's lock.
static IDirectSoundBuffer* CreateStaticBuffer(IDirectSound* directSound, int channels, uint32_t rate,
                                              int bits, uint32_t size) {
    if (!directSound || size == 0) return nullptr;
    // Header values of any size reach here; DirectSound takes only these, and the sums below
    // must not overflow on the others.
    if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < DSBFREQUENCY_MIN ||
        rate > DSBFREQUENCY_MAX)
        return nullptr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = rate;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    format.wBitsPerSample = static_cast<WORD>(bits);
    format.cbSize = 0;
    DSBUFFERDESC description{kDSBufferDescSize, kSecondaryFlags, size, 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(directSound->CreateSoundBuffer(&description, &buffer, nullptr))) return nullptr;
    return buffer;
}

bool DSoundManager::InstallBuffer(int id, int channels, uint32_t rate, int bits, const uint8_t* pcm,
                                  uint32_t size) {
    IDirectSoundBuffer* buffer = CreateStaticBuffer(mDirectSound, channels, rate, bits, size);
    if (!buffer) return false;
    void* region = nullptr;
    DWORD regionBytes = 0;
    if (FAILED(buffer->Lock(0, size, &region, &regionBytes, nullptr, nullptr, 0)) || regionBytes != size) {
        buffer->Release();
        return false;
    }
    std::memcpy(region, pcm, size);
    if (FAILED(buffer->Unlock(region, regionBytes, nullptr, 0))) {
        buffer->Release();
        return false;
    }
    ScopedLock lock(mLock);
    if (mBuffers[id]) mBuffers[id]->Release(); // a load of the same id that finished first
    mBuffers[id] = buffer;
    mDataSizes[id] = size;
    return true;
}

bool DSoundManager::LoadWav(int id, const std::string& path) {
    if (!ValidId(id) || !mDirectSound) return false;
    PakFileCloser file(PakFile::Open(path));
    PakFileHandle* h = file.Get();
    if (!h) return false;
    const long fileSize = FileSize(h);
    char magic[4];
    uint32_t riffSize = 0;
    if (fileSize < 12 || !ReadBytes(h, magic, 4) || std::memcmp(magic, "RIFF", 4) != 0 ||
        !ReadLe32(h, &riffSize) || !ReadBytes(h, magic, 4) || std::memcmp(magic, "WAVE", 4) != 0)
        return false;

    uint32_t channels = 1, rate = 22050, bits = 16;
    uint8_t xorKey = 0;
    long pos = 12;
    while (true) {
        char id4[4];
        uint32_t chunkSize = 0;
        PakFile::Seek(h, pos, SEEK_SET);
        if (!ReadBytes(h, id4, 4) || !ReadLe32(h, &chunkSize)) return false; // no "data" chunk
        const long body = pos + 8;
        // A size running past the end of the file is damage, not a reason to allocate it.
        if (chunkSize > static_cast<uint64_t>(fileSize - body)) return false;
        if (std::memcmp(id4, "fmt ", 4) == 0) {
            uint32_t tag = 0, byteRate = 0, blockAlign = 0;
            if (chunkSize < 16 || !ReadLe16(h, &tag) || !ReadLe16(h, &channels) || !ReadLe32(h, &rate) ||
                !ReadLe32(h, &byteRate) || !ReadLe16(h, &blockAlign) || !ReadLe16(h, &bits))
                return false;
            if (tag != 1) return false;
        } else if (std::memcmp(id4, "dep ", 4) == 0) {
            // The file was made from another one: refused once that one has changed.
            uint32_t nameLength = 0;
            if (!ReadLe16(h, &nameLength) || chunkSize < 2 + nameLength + 8) return false;
            std::string name(nameLength, '\0');
            uint8_t stored[8];
            if (!ReadBytes(h, name.data(), nameLength) || !ReadBytes(h, stored, 8)) return false;
            if (name.size() > 255) name.resize(255);
            // Written as a C string, perhaps with its terminator counted.
            name.resize(std::strlen(name.c_str()));
            uint64_t storedTime = 0;
            for (int i = 7; i >= 0; --i)
                storedTime = (storedTime << 8) | stored[i];
            if (GetFileWriteTime(name) != storedTime) return false;
        } else if (std::memcmp(id4, "xor ", 4) == 0) {
            if (chunkSize < 1 || !ReadBytes(h, &xorKey, 1)) return false;
        } else if (std::memcmp(id4, "data", 4) == 0) {
            IDirectSoundBuffer* buffer = CreateStaticBuffer(mDirectSound, static_cast<int>(channels), rate,
                                                            static_cast<int>(bits), chunkSize);
            if (!buffer) return false;
            void* region = nullptr;
            DWORD regionBytes = 0;
            if (FAILED(buffer->Lock(0, chunkSize, &region, &regionBytes, nullptr, nullptr, 0)) ||
                regionBytes != chunkSize) {
                buffer->Release();
                return false;
            }
            const bool complete = ReadBytes(h, region, chunkSize);
            file.Close();
            if (xorKey != 0) Unscramble(static_cast<uint8_t*>(region), chunkSize, xorKey);
            const bool unlocked = SUCCEEDED(buffer->Unlock(region, regionBytes, nullptr, 0));
            if (!unlocked || !complete) {
                buffer->Release();
                return false;
            }
            ScopedLock lock(mLock);
            if (mBuffers[id]) mBuffers[id]->Release();
            mBuffers[id] = buffer;
            mDataSizes[id] = chunkSize;
            return true;
        }
        // The next chunk starts right after this one's body (no pad byte for odd sizes).
        const long next = body + static_cast<long>(chunkSize);
        if (next <= pos || next >= fileSize) return false;
        pos = next;
    }
}

bool DSoundManager::LoadOgg(int id, const std::string& path) {
    if (!ValidId(id) || !mDirectSound) return false;
    PakFileCloser file(PakFile::Open(path));
    if (!file.Get()) return false;
    OggVorbis_File vorbis;
    ov_callbacks callbacks{&OggRead, &OggSeek, &OggClose, &OggTell};
    if (ov_open_callbacks(file.Get(), &vorbis, nullptr, 0, callbacks) != 0) return false;
    file.Take(); // closed by ov_clear through the close callback from here on

    bool ok = false;
    vorbis_info* info = ov_info(&vorbis, -1);
    const ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
    if (info && frames > 0) {
        const int channels = info->channels;
        const uint32_t rate = static_cast<uint32_t>(info->rate);
        const uint64_t blockAlign = static_cast<uint64_t>(channels) * 2;
        const uint64_t size = frames <= DSBSIZE_MAX ? static_cast<uint64_t>(frames) * blockAlign : ~0ull;
        if (channels >= 1 && channels <= 2 && size <= DSBSIZE_MAX) {
            // The stream's stated length is only a claim: memory grows with what really
            // decodes, never beyond the claim.
            std::vector<uint8_t> pcm;
            try {
                pcm.reserve(static_cast<size_t>(size < (1u << 20) ? size : (1u << 20)));
                uint64_t remaining = size;
                char chunk[16384];
                while (remaining > 0) {
                    int bitstream = 0;
                    const int want = static_cast<int>(remaining < sizeof chunk ? remaining : sizeof chunk);
                    const long got = ov_read(&vorbis, chunk, want, &bitstream);
                    if (got <= 0) break;
                    pcm.insert(pcm.end(), chunk, chunk + got);
                    remaining -= static_cast<uint64_t>(got);
                }
                ok = remaining == 0 &&
                     InstallBuffer(id, channels, rate, 16, pcm.data(), static_cast<uint32_t>(size));
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    ov_clear(&vorbis);
    return ok;
}

bool DSoundManager::LoadSnd(int id, const std::string& path) {
    if (!ValidId(id) || !mDirectSound) return false;
    PakFileCloser file(PakFile::Open(path));
    PakFileHandle* h = file.Get();
    if (!h) return false;
    const long fileSize = FileSize(h);
    char magic[4];
    uint32_t offset = 0, dataSize = 0, encoding = 0, rate = 0, channels = 0;
    if (fileSize < 24 || !ReadBytes(h, magic, 4) || std::memcmp(magic, ".snd", 4) != 0 ||
        !ReadBe32(h, &offset) || !ReadBe32(h, &dataSize) || !ReadBe32(h, &encoding) || !ReadBe32(h, &rate) ||
        !ReadBe32(h, &channels))
        return false;
    if (offset < 24 || offset > static_cast<uint64_t>(fileSize)) return false;
    const uint64_t available = static_cast<uint64_t>(fileSize) - offset;
    // All ones is the format's "size unknown": the data runs to the end of the file.
    if (dataSize == 0xFFFFFFFFu) dataSize = static_cast<uint32_t>(available);
    if (dataSize == 0 || dataSize > available) return false;
    int bits;
    if (encoding == 1)
        bits = 16;
    else if (encoding == 2)
        bits = 8;
    else
        return false;
    const uint64_t pcmSize = static_cast<uint64_t>(bits) * dataSize / 8;
    if (pcmSize > DSBSIZE_MAX) return false;

    std::vector<uint8_t> data(dataSize);
    if (PakFile::Seek(h, static_cast<long>(offset), SEEK_SET) != 0) return false;
    const bool complete = ReadBytes(h, data.data(), dataSize);
    file.Close();
    if (!complete) return false;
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
    return InstallBuffer(id, static_cast<int>(channels), rate, bits, pcm.data(),
                         static_cast<uint32_t>(pcmSize));
}

bool DSoundManager::WriteCachedWav(int id, const std::string& path) {
    if (path.empty() || !ValidId(id)) return false;
    IDirectSoundBuffer* buffer;
    uint32_t size;
    {
        ScopedLock lock(mLock);
        buffer = mBuffers[id];
        size = mDataSizes[id];
        if (!buffer) return false;
        buffer->AddRef(); // kept while the file is written outside the lock
    }
    WAVEFORMATEX format{};
    void* region = nullptr;
    DWORD regionBytes = 0;
    bool ok = false;
    if (SUCCEEDED(buffer->GetFormat(&format, sizeof(format), nullptr)) &&
        SUCCEEDED(buffer->Lock(0, size, &region, &regionBytes, nullptr, nullptr, 0))) {
        if (FILE* out = LooseFile::Open(path, "wb")) {
            const uint32_t blockAlign = format.nChannels * format.wBitsPerSample / 8;
            std::vector<uint8_t> header;
            header.insert(header.end(), {'R', 'I', 'F', 'F'});
            PutLe32(header, size + 36);
            header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
            PutLe32(header, 16);
            PutLe16(header, 1);
            PutLe16(header, format.nChannels);
            PutLe32(header, format.nSamplesPerSec);
            PutLe32(header, format.nSamplesPerSec * blockAlign);
            PutLe16(header, blockAlign);
            PutLe16(header, format.wBitsPerSample);
            header.insert(header.end(), {'d', 'a', 't', 'a'});
            PutLe32(header, size);
            // A short write (a full disk) is a failure; the short file is refused when read,
            // since its header names more data than follows.
            ok = std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
                 std::fwrite(region, 1, regionBytes, out) == regionBytes;
            ok = std::fclose(out) == 0 && ok;
        }
        ok = SUCCEEDED(buffer->Unlock(region, regionBytes, nullptr, 0)) && ok;
    }
    buffer->Release();
    return ok;
}
