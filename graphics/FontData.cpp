/*
 * Runs font descriptor commands and builds from them a character map, named layers and the glyph
 * data of those layers. Load resets the error state and hands the file to the base reader, which
 * calls HandleCommand for one command at a time; that checks the word count and passes the longer
 * commands to the Cmd methods. Commands change the shared state at once, so their order in the
 * descriptor matters: a layer must exist before it is named, and needs its image before its image
 * map. Failures go through Error, whose false, passed on, ends the load.
 */
#include "graphics/FontData.h"

#include "base/PakInterface.h"
#include "base/Utilities.h"
#include "graphics/GraphicsHost.h"
#include "graphics/Image.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Shared by all FontData objects and atomic, so it can be set while another thread loads; null
// means that layers get no image.
std::atomic<FontImageSource> sImageSource{nullptr};

constexpr const char* kInvalidParameters = "Invalid Number of Parameters";
constexpr const char* kInvalidType = "Invalid Paramater Type";
constexpr const char* kSizeMismatch = "List Size Mismatch";

// The cast is unchecked: callers must have tested mIsList first, or know that the element is a
// word.
const std::string& WordText(const DataElement* element) {
    return static_cast<const SingleDataElement*>(element)->mString;
}

// A colour channel: the number times 255, truncated toward zero. Numbers far outside 0..1
// saturate first, so that the conversion stays defined whatever the file says.
int ColorChannel(double value) {
    // 0.5 gives 127.5 and so 127; 2.0 gives 510, as there is no clamp to 0..255 here.
    const double scaled = value * 255.0;
    // The negated comparison also catches NaN, which fails every ordering test; it becomes 0,
    // other values here the lower bound.
    if (!(scaled > -1.0e6)) return scaled != scaled ? 0 : -1000000;
    if (scaled > 1.0e6) return 1000000;
    return static_cast<int>(scaled);
}

} // namespace

// Starts with the identity map, so a character that no SETCHARMAP names stands for itself.
FontData::FontData() {
    for (int i = 0; i < 256; ++i)
        mCharMap[i] = static_cast<unsigned char>(i);
}

FontData::~FontData() = default;

void FontData::SetImageSource(FontImageSource source) {
    sImageSource.store(source);
}

// Runs the descriptor without a host, so Error shows no box, and with mImageFilesOnly set, so
// LAYERSETIMAGE notes paths instead of loading images. The scan object lives on the stack and must
// never reach Release, which would delete it.
std::vector<std::string> FontData::ImageFiles(const std::string& path) {
    std::vector<std::string> files;
    FontData scan;
    scan.mImageFilesOnly = &files;
    scan.Load(nullptr, path);
    return files;
}

void FontData::AddRef() {
    ++mRefCount;
}

// Deletes the object when the count reaches zero, so it must come from new and the caller may not
// touch it afterwards.
void FontData::Release() {
    if (--mRefCount <= 0) delete this;
}

// False means that the object was already loaded. Otherwise the answer is true even when the
// descriptor failed; mInitialized holds the outcome, and a failed load leaves it false.
bool FontData::Load(GraphicsHost* app, const std::string& path) {
    if (mInitialized) return false;
    mApp = app;
    mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    mSourceFile = path;
    // Cleared before the run, because the trace below depends on whether this load called Error.
    mErrorReported = false;
    mInitialized = LoadDescriptor(path);
    // Errors of the language itself get no box; leave the content author a trace of them.
    if (!mInitialized && !mErrorReported && !mImageFilesOnly)
        DebugPrint("Font Descriptor Error in %s: %s on Line %d\n", path.c_str(), GetErrorText().c_str(),
                   GetCurrentLineNum());
    return true;
}

// Answers false in every case, so that a handler can report and fail in one return statement.
// Without a host nothing is shown, but the error still counts as reported.
bool FontData::Error(const std::string& text) {
    mErrorReported = true;
    if (mApp) {
        std::string message = mFontErrorHeader + text;
        if (!mCurrentCommand.empty())
            message += " on Line " + FormatString("%d:\r\n\r\n", GetCurrentLineNum()) + mCurrentCommand;
        mApp->ShowFatalError(message);
    }
    return false;
}

