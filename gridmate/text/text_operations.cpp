#include "gridmate/text/text_operations.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <re2/re2.h>

#include "gridmate/search/pattern.h"
#include "gridmate/search/text_conversion.h"
#include "gridmate/text/char_classes.h"

namespace gridmate {
namespace {

bool IsAsciiCapital(char32_t c) {
    return c >= u'A' && c <= u'Z';
}

bool IsEnglishLetter(char32_t c) {
    return (c >= u'a' && c <= u'z') || IsAsciiCapital(c) || (c >= 0xFF41 && c <= 0xFF5A) ||
           (c >= 0xFF21 && c <= 0xFF3A);
}

// Removes the characters that drop (given each code point in order) asks for; a surrogate pair
// goes or stays whole.
template <typename Drop>
void EraseChars(std::u16string& text, Drop drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size();) {
        const TextChar c = CharAt(text, i);
        if (!drop(c.code)) {
            for (std::size_t k = 0; k < c.size; ++k) {
                text[kept++] = text[i + k];
            }
        }
        i += c.size;
    }
    text.resize(kept);
}

// Writes a case mapping over the character at text[at], which has the same length.
void PutChar(std::u16string& text, std::size_t at, char32_t code) {
    if (code < 0x10000) {
        text[at] = static_cast<char16_t>(code);
        return;
    }
    text[at] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    text[at + 1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
}

// Order by code point: in UTF-16 the units from U+E000 up sort after the surrogates that make the
// characters beyond the basic plane, so they move up and the surrogates down.
char16_t CodePointOrderKey(char16_t unit) {
    if (unit >= 0xE000) {
        return static_cast<char16_t>(unit - 0x800);
    }
    if (unit >= 0xD800) {
        return static_cast<char16_t>(unit + 0x2000);
    }
    return unit;
}

bool CodePointLess(std::u16string_view a, std::u16string_view b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return CodePointOrderKey(x) < CodePointOrderKey(y); });
}

// Removes word and every occurrence that a removal joins, as repeated searches from the start
// would. No occurrence starts before the last removal point minus the word's length, so the
// search resumes there.
void RemoveWord(std::u16string& text, std::u16string_view word) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(word, from);
        if (at == std::u16string::npos) {
            return;
        }
        text.erase(at, word.size());
        from = at >= word.size() - 1 ? at - (word.size() - 1) : 0;
    }
}

// Pieces that end with their separator; the last holds the rest and may be empty.
std::vector<std::u16string_view> SplitAfter(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            pieces.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Every non-empty piece ends with the separator, except the one in the last position.
std::u16string JoinPieces(std::span<const std::u16string_view> pieces, char16_t separator) {
    std::u16string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::u16string_view piece = pieces[i];
        out += piece;
        if (piece.empty()) {
            continue;
        }
        if (piece.back() != separator) {
            out.push_back(separator);
        }
        if (i + 1 == pieces.size()) {
            out.pop_back();
        }
    }
    return out;
}

std::u16string NumberText(std::int32_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15G", static_cast<double>(value));
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    return lead < 0xF0 ? 3 : 4;
}

}  // namespace

std::u16string AddText(std::u16string_view text, const AddTextParams& params) {
    std::u16string result;
    if (params.beforeCapital.empty()) {
        result = text;
    } else {
        for (char16_t c : text) {
            if (IsAsciiCapital(c)) {
                result += params.beforeCapital;
            }
            result.push_back(c);
        }
    }
    if (!params.insertText.empty() && params.insertPosition >= 0 &&
        static_cast<std::size_t>(params.insertPosition) < result.size()) {
        result.insert(static_cast<std::size_t>(params.insertPosition), params.insertText);
    }
    result.insert(0, params.prefix);
    result += params.suffix;
    return result;
}

