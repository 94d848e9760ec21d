/*
 * Loads the built music library and its test variants at run time and checks them through their
 * exported C functions, with sound rendered on demand. BassLibraryTest fetches typed function
 * pointers in SetUp, initialises and starts the library, and undoes both in TearDown; its tests
 * create a stream or module, advance it with audiotest::Render and look at positions, states,
 * levels and error codes. Positions move with the frames rendered and not with the clock, which is
 * what makes exact values testable. The ModuleDecoderTest cases leave the library out and drive
 * ModuleDecoder directly.
 */
#include "platform/bass/ModuleDecoder.h"
#include "tests/platform/bass/BassTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using basstest::Library;

// These names go to dlsym as they stand, so each must match the exported C symbol letter for
// letter. Those that SetUp fetches are all listed here, so a lost export is reported by name in
// the exports test, while in the fixture it would be a null pointer.
const char* const kEntryPoints[] = {"BASS_Init",
                                    "BASS_Free",
                                    "BASS_Stop",
                                    "BASS_Start",
                                    "BASS_SetGlobalVolumes",
                                    "BASS_SetVolume",
                                    "BASS_SetConfig",
                                    "BASS_GetConfig",
                                    "BASS_GetVolume",
                                    "BASS_GetInfo",
                                    "BASS_GetVersion",
                                    "BASS_ChannelStop",
                                    "BASS_ChannelPlay",
                                    "BASS_ChannelPause",
                                    "BASS_ChannelSetAttributes",
                                    "BASS_ChannelGetAttributes",
                                    "BASS_ChannelSetPosition",
                                    "BASS_ChannelGetPosition",
                                    "BASS_ChannelIsActive",
                                    "BASS_ChannelSetFlags",
                                    "BASS_ChannelSlideAttributes",
                                    "BASS_ChannelIsSliding",
                                    "BASS_ChannelGetLevel",
                                    "BASS_ChannelSetSync",
                                    "BASS_ChannelRemoveSync",
                                    "BASS_ChannelGetData",
                                    "BASS_FXSetParameters",
                                    "BASS_FXGetParameters",
                                    "BASS_ChannelSetFX",
                                    "BASS_ChannelRemoveFX",
                                    "BASS_MusicLoad",
                                    "BASS_MusicFree",
                                    "BASS_MusicGetAttribute",
                                    "BASS_MusicSetAttribute",
                                    "BASS_StreamCreateFile",
                                    "BASS_StreamFree",
                                    "BASS_MusicGetOrders",
                                    "BASS_MusicGetOrderPosition",
                                    "BASS_SampleLoad",
                                    "BASS_SampleFree",
                                    "BASS_SampleSetInfo",
                                    "BASS_SampleGetInfo",
                                    "BASS_SampleGetChannel",
                                    "BASS_SampleStop",
                                    "BASS_ErrorGetCode",
                                    "BASS_PluginLoad",
                                    "BASS_ChannelGetLength",
                                    "BASS_ChannelPreBuf"};