// Finds a layer by name, ignoring case. A list is refused silently, leaving the report to the
// caller, while an unknown name is reported here; in both cases the layer is null.
bool FontData::GetLayer(const DataElement* element, FontLayer** layer) {
    *layer = nullptr;
    if (element->mIsList) return false;
    auto found = mFontLayerMap.find(UpperCaseString(WordText(element)));
    if (found == mFontLayerMap.end()) return Error("Undefined Layer");
    *layer = found->second;
    return true;
}

// Takes a literal number only. Define names are not looked up here, unlike in GetIntegers, so a
// named constant is refused where a command uses this method.
bool FontData::GetIntegerWord(const DataElement* element, int* out) {
    return !element->mIsList && ToInteger(WordText(element), out);
}

// Gives the word as written, with no define lookup and no unquoting; used for names that are being
// created.
bool FontData::GetWord(const DataElement* element, std::string* out) {
    if (element->mIsList) return false;
    *out = WordText(element);
    return true;
}

// Compares the upper-cased command word, so descriptors may write commands in any case. The word
// count checked for each command includes the command word itself: DEFINE with a name and a value
// makes 3.
bool FontData::HandleCommand(const ListDataElement& params) {
    const std::string command = UpperCaseString(WordText(params.mElementVector[0]));
    const size_t words = params.mElementVector.size();
    const auto& p = params.mElementVector;

    // Commands that set one integer of a layer from an integer word.
    struct LayerInt {
        const char* name;
        int FontLayer::*field;
    };
    // Member pointers let one loop below serve all these commands; a further integer setting of
    // this form needs just a new row.
    static const LayerInt kLayerInts[] = {
        {"LAYERSETPOINTSIZE", &FontLayer::mPointSize},
        {"LAYERSETASCENT", &FontLayer::mAscent},
        {"LAYERSETASCENTPADDING", &FontLayer::mAscentPadding},
        {"LAYERSETLINESPACINGOFFSET", &FontLayer::mLineSpacingOffset},
        {"LAYERSETSPACING", &FontLayer::mSpacing},
        {"LAYERSETBASEORDER", &FontLayer::mBaseOrder},
    };

    if (command == "DEFINE") {
        if (words != 3) return Error(kInvalidParameters);
        return CmdDefine(params);
    }
    if (command == "CREATEHORZSPANRECTLIST") {
        if (words != 4) return Error(kInvalidParameters);
        return CmdCreateHorzSpanRectList(params);
    }
    if (command == "SETDEFAULTPOINTSIZE") {
        if (words != 2) return Error(kInvalidParameters);
        int size = 0;
        if (!GetIntegerWord(p[1], &size)) return Error(kInvalidType);
        mDefaultPointSize = size;
        return true;
    }
    if (command == "SETCHARMAP") {
        if (words != 3) return Error(kInvalidParameters);
        return CmdSetCharMap(params);
    }
    if (command == "CREATELAYER") {
        if (words != 2) return Error(kInvalidParameters);
        std::string name;
        if (!GetWord(p[1], &name)) return Error(kInvalidType);
        return CreateLayer(name, nullptr);
    }
    if (command == "CREATELAYERFROM") {
        if (words != 3) return Error(kInvalidParameters);
        std::string name;
        FontLayer* source = nullptr;
        // Fetches the source layer before the new one is added, so a layer cannot be created from
        // itself.
        if (!GetWord(p[1], &name) || !GetLayer(p[2], &source)) return Error(kInvalidType);
        return CreateLayer(name, source);
    }
    if (command == "LAYERREQUIRETAGS" || command == "LAYEREXCLUDETAGS") {
        if (words != 3) return Error(kInvalidParameters);
        return CmdLayerTags(params, command == "LAYERREQUIRETAGS");
    }
    if (command == "LAYERPOINTRANGE") {
        if (words != 4) return Error(kInvalidParameters);
        FontLayer* layer = nullptr;
        int minimum = 0;
        int maximum = 0;
        // All three words are parsed into locals first, so a bad one leaves the layer's range
        // untouched.
        if (!GetLayer(p[1], &layer) || !GetIntegerWord(p[2], &minimum) || !GetIntegerWord(p[3], &maximum))
            return Error(kInvalidType);
        layer->mMinPointSize = minimum;
        layer->mMaxPointSize = maximum;
        return true;
    }
    for (const LayerInt& entry : kLayerInts) {
        if (command != entry.name) continue;
        if (words != 3) return Error(kInvalidParameters);
        FontLayer* layer = nullptr;
        int value = 0;
        if (!GetLayer(p[1], &layer) || !GetIntegerWord(p[2], &value)) return Error(kInvalidType);
        layer->*entry.field = value;
        return true;
    }
    if (command == "LAYERSETIMAGE") {
        if (words != 3) return Error(kInvalidParameters);
        return CmdLayerSetImage(params);
    }
    if (command == "LAYERSETDRAWMODE") {
        if (words != 3) return Error(kInvalidParameters);
        FontLayer* layer = nullptr;
        int mode = 0;
        // Of the draw modes only 0 and 1 are accepted, which DrawState names normal and additive.
        if (!GetLayer(p[1], &layer) || !GetIntegerWord(p[2], &mode) || (mode != 0 && mode != 1))
            return Error(kInvalidType);
        layer->mDrawMode = mode;
        return true;
    }
    if (command == "LAYERSETCOLORMULT" || command == "LAYERSETCOLORADD") {
        if (words != 3) return Error(kInvalidParameters);
        return CmdLayerColor(params, command == "LAYERSETCOLORMULT");
    }
    if (command == "LAYERSETOFFSET") {
        if (words != 3) return Error(kInvalidParameters);
        return CmdLayerSetOffset(params);
    }
    if (command == "LAYERSETCHARWIDTHS") {
        if (words != 4) return Error(kInvalidParameters);
        // Widths and, further down, orders share one handler; the member pointer tells it which
        // field to fill.
        return CmdLayerCharInts(params, &CharData::mWidth);
    }
    if (command == "LAYERSETIMAGEMAP") {
        if (words != 4) return Error(kInvalidParameters);
        return CmdLayerSetImageMap(params);
    }
    if (command == "LAYERSETCHAROFFSETS") {
        if (words != 4) return Error(kInvalidParameters);
        return CmdLayerSetCharOffsets(params);
    }
    if (command == "LAYERSETKERNINGPAIRS") {
        if (words != 4) return Error(kInvalidParameters);
        return CmdLayerSetKerningPairs(params);
    }
    if (command == "LAYERSETCHARORDERS") {
        if (words != 4) return Error(kInvalidParameters);
        return CmdLayerCharInts(params, &CharData::mOrder);
    }
    return Error("Unknown Command");
}

