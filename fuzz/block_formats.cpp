// Reads arbitrary texts as the XML of a block's cells (a block of up to 8 x 8 cells whose Value2
// the input chooses) and checks what must hold for any input: no crash, and a text read gives a
// format or nothing to every cell of the block.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gridmate/worksheet/block_formats.h"

namespace {

using namespace gridmate;

// Bytes as text: each byte a character (XML is mostly ASCII), 0xFF followed by two bytes any
// UTF-16 unit.
std::u16string Text(const std::string& bytes) {
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b == 0xFF && i + 2 < bytes.size()) {
            text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i + 1]) |
                                                 static_cast<std::uint8_t>(bytes[i + 2]) << 8));
            i += 2;
        } else {
            text.push_back(b);
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    VariantArray value2;
    value2.rows = data.ConsumeIntegralInRange<std::int32_t>(1, 8);
    value2.columns = data.ConsumeIntegralInRange<std::int32_t>(1, 8);
    for (std::int32_t i = 0; i < value2.rows * value2.columns; ++i) {
        switch (data.ConsumeIntegralInRange<int>(0, 4)) {
            case 1:
                value2.items.emplace_back(1.5);
                break;
            case 2:
                value2.items.emplace_back(true);
                break;
            case 3:
                value2.items.push_back(Variant::Error(static_cast<HResult>(0x800A07E7)));
                break;
            case 4:
                value2.items.emplace_back(u"a");
                break;
            default:
                value2.items.emplace_back();
        }
    }
    const std::u16string xml = Text(data.ConsumeRemainingBytesAsString());
    const std::optional<BlockFormats> read = ReadBlockFormats(xml, value2);
    if (!read) {
        return 0;
    }
    if (read->rows != value2.rows || read->columns != value2.columns ||
        read->cells.size() != value2.items.size()) {
        std::abort();
    }
    for (const std::int32_t f : read->cells) {
        if (f < -1 || f >= static_cast<std::int32_t>(read->formats.size())) {
            std::abort();
        }
    }
    return 0;
}
