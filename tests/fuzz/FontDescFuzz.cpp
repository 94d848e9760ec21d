// The font descriptor reader over arbitrary text: every command, define and list, with no
// application (so no error box) and no layer images.
#include "graphics/FontData.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile input(data, size);
    if (!input.Ok()) return 0;
    FontData* font = new FontData();
    font->AddRef();
    if (!font->Load(nullptr, input.Path())) __builtin_trap(); // the first load always runs
    // Whatever was read must be whole: walk every layer's glyphs and kerning.
    for (const FontLayer& layer : font->mFontLayerList) {
        for (int page = 0; page < 256; ++page) {
            const CharData* glyphs = layer.GetGlyphPage(page);
            if (!glyphs) continue;
            for (int i = 0; i < 256; ++i)
                (void)glyphs[i].GetKerning(static_cast<char16_t>(page << 8 | i));
        }
    }
    for (const auto& define : font->mDefineMap)
        (void)DescParser::ElementToString(define.second);
    font->Release();
    return 0;
}
