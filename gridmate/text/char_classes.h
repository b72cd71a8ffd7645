// Character classes and case mapping of the user's default locale, one UTF-16 code unit at a time.
// The tables are read from the platform once per process, on first use.
#pragma once

#include <array>
#include <cstdint>

namespace gridmate {

enum CharClass : std::uint8_t {
    kCharSpace = 1,
    kCharAlpha = 2,
    kCharDigit = 4,
    kCharPrint = 8,
    kCharPunct = 16,
};

struct CharTables {
    std::array<std::uint8_t, 0x10000> classes{};  // CharClass bits
    std::array<char16_t, 0x10000> upper{};
    std::array<char16_t, 0x10000> lower{};
};

// Fills the tables from the platform's locale (locale_char_tables.cpp, win/ on Windows). Entries
// the platform cannot classify keep no class and map to themselves.
void ReadLocaleCharTables(CharTables& tables);

class CharClasses {
  public:
    static bool IsSpace(char16_t c) { return Has(c, kCharSpace); }
    static bool IsAlpha(char16_t c) { return Has(c, kCharAlpha); }
    static bool IsDigit(char16_t c) { return Has(c, kCharDigit); }
    static bool IsPrint(char16_t c) { return Has(c, kCharPrint); }
    static bool IsPunct(char16_t c) { return Has(c, kCharPunct); }
    static char16_t ToUpper(char16_t c) { return Tables().upper[c]; }
    static char16_t ToLower(char16_t c) { return Tables().lower[c]; }

  private:
    static bool Has(char16_t c, CharClass bit) { return (Tables().classes[c] & bit) != 0; }
    static const CharTables& Tables();
};

}  // namespace gridmate
