// The text decoder over arbitrary bytes, with push-back mixed in.
#include "base/EncodingParser.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile input(data, size);
    if (!input.Ok()) return 0;
    EncodingParser parser;
    if (!parser.OpenFile(input.Path())) return 0;
    char16_t c;
    size_t count = 0;
    while (parser.GetChar(&c)) {
        // Push every seventh character back once, as the readers do when they look ahead.
        if (++count % 7 == 0) {
            parser.PutChar(c);
            if (!parser.GetChar(&c)) __builtin_trap();
        }
        (void)CharToCodePage(c);
    }
    if (count > size) __builtin_trap(); // never more characters than bytes
    return 0;
}