// The real library with its entry points typed, initialised and started on the null output.
class BassLibraryTest : public ::testing::Test {
protected:
    // The null output is selected before Init and Start, so the tests need no sound device. The
    // library counts both calls, so the one Init and one Start made here are matched by the Free
    // and Stop in TearDown; a test that adds or drops one has to restore the balance before it
    // ends.
    void SetUp() override {
        audiotest::UseNullOutput();
        ASSERT_TRUE(mLib.Loaded()) << dlerror();
        Init = mLib.Get<BASS_Init_Proc>("BASS_Init");
        Free = mLib.Get<BASS_Free_Proc>("BASS_Free");
        Start = mLib.Get<BASS_Start_Proc>("BASS_Start");
        Stop = mLib.Get<BASS_Stop_Proc>("BASS_Stop");
        SetConfig = mLib.Get<BASS_SetConfig_Proc>("BASS_SetConfig");
        MusicLoad = mLib.Get<BASS_MusicLoad_Proc>("BASS_MusicLoad");
        MusicFree = mLib.Get<BASS_MusicFree_Proc>("BASS_MusicFree");
        StreamCreate = mLib.Get<BASS_StreamCreateFile_Proc>("BASS_StreamCreateFile");
        StreamFree = mLib.Get<BASS_StreamFree_Proc>("BASS_StreamFree");
        Play = mLib.Get<BASS_ChannelPlay_Proc>("BASS_ChannelPlay");
        ChannelStop = mLib.Get<BASS_ChannelStop_Proc>("BASS_ChannelStop");
        Pause = mLib.Get<BASS_ChannelPause_Proc>("BASS_ChannelPause");
        IsActive = mLib.Get<BASS_ChannelIsActive_Proc>("BASS_ChannelIsActive");
        SetFlags = mLib.Get<BASS_ChannelSetFlags_Proc>("BASS_ChannelSetFlags");
        SetPosition = mLib.Get<BASS_ChannelSetPosition_Proc>("BASS_ChannelSetPosition");
        GetPosition = mLib.Get<BASS_ChannelGetPosition_Proc>("BASS_ChannelGetPosition");
        SetAttributes = mLib.Get<BASS_ChannelSetAttributes_Proc>("BASS_ChannelSetAttributes");
        SetMusicAttribute = mLib.Get<BASS_MusicSetAttribute_Proc>("BASS_MusicSetAttribute");
        GetOrders = mLib.Get<BASS_MusicGetOrders_Proc>("BASS_MusicGetOrders");
        GetOrderPosition = mLib.Get<BASS_MusicGetOrderPosition_Proc>("BASS_MusicGetOrderPosition");
        GetLength = mLib.Get<BASS_ChannelGetLength_Proc>("BASS_ChannelGetLength");
        ErrorCode = mLib.Get<BASS_ErrorGetCode_Proc>("BASS_ErrorGetCode");
        ASSERT_TRUE(Init(1, 44100, 0, nullptr, nullptr));
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        Stop();
        Free();
    }

    // The leading 1 tells the library that the pointer is a block in memory and not a file name,
    // so the length has to be given; size() also counts embedded zero bytes, which binary audio
    // contains.
    BASSHANDLE Stream(const std::string& bytes, uint32_t flags = 0) {
        return StreamCreate(1, bytes.data(), 0, bytes.size(), flags);
    }

    // Opened when the fixture is constructed, before SetUp, and closed with it, after TearDown.
    // The pointers below lead into this library and are valid only while it is open.
    Library mLib{basstest::RealLibrary()};
    BASS_Init_Proc Init;
    BASS_Free_Proc Free;
    BASS_Start_Proc Start;
    BASS_Stop_Proc Stop;
    BASS_SetConfig_Proc SetConfig;
    BASS_MusicLoad_Proc MusicLoad;
    BASS_MusicFree_Proc MusicFree;
    BASS_StreamCreateFile_Proc StreamCreate;
    BASS_StreamFree_Proc StreamFree;
    BASS_ChannelPlay_Proc Play;
    BASS_ChannelStop_Proc ChannelStop;
    BASS_ChannelPause_Proc Pause;
    BASS_ChannelIsActive_Proc IsActive;
    BASS_ChannelSetFlags_Proc SetFlags;
    BASS_ChannelSetPosition_Proc SetPosition;
    BASS_ChannelGetPosition_Proc GetPosition;
    BASS_ChannelSetAttributes_Proc SetAttributes;
    BASS_MusicSetAttribute_Proc SetMusicAttribute;
    BASS_MusicGetOrders_Proc GetOrders;
    BASS_MusicGetOrderPosition_Proc GetOrderPosition;
    BASS_ChannelGetLength_Proc GetLength;
    BASS_ErrorGetCode_Proc ErrorCode;
};