std::u16string DeleteCharacters(std::u16string_view text, const DeleteParams& params) {
    std::u16string s(text);
    if (params.deleteExcessiveSpaces) {
        bool previousSpace = false;
        EraseChars(s, [&](char32_t c) {
            const bool space = CharClasses::IsSpace(c);
            const bool drop = space && previousSpace;
            previousSpace = space;
            return drop;
        });
    }
    if (params.deleteLeadingSpaces) {
        const auto first = std::find_if_not(s.begin(), s.end(), CharClasses::IsSpace);
        s.erase(s.begin(), first);
    }
    if (params.deleteTrailingSpaces) {
        const auto last = std::find_if_not(s.rbegin(), s.rend(), CharClasses::IsSpace);
        s.erase(last.base(), s.end());
    }
    if (params.deleteAllSpaces) {
        EraseChars(s, CharClasses::IsSpace);
    }
    if (params.deleteNumbers) {
        EraseChars(s, CharClasses::IsDigit);
    }
    if (params.deleteTextCharacters) {
        EraseChars(s, CharClasses::IsAlpha);
    }
    if (params.deleteEnglishLetters) {
        EraseChars(s, IsEnglishLetter);
    }
    if (params.deleteNonPrinting) {
        EraseChars(s, [](char32_t c) { return !CharClasses::IsPrint(c); });
    }
    if (params.deleteSymbols) {
        EraseChars(s, CharClasses::IsPunct);
    }
    if (!params.customChars.empty()) {
        std::u32string chars;
        for (std::size_t i = 0; i < params.customChars.size();) {
            const TextChar c = CharAt(params.customChars, i);
            chars.push_back(c.code);
            i += c.size;
        }
        EraseChars(s, [&](char32_t c) { return chars.find(c) != std::u32string::npos; });
    }
    if (!params.customWord.empty()) {
        RemoveWord(s, params.customWord);
    }
    // A count that takes the whole text (or more) leaves it alone.
    if (params.firstN > 0 && static_cast<std::size_t>(params.firstN) < s.size()) {
        s.erase(0, static_cast<std::size_t>(params.firstN));
    }
    if (params.lastN > 0 && static_cast<std::size_t>(params.lastN) < s.size()) {
        s.erase(s.size() - static_cast<std::size_t>(params.lastN));
    }
    if (params.from > 0 && params.to > 0 && params.to >= params.from &&
        static_cast<std::size_t>(params.from) <= s.size()) {
        const auto first = static_cast<std::size_t>(params.from) - 1;
        const std::size_t end = std::min(static_cast<std::size_t>(params.to), s.size());
        s.erase(first, end - first);
    }
    return s;
}

std::u16string ChangeCase(std::u16string_view text, const ChangeCaseParams& params) {
    std::u16string result(text);
    if (text.empty()) {
        return result;
    }
    // Case maps a character to one of the same length, so positions in the result are those of
    // the text.
    if (params.upper || params.lower) {
        for (std::size_t i = 0; i < text.size();) {
            const TextChar c = CharAt(text, i);
            PutChar(result, i,
                    params.upper ? CharClasses::ToUpper(c.code) : CharClasses::ToLower(c.code));
            i += c.size;
        }
    } else if (params.cellStart) {
        PutChar(result, 0, CharClasses::ToUpper(CharAt(text, 0).code));
    } else if (params.wordStart) {
        bool previousAlpha = false;
        for (std::size_t i = 0; i < text.size();) {
            const TextChar c = CharAt(text, i);
            const bool alpha = CharClasses::IsAlpha(c.code);
            if (alpha && !previousAlpha) {
                PutChar(result, i, CharClasses::ToUpper(c.code));
            }
            previousAlpha = alpha;
            i += c.size;
        }
    } else if (params.sentenceStart) {
        for (std::size_t i = 0; i < text.size();) {
            const TextChar c = CharAt(text, i);
            const bool afterMark =
                i > 0 && (text[i - 1] == u'.' || text[i - 1] == u'?' || text[i - 1] == u'!');
            if (CharClasses::IsAlpha(c.code) && (i == 0 || afterMark)) {
                PutChar(result, i, CharClasses::ToUpper(c.code));
            }
            i += c.size;
        }
    }
    if (params.keepWords && !params.keepWordList.empty()) {
        for (const std::u16string_view word : SplitAfter(params.keepWordList, u',')) {
            const std::u16string_view exact =
                !word.empty() && word.back() == u',' ? word.substr(0, word.size() - 1) : word;
            // Empty entries (from doubled or outer commas) keep nothing.
            if (exact.empty()) {
                continue;
            }
            for (std::size_t at = text.find(exact); at != std::u16string_view::npos;
                 at = text.find(exact, at + exact.size())) {
                const std::size_t end = at + exact.size();
                if (end == text.size() || !CharClasses::IsAlpha(CharAt(text, end).code)) {
                    result.replace(at, exact.size(), exact);
                }
            }
        }
    }
    return result;
}

std::u16string ReverseText(std::u16string_view text, const SeparatorChoice& params) {
    if (params.none) {
        std::u16string out(text.rbegin(), text.rend());
        // Code units go last first, but a surrogate pair is one character: keep its halves in
        // order so that the text stays well-formed.
        for (std::size_t i = 0; i + 1 < out.size(); ++i) {
            if (IsLowSurrogate(out[i]) && IsHighSurrogate(out[i + 1])) {
                std::swap(out[i], out[i + 1]);
                ++i;
            }
        }
        return out;
    }
    const std::optional<char16_t> separator = SeparatorOf(params);
    if (!separator) {
        return std::u16string(text);
    }
    std::vector<std::u16string_view> pieces = SplitAfter(text, *separator);
    std::reverse(pieces.begin(), pieces.end());
    return JoinPieces(pieces, *separator);
}

