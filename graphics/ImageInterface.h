#pragma once

#include <string>

// The abstract drawing target and source of the renderer. Only what the widget tree needs so
// far is declared here.
class ImageInterface {
public:
    virtual ~ImageInterface() = default;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    std::string mFileName;
    std::string mName;
    int mWidth = 0;
    int mHeight = 0;
    int mRows = 1;
    int mColumns = 1;
};
