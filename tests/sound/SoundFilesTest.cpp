/*
 * Writes sound files of each supported kind, intact and damaged, and loads them through
 * DSoundManager by a name without extension, so that the search through candidate files is
 * exercised together with the readers. Results are judged by the bytes and format of the source
 * buffer and by what appears in the cache folder. Nearly all loads go to id 1, each replacing the
 * one before. The small builders at the top produce file contents whose header fields can disagree
 * with the data that follows.
 */
#include "tests/sound/SoundTestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using audiotest::Be32;
using audiotest::Chunk;
using audiotest::FmtChunk;
using audiotest::Le16;
using audiotest::Le32;
using audiotest::Riff;
using soundtest::BufferBytes;
using soundtest::BufferFormat;
using soundtest::FakeWindow;

std::string ContentFile(const std::string& name) {
    return ReadTestFile(std::string(BW_SOURCE_DIR) + "/content/data/" + name);
}

// The size field is separate from the data so that a test can make it lie. An offset above 24 is
// filled up with zero bytes; one below 24 would cut the header short, so such a case has to be
// spelled out by hand.
std::string Sun(uint32_t encoding, const std::string& data, uint32_t size, uint32_t offset = 24,
                int channels = 1) {
    std::string header = ".snd" + Be32(offset) + Be32(size) + Be32(encoding) + Be32(8000) + Be32(channels);
    header.resize(offset, '\0');
    return header + data;
}

// Lowest byte first: 0x0102 becomes 02 01 and six zero bytes.
std::string WindowsTime(uint64_t t) {
    std::string s;
    for (int i = 0; i < 8; ++i)
        s.push_back(static_cast<char>((t >> (8 * i)) & 0xFF));
    return s;
}

class SoundFilesTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        mManager = std::make_unique<DSoundManager>(FakeWindow());
        ASSERT_TRUE(mManager->Initialized());
    }
    void TearDown() override {
        // The manager is built after the base set-up and must be gone before the base class tears
        // down what it was built on.
        mManager.reset();
        SoundTest::TearDown();
    }
    bool Load(const std::string& name) { return mManager->LoadSound(1, name); }

    std::unique_ptr<DSoundManager> mManager;
};

TEST_F(SoundFilesTest, WavFilesLoadWithTheirFormat) {
    const std::string pcm = audiotest::Sine16(100, 2, 440, 32000);
    Write("stereo.wav", audiotest::Wav(2, 32000, 16, pcm));
    ASSERT_TRUE(Load("stereo"));
    EXPECT_EQ(BufferBytes(*mManager, 1), pcm);
    WAVEFORMATEX f = BufferFormat(*mManager, 1);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 32000u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    // Two channels of 2 bytes each make 4 bytes a frame.
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(mManager->GetDataSize(1), pcm.size());

    // Without a format chunk: 22050 Hz mono 16-bit. Unknown chunks are skipped.
    Write("plain.wav", Riff(Chunk("LIST", "abcd") + Chunk("data", pcm)));
    ASSERT_TRUE(Load("plain"));
    f = BufferFormat(*mManager, 1);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_FALSE(std::filesystem::exists(mDataFolder + "cached/plain.wav")); // a WAV is never cached
}

TEST_F(SoundFilesTest, DamagedWavFilesAreRefused) {
    const std::string pcm(200, '\x11');
    // The sample data is 200 bytes, so a declared 201 is one too many. A chunk size of 0xFFFFFFF0
    // would wrap round if added to a 32-bit position. In the odd-chunk case the reader stands one
    // byte early after the three bytes of the note and sees a zero byte followed by "dat" as the
    // next tag.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"format tag 3", Riff(FmtChunk(1, 22050, 16, 3) + Chunk("data", pcm))},
        {"data running past the end", Riff(FmtChunk(1, 22050, 16)) + "data" + Le32(201) + pcm},
        {"chunk size past the end", Riff(Chunk("fmt ", "x").substr(0, 4) + Le32(0xFFFFFFF0u) + pcm)},
        {"short format chunk", Riff(Chunk("fmt ", Le16(1) + Le16(1)) + Chunk("data", pcm))},
        {"no data chunk", Riff(FmtChunk(1, 22050, 16) + Chunk("junk", pcm))},
        {"24-bit samples", Riff(FmtChunk(1, 22050, 24) + Chunk("data", pcm))},
        {"not RIFF", "RIFX" + Riff(Chunk("data", pcm)).substr(4)},
        {"not WAVE", Riff(Chunk("data", pcm)).replace(8, 4, "AVI ")},
        {"header only", "RIFF" + Le32(4) + "WAVE"},
        {"truncated header", "RIFF\x10"},
        // Chunks follow each other without pad bytes: an odd chunk before the data is misread.
        {"odd chunk before data", Riff(Chunk("note", "odd") + std::string(1, '\0') + Chunk("data", pcm))},
        {"empty data", Riff(FmtChunk(1, 22050, 16) + Chunk("data", ""))},
    };
    for (const auto& c : cases) {
        Write("bad.wav", c.bytes);
        EXPECT_FALSE(Load("bad")) << c.what;
        // A refused file must not leave a half-filled buffer under the id.
        EXPECT_EQ(mManager->GetSourceBuffer(1), nullptr) << c.what;
    }
}

