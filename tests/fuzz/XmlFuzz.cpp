// The XML reader over arbitrary bytes, and the entity functions' round trip.
#include "base/XMLParser.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile input(data, size);
    if (!input.Ok()) return 0;
    XMLParser parser;
    // The first byte's low bit turns the returning of comments on or off, so inputs reach both
    // settings; testing size first keeps data[0] from being read on empty input.
    parser.SetReturnComments(size > 0 && (data[0] & 1));
    if (parser.OpenFile(input.Path())) {
        XMLElement element;
        while (parser.NextElement(&element)) {
        }
        (void)parser.EndedInsideElement();
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    // Encoding first makes the round trip exact; decoding the raw text below need only return.
    if (DecodeXmlEntities(EncodeXmlEntities(text)) != text) __builtin_trap();
    (void)DecodeXmlEntities(text);
    return 0;
}
