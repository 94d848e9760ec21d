/*
 * Drives the DirectSound implementation through its public interfaces and checks both the returned
 * codes and the sound itself. Output goes to a null device and audiotest::Render pulls frames on
 * demand, so levels, pitches and play positions can be checked against exact frame counts without
 * waiting for real time. The fixture makes a device at the priority level for each test, and
 * MakeBuffer fills a buffer through Lock and Unlock. Tests release their own buffers before
 * TearDown releases the device.
 */
#include "platform/dsound/DSound.h"
#include "platform/dsound/DirectSoundFaults.h"
#include "platform/win32/WinBase.h"
#include "tests/platform/audio/AudioTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// There is no real window; this is a made-up handle that is not null.
HWND FakeWindow() {
    return reinterpret_cast<HWND>(0x1000);
}

class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::UseNullOutput();
        // The injected faults are static and outlast a test. One left set would make the calls
        // below fail, so they are cleared here and again in TearDown.
        DirectSoundFaults::Reset();
        ASSERT_EQ(DirectSoundCreate(nullptr, &mDevice, nullptr), DS_OK);
        ASSERT_EQ(mDevice->SetCooperativeLevel(FakeWindow(), DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override {
        if (mDevice) mDevice->Release();
        DirectSoundFaults::Reset();
    }

    // A static buffer holding `pcm`, made the way the sound loader makes them.
    IDirectSoundBuffer* MakeBuffer(const std::string& pcm, int channels = 1, DWORD rate = 44100,
                                   int bits = 16) {
        // The rate and alignment fields must agree with the others: the defaults give 44100 * 1 *
        // 16 / 8 = 88200 bytes per second and a block of 2 bytes. A mismatched block align is
        // refused with DSERR_BADFORMAT.
        WAVEFORMATEX format{WAVE_FORMAT_PCM,
                            static_cast<WORD>(channels),
                            rate,
                            rate * channels * bits / 8,
                            static_cast<WORD>(channels * bits / 8),
                            static_cast<WORD>(bits),
                            0};
        // The three control flags are what allow SetFrequency, SetPan and SetVolume later. `pcm`
        // must not be empty, because a size of 0 is refused.
        DSBUFFERDESC d{kDSBufferDescSize,
                       DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                           DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS,
                       static_cast<DWORD>(pcm.size()), 0, &format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateSoundBuffer(&d, &buffer, nullptr), DS_OK);
        if (!buffer) return nullptr;
        void* p = nullptr;
        DWORD n = 0;
        // A lock of the whole buffer from offset 0 cannot run across the end, so no second region
        // is asked for.
        EXPECT_EQ(buffer->Lock(0, static_cast<DWORD>(pcm.size()), &p, &n, nullptr, nullptr, 0), DS_OK);
        std::memcpy(p, pcm.data(), n);
        EXPECT_EQ(buffer->Unlock(p, n, nullptr, 0), DS_OK);
        return buffer;
    }

    IDirectSound* mDevice = nullptr;
};

// Looks the library up as a program that does not link to it would: register, load by name, fetch
// the entry point. DirectSoundCreate8 is not offered, and asking for it gives null.
TEST_F(DirectSoundTest, TheLibraryIsFoundByNameAtRunTime) {
    RegisterDirectSoundModule();
    HMODULE library = LoadLibraryA("dsound.dll");
    ASSERT_NE(library, nullptr);
    auto create = reinterpret_cast<DirectSoundCreate_Proc>(GetProcAddress(library, "DirectSoundCreate"));
    EXPECT_EQ(create, &DirectSoundCreate);
    EXPECT_EQ(GetProcAddress(library, "DirectSoundCreate8"), nullptr);
    FreeLibrary(library);
}

// Volume and pan are in hundredths of a decibel, so a level v gives the gain 10^(v / 2000): -600
// gives 0.501. Pan only lowers the far side, and the two add up: volume -600 with pan -600 leaves
// the right at -1200, or 0.251.
TEST_F(DirectSoundTest, VolumeAndPanFollowTheDecibelLaw) {
    // 4410 frames hold exactly 100 cycles of 1000 Hz, so the loop joins without a jump that could
    // disturb the peak.
    IDirectSoundBuffer* buffer = MakeBuffer(audiotest::Sine16(4410, 1, 1000, 44100));
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The cases are measured against this level, which makes the expected fractions independent of
    // the sine's own amplitude.
    const double full = audiotest::Peak(audiotest::Render(4410), 0);
    EXPECT_NEAR(full, 16383, 40);

    struct Case {
        LONG volume, pan;
        double left, right; // expected fraction of full level
    } cases[] = {
        {-600, 0, 0.501, 0.501}, {0, -10000, 1.0, 0.0},      {0, 10000, 0.0, 1.0},
        {0, 600, 0.501, 1.0},    {-600, -600, 0.501, 0.251}, {-10000, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
        audiotest::Render(256); // past the glide to the new level
        auto s = audiotest::Render(4410);
        EXPECT_NEAR(audiotest::Peak(s, 0) / full, c.left, 0.005) << c.volume << " " << c.pan;
        EXPECT_NEAR(audiotest::Peak(s, 1) / full, c.right, 0.005) << c.volume << " " << c.pan;
    }
    // One step outside each limit tried: volume runs from -10000 to 0, and pan ends at 10000.
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
    buffer->Release();
}

// The pitch heard scales with the buffer's frequency: a 1000 Hz tone stored at 22050 Hz sounds at
// 2000 Hz when played at 44100 and at 500 Hz when played at 11025.
TEST_F(DirectSoundTest, FrequencyChangesThePitchHeard) {
    IDirectSoundBuffer* buffer = MakeBuffer(audiotest::Sine16(2205, 1, 1000, 22050), 1, 22050);
    DWORD frequency = 0;
    ASSERT_EQ(buffer->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, 22050u);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_NEAR(audiotest::Frequency(audiotest::Render(8820), 0), 1000, 5);
    ASSERT_EQ(buffer->SetFrequency(44100), DS_OK);
    EXPECT_NEAR(audiotest::Frequency(audiotest::Render(8820), 0), 2000, 10);
    ASSERT_EQ(buffer->SetFrequency(11025), DS_OK);
    EXPECT_NEAR(audiotest::Frequency(audiotest::Render(8820), 0), 500, 3);
    // 99 and 100001 lie just outside the range of 100 to 100000 Hz.
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(100001), DSERR_INVALIDPARAM);
    // DSBFREQUENCY_ORIGINAL goes back to the rate in the buffer's format.
    ASSERT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
    buffer->Release();
}

TEST_F(DirectSoundTest, APlayingDuplicateOutlivesItsSource) {
    IDirectSoundBuffer* source = MakeBuffer(audiotest::Sine16(4410, 1, 500, 44100));
    // Both settings are moved off their defaults to show which of them a duplicate takes over.
    source->SetVolume(-2000);
    source->SetFrequency(22050);
    IDirectSoundBuffer* duplicate = nullptr;
    ASSERT_EQ(mDevice->DuplicateSoundBuffer(source, &duplicate), DS_OK);
    // The starting values differ from the expected ones, so a getter that wrote nothing would fail
    // the checks.
    DWORD frequency = 0, status = 1;
    LONG volume = 1;
    duplicate->GetFrequency(&frequency);
    duplicate->GetVolume(&volume);
    duplicate->GetStatus(&status);
    EXPECT_EQ(frequency, 22050u); // the source's frequency, full volume, stopped
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(status, 0u);

    duplicate->SetFrequency(44100);
    duplicate->Play(0, 0, DSBPLAY_LOOPING);
    const auto before = audiotest::Render(1000);
    // The sample data has to stay alive while the duplicate plays it. A cycle is 88.2 frames, so
    // 1000 frames hold about 11 of them and the peaks can be compared at any phase.
    source->Release();
    const auto after = audiotest::Render(1000);
    EXPECT_NEAR(audiotest::Peak(after, 0), audiotest::Peak(before, 0), 2);
    EXPECT_GT(audiotest::Peak(after, 0), 16000);
    duplicate->Release();
    // The output is shared by the whole process, so a source left playing by anything before this
    // would also be counted.
    EXPECT_EQ(AudioOutput::Shared().GetSourceCount(), 0);
}

TEST_F(DirectSoundTest, StopKeepsThePositionAndOneShotsEndByThemselves) {
    // 2000 frames of 2 bytes at 44100 Hz, where the position moves on by one frame for each frame
    // rendered.
    IDirectSoundBuffer* buffer = MakeBuffer(std::string(2000 * 2, '\x10'));
    buffer->Play(0, 0, 0);
    audiotest::Render(500);
    DWORD status = 0, play = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    buffer->Stop();
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 1000u); // 500 frames of 2 bytes
    // Rendering goes on while the buffer is stopped, and its position must not move.
    audiotest::Render(500);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 1000u);
    buffer->Play(0, 0, 0); // goes on from there
    // 1500 frames are left. After 1499 the buffer still plays, and the one frame after that ends
    // it.
    audiotest::Render(1499);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    audiotest::Render(1);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(buffer->SetCurrentPosition(0), DS_OK);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    // 5000 frames are two and a half passes, so a buffer that did not loop would have ended.
    audiotest::Render(5000);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // The buffer is 4000 bytes long, so 4001 lies beyond it.
    EXPECT_EQ(buffer->SetCurrentPosition(4001), DSERR_INVALIDPARAM);
    buffer->Release();
}

