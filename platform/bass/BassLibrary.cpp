// The music library's entry points. One process-wide state, guarded by one mutex, because
// loader threads load and free voices while the main thread plays music. Lock order: this
// library's mutex, then the output's lock; the mixer holds only the output's lock.
//
// Choices of this library (the program leaves them open):
// - every device number plays on the one shared output; Init and Free, Start and Stop are
//   counted, because the program opens the library once for music and once for voices;
// - volumes are linear: a channel's volume 0..100, the global volume of its kind 0..10000
//   (BASS_SetConfig 5 music, 6 streams, 4 samples; BASS_SetGlobalVolumes sets them 0..100),
//   the library volume (BASS_SetVolume) 0..100, all multiplied;
// - module amplification 0..100, 50 plays a module as authored, 100 twice as loud;
// - handles count up from 1 and are never reused while the library stays loaded;
// - a stream or module that does not loop stops at its end (state 0), keeping its
//   position; a looping one wraps around;
// - the services the program resolves but never calls (samples, effects, syncs, slides,
//   levels, sample data, plug-ins) are not offered: they fail with BASS_ERROR_NOTAVAIL.

#include "platform/audio/AudioOutput.h"
#include "platform/bass/BassApi.h"
#include "platform/bass/BassChannel.h"
#include "platform/bass/ModuleDecoder.h"
#include "platform/bass/StreamRecognizer.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

// C linkage exports the bare names that the program looks up at run time. No argument types are
// part of such a name, so a mismatch with the typedefs in BassApi.h goes unnoticed by compiler and
// loader.
#define BASS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kVersion = 0x00010000;

// The last error of each calling thread. Kept in a table, not in thread-local storage: this
// library is loaded and unloaded at run time, and the dynamic TLS an unloaded library leaves
// in the threads that used it trips the leak checker's scan of those threads. Only failures
// are stored, and a thread's entry goes on its next success.
class LastErrors {
public:
    void Set(int error) {
        std::lock_guard<std::mutex> lock(mMutex);
        // Success removes the entry, so the table holds only threads whose last recorded result
        // was a failure.
        if (error == BASS_OK) {
            mErrors.erase(std::this_thread::get_id());
            return;
        }
        // Keeps the table from growing with each thread that fails and ends. Live threads lose
        // their entry as well and then read BASS_OK.
        if (mErrors.size() >= 256) mErrors.clear(); // threads that failed and ended
        mErrors[std::this_thread::get_id()] = error;
    }
    int Get() {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mErrors.find(std::this_thread::get_id());
        // No entry means no error. Reading does not clear the code, so asking twice gives the same
        // answer.
        return it == mErrors.end() ? BASS_OK : it->second;
    }

private:
    // The innermost lock: Ok and Fail run while the library's mutex, and often the output's lock,
    // is held. No other lock may be taken under it.
    std::mutex mMutex;
    std::unordered_map<std::thread::id, int> mErrors;
};

LastErrors& Errors() {
    // Built on first use; C++ makes this initialization safe when several threads arrive at once.
    static LastErrors errors;
    return errors;
}

// The process-wide state behind the entry points. The mutex guards the fields, except that the
// mixer reads `started` without it, which is why that one is atomic. The map owns the channels,
// while the output only holds plain pointers to them, so a channel must leave the output before it
// is destroyed.
struct Library {
    Library() : output(AudioOutput::Shared()) {}
    ~Library() {
        // Unloading with channels left: the output must never call into unmapped code.
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& entry : channels)
            output.RemoveSource(entry.second.get());
        channels.clear();
        // One Release is enough whatever the count, because only the first Init acquired the
        // output.
        if (initCount > 0) output.Release();
    }

    float GainFor(BassChannel::Kind kind) const {
        // With a music volume of 5000 and a library volume of 50, a module gets 0.5 * 50 / 100 =
        // 0.25.
        const uint32_t global = kind == BassChannel::Kind::Module ? musicVolume : streamVolume;
        return global / 10000.0f * libraryVolume / 100.0f;
    }
    // With the library's mutex held.
    void ApplyGains() {
        // MixInto reads these gains under the output's lock. Taking it here, after the library's
        // mutex, keeps the lock order.
        AudioOutputLock outputLock(output);
        for (auto& entry : channels)
            entry.second->SetGlobalGain(GainFor(entry.second->GetKind()));
    }

    AudioOutput& output;
    std::mutex mutex;
    int initCount = 0;
    int startCount = 0;
    // Each channel holds a pointer to this flag, so one store holds or resumes them all without a
    // walk through the map.
    std::atomic<bool> started{false};
    uint32_t bufferLength = 500;
    uint32_t musicVolume = 10000;
    uint32_t streamVolume = 10000;
    // Stored and reported back, but GainFor does not use it: no channel is of the sample kind.
    uint32_t sampleVolume = 10000;
    uint32_t libraryVolume = 100;
    BASSHANDLE nextHandle = 1;
    std::map<BASSHANDLE, std::unique_ptr<BassChannel>> channels;