// Stores a copy of a word or list under an upper-case name. A name that looks like a literal is
// refused, since a digit, sign or quote at the start marks a value.
bool FontData::CmdDefine(const ListDataElement& params) {
    const DataElement* nameElement = params.mElementVector[1];
    if (nameElement->mIsList || IsLiteral(WordText(nameElement))) return Error(kInvalidType);
    const std::string name = UpperCaseString(WordText(nameElement));
    // The old value goes first, so a define never refers to the value it replaces.
    auto old = mDefineMap.find(name);
    if (old != mDefineMap.end()) {
        delete old->second;
        mDefineMap.erase(old);
    }

    const DataElement* value = params.mElementVector[2];
    if (value->mIsList) {
        auto copy = std::make_unique<ListDataElement>();
        // Names inside the list are replaced now, so redefining one of them later does not change
        // this define. On failure the unique_ptr frees the partial copy, and the old define is
        // already gone.
        if (!ResolveList(static_cast<const ListDataElement*>(value), copy.get())) return false;
        SetDefine(name, copy.release());
        return true;
    }
    // A word naming a define takes a copy of that define's value; another word is kept as written,
    // quotes included.
    const DataElement* named = GetDefine(WordText(value));
    SetDefine(name, named ? named->Duplicate() : value->Duplicate());
    return true;
}