TEST(BassLibraryExportsTest, EachVariantExportsWhatItShould) {
    Library real(basstest::RealLibrary());
    ASSERT_TRUE(real.Loaded());
    for (const char* name : kEntryPoints)
        EXPECT_NE(real.Symbol(name), nullptr) << name;
    // Nothing else: its own copy of the output stays private.
    EXPECT_EQ(real.Symbol("BwSharedAudioOutput"), nullptr);
    EXPECT_EQ(real.Symbol("BwBassTestTakeCalls"), nullptr);

    // Symbol returns null both for an absent name and for a library that did not open, so Loaded
    // is checked first to give the absences below their meaning.
    Library older(basstest::Variant("recording-older"));
    ASSERT_TRUE(older.Loaded());
    for (const char* name : {"BASS_SetConfig", "BASS_GetConfig", "BASS_PluginLoad", "BASS_ChannelGetLength",
                             "BASS_ChannelPreBuf"})
        EXPECT_EQ(older.Symbol(name), nullptr) << name;
    EXPECT_NE(older.Symbol("BASS_SetGlobalVolumes"), nullptr);
    EXPECT_NE(older.Symbol("BwBassTestTakeCalls"), nullptr);

    Library missing(basstest::Variant("missing-entry"));
    EXPECT_EQ(missing.Symbol("BASS_ChannelGetData"), nullptr);
    Library noVolume(basstest::Variant("no-volume"));
    EXPECT_EQ(noVolume.Symbol("BASS_SetGlobalVolumes"), nullptr);
    EXPECT_EQ(noVolume.Symbol("BASS_SetVolume"), nullptr);
    EXPECT_NE(noVolume.Symbol("BASS_SetConfig"), nullptr);
}

TEST_F(BassLibraryTest, PlaysIntoTheProgramsOutputAndCountsItsUsers) {
    AudioOutput& output = AudioOutput::Shared();
    // Taken after SetUp, so the count already includes the library's own hold on the shared
    // output; the second Init must not raise it.
    const int users = output.GetUserCount();
    ASSERT_TRUE(Init(-1, 44100, 0, nullptr, nullptr)); // a second user (music and voices)
    EXPECT_EQ(output.GetUserCount(), users);           // the library holds the output once
    const std::string wav = audiotest::Wav(1, 44100, 16, audiotest::Sine16(44100, 1, 440, 44100));
    BASSHANDLE stream = Stream(wav);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(Free()); // the other user leaves: the stream stays
    EXPECT_TRUE(Play(stream, 1));
    EXPECT_GT(audiotest::Peak(audiotest::Render(2000), 0), 10000);

    // Start is counted the same way: a second start and one stop leave it running.
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Stop());
    // One Start is left at this point. Positions count bytes, and this mono 16-bit stream at the
    // output's rate takes 2 per frame, so 1000 frames move it by 2000.
    const uint64_t before = GetPosition(stream);
    audiotest::Render(1000);
    EXPECT_EQ(GetPosition(stream), before + 2000);
    ASSERT_TRUE(Stop());
    audiotest::Render(1000);
    EXPECT_EQ(GetPosition(stream), before + 2000); // stopped output: the channel holds still
    EXPECT_EQ(IsActive(stream), BASS_ACTIVE_PLAYING);
    // Gives back the Start that the Stop in TearDown will undo.
    ASSERT_TRUE(Start());
}