TEST_F(SoundFilesTest, DepAndXorChunks) {
    const std::string pcm = audiotest::Sine16(64, 1, 440, 22050);
    Write("source.txt", "made from this");
    const uint64_t time = GetFileWriteTime("source.txt");
    // Zero is the answer for a missing file, so a real time is needed for the checks below to mean
    // anything.
    ASSERT_NE(time, 0u);
    EXPECT_EQ(GetFileWriteTime("nothing-here.txt"), 0u);
    // The length 10 counts the characters of the name alone.
    auto dep = [&](uint64_t t) { return Chunk("dep ", Le16(10) + "source.txt" + WindowsTime(t)); };

    Write("fresh.wav", Riff(FmtChunk(1, 22050, 16) + dep(time) + Chunk("data", pcm)));
    EXPECT_TRUE(Load("fresh"));

    // A source that has changed since refuses the WAV, and the next candidate is tried.
    Write("stale.wav", Riff(FmtChunk(1, 22050, 16) + dep(time + 1) + Chunk("data", pcm)));
    EXPECT_FALSE(Load("stale"));
    Write("stale.au", Sun(2, std::string(10, '\0'), 10));
    EXPECT_TRUE(Load("stale"));
    // The WAV has 16-bit samples and the Sun file 8-bit ones, so the depth tells which candidate
    // was taken.
    EXPECT_EQ(BufferFormat(*mManager, 1).wBitsPerSample, 8);

    // XOR undoes itself, so data scrambled with the byte given in the chunk must come back as the
    // original samples.
    std::string scrambled = pcm;
    for (char& c : scrambled)
        c = static_cast<char>(c ^ 0x5A);
    Write("xor.wav", Riff(FmtChunk(1, 22050, 16) + Chunk("xor ", "\x5A") + Chunk("data", scrambled)));
    ASSERT_TRUE(Load("xor"));
    EXPECT_EQ(BufferBytes(*mManager, 1), pcm);
    Write("zero.wav",
          Riff(Chunk("xor ", std::string(1, '\0')) + FmtChunk(1, 22050, 16) + Chunk("data", pcm)));
    ASSERT_TRUE(Load("zero"));
    EXPECT_EQ(BufferBytes(*mManager, 1), pcm);
}

TEST_F(SoundFilesTest, OggIsDecodedOnceThenReadFromTheCache) {
    Write("sounds/chime.ogg", ContentFile("sounds/chime.ogg"));
    ASSERT_TRUE(Load("sounds/chime"));
    const std::string decoded = BufferBytes(*mManager, 1);
    EXPECT_EQ(decoded.size(), 35280u * 2); // 0.8 s mono at 44100 Hz
    const std::string cachePath = mDataFolder + "cached/sounds/chime.wav";
    const std::string cached = ReadTestFile(cachePath);
    ASSERT_EQ(cached.size(), 44 + decoded.size());
    EXPECT_EQ(cached, audiotest::Wav(1, 44100, 16, decoded)); // the plain 44-byte header and the PCM

    // With the source gone, a second load under another id can only be served from the cached WAV.
    ASSERT_EQ(std::remove("sounds/chime.ogg"), 0);
    ASSERT_TRUE(mManager->LoadSound(2, "sounds/chime"));
    EXPECT_EQ(BufferBytes(*mManager, 2), decoded);

    // An absolute name is never cached.
    Write("abs/chime.ogg", ContentFile("sounds/chime.ogg"));
    ASSERT_TRUE(Load(mFolder + "/abs/chime"));
    EXPECT_FALSE(std::filesystem::exists(mDataFolder + "cached" + mFolder));
    // Nor is one with a drive letter.
    Write("C:chime.ogg", ContentFile("sounds/chime.ogg"));
    ASSERT_TRUE(Load("C:chime"));
    EXPECT_FALSE(std::filesystem::exists(mDataFolder + "cached/C:chime.wav"));
    // Nor is a name that climbs out of the cache folder.
    ASSERT_TRUE(Load("abs/../abs/chime"));
    // This name would end up in cached/abs, inside the folder, but the ".." alone is enough to
    // keep it from being cached.
    EXPECT_FALSE(std::filesystem::exists(mDataFolder + "cached/abs"));
}

