// Decodes images that Debian's packages ship (SDL2_image's test images, icons, pictures in
// the documentation) and compares each with an independent decode: netpbm's pngtopam and
// giftopnm, and libjpeg's own djpeg. Skipped when neither the images nor the tools are there
// (scripts/deps.sh installs them).
#include "graphics/ImageFiles.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp takes the environment as an argument, and POSIX leaves it to the program to declare
// this variable.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kRoots[] = {"/usr/libexec/installed-tests/SDL2_image",
                              "/usr/share/tcltk",
                              "/usr/share/doc",
                              "/usr/share/icons/Adwaita/16x16",
                              "/usr/share/icons/Adwaita/48x48",
                              "/usr/share/pixmaps"};
constexpr size_t kPerFormat = 40;

// Up to kPerFormat files with the extension, spread evenly over everything found. The
// folders are walked once for all formats.
std::vector<std::string> Collect(const std::string& extension) {
    // Filled by the lambda on the first call. Later calls look up their extension in the finished
    // map, so files added after that are not seen.
    static const std::map<std::string, std::vector<std::string>> byExtension = [] {
        std::map<std::string, std::vector<std::string>> found;
        for (const char* root : kRoots) {
            std::error_code ec;
            if (!fs::is_directory(root, ec)) continue;
            // The error_code overloads keep a folder that cannot be read from throwing. An error
            // ends the walk of this root and keeps the files already found there; the next root is
            // still walked.
            for (auto it = fs::recursive_directory_iterator(
                     root, fs::directory_options::skip_permission_denied, ec);
                 it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (ec) break;
                std::string ext = it->path().extension().string();
                // Lower-cased so that PHOTO.PNG counts as .png. The unsigned char parameter
                // matters: tolower is undefined for the negative values a plain char can hold.
                std::transform(ext.begin(), ext.end(), ext.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                if ((ext == ".png" || ext == ".gif" || ext == ".jpg" || ext == ".tga") &&
                    it->is_regular_file(ec))
                    found[ext].push_back(it->path().string());
            }
        }
        // Directory order is unspecified, so the lists are sorted; the same files then give the
        // same selection on each run.
        for (auto& [ext, files] : found)
            std::sort(files.begin(), files.end());
        return found;
    }();
    auto it = byExtension.find(extension);
    if (it == byExtension.end()) return {};
    const std::vector<std::string>& found = it->second;
    if (found.size() <= kPerFormat) return found;
    std::vector<std::string> picked;
    // With 100 files the indexes are 0, 2, 5, 7 and so on up to 39 * 100 / 40 = 97. There are more
    // files than picks here, so the step is above one and no file is taken twice.
    for (size_t i = 0; i < kPerFormat; ++i)
        picked.push_back(found[i * found.size() / kPerFormat]);
    return picked;
}

// Runs a program (no shell) with its standard output going to outPath; true when it exits 0.
bool Run(const std::vector<std::string>& args, const std::string& outPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take effect in the child, so the test's own output stays where it is. O_TRUNC
    // matters because the same path is used again: a shorter result must not keep the tail of a
    // longer one.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which outlive the call. The cast is needed
    // because the spawn functions take char* although they do not write to the strings.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself. On failure there is no child to wait for.
    if (rc != 0) return false;
    int status = 0;
    // A tool ended by a signal has no exit status, so WIFEXITED is checked before WEXITSTATUS.
    // Waiting here also means the output file is complete when Run returns.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The whole file in one read (the reference decodes run to megabytes).
std::string ReadAll(const std::string& path) {
    // Opened at its end, so that tellg gives the size for the buffer before the read starts again
    // from the beginning.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::string();
    std::string bytes(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // A short read sets the fail state and gives an empty string, just as a file that does not
    // open does. ParseNetpbm turns both down because they have no magic.
    return in ? bytes : std::string();
}

// Looks in three fixed folders and not along PATH. A tool installed elsewhere counts as absent,
// and its format is left out.
bool HaveTool(const char* name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
        if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// A netpbm image (P4, P5, P6 or P7) with its samples scaled to 0..255 (16-bit ones by their
// high byte, as the PNG decoder strips them; a bitmap's black as 0, white as 255).
struct Netpbm {
    // depth is the number of samples per pixel: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA. The
    // samples are interleaved, row after row from the top.
    int width = 0, height = 0, depth = 0;
    std::vector<uint8_t> samples;
};

// Reads the text header through a stream, then takes the raster straight from bytes at the
// stream's position. False means an unknown magic, a size or maximum out of range, or too few
// bytes; out may then be partly filled and must not be used.
bool ParseNetpbm(const std::string& bytes, Netpbm& out) {
    std::istringstream in(bytes);
    std::string magic;
    in >> magic;
    int maxval = 0;
    if (magic == "P7") {
        std::string key;
        // A P7 header is a list of keywords ended by ENDHDR. For a keyword not needed here, such
        // as TUPLTYPE, the rest of its line is dropped so that its value is not taken for the next
        // keyword.
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH")
                in >> out.width;
            else if (key == "HEIGHT")
                in >> out.height;
            else if (key == "DEPTH")
                in >> out.depth;
            else if (key == "MAXVAL")
                in >> maxval;
            else
                std::getline(in, key);
        }
    } else if (magic == "P4") {
        in >> out.width >> out.height;
        // Exactly one whitespace byte separates the header from the raster. Skipping more would
        // eat raster bytes that happen to look like blanks.
        in.get();
        out.depth = 1;
        // Each row is padded to a whole byte: a width of 10 takes (10 + 7) / 8 = 2 bytes.
        const size_t rowBytes = (size_t(out.width) + 7) / 8;
        const size_t start = size_t(in.tellg());
        if (out.width <= 0 || out.height <= 0 || bytes.size() < start + rowBytes * out.height) return false;
        // The highest bit is the leftmost pixel. For x = 10 that is byte 1 with the mask 0x80 >> 2
        // = 0x20. A set bit means black.
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.samples.push_back(bytes[start + y * rowBytes + x / 8] & (0x80 >> (x % 8)) ? 0 : 255);
        return true;
    } else if (magic == "P5" || magic == "P6") {
        in >> out.width >> out.height >> maxval;
        out.depth = magic == "P5" ? 1 : 3;
    } else {
        return false;
    }
    // As for P4, a single separator byte comes before the raster.
    in.get();
    if (out.width <= 0 || out.height <= 0 || maxval <= 0 || maxval > 65535) return false;
    const size_t count = size_t(out.width) * out.height * out.depth;
    const size_t start = size_t(in.tellg());
    // Netpbm stores samples in two bytes, high byte first, once the maximum exceeds 255.
    const size_t size = maxval > 255 ? 2 : 1;
    out.samples.reserve(count);
    if (bytes.size() < start + count * size) return false;
    for (size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + start + i * size);
        unsigned v = size == 2 ? unsigned(p[0] << 8 | p[1]) : p[0];
        // At the full 16-bit range 0x80FF becomes 0x80. Other maxima are scaled: 7 of 15 gives 7 *
        // 255 / 15 = 119.
        out.samples.push_back(uint8_t(maxval == 65535 ? v >> 8 : v * 255 / unsigned(maxval)));
    }
    return true;
}

// Packs the samples as ARGB words, with grey repeated in all three colours. A separate alpha image
// replaces any alpha of the image itself. It is read at one sample per pixel, so it must have
// depth 1 and cover the whole image.
Pixels ToPixels(const Netpbm& image, const Netpbm* alpha) {
    Pixels out(size_t(image.width) * image.height);
    const int d = image.depth;
    const uint8_t* s = image.samples.data();
    for (size_t i = 0; i < out.size(); ++i, s += d) {
        uint32_t r = s[0], g = d >= 3 ? s[1] : s[0], b = d >= 3 ? s[2] : s[0];
        uint32_t a = d == 2 ? s[1] : d == 4 ? s[3] : 255;
        if (alpha) a = alpha->samples.data()[i];
        out.data()[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return out;
}

struct Tally {
    int compared = 0;
};

// Decodes path ourselves and by the tool; a file the tool cannot read either is passed over.
void Compare(const std::string& path, const std::vector<std::string>& tool, const std::string& alphaFile,
             bool transparentIsZero, std::unique_ptr<ImageData> (*read)(const std::string&), Tally& tally) {
    const std::string out = TestHome() + "/real-world-reference.pnm";
    // The tool has to run before alphaFile is read, because giftopnm writes that file as a second
    // output of the same run.
    if (!Run(tool, out)) return;
    Netpbm reference, alpha;
    if (!ParseNetpbm(ReadAll(out), reference)) return;
    if (!alphaFile.empty() && !ParseNetpbm(ReadAll(alphaFile), alpha)) return;
    Pixels expected = ToPixels(reference, alphaFile.empty() ? nullptr : &alpha);
    // The tool's main output still has a colour where the alpha file says transparent, so those
    // pixels become a whole zero word before they are compared.
    if (transparentIsZero)
        for (uint32_t& p : expected)
            if (p >> 24 == 0) p = 0;
    // Counted before the check, so a mismatch is a failure and cannot turn into a skip.
    ++tally.compared;
    EXPECT_TRUE(SamePixels(read(path).get(), reference.width, reference.height, expected)) << path;
}

TEST(RealWorldImages, DecodesAgreeWithOtherDecoders) {
    Tally tally;
    const std::string alphaFile = TestHome() + "/real-world-alpha.pgm";
    if (HaveTool("pngtopam"))
        for (const std::string& path : Collect(".png"))
            Compare(path, {"pngtopam", "-alphapam", path}, "", false, ReadPngImage, tally);
    if (HaveTool("giftopnm"))
        for (const std::string& path : Collect(".gif"))
            Compare(path, {"giftopnm", "-alphaout=" + alphaFile, path}, alphaFile, true, ReadGifImage, tally);
    if (HaveTool("djpeg"))
        for (const std::string& path : Collect(".jpg"))
            Compare(path, {"djpeg", "-pnm", path}, "", false, ReadJpegImage, tally);
    // Reached with zero when no format had both a tool and a file it could read. Skipping shows
    // that nothing was checked, where a pass would hide it.
    if (tally.compared == 0) GTEST_SKIP() << "no images or no reference decoders on this machine";
    std::printf("compared %d real-world images\n", tally.compared);
}

// Works out from each header whether the reader should accept the file, then checks that
// ReadTgaImage returns an image in just those cases.
TEST(RealWorldImages, TgaFilesAreReadOnlyWhenUncompressed32Bit) {
    int seen = 0;
    for (const std::string& path : Collect(".tga")) {
        const std::string bytes = ReadAll(path);
        // A TGA header is 18 bytes long; a shorter file has no fields to judge by and is not
        // counted.
        if (bytes.size() < 18) continue;
        ++seen;
        const auto* h = reinterpret_cast<const uint8_t*>(bytes.data());
        // The sizes are 16-bit, low byte first: 0x40, 0x01 is 64 + 256 = 320.
        const int width = h[12] | h[13] << 8, height = h[14] | h[15] << 8;
        // Asks for 32 bits per pixel, the descriptor 0x28 (eight alpha bits, first row at the
        // top), a size that is not zero, and room for the raw pixels: 64 x 64 needs 18 + 16384 =
        // 16402 bytes. The image type byte plays no part.
        const bool readable = h[16] == 32 && h[17] == 0x28 && width && height &&
                              bytes.size() >= 18 + size_t(width) * height * 4;
        auto image = ReadTgaImage(path);
        EXPECT_EQ(readable, image != nullptr) << path;
    }
    if (seen == 0) GTEST_SKIP() << "no TGA files on this machine";
}

} // namespace