TEST_F(DirectSoundTest, BufferDescriptionsAreChecked) {
    auto format = [](WORD tag, WORD channels, DWORD rate, WORD bits) {
        const WORD align = static_cast<WORD>(channels * bits / 8);
        return WAVEFORMATEX{tag, channels, rate, rate * align, align, bits, 0};
    };
    WAVEFORMATEX good = format(1, 2, 22050, 8);
    WAVEFORMATEX badAlign = good;
    // The right value is 2 * 8 / 8 = 2; the other fields stay consistent, so this one alone must
    // cause the refusal.
    badAlign.nBlockAlign = 4;
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        DWORD bytes;
        DWORD size;
        HRESULT expected;
    } cases[] = {
        {"8-bit stereo", good, 100, kDSBufferDescSize, DS_OK},
        {"16-bit mono at 100 Hz", format(1, 1, 100, 16), 2, kDSBufferDescSize, DS_OK},
        {"float format", format(3, 1, 22050, 16), 100, kDSBufferDescSize, DSERR_BADFORMAT},
        {"3 channels", format(1, 3, 22050, 16), 96, kDSBufferDescSize, DSERR_BADFORMAT},
        {"24 bits", format(1, 1, 22050, 24), 96, kDSBufferDescSize, DSERR_BADFORMAT},
        {"99 Hz", format(1, 1, 99, 16), 96, kDSBufferDescSize, DSERR_BADFORMAT},
        {"100001 Hz", format(1, 1, 100001, 16), 96, kDSBufferDescSize, DSERR_BADFORMAT},
        {"wrong block align", badAlign, 96, kDSBufferDescSize, DSERR_BADFORMAT},
        {"empty", good, 0, kDSBufferDescSize, DSERR_INVALIDPARAM},
        {"too large", good, DSBSIZE_MAX + 1, kDSBufferDescSize, DSERR_INVALIDPARAM},
        {"short description", good, 100, 16, DSERR_INVALIDPARAM},
    };
    for (Case& c : cases) {
        // The 96 bytes used by most of the refused formats divide evenly by blocks of 2, 3, 4 and
        // 6 bytes, so a partial frame cannot be the reason for the error.
        DSBUFFERDESC d{c.size, DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME, c.bytes, 0, &c.format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateSoundBuffer(&d, &buffer, nullptr), c.expected) << c.what;
        // The pointer must be set exactly when the call succeeds.
        EXPECT_EQ(buffer != nullptr, c.expected == DS_OK) << c.what;
        if (buffer) buffer->Release();
    }

    // A buffer made without a control refuses it.
    DSBUFFERDESC plain{kDSBufferDescSize, DSBCAPS_STATIC, 100, 0, &good};
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(mDevice->CreateSoundBuffer(&plain, &buffer, nullptr), DS_OK);
    EXPECT_EQ(buffer->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->SetFrequency(8000), DSERR_CONTROLUNAVAIL);
    buffer->Release();
}