std::u16string SortValues(std::u16string_view text, const SortParams& params) {
    const std::optional<char16_t> separator = SeparatorOf(params);
    // Nothing to sort: without a separator there is one value, and an empty cell stays empty
    // rather than becoming the number 0.
    if (!separator || text.empty()) {
        return std::u16string(text);
    }
    std::vector<std::u16string_view> pieces = SplitAfter(text, *separator);
    if (params.alphaAscending || params.alphaDescending) {
        if (params.alphaAscending) {
            std::stable_sort(pieces.begin(), pieces.end(), CodePointLess);
        } else {
            std::stable_sort(
                pieces.begin(), pieces.end(),
                [](std::u16string_view a, std::u16string_view b) { return CodePointLess(b, a); });
        }
        return JoinPieces(pieces, *separator);
    }
    if (!params.numericAscending && !params.numericDescending) {
        return std::u16string(text);
    }
    std::vector<std::int32_t> numbers;
    numbers.reserve(pieces.size());
    for (const std::u16string_view piece : pieces) {
        numbers.push_back(StringToLong(piece));
    }
    if (params.numericAscending) {
        std::sort(numbers.begin(), numbers.end());
    } else {
        std::sort(numbers.begin(), numbers.end(), std::greater<>());
    }
    std::u16string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            out.push_back(*separator);
        }
        out += NumberText(numbers[i]);
    }
    return out;
}

std::u16string ExtractMatches(std::u16string_view text, const re2::RE2& pattern) {
    const std::string utf8 = ToUtf8(text);
    // Without a capturing group the whole match is collected, so that wildcard rules (which
    // never make groups) extract what they match.
    const int group = pattern.NumberOfCapturingGroups() > 0 ? 1 : 0;
    re2::StringPiece found[2];
    std::string collected;
    std::size_t position = 0;
    while (position <= utf8.size() &&
           pattern.Match(utf8, position, utf8.size(), RE2::UNANCHORED, found, group + 1)) {
        const re2::StringPiece& match = found[0];
        const re2::StringPiece& part = found[group];
        if (part.data() != nullptr && !part.empty()) {
            collected.append(part.data(), part.size());
        }
        std::size_t end = static_cast<std::size_t>(match.data() - utf8.data()) + match.size();
        if (match.empty()) {
            // An empty match would be found again at the same place: step over one character.
            if (end >= utf8.size()) {
                break;
            }
            end += Utf8SequenceLength(static_cast<unsigned char>(utf8[end]));
        }
        position = end;
    }
    return FromUtf8(collected);
}

void CompileRule(PatternRule& rule, bool forReplace) {
    if (rule.compiled) {
        return;
    }
    std::u16string source;
    if (forReplace && rule.commaDelimited) {
        // The find texts are alternatives of one regular expression; a final comma stays a comma.
        source = rule.findPattern;
        for (std::size_t i = 0; i + 1 < source.size(); ++i) {
            if (source[i] == u',') {
                source[i] = u'|';
            }
        }
    } else {
        source = rule.regex ? rule.findPattern : WildcardToRegex(rule.findPattern);
    }
    rule.pattern = CompilePattern(source, true);
    rule.replacementUtf8 = forReplace ? ToUtf8(rule.replacement) : std::string();
    rule.compiled = true;
}

std::u16string ReplaceByRules(std::u16string_view text, std::span<PatternRule> rules) {
    std::string utf8 = ToUtf8(text);
    bool replaced = false;
    for (PatternRule& rule : rules) {
        CompileRule(rule, true);
        if (!rule.pattern || HasPatternError(rule.pattern)) {
            continue;
        }
        if (RE2::GlobalReplace(&utf8, *rule.pattern, rule.replacementUtf8) > 0) {
            replaced = true;
        }
    }
    // Without a replacement the text stays exactly as it was, also past a NUL.
    return replaced ? FromUtf8(utf8) : std::u16string(text);
}

std::optional<char16_t> SeparatorOf(const SeparatorChoice& choice) {
    std::optional<char16_t> separator;
    if (choice.semicolon) {
        separator = u';';
    } else if (choice.lineBreak) {
        separator = u'\n';  // Excel's Alt+Enter
    } else if (choice.comma) {
        separator = u',';
    } else if (choice.space) {
        separator = u' ';
    }
    // Splitting at a surrogate half would cut pairs apart: a character beyond the basic plane (or
    // a lone half) in other counts as no text.
    if (choice.other && !choice.otherText.empty() && !IsHighSurrogate(choice.otherText.front()) &&
        !IsLowSurrogate(choice.otherText.front())) {
        separator = choice.otherText.front();
    }
    return separator;
}

std::optional<char16_t> SeparatorOf(const SortParams& params) {
    SeparatorChoice choice;
    choice.none = false;
    choice.space = params.space;
    choice.comma = params.comma;
    choice.lineBreak = params.lineBreak;
    choice.semicolon = params.semicolon;
    choice.other = params.other;
    choice.otherText = params.otherText;
    return SeparatorOf(choice);
}

std::int32_t StringToLong(std::u16string_view text) {
    std::size_t i = 0;
    auto isCSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && isCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr std::int64_t kBeyond = std::int64_t{1} << 31;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = std::min(value * 10 + (text[i] - u'0'), kBeyond);
    }
    if (negative) {
        value = -value;
    }
    return static_cast<std::int32_t>(std::clamp(value, -kBeyond, kBeyond - 1));
}

}  // namespace gridmate
