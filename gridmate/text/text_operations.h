// The text operations themselves, one cell text at a time, without Excel. Positions and lengths
// count UTF-16 code units; characters are classified and case-mapped whole, a surrogate pair as
// its code point, by CharClasses. These may throw std::bad_alloc or std::length_error;
// CTextProcessor keeps that from its callers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gridmate/text/text_params.h"

namespace re2 {
class RE2;
}

namespace gridmate {

std::u16string AddText(std::u16string_view text, const AddTextParams& params);
std::u16string DeleteCharacters(std::u16string_view text, const DeleteParams& params);
std::u16string ChangeCase(std::u16string_view text, const ChangeCaseParams& params);
std::u16string ReverseText(std::u16string_view text, const SeparatorChoice& params);
std::u16string SortValues(std::u16string_view text, const SortParams& params);

// The texts of every match of pattern (its first group, or the whole match when it has none).
std::u16string ExtractMatches(std::u16string_view text, const re2::RE2& pattern);
// Applies the rules in order; rules without a usable pattern are skipped. Rules not compiled yet
// are compiled (and cached) on the way.
std::u16string ReplaceByRules(std::u16string_view text, std::span<PatternRule> rules);

// Compiles a rule once; later calls keep what the first one found. Replace rules read
// commaDelimited and replacement, Extract rules ignore them.
void CompileRule(PatternRule& rule, bool forReplace);

// The separator of Reverse Text or Sort: one code unit, never a surrogate half. None when no
// separator is chosen (or other is chosen with an empty text, or one that starts with a character
// beyond the basic plane).
std::optional<char16_t> SeparatorOf(const SeparatorChoice& choice);
std::optional<char16_t> SeparatorOf(const SortParams& params);

// The C run time's decimal string-to-long on a 32-bit long: white space, a sign, digits up to the
// first other character, clamped to the 32-bit range; 0 without digits.
std::int32_t StringToLong(std::u16string_view text);

}  // namespace gridmate