#ifdef BW_BASS_RECORDING
    std::string calls;
    std::string taken;
#endif
};

Library& Lib() {
    static Library library;
    return library;
}

// The returned 0 serves as false, as an empty handle and as "none", so callers can return it
// directly. Entry points where 0 is a valid answer return all ones themselves.
int Fail(int error) {
    Errors().Set(error);
    return 0;
}

// Callers that return a value of their own still call this, because it clears the thread's last
// error.
int Ok() {
    Errors().Set(BASS_OK);
    return 1;
}

#ifdef BW_BASS_RECORDING
// The recording variant logs every call, one line each, for tests of the exact sequences.
__attribute__((format(printf, 1, 2))) void Record(const char* format, ...) {
    // A longer line is cut to 255 characters plus the terminator.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // std::mutex is not recursive, so an entry point has to call RECORD before it takes the
    // library's mutex; the other way round it would deadlock.
    std::lock_guard<std::mutex> lock(Lib().mutex);
    Lib().calls += line;
    Lib().calls += '\n';
}
#define RECORD(...) Record(__VA_ARGS__)
#else
// Takes the arguments without using them, so parameters that are only logged still count as used
// and the RECORD lines are compiled in both variants.
template <typename... Args> inline void RecordNothing(const char*, const Args&...) {}
#define RECORD(...) RecordNothing(__VA_ARGS__)
#endif

// Runs `action` on the channel with the output's lock held; a missing handle fails.
template <typename Action> int WithChannel(BASSHANDLE handle, Action action) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    auto it = lib.channels.find(handle);
    if (it == lib.channels.end()) return Fail(BASS_ERROR_HANDLE);
    AudioOutputLock outputLock(lib.output);
    return action(*it->second);
}

BASSBOOL InitLibrary() {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Only the step from 0 to 1 acquires the output. Two Inits therefore need two BASS_Free calls
    // before it is released.
    if (lib.initCount++ == 0) lib.output.Acquire();
    return Ok();
}

BASSHANDLE AddChannel(BassChannel::Kind kind, std::unique_ptr<BassDecoder> decoder, uint32_t flags) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Tested again although the loaders have already checked: they parse without the lock, and
    // another thread may have made the last BASS_Free meanwhile. The decoder is then destroyed
    // with the failed call.
    if (lib.initCount == 0) return Fail(BASS_ERROR_INIT);
    auto channel = std::make_unique<BassChannel>(kind, std::move(decoder), flags, &lib.started);
    // Later volume changes reach only channels in the map, so a new one is given the current gain
    // here. It is silent until BASS_ChannelPlay hands it to the output.
    channel->SetGlobalGain(lib.GainFor(kind));
    const BASSHANDLE handle = lib.nextHandle++;
    lib.channels[handle] = std::move(channel);
    Ok();
    return handle;
}

BASSBOOL FreeChannel(BASSHANDLE handle, BassChannel::Kind kind) {
    Library& lib = Lib();
    // Declared outside the locked block, so the channel and its decoder are destroyed at return,
    // after the mutex has been released.
    std::unique_ptr<BassChannel> channel;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        auto it = lib.channels.find(handle);
        // A stream handle given to BASS_MusicFree, or a module handle to BASS_StreamFree, fails
        // like an unknown one and leaves the channel as it is.
        if (it == lib.channels.end() || it->second->GetKind() != kind) return Fail(BASS_ERROR_HANDLE);
        channel = std::move(it->second);
        lib.channels.erase(it);
        // Must come before the channel is destroyed, or the mixer could still call MixInto on it.
        lib.output.RemoveSource(channel.get());
    }
    return Ok();
}