// Builds a define holding a row of rectangles that touch side by side. A start of (10, 0, 0, 12)
// with widths (5, 7) gives (10, 0, 5, 12) and (15, 0, 7, 12); the third start number must be
// present but is not used.
bool FontData::CmdCreateHorzSpanRectList(const ListDataElement& params) {
    const auto& p = params.mElementVector;
    std::string name;
    std::vector<int> start;
    std::vector<int> widths;
    if (!GetWord(p[1], &name) || !GetIntegers(p[2], &start) || start.size() != 4 ||
        !GetIntegers(p[3], &widths))
        return Error(kInvalidType);

    auto list = std::make_unique<ListDataElement>();
    // Positions wrap like the 32-bit integers they are instead of overflowing.
    std::uint32_t x = static_cast<std::uint32_t>(start[0]);
    for (int width : widths) {
        auto rect = std::make_unique<ListDataElement>();
        // The numbers are stored as words, the form the parser itself produces, so GetIntegers can
        // read the define like a list typed in the file.
        for (int value : {static_cast<int>(x), start[1], width, start[3]})
            rect->mElementVector.push_back(new SingleDataElement(FormatString("%d", value)));
        list->mElementVector.push_back(rect.release());
        x += static_cast<std::uint32_t>(width);
    }
    SetDefine(UpperCaseString(name), list.release());
    return true;
}

// Maps characters pairwise: from ('a', 'b') to ('A', 'B') sets entry 97 to 65 and entry 98 to 66.
// Other entries keep their value, and a repeated source character takes the last mapping.
bool FontData::CmdSetCharMap(const ListDataElement& params) {
    std::vector<std::string> from;
    std::vector<std::string> to;
    if (!GetValues(params.mElementVector[1], &from) || !GetValues(params.mElementVector[2], &to))
        return Error(kInvalidType);
    if (from.size() != to.size()) return Error(kSizeMismatch);
    bool allValid = true;
    for (size_t i = 0; i < from.size(); ++i) {
        // A bad pair is skipped and the rest still applied; the command fails at the end.
        if (from[i].size() != 1 || to[i].size() != 1) {
            allValid = false;
            continue;
        }
        // Plain char may be signed, so without the cast a code above 127 could become a negative
        // index.
        mCharMap[static_cast<unsigned char>(from[i][0])] = static_cast<unsigned char>(to[i][0]);
    }
    return allValid || Error(kInvalidType);
}

// Adds an empty layer, or a copy of source when one is given, at the end of the layer list.
bool FontData::CreateLayer(const std::string& name, FontLayer* source) {
    if (source)
        mFontLayerList.emplace_back(*source);
    else
        mFontLayerList.emplace_back(this);
    const std::string key = UpperCaseString(name);
    if (mFontLayerMap.count(key)) {
        // Reported, but the load goes on: the new layer draws, the name keeps the first.
        Error("Layer Already Exists");
        return true;
    }
    // The map keeps the address of the list's element, so the container must not move its elements
    // as it grows.
    mFontLayerMap[key] = &mFontLayerList.back();
    return true;
}

// Appends to the required or excluded tags, so repeated commands add up instead of replacing. Tags
// are stored in upper case and comparisons must use the same form.
bool FontData::CmdLayerTags(const ListDataElement& params, bool required) {
    FontLayer* layer = nullptr;
    std::vector<std::string> tags;
    if (!GetLayer(params.mElementVector[1], &layer) || !GetValues(params.mElementVector[2], &tags))
        return Error(kInvalidType);
    std::vector<std::string>& target = required ? layer->mRequiredTags : layer->mExcludedTags;
    for (const std::string& tag : tags)
        target.push_back(UpperCaseString(tag));
    return true;
}

