// The settings store's file text: any bytes parse or are refused; what parses formats to a
// text that parses back to the same values, and formats to that same text again.
#include "platform/win32/RegistryStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool Same(const std::vector<RegistryStore::Value>& a, const std::vector<RegistryStore::Value>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].mName != b[i].mName || a[i].mType != b[i].mType || a[i].mData != b[i].mData) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<RegistryStore::Value> values;
    if (!RegistryStore::Parse(text, &values)) {
        if (!values.empty()) __builtin_trap(); // a refused text leaves nothing behind
        return 0;
    }
    const std::string written = RegistryStore::Format(values);
    std::vector<RegistryStore::Value> again;
    if (!RegistryStore::Parse(written, &again) || !Same(values, again)) __builtin_trap();
    if (RegistryStore::Format(again) != written) __builtin_trap();
    return 0;
}