BASSHANDLE LoadModule(BASSBOOL mem, const void* file, uint64_t offset, uint32_t length, uint32_t flags,
                      uint32_t freq) {
    // Only memory blocks are offered, and only with their size: a length of 0 would leave
    // the end of the block unknown.
    if (!mem || !file || length == 0) return Fail(BASS_ERROR_ILLPARAM);
    // 0 is allowed and means the output's own rate; the other values share the range that
    // SetAttributes accepts.
    if (freq != 0 && (freq < 100 || freq > 100000)) return Fail(BASS_ERROR_ILLPARAM);
    {
        std::lock_guard<std::mutex> lock(Lib().mutex);
        // An early refusal that saves the parsing; AddChannel makes the binding check.
        if (Lib().initCount == 0) return Fail(BASS_ERROR_INIT);
    }
    // Parsing may take a while: outside every lock, so the mixer and other callers go on.
    auto decoder = ModuleDecoder::Open(static_cast<const uint8_t*>(file) + offset, length,
                                       freq ? freq : AudioOutput::kRate);
    if (!decoder) return Fail(BASS_ERROR_FILEFORM);
    // The decoder reads from the caller's block, so that memory has to stay valid until the module
    // is freed.
    return AddChannel(BassChannel::Kind::Module, std::move(decoder), flags);
}

} // namespace

#ifdef BW_BASS_OLDER
// The arguments are only logged: whatever device or rate is asked for, the one shared output is
// used.
BASS_EXPORT BASSBOOL BASS_Init(int device, uint32_t freq, uint32_t flags, HWND window) {
    RECORD("BASS_Init(%d, %u, %u, %p)", device, freq, flags, static_cast<void*>(window));
    return InitLibrary();
}
BASS_EXPORT BASSHANDLE BASS_MusicLoad(BASSBOOL mem, const void* file, uint32_t offset, uint32_t length,
                                      uint32_t flags) {
    RECORD("BASS_MusicLoad(%d, %s, %u, %u, %u)", mem, file ? "block" : "0", offset, length, flags);
    // This interface has no rate argument; the 0 makes the module decode at the output's rate.
    return LoadModule(mem, file, offset, length, flags, 0);
}
#else
// Same name as in the older interface but with one more argument, so a build offers just one of
// the two.
BASS_EXPORT BASSBOOL BASS_Init(int device, uint32_t freq, uint32_t flags, HWND window, const void* clsid) {
    RECORD("BASS_Init(%d, %u, %u, %p, %p)", device, freq, flags, static_cast<void*>(window), clsid);
    return InitLibrary();
}
BASS_EXPORT BASSHANDLE BASS_MusicLoad(BASSBOOL mem, const void* file, uint64_t offset, uint32_t length,
                                      uint32_t flags, uint32_t freq) {
    RECORD("BASS_MusicLoad(%d, %s, %" PRIu64 ", %u, %u, %u)", mem, file ? "block" : "0", offset, length,
           flags, freq);
    return LoadModule(mem, file, offset, length, flags, freq);
}
// Works before BASS_Init as well: the values are kept here and apply to channels loaded later.
BASS_EXPORT BASSBOOL BASS_SetConfig(uint32_t option, uint32_t value) {
    RECORD("BASS_SetConfig(%u, %u)", option, value);
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    switch (option) {
    case BASS_CONFIG_BUFFER:
        // Any value is taken, since it is only handed back by BASS_GetConfig.
        lib.bufferLength = value;
        return Ok();
    case BASS_CONFIG_GVOL_SAMPLE:
    case BASS_CONFIG_GVOL_MUSIC:
    case BASS_CONFIG_GVOL_STREAM: {
        // Refused rather than clamped, and before the store, so the old volume stays in force.
        if (value > 10000) return Fail(BASS_ERROR_ILLPARAM);
        uint32_t& target = option == BASS_CONFIG_GVOL_MUSIC    ? lib.musicVolume
                           : option == BASS_CONFIG_GVOL_STREAM ? lib.streamVolume
                                                               : lib.sampleVolume;
        target = value;
        lib.ApplyGains();
        return Ok();
    }
    default:
        return Fail(BASS_ERROR_ILLPARAM);
    }
}
BASS_EXPORT uint32_t BASS_GetConfig(uint32_t option) {
    RECORD("BASS_GetConfig(%u)", option);
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    switch (option) {
    case BASS_CONFIG_BUFFER:
        // Clears the last error, which is what tells a stored value of 0xFFFFFFFF from the failure
        // below.
        Ok();
        return lib.bufferLength;
    case BASS_CONFIG_GVOL_SAMPLE:
        Ok();
        return lib.sampleVolume;
    case BASS_CONFIG_GVOL_MUSIC:
        Ok();
        return lib.musicVolume;
    case BASS_CONFIG_GVOL_STREAM:
        Ok();
        return lib.streamVolume;
    default:
        Fail(BASS_ERROR_ILLPARAM);
        return 0xFFFFFFFFu;
    }
}
BASS_EXPORT uint32_t BASS_PluginLoad(const char* file, uint32_t flags) {
    RECORD("BASS_PluginLoad(%s, %u)", file ? file : "0", flags);
    // 0 stands for no plug-in. The name is logged, but no file is opened.
    return Fail(BASS_ERROR_NOTAVAIL);
}
BASS_EXPORT uint64_t BASS_ChannelGetLength(BASSHANDLE handle) {
    RECORD("BASS_ChannelGetLength(%u)", handle);
    // Stays all ones when the handle is unknown. A length of 0 is different: the channel exists,
    // but its decoder does not know the length.
    uint64_t length = ~0ull;
    WithChannel(handle, [&](BassChannel& c) {
        length = c.GetLength();
        return Ok();
    });
    return length;
}
BASS_EXPORT BASSBOOL BASS_ChannelPreBuf(BASSHANDLE handle, uint32_t length) {
    RECORD("BASS_ChannelPreBuf(%u, %u)", handle, length);
    // Decoding happens as the output asks for it: nothing to fill in advance.
    return WithChannel(handle, [](BassChannel&) { return Ok(); });
}
#endif

