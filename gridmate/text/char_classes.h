// Character classes and case mapping of the user's default locale, one character (code point) at
// a time. A surrogate pair is one character of its code point's class; a lone surrogate half is
// no character: it has no class and maps to itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gridmate {

enum CharClass : std::uint8_t {
    kCharSpace = 1,
    kCharAlpha = 2,
    kCharDigit = 4,
    kCharPrint = 8,
    kCharPunct = 16,
};

// The basic plane, read from the platform once per process, on first use.
struct CharTables {
    std::array<std::uint8_t, 0x10000> classes{};  // CharClass bits
    std::array<char16_t, 0x10000> upper{};
    std::array<char16_t, 0x10000> lower{};
};

// Fills the tables from the platform's locale (locale_char_tables.cpp, win/ on Windows). Entries
// the platform cannot classify keep no class and map to themselves; surrogate halves keep none.
void ReadLocaleCharTables(CharTables& tables);

// Beyond the basic plane (U+10000 to U+10FFFF) the platform is asked per character: such
// characters are rare in cells, and a table of every plane would cost more than it saves.
std::uint8_t SupplementaryClasses(char32_t codePoint);
// The upper (or lower) case of such a character; the character itself when it has none or when
// its case lies in the basic plane, so that a mapping never changes a text's length.
char32_t SupplementaryCase(char32_t codePoint, bool upper);

class CharClasses {
  public:
    static bool IsSpace(char32_t c) { return Has(c, kCharSpace); }
    static bool IsAlpha(char32_t c) { return Has(c, kCharAlpha); }
    static bool IsDigit(char32_t c) { return Has(c, kCharDigit); }
    static bool IsPrint(char32_t c) { return Has(c, kCharPrint); }
    static bool IsPunct(char32_t c) { return Has(c, kCharPunct); }
    static char32_t ToUpper(char32_t c) {
        return c < 0x10000 ? Tables().upper[c] : c <= 0x10FFFF ? SupplementaryCase(c, true) : c;
    }
    static char32_t ToLower(char32_t c) {
        return c < 0x10000 ? Tables().lower[c] : c <= 0x10FFFF ? SupplementaryCase(c, false) : c;
    }

  private:
    static bool Has(char32_t c, CharClass bit) {
        const std::uint8_t bits = c < 0x10000     ? Tables().classes[c]
                                  : c <= 0x10FFFF ? SupplementaryClasses(c)
                                                  : 0;
        return (bits & bit) != 0;
    }
    static const CharTables& Tables();
};

// One character of a UTF-16 text: the code point of a surrogate pair (two units), or one code
// unit (a lone surrogate half stands for itself).
struct TextChar {
    char32_t code = 0;
    std::size_t size = 1;
};

inline bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

inline bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The character that starts at text[at]; at must be inside the text.
inline TextChar CharAt(std::u16string_view text, std::size_t at) {
    const char16_t unit = text[at];
    if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
        return {0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00), 2};
    }
    return {unit, 1};
}

// Appends a code point (or a lone half) in UTF-16.
inline void AppendChar(std::u16string& text, char32_t code) {
    if (code < 0x10000) {
        text.push_back(static_cast<char16_t>(code));
        return;
    }
    text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
}

}  // namespace gridmate
