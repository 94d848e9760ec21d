// The checked formatter over arbitrary templates and values: it ends, and the result is either
// the template itself or a text no longer than the template's fixed text plus what the
// values and the three-digit widths and precisions can produce. The first byte picks up to
// three values (two bits each: none left, integer, real, text); the next eight bytes are their
// integer and real numbers, and the rest is the template.
#include "base/Utilities.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    int integer;
    std::memcpy(&integer, data + 1, sizeof(integer));
    float real;
    std::memcpy(&real, data + 5, sizeof(real));
    const std::string format(reinterpret_cast<const char*>(data + 9), size - 9);

    std::vector<FormatArg> args;
    for (int i = 0; i < 3; ++i) {
        const int kind = (data[0] >> (2 * i)) & 3;
        if (kind == 0) break;
        if (kind == 1) args.emplace_back(integer);
        if (kind == 2) args.emplace_back(static_cast<double>(real));
        if (kind == 3) args.emplace_back(format.substr(0, 16));
    }

    const std::string result = FormatChecked(format, args);
    // Each value gives at most a sign, 999 of padding or precision and the digits of the
    // largest float.
    const size_t most = format.size() + args.size() * (1 + 999 + 64);
    if (result != format && result.size() > most) __builtin_trap();
    if (FormatChecked(format, args) != result) __builtin_trap();
    return 0;
}
