// Pattern matching: what the user typed in a search box, as wildcards or a regular expression,
// compiled with RE2 and tested against cell texts.
#pragma once

#include <string>
#include <string_view>

#include <re2/re2.h>

#include "gridmate/search/search_params.h"

namespace gridmate {

// Wildcards to a regular expression: * any run, ? one character, [...] a class ([^...] negated),
// a backslash is a literal backslash that also makes a following *, ?, [ or ] literal, and the
// other regular-expression metacharacters stand for themselves.
std::u16string WildcardToRegex(std::u16string_view wildcard);

// The options of every compile in the system; errors are reported by the caller, not logged.
RE2::Options PatternOptions(bool caseSensitive);

// Compiles a regular expression with PatternOptions. Empty for an empty text.
CompiledPattern CompilePattern(std::u16string_view regex, bool caseSensitive);

// True for a pattern whose compile failed.
bool HasPatternError(const CompiledPattern& pattern);

// The pattern of a search: the cached one, else compiled from text1 (anchored as the criterion
// asks) and cached. Empty for criteria without a pattern and for an empty text1.
CompiledPattern CompileSearchPattern(CSearchParams& params);

// True when the text contains a match of the search's pattern. An empty text never matches.
bool TextMatches(CSearchParams& params, std::u16string_view text);

// Replaces every match in text by the search's replacement (\0 the match, \1 to \9 a group,
// \\ a backslash). Returns the number of replacements; result is set only when it is not 0.
int ReplaceMatches(CSearchParams& params, std::u16string_view text, std::u16string& result);

// The message for a failed compile; empty for an empty pattern or one that compiled.
std::u16string PatternErrorText(const CompiledPattern& pattern);

// The fixed message for an RE2 error code, used when RE2 gives no text of its own.
std::u16string_view PatternErrorCodeText(RE2::ErrorCode code);

}  // namespace gridmate
