/*
 * Keeps the loaded sounds by id and the instances that play them in a fixed set of slots. Loading
 * tries a cached file and then the source formats, decodes to PCM and installs a filled
 * DirectSound buffer; GetSoundInstance duplicates that buffer into a free slot and applies the
 * id's base volume and pan. One lock guards these tables, while reading and decoding run outside
 * it, with a loading flag to keep an id taken. Without a DirectSound device, loads report success
 * and instances are silent, so callers need no separate path.
 */
#include "sound/DSoundManager.h"

#include "base/PakInterface.h"
#include "base/Utilities.h"
#include "platform/win32/LooseFile.h"
#include "platform/win32/WinBase.h"
#include "sound/DSoundInstance.h"
#include "sound/SoundFileReaders.h"
#include "sound/WaveOutVolume.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

// "dsound.dll" is built in: it must be known before the application loads it at start-up.
const bool kDirectSoundRegistered = (RegisterDirectSoundModule(), true);

// Duplicates take over these abilities from the source buffer. DirectSound refuses volume, pan and
// frequency changes on a buffer created without the matching control flag, and global focus keeps
// sounds audible while another window is active.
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
    // Clearing the handle makes a second call harmless, so the destructor does nothing after an
    // early Close.
    void Close() {
        if (mHandle) PakFile::Close(mHandle);
        mHandle = nullptr;
    }

private:
    PakFileHandle* mHandle;
};

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
// Low half first: 44100, which is 0xAC44, is written as the bytes 44 AC 00 00.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// A name whose cache file would land outside the cache folder gets none.
bool ClimbsOut(const std::string& name) {
    // Compares each part between slashes of either kind with "..": "a/../b" is caught, while
    // "a..b" is not, because there the dots are only a piece of a name.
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

// Takes the recorded time for a file in a pack and asks the file system for a loose one, both as a
// 64-bit FILETIME value. The result is 0 when the file cannot be opened or queried. LoadWav
// compares it for equality with a stored time.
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
    // Each early return leaves a usable object. While mDirectSound is null the manager runs
    // silently; a failure further down only costs the primary buffer or its format.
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
    // DirectSound lets the primary format be set only at priority level or above, so at normal
    // level the rest is skipped.
    if (FAILED(mDirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        mDirectSound->SetCooperativeLevel(window, DSSCL_NORMAL);
        return;
    }
    // A primary buffer must be described with size 0 and no format; its format is set separately
    // below.
    DSBUFFERDESC description{kDSBufferDescSize, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (FAILED(mDirectSound->CreateSoundBuffer(&description, &mPrimaryBuffer, nullptr))) {
        mPrimaryBuffer = nullptr;
        return;
    }
    // Stereo with 16 bits takes 2 * 16 / 8 = 4 bytes per frame, and 44100 * 4 gives the 176400
    // bytes per second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    mPrimaryBuffer->SetFormat(&format);
}

DSoundManager::~DSoundManager() {
    // Duplicates go first, then the source buffers, and the device that made them last.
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
    // Gives hundredths of a decibel on a logarithmic curve: 0.5 becomes -605. At 0.01 the result
    // is -2245, below the cut at -2000, so the sound is treated as silent.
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
    // The stored size outlives its buffer, so it is reported only while there is one.
    return mBuffers[id] ? mDataSizes[id] : 0;
}

IDirectSoundBuffer* DSoundManager::GetSourceBuffer(int id) {
    if (!ValidId(id)) return nullptr;
    ScopedLock lock(mLock);
    // No reference is added, so the pointer is good only until the id is released or loaded again.
    return mBuffers[id];
}

// Returns the id that already has this name, waits if that id is still loading, or else reserves a
// free id and loads into it. The result is -1 when no id is free or the load fails.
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
            // The search runs from the top down, while GetFreeSoundId counts from 0 up. The id is
            // flagged and named under the same lock, so no other thread can pick it in between.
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
        // The inner scope has dropped the lock by now, so the loading thread can finish; then the
        // names are searched afresh.
        Sleep(1);
    }
    const bool loaded = LoadSound(id, name);
    return loaded ? id : -1;
}

bool DSoundManager::LoadSound(int id, const std::string& name) {
    if (!ValidId(id)) return false;
    {
        ScopedLock lock(mLock);
        // ReleaseSound takes the same lock again, so this too relies on a lock that one thread may
        // enter twice.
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
    // The flag falls only after the buffer has been installed, so a thread waiting in
    // LoadSoundByName does not get the id too early.
    ScopedLock lock(mLock);
    mLoading[id] = false;
    return loaded;
}

bool DSoundManager::LoadSoundFiles(int id, const std::string& name) {
    std::string cachePath;
    // Only a relative name gets a cache file: "sounds\bell" maps to "cached\sounds\bell.wav" under
    // the data folder. Names starting with a slash, with a drive letter or with a ".." part go
    // without. The length test comes first, so name[1] exists.
    if (name.size() > 2 && name[0] != '\\' && name[0] != '/' && name[1] != ':' && !ClimbsOut(name)) {
        cachePath = GetDataFolderOverride() + "cached\\" + name + ".wav";
        if (LoadWav(id, cachePath)) return true;
        CreateFolderPath(PathDirectory(cachePath));
    }
    if (LoadWav(id, name + ".wav")) return true;
    // Only a sound decoded from .ogg or .au is cached, since a .wav was accepted above. A cache
    // that cannot be written does not matter here, because the sound is already loaded.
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
    // Makes the id free again. The base volume and pan set for it remain and apply to whatever is
    // loaded there next.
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
    // Read when an instance is created, so sounds already handed out keep their old base volume.
    // The base pan below works the same way.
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
    // At most about once a second all finished slots are emptied. The scan below stops at the
    // first free slot, so without this sweep finished duplicates in later slots could be kept for
    // a long time.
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
        // IsReleased also releases an auto-release sound that has ended, so such a slot can be
        // reused at once. The caller must hold mLock.
        if (mInstances[i]->IsReleased()) {
            delete mInstances[i];
            mInstances[i] = nullptr;
            return i;
        }
    }
    return -1;
}