BASS_EXPORT BASSBOOL BASS_Free() {
    RECORD("BASS_Free()");
    Library& lib = Lib();
    // Receives the channels, so that they are destroyed at return and not under the mutex.
    std::map<BASSHANDLE, std::unique_ptr<BassChannel>> freed;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (lib.initCount == 0) return Fail(BASS_ERROR_INIT);
        // While another user remains, all channels stay, including those the caller loaded.
        if (--lib.initCount > 0) return Ok();
        // The last user is gone: everything it left goes with it.
        for (auto& entry : lib.channels)
            lib.output.RemoveSource(entry.second.get());
        // The map is empty from here on, so the old handles fail. Volumes and nextHandle are kept
        // for a later Init.
        freed.swap(lib.channels);
        lib.startCount = 0;
        lib.started = false;
    }
    lib.output.Release();
    return Ok();
}

BASS_EXPORT BASSBOOL BASS_Start() {
    RECORD("BASS_Start()");
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (lib.initCount == 0) return Fail(BASS_ERROR_INIT);
    // Counted like Init: after two Starts, one Stop leaves the channels running.
    ++lib.startCount;
    lib.started = true;
    return Ok();
}

BASS_EXPORT BASSBOOL BASS_Stop() {
    RECORD("BASS_Stop()");
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // The extra Stop of a user that did not start is accepted, and the count does not drop below
    // 0. Held channels keep their playing state, so BASS_ChannelIsActive still answers 1 for them.
    if (lib.initCount == 0) return Fail(BASS_ERROR_INIT);
    // Playing channels hold still while no user has the output started.
    if (lib.startCount > 0 && --lib.startCount == 0) lib.started = false;
    return Ok();
}