TEST_F(SoundFilesTest, DamagedOggIsRefused) {
    const std::string ogg = ContentFile("sounds/chime.ogg");
    // An empty file, two cuts near the start, and one halfway through the stream.
    for (size_t size : {size_t(0), size_t(30), size_t(200), ogg.size() / 2}) {
        Write("cut.ogg", ogg.substr(0, size));
        EXPECT_FALSE(Load("cut")) << size;
    }
    std::string corrupt = ogg;
    // The first 4000 bytes stay intact so that the damage falls further into the stream; from
    // there every seventh byte is changed.
    for (size_t i = 4000; i < corrupt.size(); i += 7)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0xA5);
    Write("corrupt.ogg", corrupt);
    Load("corrupt"); // may decode with gaps or fail; it must not crash
}

TEST_F(SoundFilesTest, OggOfUnknownLengthIsRefused) {
    // From a pipe the decoder cannot seek, so it reports no total length (an error value).
    const std::string ogg = ContentFile("sounds/chime.ogg");
    ASSERT_LT(ogg.size(), 65536u); // fits the pipe: the writer never waits for the reader
    ASSERT_EQ(mkfifo("pipe.ogg", 0600), 0);
    std::thread writer([&] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // If the reader closes the pipe early, the write would raise SIGPIPE and end the whole
        // test process. Blocked in this thread, it becomes an ordinary write error.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Waits a while for the reader, but never for ever.
        int fd = -1;
        for (int i = 0; i < 500 && fd < 0; ++i) {
            // A non-blocking open for writing fails as long as nobody reads. With 500 tries of 10
            // ms the thread gives up after about five seconds, so the join below cannot hang on a
            // reader that never came.
            fd = open("pipe.ogg", O_WRONLY | O_NONBLOCK);
            if (fd < 0) usleep(10000);
        }
        if (fd >= 0) {
            // Back to blocking mode, so that the whole file goes through in one write.
            fcntl(fd, F_SETFL, 0);
            (void)!write(fd, ogg.data(), ogg.size());
            close(fd);
        }
    });
    // Called directly with the full file name, bypassing the search through candidates.
    EXPECT_FALSE(mManager->LoadOgg(1, "pipe.ogg"));
    writer.join();
    EXPECT_EQ(mManager->GetSourceBuffer(1), nullptr);
}

