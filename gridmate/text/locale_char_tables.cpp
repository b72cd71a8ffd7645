// Without a Windows user locale the classes are the wide-character classes of a UTF-8 locale of the
// C++ library, which agree with Windows on letters, digits 0-9, blanks and punctuation of the
// common scripts. Characters beyond the basic plane are classified by their code point, which a
// 32-bit wchar_t holds whole.
#include <locale>
#include <stdexcept>

#include "gridmate/text/char_classes.h"

namespace gridmate {
namespace {

std::locale Utf8Locale() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        try {
            return std::locale(name);
        } catch (const std::runtime_error&) {
            // not installed here: try the next one
        }
    }
    return std::locale::classic();
}

// The locale lives as long as the process, so that its facet can be kept.
const std::ctype<wchar_t>& Ctype() {
    static const std::locale locale = Utf8Locale();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

std::uint8_t ClassesOf(const std::ctype<wchar_t>& ctype, wchar_t c) {
    using Base = std::ctype_base;
    constexpr std::pair<Base::mask, CharClass> kClasses[] = {
        {Base::space, kCharSpace}, {Base::alpha, kCharAlpha}, {Base::digit, kCharDigit},
        {Base::print, kCharPrint}, {Base::punct, kCharPunct},
    };
    std::uint8_t bits = 0;
    for (const auto& [mask, bit] : kClasses) {
        if (ctype.is(mask, c)) {
            bits |= bit;
        }
    }
    return bits;
}

constexpr bool kWideCodePoints = sizeof(wchar_t) >= 4;

}  // namespace

void ReadLocaleCharTables(CharTables& tables) {
    const auto& ctype = Ctype();
    for (std::size_t i = 0; i < tables.classes.size(); ++i) {
        // Surrogate halves are no characters of their own and keep no class.
        if (i >= 0xD800 && i <= 0xDFFF) {
            continue;
        }
        const auto c = static_cast<wchar_t>(i);
        tables.classes[i] = ClassesOf(ctype, c);
        // A mapping out of the basic plane would not fit one code unit: keep the character.
        const auto up = static_cast<std::uint32_t>(ctype.toupper(c));
        const auto low = static_cast<std::uint32_t>(ctype.tolower(c));
        if (up < 0x10000 && (up < 0xD800 || up > 0xDFFF)) {
            tables.upper[i] = static_cast<char16_t>(up);
        }
        if (low < 0x10000 && (low < 0xD800 || low > 0xDFFF)) {
            tables.lower[i] = static_cast<char16_t>(low);
        }
    }
}

std::uint8_t SupplementaryClasses(char32_t codePoint) {
    if constexpr (!kWideCodePoints) {
        return 0;
    }
    return ClassesOf(Ctype(), static_cast<wchar_t>(codePoint));
}

char32_t SupplementaryCase(char32_t codePoint, bool upper) {
    if constexpr (!kWideCodePoints) {
        return codePoint;
    }
    const auto& ctype = Ctype();
    const auto c = static_cast<wchar_t>(codePoint);
    const auto mapped = static_cast<char32_t>(upper ? ctype.toupper(c) : ctype.tolower(c));
    return mapped >= 0x10000 && mapped <= 0x10FFFF ? mapped : codePoint;
}

}  // namespace gridmate
