// The classes and case mapping of the user's default locale, read for every code unit of the basic
// plane in a few calls rather than one call per character.
//
// Beyond the basic plane GetStringTypeW looks at each surrogate half alone (a half is "defined" and
// nothing else), so there the classes follow the code point itself: no class for noncharacters,
// private use (planes 15 and 16), the unassigned planes and unassigned ends of planes 2 and 3, and
// format characters (tags among them); letters for the ideographs of planes 2 and 3 and for
// characters that have another case; punctuation, as other locales have it, for the emoji and
// pictograph blocks; printable for the rest of plane 1 and the variation selectors. Case comes
// from the user locale, which maps a pair as one character.
#include <windows.h>

#include <algorithm>
#include <iterator>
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

struct CodeRange {
    char32_t first;
    char32_t last;
};

// Format characters beyond the basic plane (the tags of plane 14 aside).
constexpr CodeRange kFormat[] = {
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
};

// The ideographs of planes 2 and 3; the code points between and after them are unassigned.
constexpr CodeRange kIdeographs[] = {
    {0x20000, 0x2A6DF},
    {0x2A700, 0x2EE5F},
    {0x2F800, 0x2FA1F},
    {0x30000, 0x323AF},
};

constexpr CodeRange kVariationSelectors = {0xE0100, 0xE01EF};
constexpr CodeRange kPictographs = {0x1F000, 0x1FBFF};

constexpr bool In(const CodeRange& range, char32_t c) {
    return c >= range.first && c <= range.last;
}

template <std::size_t N>
constexpr bool InAny(const CodeRange (&ranges)[N], char32_t c) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const CodeRange& range) { return In(range, c); });
}

}  // namespace

void ReadLocaleCharTables(CharTables& tables) {
    ReadBlock(0, 0xD800, tables);
    ReadBlock(0xE000, 0x10000, tables);
}

std::uint8_t SupplementaryClasses(char32_t c) {
    const char32_t plane = c >> 16;
    if ((c & 0xFFFE) == 0xFFFE || InAny(kFormat, c)) {
        return 0;
    }
    if (plane == 2 || plane == 3) {
        return InAny(kIdeographs, c) ? kCharAlpha | kCharPrint : 0;
    }
    if (plane == 14) {
        return In(kVariationSelectors, c) ? kCharPrint : 0;
    }
    if (plane != 1) {
        return 0;  // unassigned planes and private use
    }
    if (In(kPictographs, c)) {
        return kCharPrint | kCharPunct;
    }
    const bool cased = SupplementaryCase(c, true) != c || SupplementaryCase(c, false) != c;
    return cased ? kCharAlpha | kCharPrint : kCharPrint;
}

char32_t SupplementaryCase(char32_t c, bool upper) {
    std::u16string pair;
    AppendChar(pair, c);
    const wchar_t source[2] = {static_cast<wchar_t>(pair[0]), static_cast<wchar_t>(pair[1])};
    wchar_t mapped[2] = {};
    if (::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, upper ? LCMAP_UPPERCASE : LCMAP_LOWERCASE, source,
                        2, mapped, 2, nullptr, nullptr, 0) != 2) {
        return c;
    }
    const std::u16string back = {static_cast<char16_t>(mapped[0]),
                                 static_cast<char16_t>(mapped[1])};
    const TextChar result = CharAt(back, 0);
    return result.size == 2 ? result.code : c;
}

}  // namespace gridmate
