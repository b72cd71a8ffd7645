// Conversions between our UTF-16 texts and the byte strings of the regular-expression library
// (UTF-8) and of the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace gridmate {

// UTF-16 to UTF-8, up to the first NUL. An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16, up to the first NUL byte. Each ill-formed sequence becomes one U+FFFD.
std::u16string FromUtf8(std::string_view bytes);

// Bytes in the system's ANSI code page to UTF-16 (Windows-1252 where there is no such page).
std::u16string FromAnsi(std::string_view bytes);

// The code page FromAnsi reads: the system's on Windows, 1252 elsewhere.
unsigned AnsiCodePage();

// Windows-1252 to UTF-16, one character per byte. The five bytes the code page leaves undefined
// map to the C1 controls of the same value, as the system's own conversion does.
std::u16string FromWindows1252(std::string_view bytes);

}  // namespace gridmate