#ifndef BW_BASS_NO_VOLUME
BASS_EXPORT BASSBOOL BASS_SetGlobalVolumes(int music, int sample, int stream) {
    RECORD("BASS_SetGlobalVolumes(%d, %d, %d)", music, sample, stream);
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // All three are checked before the first is stored, so a refused call changes none of them.
    // The accepted 0..100 becomes the internal 0..10000: 80 is stored as 8000.
    if (music > 100 || sample > 100 || stream > 100) return Fail(BASS_ERROR_ILLPARAM);
    // -1 (any negative value) leaves a volume as it is.
    if (music >= 0) lib.musicVolume = static_cast<uint32_t>(music) * 100;
    if (sample >= 0) lib.sampleVolume = static_cast<uint32_t>(sample) * 100;
    if (stream >= 0) lib.streamVolume = static_cast<uint32_t>(stream) * 100;
    lib.ApplyGains();
    return Ok();
}

BASS_EXPORT BASSBOOL BASS_SetVolume(uint32_t volume) {
    RECORD("BASS_SetVolume(%u)", volume);
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // The argument is unsigned, so a -1 arrives as a huge number and is refused; it does not mean
    // "keep" here.
    if (volume > 100) return Fail(BASS_ERROR_ILLPARAM);
    lib.libraryVolume = volume;
    lib.ApplyGains();
    return Ok();
}
#endif

BASS_EXPORT uint32_t BASS_GetVolume() {
    RECORD("BASS_GetVolume()");
    std::lock_guard<std::mutex> lock(Lib().mutex);
    // Needs no BASS_Init, unlike BASS_GetInfo: the volume exists as long as the library is loaded.
    Ok();
    return Lib().libraryVolume;
}

BASS_EXPORT BASSBOOL BASS_GetInfo(BASS_INFO* info) {
    RECORD("BASS_GetInfo(%s)", info ? "info" : "0");
    std::lock_guard<std::mutex> lock(Lib().mutex);
    if (Lib().initCount == 0) return Fail(BASS_ERROR_INIT);
    // The caller has to set `size` before the call. A smaller structure is refused, because the
    // writes below would run past its end.
    if (!info || info->size < sizeof(BASS_INFO)) return Fail(BASS_ERROR_ILLPARAM);
    info->freq = AudioOutput::kRate;
    info->speakers = AudioOutput::kChannels;
    // The length of 1024 frames in whole milliseconds, rounded down: at 44100 Hz, 1024000 / 44100
    // gives 23.
    info->latency = 1024 * 1000 / AudioOutput::kRate;
    return Ok();
}

BASS_EXPORT uint32_t BASS_GetVersion() {
    RECORD("BASS_GetVersion()");
    // Leaves the last error as it was, unlike most other calls.
    return kVersion;
}

BASS_EXPORT BASSBOOL BASS_ChannelStop(BASSHANDLE handle) {
    RECORD("BASS_ChannelStop(%u)", handle);
    return WithChannel(handle, [](BassChannel& c) {
        // Succeeds on a channel that is already stopped too. The handle stays valid and the
        // position is kept, so a play without restart goes on from there.
        c.Stop();
        return Ok();
    });
}

BASS_EXPORT BASSBOOL BASS_ChannelPlay(BASSHANDLE handle, BASSBOOL restart) {
    RECORD("BASS_ChannelPlay(%u, %d)", handle, restart);
    Library& lib = Lib();
    return WithChannel(handle, [&](BassChannel& c) {
        c.Play(restart != 0);
        // Done on each play, so a channel may be passed again while the output still has it.
        // Playing before BASS_Start is accepted: MixInto holds the channel still until `started`
        // is set.
        lib.output.AddSource(&c);
        return Ok();
    });
}

BASS_EXPORT BASSBOOL BASS_ChannelPause(BASSHANDLE handle) {
    RECORD("BASS_ChannelPause(%u)", handle);
    // Fails for a stopped or an already paused channel. BASS_ChannelPlay with restart 0 resumes.
    return WithChannel(handle, [](BassChannel& c) { return c.Pause() ? Ok() : Fail(BASS_ERROR_NOPLAY); });
}

