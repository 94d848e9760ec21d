// The pictures of the start-up road on the sample content (content/data): what the engine's
// first asset pass loads (the "intro" and "persistent" groups) and the two splash files.
//
// startup_images_engine: the first asset pass and the two splashes as the application loads
// them: decoded, premultiplied and made into images on the software device.
// startup_images_decode_only: the same files decoded by libpng and libjpeg alone, each into
// memory of its own, with nothing of the program in between: the floor the first is measured
// against.
//
// Both measure the first touch of fresh memory as much as the decoding (on a virtual machine
// a page touched first can cost more than decoding its pixels), and the state one leaves the
// allocator in changes what the other pays: run each in a process of its own
// (--benchmark_filter=engine, --benchmark_filter=decode_only).

#include "bench/support/BenchWindow.h"
#include "engine/Assets.h"
#include "framework/KivoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinUser.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

const std::string kContent = BW_SOURCE_DIR "/content/data";

// The application with its renderer, on the content folder.
class StartUp {
public:
    StartUp() {
        std::filesystem::current_path(kContent);
        mApp.mWidth = 1280;
        mApp.mHeight = 720;
        mWindow = bench::CreateBenchWindow(1280, 720);
        mApp.mRenderer = new D3DInterface(&mApp);
        mReady = mApp.mRenderer->Init(mWindow, true, false) == RESULT_OK;
    }
    ~StartUp() {
        Assets::ResetTables();
        delete mApp.mRenderer;
        mApp.mRenderer = nullptr;
        DestroyWindow(mWindow);
        D3D9SetWindowResolver(nullptr);
    }

    // The files the first pass and the splash screens read, found as the loader finds them.
    std::vector<std::string> Files() {
        std::vector<std::string> bases;
        { Assets firstPass(true); }
        for (Image* image : mApp.mImageSet)
            if (!image->mFileName.empty()) bases.push_back(image->mFileName);
        Assets::ResetTables();
        bases.push_back("splash");
        bases.push_back("splash2");
        std::vector<std::string> files;
        for (const std::string& base : bases)
            for (const char* extension : {".png", ".jpg"})
                if (std::filesystem::exists(base + extension)) {
                    files.push_back(base + extension);
                    break;
                }
        return files;
    }

    KivoAppBase mApp;
    HWND mWindow = nullptr;
    bool mReady = false;
};

size_t DecodePng(const std::string& file, std::vector<png_byte>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return 0;
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 0;
    return pixels.size();
}

size_t DecodeJpeg(const std::string& file, std::vector<unsigned char>& pixels) {
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return 0;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const size_t row = static_cast<size_t>(info.output_width) * info.output_components;
    pixels.resize(row * info.output_height);
    while (info.output_scanline < info.output_height) {
        unsigned char* line = pixels.data() + row * info.output_scanline;
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    return pixels.size();
}

void startup_images_engine(benchmark::State& state) {
    StartUp startUp;
    if (!startUp.mReady) {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state) {
        { Assets firstPass(true); }
        for (const char* splash : {"splash", "splash2"})
            delete startUp.mApp.GetImage(splash);
        state.PauseTiming();
        Assets::ResetTables();
        state.ResumeTiming();
    }
}

void startup_images_decode_only(benchmark::State& state) {
    std::vector<std::string> files;
    {
        StartUp startUp;
        files = startUp.Files();
    }
    size_t bytes = 0;
    for (auto _ : state) {
        // Every picture in memory of its own, as a loader keeps what it decoded.
        std::vector<std::vector<unsigned char>> pictures(files.size());
        for (size_t i = 0; i < files.size(); ++i)
            bytes += files[i].ends_with(".png") ? DecodePng(files[i], pictures[i])
                                                : DecodeJpeg(files[i], pictures[i]);
        benchmark::DoNotOptimize(pictures.data());
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

} // namespace

BENCHMARK(startup_images_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(startup_images_decode_only)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
