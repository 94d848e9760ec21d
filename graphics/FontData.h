#pragma once

// The parsed form of one font descriptor file: named layers (each with its image, glyph
// rectangles, widths, offsets, kerning, colours and the conditions under which it takes
// part), a character map and a default point size. Shared, reference-counted, by an
// ImageFont and all its duplicates; nothing changes it after loading.
//
// Command errors are reported through the application's fatal-error box ("Font Descriptor
// Error in " + path, the error, the line and the command) and stop the load; the font then
// draws nothing. Syntax errors of the descriptor language stop the load without a box (they
// are written to the debug output).

#include "graphics/DescParser.h"
#include "graphics/FontLayer.h"

#include <atomic>
#include <list>
#include <map>
#include <string>
#include <vector>

class Image;
class GraphicsHost;

// Where layer images come from: (the path resolved against the descriptor's folder, the name
// to cache it under) -> the image, owned by the source, or null.
typedef Image* (*FontImageSource)(const std::string& path, const std::string& name);

class FontData : public DescParser {
public:
    typedef std::list<FontLayer> FontLayerList;
    typedef std::map<std::string, FontLayer*> FontLayerMap;

    FontData();
    ~FontData() override;

    // Reads the descriptor once: false (and nothing done) when already loaded; otherwise true,
    // with mInitialized telling whether the whole file was read without error.
    bool Load(GraphicsHost* app, const std::string& path);

    bool HandleCommand(const ListDataElement& params) override;
    // Shows the error through the application (when there is one); always false.
    virtual bool Error(const std::string& text);
    // The element must be a word naming a layer (upper-cased; defines are not consulted).
    bool GetLayer(const DataElement* element, FontLayer** layer);

    // A new FontData starts with no reference; Release deletes it when the last one goes.
    void AddRef();
    void Release();

    // The engine's asset table installs its image lookup before fonts are loaded; without one,
    // layer images are null. Set once, before loading threads start.
    static void SetImageSource(FontImageSource source);
    // The picture files the descriptor's layers would load, resolved as Load resolves them, in
    // command order; nothing is loaded and no error is shown. Any thread.
    static std::vector<std::string> ImageFiles(const std::string& path);

    bool mInitialized = false; // loaded: the whole file was read without error
    std::atomic<int> mRefCount{0};
    GraphicsHost* mApp = nullptr; // not owned; receives error reports
    bool mBatched = false;        // set by the owning font before loading: images get minimal subdivision
    int mDefaultPointSize = 0;
    unsigned char mCharMap[256];  // replaces characters 0..127 before lookup
    FontLayerList mFontLayerList; // owned, in creation order: the drawing order of layers
    FontLayerMap mFontLayerMap;   // by upper-cased name; the first layer of a name
    std::string mSourceFile;
    std::string mFontErrorHeader;

private:
    bool GetIntegerWord(const DataElement* element, int* out);
    bool GetWord(const DataElement* element, std::string* out);
    bool CreateLayer(const std::string& name, FontLayer* source);

    bool CmdDefine(const ListDataElement& params);
    bool CmdCreateHorzSpanRectList(const ListDataElement& params);
    bool CmdSetCharMap(const ListDataElement& params);
    bool CmdLayerTags(const ListDataElement& params, bool required);
    bool CmdLayerColor(const ListDataElement& params, bool multiplier);
    bool CmdLayerSetImage(const ListDataElement& params);
    bool CmdLayerSetOffset(const ListDataElement& params);
    bool CmdLayerCharInts(const ListDataElement& params, int CharData::*field);
    bool CmdLayerSetImageMap(const ListDataElement& params);
    bool CmdLayerSetCharOffsets(const ListDataElement& params);
    bool CmdLayerSetKerningPairs(const ListDataElement& params);

    bool mErrorReported = false;                         // a command error was shown for this load
    std::vector<std::string>* mImageFilesOnly = nullptr; // set by ImageFiles: record, do not load
};