// Needs exactly four channels as fractions: (1, 0.5, 0, 1) becomes 255, 127, 0, 255.
bool FontData::CmdLayerColor(const ListDataElement& params, bool multiplier) {
    FontLayer* layer = nullptr;
    std::vector<double> values;
    if (!GetLayer(params.mElementVector[1], &layer) || !GetDoubles(params.mElementVector[2], &values) ||
        values.size() != 4)
        return Error(kInvalidType);
    const Color color(ColorChannel(values[0]), ColorChannel(values[1]), ColorChannel(values[2]),
                      ColorChannel(values[3]));
    (multiplier ? layer->mColorMult : layer->mColorAdd) = color;
    return true;
}

// The file name is taken relative to the descriptor's own folder, not to the working directory.
bool FontData::CmdLayerSetImage(const ListDataElement& params) {
    FontLayer* layer = nullptr;
    std::string file;
    if (!GetLayer(params.mElementVector[1], &layer) || !GetString(params.mElementVector[2], &file))
        return Error(kInvalidType);
    const std::string path = ResolveRelativePath(PathDirectory(mSourceFile), file);
    if (mImageFilesOnly) {
        mImageFilesOnly->push_back(path);
        return true;
    }
    // Cached under the resolved path: two descriptors in different folders may name their
    // images alike.
    FontImageSource source = sImageSource.load();
    // A missing source or image is not an error here: the layer's image becomes null, and a later
    // LAYERSETIMAGEMAP on that layer reports it.
    Image* image = source ? source(path, path) : nullptr;
    if (image && mBatched) image->mFlags |= kImageFlagMinimalSubdivision;
    layer->mImage = image;
    return true;
}

// Sets the offset of the whole layer; CmdLayerSetCharOffsets holds those of single characters.
bool FontData::CmdLayerSetOffset(const ListDataElement& params) {
    FontLayer* layer = nullptr;
    std::vector<int> offset;
    if (!GetLayer(params.mElementVector[1], &layer) || !GetIntegers(params.mElementVector[2], &offset) ||
        offset.size() != 2)
        return Error(kInvalidType);
    layer->mOffsetX = offset[0];
    layer->mOffsetY = offset[1];
    return true;
}

// Pairs characters with integers, so ('A', 'B') and (7, 8) give A the value 7 and B the value 8.
// The lengths are compared before anything is written.
bool FontData::CmdLayerCharInts(const ListDataElement& params, int CharData::*field) {
    FontLayer* layer = nullptr;
    std::vector<std::string> chars;
    std::vector<int> values;
    if (!GetLayer(params.mElementVector[1], &layer) || !GetValues(params.mElementVector[2], &chars) ||
        !GetIntegers(params.mElementVector[3], &values))
        return Error(kInvalidType);
    if (chars.size() != values.size()) return Error(kSizeMismatch);
    bool allValid = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        // Text holds one 8-bit character per decoded character, so a size of 1 means exactly one
        // character; an empty or longer word is skipped.
        if (chars[i].size() != 1) {
            allValid = false;
            continue;
        }
        layer->GetOrCreateCharData(GlyphKey(chars[i][0]))->*field = values[i];
    }
    // Error runs only if an entry was skipped, so the valid values stay set although the command
    // fails.
    return allValid || Error(kInvalidType);
}