BASS_EXPORT BASSBOOL BASS_ChannelSetAttributes(BASSHANDLE handle, int freq, int volume, int pan) {
    RECORD("BASS_ChannelSetAttributes(%u, %d, %d, %d)", handle, freq, volume, pan);
    return WithChannel(handle, [&](BassChannel& c) {
        return c.SetAttributes(freq, volume, pan) ? Ok() : Fail(BASS_ERROR_ILLPARAM);
    });
}

BASS_EXPORT BASSBOOL BASS_ChannelGetAttributes(BASSHANDLE handle, uint32_t* freq, uint32_t* volume,
                                               int* pan) {
    RECORD("BASS_ChannelGetAttributes(%u)", handle);
    return WithChannel(handle, [&](BassChannel& c) {
        // Null pointers are skipped, so a caller can ask for single values. The frequency is the
        // one in effect: after setting 0, this reports the decoder's own rate.
        if (freq) *freq = c.GetFrequency();
        if (volume) *volume = static_cast<uint32_t>(c.GetVolume());
        if (pan) *pan = c.GetPan();
        return Ok();
    });
}

BASS_EXPORT BASSBOOL BASS_ChannelSetPosition(BASSHANDLE handle, uint64_t position) {
    RECORD("BASS_ChannelSetPosition(%u, 0x%" PRIX64 ")", handle, position);
    // Takes both forms of position for modules, orders and bytes. A failed jump leaves the channel
    // where it was.
    return WithChannel(
        handle, [&](BassChannel& c) { return c.SetPosition(position) ? Ok() : Fail(BASS_ERROR_POSITION); });
}

BASS_EXPORT uint64_t BASS_ChannelGetPosition(BASSHANDLE handle) {
    RECORD("BASS_ChannelGetPosition(%u)", handle);
    // All ones remains for an unknown handle, as 0 is the valid position at the start.
    uint64_t position = ~0ull;
    WithChannel(handle, [&](BassChannel& c) {
        position = c.GetPosition();
        return Ok();
    });
    return position;
}

BASS_EXPORT uint32_t BASS_ChannelIsActive(BASSHANDLE handle) {
    RECORD("BASS_ChannelIsActive(%u)", handle);
    // An unknown handle also reads as stopped; only BASS_ErrorGetCode tells the two apart.
    uint32_t state = BASS_ACTIVE_STOPPED;
    WithChannel(handle, [&](BassChannel& c) {
        state = c.GetState();
        return Ok();
    });
    return state;
}

BASS_EXPORT BASSBOOL BASS_ChannelSetFlags(BASSHANDLE handle, uint32_t flags) {
    RECORD("BASS_ChannelSetFlags(%u, 0x%X)", handle, flags);
    return WithChannel(handle, [&](BassChannel& c) {
        // Replaces the whole set rather than adding to it: passing 0 turns looping off.
        c.SetFlags(flags);
        return Ok();
    });
}

