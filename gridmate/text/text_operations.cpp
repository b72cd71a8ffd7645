#include "gridmate/text/text_operations.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <re2/re2.h>

#include "gridmate/search/pattern.h"
#include "gridmate/search/text_conversion.h"
#include "gridmate/text/char_classes.h"

namespace gridmate {
namespace {

bool IsAsciiCapital(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

bool IsEnglishLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || IsAsciiCapital(c) || (c >= 0xFF41 && c <= 0xFF5A) ||
           (c >= 0xFF21 && c <= 0xFF3A);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

template <typename Drop>
void EraseIf(std::u16string& text, Drop drop) {
    std::erase_if(text, drop);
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
        EraseIf(s, [&](char16_t c) {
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
        EraseIf(s, CharClasses::IsSpace);
    }
    if (params.deleteNumbers) {
        EraseIf(s, CharClasses::IsDigit);
    }
    if (params.deleteTextCharacters) {
        EraseIf(s, CharClasses::IsAlpha);
    }
    if (params.deleteEnglishLetters) {
        EraseIf(s, IsEnglishLetter);
    }
    if (params.deleteNonPrinting) {
        EraseIf(s, [](char16_t c) { return !CharClasses::IsPrint(c); });
    }
    if (params.deleteSymbols) {
        EraseIf(s, CharClasses::IsPunct);
    }
    if (!params.customChars.empty()) {
        const std::u16string_view chars = params.customChars;
        EraseIf(s, [&](char16_t c) { return chars.find(c) != std::u16string_view::npos; });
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
    // Case maps one code unit to one, so positions in the result are those of the text.
    if (params.upper) {
        std::transform(result.begin(), result.end(), result.begin(), CharClasses::ToUpper);
    } else if (params.lower) {
        std::transform(result.begin(), result.end(), result.begin(), CharClasses::ToLower);
    } else if (params.cellStart) {
        result[0] = CharClasses::ToUpper(result[0]);
    } else if (params.wordStart) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (CharClasses::IsAlpha(text[i]) && (i == 0 || !CharClasses::IsAlpha(text[i - 1]))) {
                result[i] = CharClasses::ToUpper(text[i]);
            }
        }
    } else if (params.sentenceStart) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool afterMark =
                i > 0 && (text[i - 1] == u'.' || text[i - 1] == u'?' || text[i - 1] == u'!');
            if (CharClasses::IsAlpha(text[i]) && (i == 0 || afterMark)) {
                result[i] = CharClasses::ToUpper(text[i]);
            }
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
                if (end == text.size() || !CharClasses::IsAlpha(text[end])) {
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
            std::stable_sort(pieces.begin(), pieces.end());
        } else {
            std::stable_sort(pieces.begin(), pieces.end(), std::greater<>());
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
    if (choice.other && !choice.otherText.empty()) {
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