TEST_F(SoundFilesTest, SunAudioMuLawAndLinear) {
    // mu-law: 0xFF and 0x7F are silence; the loudest codes 0x00 and 0x80 continue the last
    // row of the table.
    Write("mu.au", Sun(1, std::string("\xFF\x7F\x00\x80\x81\x01\xF0", 7), 7));
    ASSERT_TRUE(Load("mu"));
    const std::string mu = BufferBytes(*mManager, 1);
    ASSERT_EQ(mu.size(), 14u);
    // Codes that differ only in the top bit have the same size and opposite signs, and the set bit
    // is the positive one: 0x80 gives 31616 and 0x00 gives -31616. One code further, 0x81 is 1024
    // lower at 30592.
    const int16_t expected[] = {0, 0, -31616, 31616, 30592, -30592, 120};
    for (int i = 0; i < 7; ++i) {
        // The low byte comes first. The casts to unsigned keep a byte of 0x80 or more from
        // spreading its sign over the high byte.
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(mu[i * 2]) |
                                            (static_cast<uint8_t>(mu[i * 2 + 1]) << 8));
        EXPECT_EQ(v, expected[i]) << i;
    }
    EXPECT_EQ(BufferFormat(*mManager, 1).nSamplesPerSec, 8000u);

    // 8-bit linear is signed: the sign bit is flipped for the unsigned buffer.
    Write("lin.au", Sun(2, std::string("\x00\x7F\x80\xFF", 4), 4, 32));
    // The samples start at offset 32, so the eight bytes after the fixed header must be skipped
    // and not played.
    ASSERT_TRUE(Load("lin"));
    EXPECT_EQ(BufferBytes(*mManager, 1), std::string("\x80\xFF\x00\x7F", 4));
    // Unlike a WAV, a converted Sun file is cached.
    EXPECT_TRUE(std::filesystem::exists(mDataFolder + "cached/lin.wav"));

    // The format's "size unknown" takes the rest of the file.
    Write("open.au", Sun(2, std::string(5, '\x10'), 0xFFFFFFFFu));
    ASSERT_TRUE(Load("open"));
    EXPECT_EQ(mManager->GetDataSize(1), 5u);

    Write("page.au", ContentFile("sounds/page.au"));
    ASSERT_TRUE(Load("page"));
    EXPECT_EQ(BufferFormat(*mManager, 1).nSamplesPerSec, 22050u);
    EXPECT_EQ(mManager->GetDataSize(1), 6615u * 2);
}

TEST_F(SoundFilesTest, DamagedSunAudioIsRefused) {
    // Sizes are checked against the bytes really present: 9 declared over 8 is refused, and so is
    // 0x7FFFFFFF, which would overflow a signed 32-bit sum with the offset.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"encoding 3", Sun(3, std::string(8, '\0'), 8)},
        {"size past the end", Sun(1, std::string(8, '\0'), 9)},
        {"huge size", Sun(1, std::string(8, '\0'), 0x7FFFFFFF)},
        {"offset past the end",
         ".snd" + Be32(1000) + Be32(8) + Be32(1) + Be32(8000) + Be32(1) + std::string(8, '\0')},
        {"offset inside the header",
         ".snd" + Be32(8) + Be32(8) + Be32(1) + Be32(8000) + Be32(1) + std::string(8, '\0')},
        {"three channels", Sun(1, std::string(9, '\0'), 9, 24, 3)},
        {"no data", Sun(1, "", 0)},
        {"wrong magic", ".sne" + Sun(1, std::string(8, '\0'), 8).substr(4)},
        {"short header", std::string(".snd\0\0\0\x18", 8)},
    };
    for (const auto& c : cases) {
        Write("bad.au", c.bytes);
        EXPECT_FALSE(Load("bad")) << c.what;
    }
}

TEST_F(SoundFilesTest, CacheWritingRefusesWhatItCannotWrite) {
    Write("tone.wav", audiotest::Wav(1, 22050, 16, std::string(100, '\0')));
    ASSERT_TRUE(Load("tone"));
    EXPECT_FALSE(mManager->WriteCachedWav(1, ""));
    EXPECT_FALSE(mManager->WriteCachedWav(2, "out.wav")); // nothing loaded there
    EXPECT_FALSE(mManager->WriteCachedWav(1, mFolder + "/no/such/folder/out.wav"));
    if (std::filesystem::exists("/dev/full")) {
        // Every write to this device fails for lack of space. The file is only 144 bytes, so with
        // buffered output the error may not show before the flush or close, and those have to be
        // checked too.
        EXPECT_FALSE(mManager->WriteCachedWav(1, "/dev/full")); // a full disk
    }
    EXPECT_TRUE(mManager->WriteCachedWav(1, "out.wav"));
    EXPECT_EQ(ReadTestFile("out.wav"), audiotest::Wav(1, 22050, 16, std::string(100, '\0')));
}

TEST_F(SoundFilesTest, AllCandidatesMissingFailsAndKeepsTheName) {
    EXPECT_FALSE(Load("nowhere"));
    EXPECT_EQ(mManager->GetSourceBuffer(1), nullptr);
    // An id for a name is therefore no proof that a sound is loaded: this repeated request gets 1
    // and not -1, although the first load failed.
    EXPECT_EQ(mManager->LoadSoundByName("nowhere"), 1); // the name stays stored
    EXPECT_TRUE(std::filesystem::is_directory(mDataFolder + "cached"));
}

} // namespace
