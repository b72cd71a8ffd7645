/*
 * Turns a search's text into a compiled RE2 pattern and uses it to test or rewrite cell text.
 * CompileSearchPattern is the entry point: it converts wildcards unless the text is a regular
 * expression, adds the anchors the criterion needs, and caches the result in params.pattern.
 * TextMatches and ReplaceMatches reuse that cache on every call, so the pattern is built only once
 * while params.pattern stays set. A pattern that fails to compile is cached as well, and
 * PatternErrorText turns it into the text the status line shows.
 */
#include "gridmate/search/pattern.h"

#include <cstdint>
#include <memory>

#include "gridmate/search/text_conversion.h"

namespace gridmate {
namespace {

// 8 MiB is handed to RE2 as its memory limit; a pattern that needs more fails to compile with
// ErrorPatternTooLarge.
constexpr std::int64_t kPatternMemoryBudget = 8 * 1024 * 1024;

// Characters that must be escaped when they appear literally in a wildcard, so that "a.b" becomes
// "a\.b". The wildcard characters themselves, along with brackets and backslashes, are dealt with
// in WildcardToRegex's switch.
bool IsRegexSpecial(char16_t c) {
    switch (c) {
        case u'$':
        case u'(':
        case u')':
        case u'+':
        case u'.':
        case u'^':
        case u'{':
        case u'|':
        case u'}':
            return true;
        default:
            return false;
    }
}

bool AnchorsStart(int criterionId) {
    return criterionId == IDS_CRIT_BEGINS_WITH || criterionId == IDS_CRIT_NOT_BEGIN_WITH ||
           criterionId == IDS_CRIT_EQUAL_TO || criterionId == IDS_CRIT_NOT_EQUAL_TO;
}

bool AnchorsEnd(int criterionId) {
    return criterionId == IDS_CRIT_ENDS_WITH || criterionId == IDS_CRIT_NOT_END_WITH ||
           criterionId == IDS_CRIT_EQUAL_TO || criterionId == IDS_CRIT_NOT_EQUAL_TO;
}

// A final "$" is an anchor only when no backslash escapes it: "\$" (a wildcard "$", or a literal
// dollar typed as a regular expression) still needs the end anchor.
bool EndsWithAnchor(std::u16string_view regex) {
    if (regex.empty() || regex.back() != u'$') {
        return false;
    }
    std::size_t backslashes = 0;
    // Counts the backslashes directly before the "$": "a\$" has one, which is odd, so it is not an
    // anchor; "a\\$" has two, which is even, so it is one.
    for (std::size_t i = regex.size() - 1; i > 0 && regex[i - 1] == u'\\'; --i) {
        ++backslashes;
    }
    return backslashes % 2 == 0;
}

}  // namespace

// "*" becomes ".*" and "?" becomes ".", so "*.txt" gives ".*\.txt". A backslash is written as a
// literal backslash and makes the next wildcard literal too: "\*" becomes "\\\*".
std::u16string WildcardToRegex(std::u16string_view wildcard) {
    std::u16string out;
    out.reserve(wildcard.size() * 2);
    const std::size_t n = wildcard.size();
    bool afterBackslash = false;
    std::size_t i = 0;
    while (i < n) {
        const char16_t c = wildcard[i];
        if (c == u'[' && !afterBackslash) {
            // A class is copied as typed; only its backslashes are doubled. Its closing bracket is
            // left to the next round, which writes it as it stands.
            out.push_back(u'[');
            ++i;
            // A leading "^" negates the class, and a "]" placed right after it is a member of the
            // class rather than its end, as in "[]a]".
            if (i < n && wildcard[i] == u'^') {
                out.push_back(u'^');
                ++i;
            }
            if (i < n && wildcard[i] == u']') {
                out.push_back(u']');
                ++i;
            }
            for (; i < n && wildcard[i] != u']'; ++i) {
                if (wildcard[i] == u'\\') {
                    out += u"\\\\";
                } else {
                    out.push_back(wildcard[i]);
                }
            }
            // The class's closing "]" is reached with afterBackslash false, so the switch writes
            // it unescaped.
            afterBackslash = false;
            continue;
        }
        switch (c) {
            case u'*':
                out += afterBackslash ? u"\\*" : u".*";
                break;
            case u'?':
                out += afterBackslash ? u"\\?" : u".";
                break;
            case u'[':  // only reached after a backslash
                out += u"\\[";
                break;
            case u']':
                out += afterBackslash ? u"\\]" : u"]";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            default:
                if (IsRegexSpecial(c)) {
                    out.push_back(u'\\');
                }
                out.push_back(c);
                break;
        }
        afterBackslash = c == u'\\';
        ++i;
    }
    return out;
}

// The options use UTF-8 because every text is converted with ToUtf8 before matching. longest_match
// off gives leftmost-first, Perl-style alternation, and log_errors off keeps failures quiet, so
// they are read back through error_code().
RE2::Options PatternOptions(bool caseSensitive) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingUTF8);
    options.set_posix_syntax(false);
    options.set_longest_match(false);
    options.set_max_mem(kPatternMemoryBudget);
    options.set_literal(false);
    options.set_never_nl(false);
    options.set_case_sensitive(caseSensitive);
    options.set_log_errors(false);
    return options;
}