// The slot owns the returned instance. Callers finish with Release, not delete, and must then drop
// the pointer, since a later request may delete the object. Null means a bad id, no free slot, no
// buffer or a failed duplication.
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
    // Stored only once the duplication has succeeded, so a failed instance does not occupy a slot.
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
        // Deletes instances even if they are playing, so pointers handed out earlier are dead
        // after this.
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
    // Held to 0..1 before scaling: 1.0 gives 65535, 0.5 gives 32767, and 1.5 is treated as 1.0.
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
        // Stop clears the auto-release flag, so it is saved and put back. Without that, a stopped
        // sound nobody releases by hand would hold its slot for good.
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
        // The flag is kept across Stop for the same reason as in StopAllSounds.
        const bool autoRelease = instance->GetAutoRelease();
        instance->Stop();
        instance->SetAutoRelease(autoRelease);
    }
}

int DSoundManager::GetFreeSoundId() {
    ScopedLock lock(mLock);
    // Reserves nothing: the same id comes back until a buffer is installed in it.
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
    // Without samples there is no buffer, so a file that decodes to nothing counts as a failed
    // load.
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
    // Bytes per frame: mono with 8 bits gives 1, and at 22050 frames a second the next line gives
    // 22050 bytes.
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    format.wBitsPerSample = static_cast<WORD>(bits);
    format.cbSize = 0;
    DSBUFFERDESC description{kDSBufferDescSize, kSecondaryFlags, size, 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(directSound->CreateSoundBuffer(&description, &buffer, nullptr))) return nullptr;
    return buffer;
}

// The new buffer is filled completely before it goes into the table, so other threads see either
// the old state or a finished sound, and a failure leaves the table unchanged.
bool DSoundManager::InstallBuffer(int id, const DecodedSound& sound) {
    if (sound.pcm.size() > DSBSIZE_MAX) return false;
    const auto size = static_cast<uint32_t>(sound.pcm.size());
    IDirectSoundBuffer* buffer =
        CreateStaticBuffer(mDirectSound, sound.channels, sound.rate, sound.bits, size);
    if (!buffer) return false;
    void* region = nullptr;
    DWORD regionBytes = 0;
    // The lock starts at 0 and covers the whole buffer, so it cannot wrap and needs no second
    // region. A shorter region is refused because the copy below writes size bytes.
    if (FAILED(buffer->Lock(0, size, &region, &regionBytes, nullptr, nullptr, 0)) || regionBytes != size) {
        buffer->Release();
        return false;
    }
    std::memcpy(region, sound.pcm.data(), size);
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
    std::vector<uint8_t> file;
    DecodedSound sound;
    std::vector<WavDependency> dependencies;
    if (!PakFile::ReadWholeFile(path, &file) || !ReadWav(file.data(), file.size(), &sound, &dependencies))
        return false;
    // A file made from another one is refused once that one has changed.
    for (const WavDependency& dependency : dependencies)
        if (GetFileWriteTime(dependency.name) != dependency.writeTime) return false;
    // Assigning a new vector frees the file's bytes, where clear() would keep the capacity. They
    // are gone before the sound buffer is created, which keeps peak memory down.
    file = std::vector<uint8_t>();
    return InstallBuffer(id, sound);
}

bool DSoundManager::LoadOgg(int id, const std::string& path) {
    if (!ValidId(id) || !mDirectSound) return false;
    std::vector<uint8_t> file;
    DecodedSound sound;
    if (!PakFile::ReadWholeFile(path, &file) || !ReadOgg(file.data(), file.size(), &sound)) return false;
    file = std::vector<uint8_t>();
    return InstallBuffer(id, sound);
}

bool DSoundManager::LoadSnd(int id, const std::string& path) {
    if (!ValidId(id) || !mDirectSound) return false;
    std::vector<uint8_t> file;
    DecodedSound sound;
    if (!PakFile::ReadWholeFile(path, &file) || !ReadSnd(file.data(), file.size(), &sound)) return false;
    file = std::vector<uint8_t>();
    return InstallBuffer(id, sound);
}

// Takes the samples back from the installed buffer instead of the decoder, so it can run only
// after a successful load.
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
            // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format
            // chunk and 8 for the data header make 36. With 1000 bytes of samples it is 1036, in a
            // file of 1044.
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
            // fclose stands first so that the file is closed even after a failed write; its own
            // result counts because buffered data may only reach the disk now.
            ok = std::fclose(out) == 0 && ok;
        }
        // Unlock also stands before ok, so it runs whether or not the file was written.
        ok = SUCCEEDED(buffer->Unlock(region, regionBytes, nullptr, 0)) && ok;
    }
    buffer->Release();
    return ok;
}
