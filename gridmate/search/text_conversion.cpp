/*
 * Converts text between UTF-16 and UTF-8, and from Windows-1252 bytes to UTF-16. Each public
 * function wraps an Unguarded worker that builds its result in a new string, and turns a
 * std::bad_alloc into an empty result. The UTF-16 and UTF-8 converters share the code-point
 * writers AppendUtf8 and AppendUtf16 and stop at the first NUL, while the Windows-1252 converter
 * maps every byte, NUL included. Ill-formed input is never an error: each unpaired surrogate and
 * each bad UTF-8 sequence becomes U+FFFD.
 */
#include "gridmate/search/text_conversion.h"

#include <array>
#include <cstdint>
#include <new>

namespace gridmate {
namespace {

// Written in place of every unpaired surrogate and every ill-formed UTF-8 sequence, and encoded
// like any other code point.
constexpr char32_t kReplacement = 0xFFFD;

// Picks one to four bytes by the size of the code point; for U+00E9, 0xC0 | (0xE9 >> 6) gives 0xC3
// and 0x80 | (0xE9 & 0x3F) gives 0xA9. Callers pass at most U+10FFFF: a rebuilt surrogate pair, a
// single non-surrogate unit or the replacement.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // For U+1F600 the four bytes come out as F0, 0x80 | 0x1F = 9F, 0x80 | 0x18 = 98 and 0x80 |
        // 0x00 = 80.
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Keeps a value below 0x10000 as one unit, otherwise splits the 20 bits left after subtracting
// 0x10000; for U+1F600, 0xF600 >> 10 = 0x3D gives 0xD83D and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
// The decoder's range checks keep c at or below U+10FFFF, so the high unit stays within 0xD800 to
// 0xDBFF.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
// A continuation byte has the form 10xxxxxx.
bool IsContinuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// Bytes 0x80 to 0x9F of Windows-1252; the rest of the page is Latin-1.
constexpr std::array<char16_t, 32> k1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Walks the units once, and everything from the first NUL unit on is dropped. The reserve is only
// a starting size, since one unit can need up to three bytes.
std::string ToUtf8Unguarded(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == 0) {
            break;
        }
        // A pair is joined only when the low surrogate lies inside the text; 0x10000 + (high <<
        // 10) + low rebuilds the code point, and the extra ++i skips the low unit.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t high = c - 0xD800;
            const char32_t low = text[i + 1] - 0xDC00;
            AppendUtf8(out, 0x10000 + (high << 10) + low);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// Reads one sequence at a time: the lead byte gives the length and the first value bits, and the
// following bytes are checked and shifted in. A sequence that is cut short or broken gives one
// U+FFFD, and decoding resumes at the byte that broke it.
std::u16string FromUtf8Unguarded(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<std::uint8_t>(bytes[i]);
        // A NUL inside a sequence fails the continuation check, so it is read next as a lead byte
        // and ends the text here too; E2 82 00 41 gives one U+FFFD and no A.
        if (b0 == 0) {
            break;
        }
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte, which rules out overlong forms,
        // surrogates and code points past U+10FFFF.
        int length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        char32_t c = 0;
        // C0 and C1 could only start overlong two-byte forms, so they are left to the else branch
        // below.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            c = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            c = b0 & 0x0F;
            // E0 80 AF fails at 80, which is below A0, so E0 is replaced alone; 80 and AF then
            // each go to the else branch, giving three replacements in all.
            low = b0 == 0xE0 ? 0xA0 : 0x80;
            high = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            c = b0 & 0x07;
            // F4 90 80 80 fails at 90, above 8F, and so gives four replacements, one for each
            // byte.
            low = b0 == 0xF0 ? 0x90 : 0x80;
            high = b0 == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Lone continuation bytes, C0, C1 and F5 to FF each give one replacement and consume
            // only their own byte.
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        // Consume the longest valid prefix; a truncated sequence yields one replacement.
        std::size_t j = i + 1;
        // taken counts the lead byte as well. Only the first continuation byte is held to
        // low..high; the later ones need only the 10xxxxxx form.
        int taken = 1;
        for (; taken < length && j < bytes.size(); ++taken, ++j) {
            const auto b = static_cast<std::uint8_t>(bytes[j]);
            const bool ok = taken == 1 ? (b >= low && b <= high) : IsContinuation(b);
            if (!ok) {
                break;
            }
            c = (c << 6) | (b & 0x3F);
        }
        // On a complete sequence c holds the code point. Otherwise the bytes consumed so far
        // become one replacement, and i = j leaves the byte that failed to be read next, so E2 82
        // 41 gives U+FFFD followed by A.
        if (taken == length) {
            AppendUtf16(out, c);
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
        }
        i = j;
    }
    return out;
}

// Gives exactly one unit per byte, with no check and no stop at NUL: bytes 0x80 to 0x9F are looked
// up in k1252High at index b - 0x80, and every other byte keeps its own value.
std::u16string FromWindows1252Unguarded(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        out.push_back(b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : char16_t{b});
    }
    return out;
}

}  // namespace

// A text that cannot be allocated converts to nothing, which then never matches.

std::string ToUtf8(std::u16string_view text) {
    // Only std::bad_alloc is caught, and the caller then gets the same empty string as for empty
    // input.
    try {
        return ToUtf8Unguarded(text);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::u16string FromUtf8(std::string_view bytes) {
    try {
        return FromUtf8Unguarded(bytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::u16string FromWindows1252(std::string_view bytes) {
    try {
        return FromWindows1252Unguarded(bytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace gridmate