TEST_F(DirectSoundTest, PrimaryBufferFormatNeedsThePriorityLevel) {
    // A primary buffer is described without a size or a format; its format is set afterwards with
    // SetFormat.
    DSBUFFERDESC d{kDSBufferDescSize, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(mDevice->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    EXPECT_EQ(primary->SetFormat(&format), DS_OK);
    WAVEFORMATEX read{};
    EXPECT_EQ(primary->GetFormat(&read, sizeof(read), nullptr), DS_OK);
    EXPECT_EQ(read.nAvgBytesPerSec, 176400u);
    // Lowering the level affects a primary buffer that already exists: the same SetFormat call is
    // now refused.
    mDevice->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL);
    EXPECT_EQ(primary->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
    primary->Release();

    DSBUFFERDESC withSize{kDSBufferDescSize, DSBCAPS_PRIMARYBUFFER, 100, 0, nullptr};
    EXPECT_EQ(mDevice->CreateSoundBuffer(&withSize, &primary, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, LockGivesTheWholeBufferOrTwoRegionsAcrossTheEnd) {
    IDirectSoundBuffer* buffer = MakeBuffer(std::string(100, '\0'));
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // With DSBLOCK_ENTIREBUFFER the offset and size do not count: 0 and 0 still give all 100 bytes
    // in one region.
    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);

    // 40 bytes from offset 80 give bytes 80 to 99 and then 0 to 19. The second region starts at
    // the buffer's beginning, so the pointers are 80 apart.
    ASSERT_EQ(buffer->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 20u);
    EXPECT_EQ(static_cast<char*>(p1) - static_cast<char*>(p2), 80);
    char elsewhere[4];
    // A refused Unlock leaves the lock in place, which is why the right call after it still
    // succeeds.
    EXPECT_EQ(buffer->Unlock(elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DSERR_INVALIDCALL); // nothing locked

    EXPECT_EQ(buffer->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    // A range that crosses the end is refused when the caller gives nowhere to put the second
    // region.
    EXPECT_EQ(buffer->Lock(80, 40, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    buffer->Release();
}

TEST_F(DirectSoundTest, InjectedFailuresReachTheCaller) {
    IDirectSoundBuffer* buffer = MakeBuffer(std::string(100, '\0'));
    DirectSoundFaults::sDuplicate = DSERR_ALLOCATED;
    // Starts as a non-null value, so the check below proves that the failing call clears it.
    IDirectSoundBuffer* duplicate = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(mDevice->DuplicateSoundBuffer(buffer, &duplicate), DSERR_ALLOCATED);
    EXPECT_EQ(duplicate, nullptr);
    DirectSoundFaults::sPriorityLevel = DSERR_GENERIC;
    // This fault touches only requests for the priority level; the normal level still succeeds
    // while it is set.
    EXPECT_EQ(mDevice->SetCooperativeLevel(FakeWindow(), DSSCL_PRIORITY), DSERR_GENERIC);
    EXPECT_EQ(mDevice->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
    DirectSoundFaults::sCreate = DSERR_NODRIVER;
    IDirectSound* other = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(other, nullptr);
    buffer->Release();
}

} // namespace
