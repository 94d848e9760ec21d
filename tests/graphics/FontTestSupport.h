#pragma once

// Shared pieces of the font tests: descriptor files in a fresh folder, and layer images
// served to FontData from a table the test fills.

#include "graphics/FontData.h"
#include "graphics/Image.h"

#include <map>
#include <memory>
#include <string>

// While alive, FontData takes its layer images from this table (by resolved path); the
// table owns them.
class FontImageTable {
public:
    FontImageTable() {
        sCurrent = this;
        FontData::SetImageSource(&FontImageTable::Lookup);
    }
    ~FontImageTable() {
        FontData::SetImageSource(nullptr);
        sCurrent = nullptr;
    }
    FontImageTable(const FontImageTable&) = delete;
    FontImageTable& operator=(const FontImageTable&) = delete;

    // An image the descriptor can name; pixels transparent black unless set later.
    Image* Add(const std::string& path, int width, int height) {
        auto image = std::make_unique<Image>();
        image->Create(width, height);
        image->Clear();
        Image* raw = image.get();
        mImages[path] = std::move(image);
        return raw;
    }

    std::map<std::string, std::unique_ptr<Image>> mImages;
    std::map<std::string, int> mRequests; // name asked for -> times

private:
    static Image* Lookup(const std::string& path, const std::string& name) {
        if (!sCurrent) return nullptr;
        ++sCurrent->mRequests[name];
        auto found = sCurrent->mImages.find(path);
        return found == sCurrent->mImages.end() ? nullptr : found->second.get();
    }
    static inline FontImageTable* sCurrent = nullptr;
};

// Writes text to folder/name (folder made fresh per call when empty) and returns the path.
std::string WriteFontFile(const std::string& text, const std::string& folder = "",
                          const std::string& name = "font.txt");
