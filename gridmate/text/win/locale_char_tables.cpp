// The classes and case mapping of the user's default locale, read for every code unit in a few
// calls rather than one call per character.
#include <windows.h>

#include <vector>

#include "gridmate/text/char_classes.h"

namespace gridmate {
namespace {

constexpr std::uint8_t ClassesOf(WORD type) {
    std::uint8_t bits = 0;
    if (type & C1_SPACE) {
        bits |= kCharSpace;
    }
    if (type & C1_ALPHA) {
        bits |= kCharAlpha;
    }
    if (type & C1_DIGIT) {
        bits |= kCharDigit;
    }
    if (type & C1_PUNCT) {
        bits |= kCharPunct;
    }
    // Windows has no printable class: every defined character that is no control prints.
    if ((type & C1_DEFINED) && !(type & C1_CNTRL)) {
        bits |= kCharPrint;
    }
    return bits;
}

void MapCase(DWORD flag, const std::vector<wchar_t>& source, std::size_t first,
             std::array<char16_t, 0x10000>& table) {
    const int count = static_cast<int>(source.size());
    std::vector<wchar_t> mapped(source.size());
    const int written = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flag, source.data(), count,
                                        mapped.data(), count, nullptr, nullptr, 0);
    if (written == count) {
        for (std::size_t i = 0; i < source.size(); ++i) {
            table[first + i] = static_cast<char16_t>(mapped[i]);
        }
        return;
    }
    // A mapping that changed the length cannot be laid over the code units: map one at a time.
    for (std::size_t i = 0; i < source.size(); ++i) {
        wchar_t one = 0;
        if (::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flag, &source[i], 1, &one, 1, nullptr,
                            nullptr, 0) == 1) {
            table[first + i] = static_cast<char16_t>(one);
        }
    }
}

// One block of code units without surrogate halves, which keep no class and map to themselves.
void ReadBlock(std::size_t first, std::size_t end, CharTables& tables) {
    std::vector<wchar_t> units(end - first);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<wchar_t>(first + i);
    }
    std::vector<WORD> types(units.size());
    if (::GetStringTypeExW(LOCALE_USER_DEFAULT, CT_CTYPE1, units.data(),
                           static_cast<int>(units.size()), types.data())) {
        for (std::size_t i = 0; i < units.size(); ++i) {
            tables.classes[first + i] = ClassesOf(types[i]);
        }
    }
    MapCase(LCMAP_UPPERCASE, units, first, tables.upper);
    MapCase(LCMAP_LOWERCASE, units, first, tables.lower);
}

}  // namespace

void ReadLocaleCharTables(CharTables& tables) {
    ReadBlock(0, 0xD800, tables);
    ReadBlock(0xE000, 0x10000, tables);
}

}  // namespace gridmate