BASS_EXPORT BASSBOOL BASS_ChannelSlideAttributes(BASSHANDLE handle, int freq, int volume, int pan,
                                                 uint32_t time) {
    RECORD("BASS_ChannelSlideAttributes(%u, %d, %d, %d, %u)", handle, freq, volume, pan, time);
    // The attributes are not changed at all, not even set to the target at once.
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT uint32_t BASS_ChannelIsSliding(BASSHANDLE handle) {
    RECORD("BASS_ChannelIsSliding(%u)", handle);
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT uint32_t BASS_ChannelGetLevel(BASSHANDLE handle) {
    RECORD("BASS_ChannelGetLevel(%u)", handle);
    Fail(BASS_ERROR_NOTAVAIL);
    // All ones marks the failure, because a level of 0 would read as silence.
    return 0xFFFFFFFFu;
}

BASS_EXPORT uint32_t BASS_ChannelSetSync(BASSHANDLE handle, uint32_t type, uint64_t param,
                                         BASS_SyncCallback callback, void* user) {
    RECORD("BASS_ChannelSetSync(%u, %u, %" PRIu64 ")", handle, type, param);
    (void)callback;
    (void)user;
    // The callback is not stored, so it is not called later; 0 tells the caller that no sync
    // exists.
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT BASSBOOL BASS_ChannelRemoveSync(BASSHANDLE handle, uint32_t sync) {
    RECORD("BASS_ChannelRemoveSync(%u, %u)", handle, sync);
    return Fail(BASS_ERROR_NOTAVAIL);
}

#ifndef BW_BASS_OMIT_ENTRY
BASS_EXPORT uint32_t BASS_ChannelGetData(BASSHANDLE handle, void* buffer, uint32_t length) {
    RECORD("BASS_ChannelGetData(%u, %u)", handle, length);
    (void)buffer;
    Fail(BASS_ERROR_NOTAVAIL);
    // The buffer is not written, so its contents must not be used after this call.
    return 0xFFFFFFFFu;
}
#endif

BASS_EXPORT BASSBOOL BASS_FXSetParameters(uint32_t fx, const void* parameters) {
    RECORD("BASS_FXSetParameters(%u)", fx);
    (void)parameters;
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT BASSBOOL BASS_FXGetParameters(uint32_t fx, void* parameters) {
    RECORD("BASS_FXGetParameters(%u)", fx);
    (void)parameters;
    // `parameters` keeps whatever the caller had in it.
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT uint32_t BASS_ChannelSetFX(BASSHANDLE handle, uint32_t type, int priority) {
    RECORD("BASS_ChannelSetFX(%u, %u, %d)", handle, type, priority);
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT BASSBOOL BASS_ChannelRemoveFX(BASSHANDLE handle, uint32_t fx) {
    RECORD("BASS_ChannelRemoveFX(%u, %u)", handle, fx);
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT BASSBOOL BASS_MusicFree(BASSHANDLE handle) {
    RECORD("BASS_MusicFree(%u)", handle);
    // After this the caller may release the memory block that the module was loaded from.
    return FreeChannel(handle, BassChannel::Kind::Module);
}

BASS_EXPORT uint32_t BASS_MusicGetAttribute(BASSHANDLE handle, uint32_t attribute) {
    RECORD("BASS_MusicGetAttribute(%u, %u)", handle, attribute);
    uint32_t value = 0xFFFFFFFFu;
    WithChannel(handle, [&](BassChannel& c) {
        // The result of the action is dropped here, so each failure shows as the untouched all
        // ones in `value` and as the thread's last error.
        if (c.GetKind() != BassChannel::Kind::Module) return Fail(BASS_ERROR_HANDLE);
        if (attribute != BASS_MUSIC_ATTRIB_AMPLIFY) return Fail(BASS_ERROR_ILLPARAM);
        value = static_cast<uint32_t>(c.GetAmplify());
        return Ok();
    });
    return value;
}

BASS_EXPORT BASSBOOL BASS_MusicSetAttribute(BASSHANDLE handle, uint32_t attribute, uint32_t value) {
    RECORD("BASS_MusicSetAttribute(%u, %u, %u)", handle, attribute, value);
    return WithChannel(handle, [&](BassChannel& c) {
        if (c.GetKind() != BassChannel::Kind::Module) return Fail(BASS_ERROR_HANDLE);
        if (attribute != BASS_MUSIC_ATTRIB_AMPLIFY) return Fail(BASS_ERROR_ILLPARAM);
        // Clamped, while the volumes above are refused when too large: 150 is stored as 100, which
        // doubles the gain in MixInto.
        c.SetAmplify(value > 100 ? 100 : static_cast<int>(value));
        return Ok();
    });
}

BASS_EXPORT BASSHANDLE BASS_StreamCreateFile(BASSBOOL mem, const void* file, uint64_t offset, uint64_t length,
                                             uint32_t flags) {
    RECORD("BASS_StreamCreateFile(%d, %s, %" PRIu64 ", %" PRIu64 ", %u)", mem, file ? "block" : "0", offset,
           length, flags);
    // The last test matters where size_t has 32 bits: the cast further down would otherwise cut a
    // larger length short.
    if (!mem || !file || length == 0 || length > SIZE_MAX) return Fail(BASS_ERROR_ILLPARAM);
    {
        std::lock_guard<std::mutex> lock(Lib().mutex);
        // As in LoadModule, this only avoids needless work; AddChannel checks again under its own
        // lock.
        if (Lib().initCount == 0) return Fail(BASS_ERROR_INIT);
    }
    // The format comes from the bytes, whatever the file was called.
    auto decoder =
        StreamRecognizer::Open(static_cast<const uint8_t*>(file) + offset, static_cast<size_t>(length));
    if (!decoder) return Fail(BASS_ERROR_FILEFORM);
    // The stream decodes out of the caller's block while it plays, so the block must outlive the
    // handle.
    return AddChannel(BassChannel::Kind::Stream, std::move(decoder), flags);
}

BASS_EXPORT BASSBOOL BASS_StreamFree(BASSHANDLE handle) {
    RECORD("BASS_StreamFree(%u)", handle);
    return FreeChannel(handle, BassChannel::Kind::Stream);
}

BASS_EXPORT uint32_t BASS_MusicGetOrders(BASSHANDLE handle) {
    RECORD("BASS_MusicGetOrders(%u)", handle);
    uint32_t orders = 0xFFFFFFFFu;
    WithChannel(handle, [&](BassChannel& c) {
        ModuleDecoder* module = c.GetModule();
        // GetModule gives null for a stream, which is reported as a bad handle.
        if (!module) return Fail(BASS_ERROR_HANDLE);
        orders = static_cast<uint32_t>(module->GetOrderCount());
        return Ok();
    });
    return orders;
}

BASS_EXPORT uint32_t BASS_MusicGetOrderPosition(BASSHANDLE handle) {
    RECORD("BASS_MusicGetOrderPosition(%u)", handle);
    uint32_t position = 0xFFFFFFFFu;
    WithChannel(handle, [&](BassChannel& c) {
        // Order 3, row 16 comes out as 0x00100003. These are the bit places
        // BassModuleOrderPosition uses, so for rows below 0x8000 adding the high 32 bits and bit
        // 31 gives a position to jump back to.
        ModuleDecoder* module = c.GetModule();
        if (!module) return Fail(BASS_ERROR_HANDLE);
        // Order in the low word, row in the high word.
        position = static_cast<uint32_t>(module->GetOrder() & 0xFFFF) |
                   (static_cast<uint32_t>(module->GetRow() & 0xFFFF) << 16);
        return Ok();
    });
    return position;
}

BASS_EXPORT uint32_t BASS_SampleLoad(BASSBOOL mem, const void* file, uint64_t offset, uint32_t length,
                                     uint32_t max, uint32_t flags) {
    RECORD("BASS_SampleLoad(%d, %s, %" PRIu64 ", %u, %u, %u)", mem, file ? "block" : "0", offset, length, max,
           flags);
    // 0 is no sample. The block is not read, so its size and contents do not matter.
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT BASSBOOL BASS_SampleFree(uint32_t sample) {
    RECORD("BASS_SampleFree(%u)", sample);
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT BASSBOOL BASS_SampleSetInfo(uint32_t sample, const void* info) {
    RECORD("BASS_SampleSetInfo(%u)", sample);
    (void)info;
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT BASSBOOL BASS_SampleGetInfo(uint32_t sample, void* info) {
    RECORD("BASS_SampleGetInfo(%u)", sample);
    (void)info;
    // `info` is left unwritten, so the caller has to check the result before reading it.
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT uint32_t BASS_SampleGetChannel(uint32_t sample, BASSBOOL onlyNew) {
    RECORD("BASS_SampleGetChannel(%u, %d)", sample, onlyNew);
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT BASSBOOL BASS_SampleStop(uint32_t sample) {
    RECORD("BASS_SampleStop(%u)", sample);
    return Fail(BASS_ERROR_NOTAVAIL);
}

BASS_EXPORT int BASS_ErrorGetCode() {
    // Neither logged nor guarded by the library's mutex; it sees just the calling thread's own
    // entry, so it has to be asked on the thread whose call failed.
    return Errors().Get();
}

#ifdef BW_BASS_RECORDING
// Test hook of the recording variant: the calls since the last take, one per line.
BASS_EXPORT const char* BwBassTestTakeCalls() {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // The text moves to `taken`, so the returned pointer stays valid while new calls are logged,
    // but only until the next take. This function is not logged itself.
    lib.taken.swap(lib.calls);
    lib.calls.clear();
    return lib.taken.c_str();
}
#endif