// Gives characters their rectangles in the layer's image, then derives the layer height from all
// its glyphs.
bool FontData::CmdLayerSetImageMap(const ListDataElement& params) {
    FontLayer* layer = nullptr;
    std::vector<std::string> chars;
    ListDataElement rects;
    if (!GetLayer(params.mElementVector[1], &layer) || !GetValues(params.mElementVector[2], &chars) ||
        !GetList(params.mElementVector[3], &rects))
        return Error(kInvalidType);
    if (chars.size() != rects.mElementVector.size()) return Error(kSizeMismatch);
    // The rectangles are checked against the image's size, so LAYERSETIMAGE has to come first.
    if (!layer->mImage) return Error("Layer image not set");

    // 64-bit sizes keep the sums below from overflowing: a left edge of 2147483647 plus a width of
    // 1 does not fit an int.
    const std::int64_t imageWidth = layer->mImage->mWidth;
    const std::int64_t imageHeight = layer->mImage->mHeight;
    bool allValid = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> r;
        // A malformed entry is skipped and the loop goes on, whereas a well-formed rectangle
        // outside the image ends the command at once, before the height is recomputed.
        if (chars[i].size() != 1 || !GetIntegers(rects.mElementVector[i], &r) || r.size() != 4) {
            allValid = false;
            continue;
        }
        // A negative size is no rectangle of the image either.
        if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || std::int64_t{r[0]} + r[2] > imageWidth ||
            std::int64_t{r[1]} + r[3] > imageHeight)
            return Error("Image rectangle out of bounds");
        layer->GetOrCreateCharData(GlyphKey(chars[i][0]))->mImageRect = Rect(r[0], r[1], r[2], r[3]);
    }

    // Takes the largest glyph height plus vertical offset over the 256 pages of 256 glyphs,
    // including glyphs from earlier commands. A rectangle 12 high with offset 3 counts as 15.
    // Character offsets set afterwards count only when another image map is run.
    std::int64_t height = 0;
    for (int page = 0; page < 256; ++page) {
        const CharData* glyphs = layer->GetGlyphPage(page);
        if (!glyphs) continue;
        for (int i = 0; i < 256; ++i)
            height = std::max(height, std::int64_t{glyphs[i].mImageRect.height} + glyphs[i].mOffsetY);
    }
    // The height starts at 0 and so is never negative; the upper limit keeps the narrowing to int
    // from changing the value.
    layer->mHeight = static_cast<int>(std::min<std::int64_t>(height, INT32_MAX));
    return allValid || Error(kInvalidType);
}

// Takes one (x, y) pair per character. Both numbers must parse before either is stored, so a glyph
// never gets half an offset.
bool FontData::CmdLayerSetCharOffsets(const ListDataElement& params) {
    FontLayer* layer = nullptr;
    std::vector<std::string> chars;
    ListDataElement offsets;
    if (!GetLayer(params.mElementVector[1], &layer) || !GetValues(params.mElementVector[2], &chars) ||
        !GetList(params.mElementVector[3], &offsets))
        return Error(kInvalidType);
    if (chars.size() != offsets.mElementVector.size()) return Error(kSizeMismatch);
    bool allValid = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> offset;
        if (chars[i].size() != 1 || !GetIntegers(offsets.mElementVector[i], &offset) || offset.size() != 2) {
            allValid = false;
            continue;
        }
        CharData* glyph = layer->GetOrCreateCharData(GlyphKey(chars[i][0]));
        glyph->mOffsetX = offset[0];
        glyph->mOffsetY = offset[1];
    }
    return allValid || Error(kInvalidType);
}

// Stores kerning with the first character of a pair: 'AV' with -2 puts -2 on A, keyed by V. Pairs
// that are not two characters long make the command fail at the end, after the valid ones are
// stored.
bool FontData::CmdLayerSetKerningPairs(const ListDataElement& params) {
    FontLayer* layer = nullptr;
    std::vector<std::string> pairs;
    std::vector<int> values;
    if (!GetLayer(params.mElementVector[1], &layer) || !GetValues(params.mElementVector[2], &pairs) ||
        !GetIntegers(params.mElementVector[3], &values))
        return Error(kInvalidType);
    if (pairs.size() != values.size()) return Error(kSizeMismatch);
    bool allValid = true;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].size() != 2) {
            allValid = false;
            continue;
        }
        const char16_t first = GlyphKey(pairs[i][0]);
        // A pair whose first character has no glyphs yet has nowhere to be kept; the pairs
        // after it still are.
        if (!layer->HasGlyphPage(first)) continue;
        layer->GetOrCreateCharData(first)->SetKerning(GlyphKey(pairs[i][1]), values[i]);
    }
    return allValid || Error(kInvalidType);
}