TEST_F(BassLibraryTest, StreamsAreRecognisedByTheirBytes) {
    const std::string pcm = audiotest::Sine16(2000, 2, 440, 22050);
    // The flag opens says whether the library must take the bytes. The ID3 case has a tag whose
    // size field reads 10, followed by those 10 bytes, which have to be skipped to reach the first
    // MP3 frame. The cut WAV declares 8000 bytes of data (2000 frames of 4), but only 300 bytes of
    // the whole file are left. Literals with embedded zero bytes are given a length, as they would
    // otherwise end at the first one.
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"WAV", audiotest::Wav(2, 22050, 16, pcm), true},
        {"8-bit WAV", audiotest::Wav(1, 8000, 8, std::string(800, '\x80')), true},
        {"Ogg Vorbis", basstest::Content("music/theme.ogg"), true},
        {"MP3", basstest::SilentMp3(20), true},
        {"MP3 after an ID3 tag",
         std::string("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0') + basstest::SilentMp3(20),
         true},
        {"module", basstest::Content("music/tune.mod"), false},
        {"text", std::string("just some text, long enough to be looked at"), false},
        {"WAV whose data runs past the end", audiotest::Wav(2, 22050, 16, pcm).substr(0, 300), false},
        {"WAV of 24-bit samples", audiotest::Wav(1, 22050, 24, std::string(300, '\0')), false},
        {"WAV without format", audiotest::Riff(audiotest::Chunk("data", pcm)), false},
        {"Ogg page header only", std::string("OggS\0\x02", 6) + std::string(40, '\0'), false},
    };
    for (const Case& c : cases) {
        BASSHANDLE stream = Stream(c.bytes);
        EXPECT_EQ(stream != 0, c.opens) << c.what;
        if (stream) {
            EXPECT_TRUE(Play(stream, 1)) << c.what;
            // At 44100 Hz the 2000 frame stereo WAV lasts 4000 output frames, so 4096 run past its
            // end; StreamFree must still find the stream afterwards.
            audiotest::Render(4096);
            EXPECT_TRUE(StreamFree(stream)) << c.what;
        } else {
            EXPECT_NE(ErrorCode(), BASS_OK) << c.what;
        }
    }
    EXPECT_EQ(StreamCreate(1, nullptr, 0, 100, 0), 0u);
    EXPECT_EQ(StreamCreate(1, "RIFF", 0, 0, 0), 0u); // a block without its size
}

