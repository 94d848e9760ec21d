// The music library's module decoder over arbitrary bytes: a module opens or is refused; an
// open one renders, jumps to orders and rows taken from the input, and renders again without
// reading outside the block or crashing inside libxmp.
#include "platform/bass/ModuleDecoder.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);
    std::unique_ptr<ModuleDecoder> module = ModuleDecoder::Open(block.get(), size, 22050);
    if (!module) return 0;
    std::vector<int16_t> pcm(1024 * 2);
    module->Decode(pcm.data(), 1024);
    // Positions from the last bytes, so the mutations reach orders and rows of every kind.
    const int orders = module->GetOrderCount();
    for (size_t i = 0; i + 1 < size && i < 8; i += 2) {
        const int order = data[size - 1 - i] % (orders + 2) - 1;
        const int row = data[size - 2 - i];
        module->SetOrder(order, row);
        module->Decode(pcm.data(), 256);
        if (module->GetOrder() < -1 || module->GetRow() < 0) __builtin_trap();
    }
    module->SetLooping(true);
    module->Seek(22050);
    module->Decode(pcm.data(), 512);
    module->Restart();
    module->Decode(pcm.data(), 512);
    return 0;
}
