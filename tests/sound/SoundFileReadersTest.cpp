/*
 * Hands byte strings held in memory to the WAV, Sun audio and Ogg readers and compares the format
 * and samples they return. One DecodedSound serves all the calls in turn, so each successful read
 * has to replace everything the previous one left in it.
 */
#include "sound/SoundFileReaders.h"

#include "tests/platform/audio/AudioTestSupport.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using audiotest::Be32;
using audiotest::Chunk;
using audiotest::FmtChunk;
using audiotest::Le16;
using audiotest::Riff;

std::string Pcm(const DecodedSound& sound) {
    return std::string(sound.pcm.begin(), sound.pcm.end());
}

// The pointer leads into the string's own storage, so the string must outlive it and stay
// unchanged.
const uint8_t* Bytes(const std::string& file) {
    return reinterpret_cast<const uint8_t*>(file.data());
}

// The readers need no sound device: bytes in, format and PCM out, and for a WAV the files
// it was made from, left to the caller to check.
TEST(SoundFileReadersTest, BytesBecomeFormatAndPcm) {
    const std::string pcm = audiotest::Sine16(50, 2, 440, 32000);
    std::string scrambled = pcm;
    for (char& c : scrambled)
        c = static_cast<char>(c ^ 0x21);
    const std::string time("\x08\x07\x06\x05\x04\x03\x02\x01", 8);
    // The name length is 7, without a closing zero byte. The time is stored lowest byte first, so
    // 08 07 ... 01 reads as 0x0102030405060708.
    const std::string wav = Riff(FmtChunk(2, 32000, 16) + Chunk("dep ", Le16(7) + "src.txt" + time) +
                                 Chunk("xor ", "\x21") + Chunk("data", scrambled));
    DecodedSound sound;
    std::vector<WavDependency> dependencies;
    ASSERT_TRUE(ReadWav(Bytes(wav), wav.size(), &sound, &dependencies));
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, 32000u);
    EXPECT_EQ(sound.bits, 16);
    EXPECT_EQ(Pcm(sound), pcm);
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies[0].name, "src.txt");
    EXPECT_EQ(dependencies[0].writeTime, 0x0102030405060708u);

    // The header fields are big-endian and the samples signed 8-bit. Flipping the top bit makes
    // them unsigned: 00, 7F, 80 become 80, FF, 00. The explicit length of 3 is needed because the
    // data starts with a zero byte.
    const std::string snd =
        ".snd" + Be32(24) + Be32(3) + Be32(2) + Be32(11025) + Be32(1) + std::string("\x00\x7F\x80", 3);
    ASSERT_TRUE(ReadSnd(Bytes(snd), snd.size(), &sound));
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 11025u);
    EXPECT_EQ(sound.bits, 8);
    EXPECT_EQ(Pcm(sound), std::string("\x80\xFF\x00", 3));

    const std::string ogg = ReadTestFile(std::string(BW_SOURCE_DIR) + "/content/data/sounds/chime.ogg");
    ASSERT_TRUE(ReadOgg(Bytes(ogg), ogg.size(), &sound));
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 44100u);
    EXPECT_EQ(sound.bits, 16);
    EXPECT_EQ(sound.pcm.size(), 35280u * 2); // 0.8 s
    // Not an Ogg stream at all, or one cut short.
    EXPECT_FALSE(ReadOgg(Bytes(wav), wav.size(), &sound));
    EXPECT_FALSE(ReadOgg(Bytes(ogg), ogg.size() / 2, &sound));
}

} // namespace