TEST_F(BassLibraryTest, StreamStopKeepsThePositionAndTheEndStopsOrWraps) {
    const std::string wav = audiotest::Wav(1, 44100, 16, audiotest::Sine16(10000, 1, 440, 44100));
    BASSHANDLE stream = Stream(wav);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(GetLength(stream), 20000u);
    Play(stream, 1);
    audiotest::Render(3000);
    ChannelStop(stream);
    EXPECT_EQ(IsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(GetPosition(stream), 6000u);
    audiotest::Render(3000);
    Play(stream, 0); // continues where it stopped
    EXPECT_EQ(GetPosition(stream), 6000u);
    // 3000 frames are already played, so 6999 more leave exactly one of the 10000 to go and the
    // stream must still count as playing; the next render takes it over the end.
    audiotest::Render(6999);
    EXPECT_EQ(IsActive(stream), BASS_ACTIVE_PLAYING);
    audiotest::Render(100);
    EXPECT_EQ(IsActive(stream), BASS_ACTIVE_STOPPED); // the end of a stream that does not loop
    EXPECT_EQ(GetPosition(stream), 20000u);

    SetFlags(stream, BASS_FLAG_LOOP);
    Play(stream, 1);
    EXPECT_EQ(GetPosition(stream), 0u);
    audiotest::Render(25000);
    EXPECT_EQ(IsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(GetPosition(stream), 10000u); // 5000 frames into its third pass

    EXPECT_TRUE(SetPosition(stream, 4000));
    EXPECT_EQ(GetPosition(stream), 4000u);
    // The stream has 20000 bytes, so 20002 is one frame past the end and must be refused.
    EXPECT_FALSE(SetPosition(stream, 20002));
    EXPECT_EQ(ErrorCode(), BASS_ERROR_POSITION);
}

TEST_F(BassLibraryTest, VolumesAreLinearAndPanIsABalance) {
    // 4410 frames at 1000 Hz hold exactly 100 cycles, so the loop joins without a step, and a
    // render of 4410 frames at the original rate covers the whole loop with its true peak.
    const std::string wav = audiotest::Wav(1, 44100, 16, audiotest::Sine16(4410, 1, 1000, 44100));
    BASSHANDLE stream = Stream(wav, BASS_FLAG_LOOP);
    Play(stream, 1);
    const double full = audiotest::Peak(audiotest::Render(4410), 0);
    ASSERT_GT(full, 16000);
    // Each level is volume / 100 times global / 10000, times what the pan leaves on that side. Pan
    // lowers only the side it moves away from: 50 halves the left and keeps the right at 1.0. The
    // last row returns all three to full for the checks after the loop.
    struct Case {
        int volume, pan;
        uint32_t global;
        double left, right;
    } cases[] = {{50, 0, 10000, 0.5, 0.5}, {100, -100, 10000, 1.0, 0.0}, {100, 50, 10000, 0.5, 1.0},
                 {100, 0, 4000, 0.4, 0.4}, {0, 0, 10000, 0.0, 0.0},      {100, 0, 10000, 1.0, 1.0}};
    for (const Case& c : cases) {
        SetAttributes(stream, BASS_KEEP_FREQUENCY, c.volume, c.pan);
        SetConfig(BASS_CONFIG_GVOL_STREAM, c.global);
        // These frames are thrown away so that only the settled level is measured.
        audiotest::Render(256);
        auto s = audiotest::Render(4410);
        EXPECT_NEAR(audiotest::Peak(s, 0) / full, c.left, 0.003)
            << c.volume << " " << c.pan << " " << c.global;
        EXPECT_NEAR(audiotest::Peak(s, 1) / full, c.right, 0.003)
            << c.volume << " " << c.pan << " " << c.global;
    }
    // Frequency -1 and pan -101 leave them; volume out of range is taken at its limit.
    EXPECT_TRUE(SetAttributes(stream, BASS_KEEP_FREQUENCY, 250, BASS_KEEP_PAN));
    // A rate of 50 is refused, while 88200 plays the 44100 Hz samples twice as fast and turns 1000
    // Hz into 2000.
    EXPECT_FALSE(SetAttributes(stream, 50, 100, 0));
    EXPECT_TRUE(SetAttributes(stream, 88200, 100, 0));
    EXPECT_NEAR(audiotest::Frequency(audiotest::Render(8820), 0), 2000, 10);
}

TEST_F(BassLibraryTest, ModulesPlayPauseResumeAndJumpToOrders) {
    const std::string mod = basstest::Content("music/tune.mod");
    BASSHANDLE music = MusicLoad(1, mod.data(), 0, static_cast<uint32_t>(mod.size()), 516, 0);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(GetOrders(music), 2u);
    EXPECT_EQ(IsActive(music), BASS_ACTIVE_STOPPED);
    ASSERT_TRUE(Play(music, 1));
    EXPECT_EQ(IsActive(music), BASS_ACTIVE_PLAYING);
    const double playing = audiotest::Rms(audiotest::Render(22050), 0);
    EXPECT_GT(playing, 300);

    ASSERT_TRUE(Pause(music));
    EXPECT_EQ(IsActive(music), BASS_ACTIVE_PAUSED);
    EXPECT_EQ(audiotest::Peak(audiotest::Render(4410), 0), 0.0);
    EXPECT_FALSE(Pause(music)); // only a playing channel pauses
    ASSERT_TRUE(Play(music, 0));
    EXPECT_EQ(IsActive(music), BASS_ACTIVE_PLAYING);

    ASSERT_TRUE(SetPosition(music, BassModuleOrderPosition(1)));
    audiotest::Render(1000);
    // The low 16 bits hold the order and the bits above them the row, so the mask keeps the row
    // out of the comparison.
    EXPECT_EQ(GetOrderPosition(music) & 0xFFFF, 1u);
    EXPECT_FALSE(SetPosition(music, BassModuleOrderPosition(7))); // no such order

    // Amplification 100 plays twice as loud as the authored 50.
    ASSERT_TRUE(SetPosition(music, BassModuleOrderPosition(0)));
    const double authored = audiotest::Rms(audiotest::Render(22050), 0);
    // Both measurements start from order 0 and cover the same half second, so their ratio shows
    // the amplification alone and not a difference between two passages.
    ASSERT_TRUE(SetPosition(music, BassModuleOrderPosition(0)));
    ASSERT_TRUE(SetMusicAttribute(music, BASS_MUSIC_ATTRIB_AMPLIFY, 100));
    EXPECT_NEAR(audiotest::Rms(audiotest::Render(22050), 0) / authored, 2.0, 0.1);

    // Without the loop flag the song ends at its end; with it, it goes round.
    ASSERT_TRUE(SetPosition(music, BassModuleOrderPosition(1)));
    ASSERT_TRUE(SetFlags(music, 0));
    // Order 1 is the last of the two, so ten seconds from there are enough to run past the end of
    // the song.
    audiotest::Render(44100 * 10);
    EXPECT_EQ(IsActive(music), BASS_ACTIVE_STOPPED);
    // The song has stopped at its end, so it needs a new position, the loop flag and then Play
    // with 0, which keeps that position.
    ASSERT_TRUE(SetPosition(music, BassModuleOrderPosition(1)));
    ASSERT_TRUE(SetFlags(music, BASS_FLAG_LOOP));
    Play(music, 0);
    audiotest::Render(44100 * 10);
    EXPECT_EQ(IsActive(music), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(MusicFree(music));
    // The first call ended the handle's life, so a second one must fail with a handle error.
    EXPECT_FALSE(MusicFree(music));
    EXPECT_EQ(ErrorCode(), BASS_ERROR_HANDLE);
}

// An order naming a pattern the module lacks (libxmp plays past it) is no position to jump
// to, nor is a row past the pattern's end.
TEST_F(BassLibraryTest, OrderPositionsAreCheckedAgainstTheModulesPatterns) {
    // Patterns 0 and 1 exist with 32 rows each; order 1 names pattern 5, which does not. So rows 0
    // to 31 are valid at orders 0 and 2, no row is valid at order 1, and order 3 is past the list.
    const std::string xm = basstest::Xm({0, 5, 1}, 2, 32);
    BASSHANDLE music = MusicLoad(1, xm.data(), 0, static_cast<uint32_t>(xm.size()), 516, 0);
    ASSERT_NE(music, 0u);
    ASSERT_EQ(GetOrders(music), 3u);
    ASSERT_TRUE(Play(music, 1));
    const struct {
        uint32_t order, row;
        bool taken;
    } cases[] = {{0, 0, true},  {0, 31, true}, {2, 5, true},   {0, 32, false},
                 {1, 0, false}, {1, 3, false}, {2, 99, false}, {3, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(SetPosition(music, BassModuleOrderPosition(c.order, c.row)) != 0, c.taken)
            << "order " << c.order << " row " << c.row;
        if (!c.taken) {
            EXPECT_EQ(ErrorCode(), BASS_ERROR_POSITION);
        }
        audiotest::Render(100);
    }
    ASSERT_TRUE(SetPosition(music, BassModuleOrderPosition(2, 5)));
    audiotest::Render(10);
    // The shift binds tighter than the |, so this is 0x00050002: row 5, order 2. Ten frames are
    // far too few to leave the row.
    EXPECT_EQ(GetOrderPosition(music), 2u | 5u << 16);
    EXPECT_TRUE(MusicFree(music));
}

TEST(ModuleDecoderTest, AModuleWhoseFramesHoldNoSamplesEnds) {
    // No channels and orders naming patterns it lacks: the library plays it as frames of
    // nothing, for ever.
    std::string xm = basstest::Xm({6, 0, 125}, 0, 16);
    // Bytes 68 and 69 hold the channel count, which Xm writes as 2. They follow 60 bytes of
    // signature, names and version, 4 of header size, 2 of order count and 2 of restart position.
    xm[68] = xm[69] = '\0';
    const auto* bytes = reinterpret_cast<const uint8_t*>(xm.data());
    std::unique_ptr<ModuleDecoder> module = ModuleDecoder::Open(bytes, xm.size(), 22050);
    ASSERT_TRUE(module);
    std::vector<int16_t> pcm(1024 * 2);
    EXPECT_EQ(module->Decode(pcm.data(), 1024), 0);
    // Looping is the harder case, as going round would only bring yet another pass without
    // samples; Decode must still return 0.
    module->SetLooping(true);
    module->Restart();
    EXPECT_EQ(module->Decode(pcm.data(), 1024), 0);
}

TEST(ModuleDecoderTest, FramesAreHandedOutAcrossCallsAndTheEndPadsWithSilence) {
    const std::string mod = basstest::Content("music/tune.mod");
    const auto* bytes = reinterpret_cast<const uint8_t*>(mod.data());
    std::unique_ptr<ModuleDecoder> whole = ModuleDecoder::Open(bytes, mod.size(), 22050);
    std::unique_ptr<ModuleDecoder> pieces = ModuleDecoder::Open(bytes, mod.size(), 22050);
    ASSERT_TRUE(whole && pieces);
    // Calls of odd sizes cut frames anywhere; the samples are the same as in one call.
    std::vector<int16_t> a(4000 * 2), b(4000 * 2);
    ASSERT_EQ(whole->Decode(a.data(), 4000), 4000);
    for (int done = 0; done < 4000;) {
        // Twelve calls of 333 give 3996 frames and the thirteenth takes the last 4. Offsets into
        // the buffer are doubled because a frame is two samples.
        const int n = std::min(333, 4000 - done);
        ASSERT_EQ(pieces->Decode(b.data() + done * 2, n), n);
        done += n;
    }
    EXPECT_EQ(a, b);
    // Played to its end, the song stops: a call that began inside it is filled, then 0.
    std::vector<int16_t> pcm(4096 * 2);
    // The count only keeps a decoder that never ends from hanging the test: 100000 calls of 4096
    // frames are about five hours of sound at 22050 Hz. Looping is not switched on, so the song
    // has an end.
    int calls = 0;
    while (whole->Decode(pcm.data(), 4096) == 4096)
        ASSERT_LT(++calls, 100000);
    EXPECT_EQ(whole->Decode(pcm.data(), 4096), 0);
}

TEST_F(BassLibraryTest, BadModulesAreRefused) {
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(5000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string mod = basstest::Content("music/tune.mod");
    // In a 31-instrument MOD the tag M.K. stands at offset 1080. The 600 byte cut ends before
    // that, and the third case has the tag at offset 0, where it must not count.
    const std::string cases[] = {noise, mod.substr(0, 600), std::string("M.K.") + noise.substr(0, 100),
                                 basstest::Content("music/theme.ogg")};
    for (const std::string& bytes : cases) {
        EXPECT_EQ(MusicLoad(1, bytes.data(), 0, static_cast<uint32_t>(bytes.size()), 516, 0), 0u);
        EXPECT_EQ(ErrorCode(), BASS_ERROR_FILEFORM);
    }
    // Without a size the arguments are at fault and not the content, so the error differs from the
    // one expected in the loop.
    EXPECT_EQ(MusicLoad(1, mod.data(), 0, 0, 516, 0), 0u); // no size given
    EXPECT_EQ(ErrorCode(), BASS_ERROR_ILLPARAM);
    // 12345 is a handle this test never received from the library. IsActive simply answers stopped
    // for it, while Play fails and sets the error.
    EXPECT_EQ(IsActive(12345), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(Play(12345, 0));
    EXPECT_EQ(ErrorCode(), BASS_ERROR_HANDLE);
}

} // namespace