CompiledPattern CompilePattern(std::u16string_view regex, bool caseSensitive) {
    // An empty expression means there is no pattern at all: a null result, which callers tell
    // apart from a pattern that failed to compile.
    if (regex.empty()) {
        return nullptr;
    }
    return std::make_shared<const RE2>(ToUtf8(regex), PatternOptions(caseSensitive));
}

bool HasPatternError(const CompiledPattern& pattern) {
    return pattern != nullptr && pattern->error_code() != RE2::NoError;
}

CompiledPattern CompileSearchPattern(CSearchParams& params) {
    // Once set, the cached pattern is returned as it is, even when the text or the options have
    // changed since; only clearing params.pattern makes the next call compile again.
    if (params.pattern) {
        return params.pattern;
    }
    const int id = params.criterion.id;
    if (!UsesPattern(id)) {
        return nullptr;
    }
    std::u16string source = params.useRegex ? params.text1 : WildcardToRegex(params.text1);
    if (source.empty()) {
        return nullptr;
    }
    // A "^" the user typed already anchors the start and is not doubled. For example, Equal To
    // with the wildcard "ab*" gives "^ab.*$".
    const bool addStart = AnchorsStart(id) && source.front() != u'^';
    const bool addEnd = AnchorsEnd(id) && !EndsWithAnchor(source);
    if ((addStart || addEnd) && params.useRegex) {
        // An anchor must cover every alternative of the user's expression, so it goes around a
        // group. The expression is checked as typed first: errors then quote what the user wrote,
        // and the group cannot pair up with a stray parenthesis. Wildcards make no alternatives.
        CompiledPattern typed = CompilePattern(source, params.matchCase);
        if (HasPatternError(typed)) {
            params.pattern = std::move(typed);
            return params.pattern;
        }
        // Without the group, Begins With and "ab|cd" would give "^ab|cd", which finds "cd"
        // anywhere; with it the result is "^(?:ab|cd)".
        source = u"(?:" + source + u")";
    }
    if (addStart) {
        source.insert(source.begin(), u'^');
    }
    if (addEnd) {
        source.push_back(u'$');
    }
    params.pattern = CompilePattern(source, params.matchCase);
    return params.pattern;
}

bool TextMatches(CSearchParams& params, std::u16string_view text) {
    // An empty cell never matches, even a pattern such as ".*".
    if (text.empty()) {
        return false;
    }
    const CompiledPattern pattern = CompileSearchPattern(params);
    if (!pattern || HasPatternError(pattern)) {
        return false;
    }
    // PartialMatch finds the pattern anywhere in the text; only the anchors added above tie it to
    // the start or the end.
    return RE2::PartialMatch(ToUtf8(text), *pattern);
}

int ReplaceMatches(CSearchParams& params, std::u16string_view text, std::u16string& result) {
    if (text.empty()) {
        return 0;
    }
    const CompiledPattern pattern = CompileSearchPattern(params);
    if (!pattern || HasPatternError(pattern)) {
        return 0;
    }
    std::string utf8 = ToUtf8(text);
    // GlobalReplace rewrites every non-overlapping match, and the replacement follows RE2's
    // rewrite syntax, where "\1" stands for the first group. result is written only when something
    // was replaced.
    const int count = RE2::GlobalReplace(&utf8, *pattern, params.ReplacementUtf8());
    if (count > 0) {
        result = FromUtf8(utf8);
    }
    return count;
}

std::u16string PatternErrorText(const CompiledPattern& pattern) {
    if (!HasPatternError(pattern)) {
        return {};
    }
    // RE2's text quotes the offending part of the pattern, which is UTF-8 like the pattern.
    if (!pattern->error().empty()) {
        return FromUtf8(pattern->error());
    }
    // Used when RE2 supplies no text of its own; the message then comes from the error code alone.
    return std::u16string(PatternErrorCodeText(pattern->error_code()));
}

// Codes that are not listed here, ErrorInternal among them, all map to the generic message.
std::u16string_view PatternErrorCodeText(RE2::ErrorCode code) {
    switch (code) {
        case RE2::ErrorBadEscape:
            return u"Regex: bad escape sequence.";
        case RE2::ErrorBadCharClass:
            return u"Regex: bad character class.";
        case RE2::ErrorBadCharRange:
            return u"Regex: bad character class range.";
        case RE2::ErrorMissingBracket:
            return u"Regex: missing closing ].";
        case RE2::ErrorMissingParen:
            return u"Regex: missing closing ).";
        case RE2::ErrorTrailingBackslash:
            return u"Regex: trailing \\ at end of regexp.";
        case RE2::ErrorRepeatArgument:
            return u"regex: repeat argument missing, e.g. \"*\".";
        case RE2::ErrorRepeatSize:
            return u"regex: bad repetition argument.";
        case RE2::ErrorRepeatOp:
            return u"regex: bad repetition operator.";
        case RE2::ErrorBadPerlOp:
            return u"regex: bad perl operator.";
        case RE2::ErrorBadUTF8:
            return u"regex: invalid UTF-8 in regexp.";
        case RE2::ErrorBadNamedCapture:
            return u"regex: bad named capture group.";
        case RE2::ErrorPatternTooLarge:
            return u"regex: pattern too large (compile failed).";
        default:
            return u"Regex: Unexpected error.";
    }
}

}  // namespace gridmate
