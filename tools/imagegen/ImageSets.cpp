/*
 * Static entries fill a name-sorted table of writers, which one later pass runs; the writers can
 * save canvases through the PNG helper.
 */
#include "tools/imagegen/ImageSets.h"

#include "graphics/ImageFiles.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace {

// Filled by static constructors before main runs; a function-local table so its own
// construction comes first.
std::map<std::string, ImageSetWriter>& Sets() {
    static std::map<std::string, ImageSetWriter> sets;
    return sets;
}

} // namespace

ImageSetEntry::ImageSetEntry(const char* name, ImageSetWriter writer) {
    // An entry under a name already taken replaces the earlier writer.
    Sets()[name] = writer;
}

bool WriteImageSets(const std::string& dataFolder, const TextFace& face) {
    bool ok = true;
    for (const auto& [name, writer] : Sets()) {
        // A failed set doesn't end the loop; later sets are still drawn.
        if (!writer(dataFolder, face)) {
            std::fprintf(stderr, "imagegen: the set \"%s\" could not be written\n", name.c_str());
            ok = false;
        }
    }
    return ok;
}

bool WriteCanvasPng(const std::string& dataFolder, const std::string& path, const Canvas& canvas) {
    const std::filesystem::path file = std::filesystem::path(dataFolder) / path;
    std::error_code ec;
    // Passing ec keeps a filesystem error from throwing; only the PNG write's result reaches the
    // caller.
    std::filesystem::create_directories(file.parent_path(), ec);
    return WritePngImage(file.string(), *canvas.ToImage());
}
