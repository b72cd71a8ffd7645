/*
 * Tests pin down the search pattern functions through their public calls: wildcard conversion, how
 * CompileSearchPattern anchors and caches a pattern for each criterion, matching by case and mode,
 * replacement with group references, and the error messages for failed compiles. Each test builds
 * a CSearchParams with the Search helper. The pattern is compiled on the first
 * CompileSearchPattern, TextMatches or ReplaceMatches call and is kept in params.pattern, so later
 * calls on the same parameters reuse it. Most tests are tables walked in a loop that prints the
 * failing input as UTF-8. A last group checks IsIntegerText.
 */
#include "gridmate/search/pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "gridmate/search/text_conversion.h"

namespace gridmate {
namespace {

using namespace std::string_literals;

// Sets only the criterion, text1, useRegex and matchCase. Everything else keeps its default,
// including an unset cached pattern, so the first compile in each test fills it.
CSearchParams Search(int criterion, std::u16string text, bool useRegex = false,
                     bool matchCase = false) {
    CSearchParams params;
    params.criterion.id = criterion;
    params.text1 = std::move(text);
    params.useRegex = useRegex;
    params.matchCase = matchCase;
    return params;
}

std::string CompiledSource(CSearchParams params) {
    const CompiledPattern pattern = CompileSearchPattern(params);
    return pattern ? pattern->pattern() : "<none>";
}

TEST(WildcardToRegexTest, ConvertsEveryRule) {
    struct Case {
        std::u16string_view in;
        std::u16string_view out;
    };
    // The literals are C++-escaped, so u"\\*" is two characters, backslash and star. Its expected
    // output, written \\\* in the regex, is an escaped backslash followed by an escaped star. That
    // is why "100\\*" matches only the text 100\* further down.
    const Case cases[] = {
        {u"", u""},
        {u"abc", u"abc"},
        {u"a*", u"a.*"},
        {u"?", u"."},
        {u"a*b?c", u"a.*b.c"},
        {u"*.txt", u".*\\.txt"},
        {u"a.b", u"a\\.b"},
        {u"(1+1)", u"\\(1\\+1\\)"},
        {u"$^{|}", u"\\$\\^\\{\\|\\}"},
        {u"]", u"]"},
        {u"!#%&'-,:;<=>@_`~\"", u"!#%&'-,:;<=>@_`~\""},  // not special: copied
        // A backslash is a literal backslash and makes the next *, ?, [ or ] literal.
        {u"C:\\dir", u"C:\\\\dir"},
        {u"\\a", u"\\\\a"},
        {u"\\*", u"\\\\\\*"},
        {u"100\\*", u"100\\\\\\*"},
        {u"\\?", u"\\\\\\?"},
        {u"\\[a]", u"\\\\\\[a]"},
        {u"\\]", u"\\\\\\]"},
        {u"\\.", u"\\\\\\."},
        {u"\\\\*", u"\\\\\\\\\\*"},  // the second backslash escapes the star
        {u"\\a*", u"\\\\a.*"},       // any other character ends the escape
        {u"a\\", u"a\\\\"},
        // Classes are copied; backslashes inside are doubled; ! does not negate.
        {u"[a-c]x", u"[a-c]x"},
        {u"[^a]b", u"[^a]b"},
        {u"[!a]", u"[!a]"},
        {u"[*?.]", u"[*?.]"},
        {u"[\\d]", u"[\\\\d]"},
        {u"[]a]", u"[]a]"},
        {u"[^]a]*", u"[^]a].*"},
        {u"[a]]", u"[a]]"},
        {u"[a]*", u"[a].*"},
        // An open class ends the conversion.
        {u"[^]", u"[^]"},
        {u"[abc", u"[abc"},
        {u"[", u"["},
        {u"[^", u"[^"},
        {u"x[", u"x["},
        // Other characters pass through, surrogate pairs included.
        {u"\u00e9*\U0001F600?", u"\u00e9.*\U0001F600."},
    };
    // A failing case prints its input, converted to UTF-8.
    for (const auto& c : cases) {
        EXPECT_EQ(WildcardToRegex(c.in), c.out) << ToUtf8(c.in);
    }
}

// Every wildcard is compiled through IDS_CRIT_EQUAL_TO, which anchors both ends, so the whole text
// must match. For example, "*.txt" fails on "atxt" because the dot became the literal \. and needs
// a real dot.
TEST(WildcardToRegexTest, ConvertedPatternsMatchWhatTheWildcardsMean) {
    struct Case {
        std::u16string_view wildcard;
        std::u16string_view text;
        bool matches;
    };
    // The ? becomes ".", and with the UTF-8 encoding checked below, a dot matches one code point.
    // That code point is a surrogate pair in the UTF-16 text.
    const Case cases[] = {
        {u"100\\*", u"100\\*", true},    {u"100\\*", u"1000", false},
        {u"*.txt", u"a.txt", true},      {u"*.txt", u"atxt", false},
        {u"C:\\dir", u"C:\\dir", true},  {u"[]a]", u"]", true},
        {u"[]a]", u"b", false},          {u"[!a]", u"!", true},
        {u"a?c", u"a\U0001F600c", true},  // one character, even outside the basic plane
        {u"(1+1)", u"(1+1)", true},      {u"(1+1)", u"11", false},
    };
    for (const auto& c : cases) {
        auto params = Search(IDS_CRIT_EQUAL_TO, std::u16string(c.wildcard));
        EXPECT_EQ(TextMatches(params, c.text), c.matches)
            << ToUtf8(c.wildcard) << " on " << ToUtf8(c.text);
    }
}

// Begins criteria add ^, ends criteria add $, and equal criteria add both; the negative criteria
// get the same pattern. A regular expression that already carries the anchor is left as typed.
// Otherwise it is wrapped in (?:...) before anchoring, so that ^(?:cat|dog) anchors both
// alternatives. A wildcard never counts as anchored: "^abc" becomes \^abc and then gets its own ^.
// A wildcard needs no group, because WildcardToRegex escapes |.
TEST(CompileSearchPatternTest, AnchorsAsTheCriterionAsks) {
    struct Case {
        int criterion;
        std::u16string_view text;
        bool regex;
        std::string compiled;
    };
    // The dollar cases trace backslash pairs. In US\$ the dollar is escaped, so it is no anchor
    // and the expression is wrapped as (?:US\$)$. In a\\$ the two backslashes form an escaped
    // backslash, so the dollar is a real anchor and the text stays unchanged.
    const Case cases[] = {
        {IDS_CRIT_CONTAINS, u"a*", false, "a.*"},
        {IDS_CRIT_NOT_CONTAIN, u"a", false, "a"},
        {IDS_CRIT_BEGINS_WITH, u"abc", false, "^abc"},
        {IDS_CRIT_NOT_BEGIN_WITH, u"abc", false, "^abc"},
        {IDS_CRIT_BEGINS_WITH, u"^abc", true, "^abc"},
        {IDS_CRIT_BEGINS_WITH, u"^abc", false, "^\\^abc"},
        {IDS_CRIT_ENDS_WITH, u"abc", false, "abc$"},
        {IDS_CRIT_NOT_END_WITH, u"abc", false, "abc$"},
        {IDS_CRIT_ENDS_WITH, u"abc$", true, "abc$"},
        {IDS_CRIT_EQUAL_TO, u"x", false, "^x$"},
        {IDS_CRIT_NOT_EQUAL_TO, u"x", false, "^x$"},
        {IDS_CRIT_EQUAL_TO, u"^x$", true, "^x$"},
        {IDS_CRIT_EQUAL_TO, u"x$", true, "^(?:x$)"},
        // A dollar escaped by a backslash is no anchor.
        {IDS_CRIT_ENDS_WITH, u"US$", false, "US\\$$"},
        {IDS_CRIT_ENDS_WITH, u"US\\$", true, "(?:US\\$)$"},
        {IDS_CRIT_ENDS_WITH, u"a\\\\$", true, "a\\\\$"},
        // An anchor added to a regular expression covers every alternative.
        {IDS_CRIT_BEGINS_WITH, u"cat|dog", true, "^(?:cat|dog)"},
        {IDS_CRIT_EQUAL_TO, u"a|b", true, "^(?:a|b)$"},
        {IDS_CRIT_CONTAINS, u"a|b", true, "a|b"},
    };
    // CompiledSource copies the parameters, so no cached pattern carries over between cases.
    for (const auto& c : cases) {
        EXPECT_EQ(CompiledSource(Search(c.criterion, std::u16string(c.text), c.regex)), c.compiled)
            << c.criterion << " " << ToUtf8(c.text);
    }
}

// Criteria that test something other than text compile nothing. The cache stays null and
// TextMatches is false even when the cell holds exactly text1.
TEST(CompileSearchPatternTest, NoPatternForOtherCriteriaOrAnEmptyText) {
    for (int criterion : {0, IDS_CRIT_EMPTY_CELLS, IDS_CRIT_BETWEEN, IDS_CRIT_TEXT_LENGTH,
                          IDS_CRIT_TEXT_ONLY, IDS_CRIT_EVERY_N_ROWS}) {
        auto params = Search(criterion, u"abc");
        EXPECT_EQ(CompileSearchPattern(params), nullptr) << criterion;
        EXPECT_EQ(params.pattern, nullptr) << criterion;
        EXPECT_FALSE(TextMatches(params, u"abc")) << criterion;
    }
    // An empty search text gives no pattern in either mode. Without a pattern, even an empty cell
    // text does not match.
    for (bool regex : {false, true}) {
        auto params = Search(IDS_CRIT_EQUAL_TO, u"", regex);
        EXPECT_EQ(CompileSearchPattern(params), nullptr);
        EXPECT_EQ(params.pattern, nullptr);
        EXPECT_FALSE(TextMatches(params, u"abc"));
        EXPECT_FALSE(TextMatches(params, u""));
    }
}

// The cache holds whichever CompiledPattern was compiled first, compared here by pointer identity.
// A copy of the parameters keeps the same object, so copying a CSearchParams never recompiles.
TEST(CompileSearchPatternTest, CachesTheFirstCompileAndSharesItWithCopies) {
    auto params = Search(IDS_CRIT_CONTAINS, u"a");
    const CompiledPattern first = CompileSearchPattern(params);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(params.pattern, first);

    // The cache is not refreshed when the text changes; new parameters are needed for that.
    params.text1 = std::u16string(1, u'b');
    EXPECT_EQ(CompileSearchPattern(params), first);
    CSearchParams copy = params;
    EXPECT_EQ(CompileSearchPattern(copy), first);

    // A failed compile is cached too.
    auto bad = Search(IDS_CRIT_CONTAINS, u"a(", true);
    const CompiledPattern failed = CompileSearchPattern(bad);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(HasPatternError(failed));
    EXPECT_EQ(CompileSearchPattern(bad), failed);
}

// These options explain results elsewhere. Leftmost-first matching (longest_match off) makes a|ab
// on "ab" replace only "a". The 8 MiB max_mem is the budget exceeded further down. log_errors off
// is what the stderr test relies on. case_sensitive follows matchCase.
TEST(CompileSearchPatternTest, CompilesWithTheSharedOptions) {
    auto params = Search(IDS_CRIT_CONTAINS, u"a.b", true, true);
    const CompiledPattern pattern = CompileSearchPattern(params);
    ASSERT_NE(pattern, nullptr);
    const RE2::Options& options = pattern->options();
    EXPECT_EQ(options.encoding(), RE2::Options::EncodingUTF8);
    EXPECT_FALSE(options.posix_syntax());
    EXPECT_FALSE(options.longest_match());
    EXPECT_EQ(options.max_mem(), 8 * 1024 * 1024);
    EXPECT_FALSE(options.literal());
    EXPECT_FALSE(options.never_nl());
    EXPECT_TRUE(options.case_sensitive());
    EXPECT_FALSE(options.log_errors());
}

// By default matching ignores case, beyond ASCII too, so été equals ÉTÉ. A text with a newline
// still matches, since never_nl is off. In wildcard mode $ is escaped, so ends-with "$" becomes
// \$$ and matches only a trailing dollar. Begins-with cat|dog rejects "hotdog" because the group
// anchors both alternatives.
TEST(TextMatchesTest, MatchesByCriterionCaseAndMode) {
    struct Case {
        int criterion;
        std::u16string_view find;
        bool regex;
        bool matchCase;
        std::u16string_view text;
        bool matches;
    };
    const Case cases[] = {
        {IDS_CRIT_CONTAINS, u"b", false, false, u"abc", true},
        {IDS_CRIT_CONTAINS, u"d", false, false, u"abc", false},
        {IDS_CRIT_CONTAINS, u"B", false, false, u"abc", true},
        {IDS_CRIT_CONTAINS, u"B", false, true, u"abc", false},
        {IDS_CRIT_EQUAL_TO, u"x", false, false, u"X", true},
        {IDS_CRIT_EQUAL_TO, u"x", false, true, u"X", false},
        {IDS_CRIT_EQUAL_TO, u"x", false, false, u"xx", false},
        {IDS_CRIT_EQUAL_TO, u"\u00e9t\u00e9", false, false, u"\u00c9T\u00c9", true},
        {IDS_CRIT_BEGINS_WITH, u"ab", false, false, u"abx", true},
        {IDS_CRIT_BEGINS_WITH, u"ab", false, false, u"xab", false},
        {IDS_CRIT_ENDS_WITH, u"ab", false, false, u"xab", true},
        {IDS_CRIT_ENDS_WITH, u"ab", false, false, u"abx", false},
        // The negative criteria compile the same pattern; negating is the cell test's work.
        {IDS_CRIT_NOT_BEGIN_WITH, u"ab", false, false, u"abx", true},
        {IDS_CRIT_ENDS_WITH, u"$", false, false, u"a$b", false},
        {IDS_CRIT_ENDS_WITH, u"$", false, false, u"ab$", true},
        {IDS_CRIT_BEGINS_WITH, u"cat|dog", true, false, u"hotdog", false},
        {IDS_CRIT_BEGINS_WITH, u"cat|dog", true, false, u"dog food", true},
        {IDS_CRIT_CONTAINS, u"\\d+", true, false, u"ab12", true},
        {IDS_CRIT_CONTAINS, u"\\d+", false, false, u"ab12", false},
        {IDS_CRIT_CONTAINS, u"b", false, false, u"a\nb", true},
        {IDS_CRIT_CONTAINS, u"\U0001F600", false, false, u"x\U0001F600y", true},
        // A pattern that matches the empty string still never matches an empty text.
        {IDS_CRIT_CONTAINS, u"x*", true, false, u"", false},
        {IDS_CRIT_CONTAINS, u"*", false, false, u"", false},
        {IDS_CRIT_CONTAINS, u"x*", true, false, u"abc", true},
        // A pattern that does not compile matches nothing.
        {IDS_CRIT_CONTAINS, u"a(", true, false, u"a(", false},
        {IDS_CRIT_CONTAINS, u"[abc", false, false, u"[abc", false},
    };
    // Each case gets fresh parameters, so the compile and its cache are per case.
    for (const auto& c : cases) {
        auto params = Search(c.criterion, std::u16string(c.find), c.regex, c.matchCase);
        EXPECT_EQ(TextMatches(params, c.text), c.matches)
            << c.criterion << " " << ToUtf8(c.find) << " on " << ToUtf8(c.text);
    }
}

// Worked trace: x* on "aé" matches the empty string before "a", between the two letters, and after
// "é". That gives 3 replacements and "-a-é-", and é counts as one position although it is two
// bytes in UTF-8. Equal-to with the wildcard "a*" compiles ^a.*$, which takes all of "abc" once.
TEST(ReplaceMatchesTest, RewritesEveryMatch) {
    struct Case {
        int criterion;
        std::u16string_view find;
        bool regex;
        std::u16string_view replacement;
        std::u16string_view text;
        int count;
        std::u16string_view result;  // the text when count is 0: left untouched
    };
    const Case cases[] = {
        {IDS_CRIT_CONTAINS, u"b", false, u"[\\0]", u"abcb", 2, u"a[b]c[b]"},
        {IDS_CRIT_CONTAINS, u"B", false, u"x", u"abcb", 2, u"axcx"},  // case-insensitive
        {IDS_CRIT_CONTAINS, u"(\\w+)@(\\w+)", true, u"\\2 at \\1", u"me@home", 1, u"home at me"},
        {IDS_CRIT_CONTAINS, u"(a)(b)(c)(d)(e)(f)(g)(h)(i)", true, u"\\9\\1", u"abcdefghi", 1,
         u"ia"},
        {IDS_CRIT_CONTAINS, u"b", false, u"\\\\", u"abc", 1, u"a\\c"},
        {IDS_CRIT_CONTAINS, u"b", false, u"", u"abcb", 2, u"ac"},
        {IDS_CRIT_CONTAINS, u"a|ab", true, u"X", u"ab", 1, u"Xb"},  // leftmost-first
        {IDS_CRIT_BEGINS_WITH, u"a", false, u"Z", u"aaa", 1, u"Zaa"},
        {IDS_CRIT_EQUAL_TO, u"a*", false, u"Z", u"abc", 1, u"Z"},
        {IDS_CRIT_CONTAINS, u"b", false, u"\U0001F600", u"a\U0001F600b", 1,
         u"a\U0001F600\U0001F600"},
        {IDS_CRIT_CONTAINS, u"x*", true, u"-", u"a\u00e9", 3, u"-a-\u00e9-"},
        // Nothing replaced: the text is left alone.
        {IDS_CRIT_CONTAINS, u"z", false, u"Z", u"abc", 0, u"untouched"},
        {IDS_CRIT_CONTAINS, u"b", false, u"Z", u"", 0, u"untouched"},
        {IDS_CRIT_CONTAINS, u"", false, u"Z", u"abc", 0, u"untouched"},
        {IDS_CRIT_EMPTY_CELLS, u"b", false, u"Z", u"abc", 0, u"untouched"},
        {IDS_CRIT_CONTAINS, u"a(", true, u"Z", u"a(", 0, u"untouched"},
        {IDS_CRIT_CONTAINS, u"b", false, u"\\1", u"abc", 0, u"untouched"},  // no such group
    };
    // The result starts as "untouched", so a case with count 0 can show that ReplaceMatches did
    // not write it.
    for (const auto& c : cases) {
        auto params = Search(c.criterion, std::u16string(c.find), c.regex);
        // The replacement goes through SetReplacement, which keeps its UTF-8 form up to date, as
        // the next test checks.
        params.SetReplacement(std::u16string(c.replacement));
        std::u16string result = u"untouched";
        EXPECT_EQ(ReplaceMatches(params, c.text, result), c.count)
            << ToUtf8(c.find) << " on " << ToUtf8(c.text);
        EXPECT_EQ(result, c.result) << ToUtf8(c.find) << " on " << ToUtf8(c.text);
    }
}

// SetReplacement stores the UTF-16 text and a UTF-8 copy. The é is checked in its two-byte UTF-8
// form, and \1 passes unchanged to both forms. Setting an empty text empties the copy as well.
TEST(ReplaceMatchesTest, ReplacementKeepsItsUtf8CopyInStep) {
    CSearchParams params;
    params.SetReplacement(u"\u00e9\\1");
    EXPECT_EQ(params.Replacement(), u"\u00e9\\1");
    EXPECT_EQ(params.ReplacementUtf8(), "\xC3\xA9\\1");
    params.SetReplacement(u"");
    EXPECT_EQ(params.ReplacementUtf8(), "");
}

// A null pattern and a good compile both report nothing, and a null pattern is not an error.
TEST(PatternErrorTextTest, NothingToReportForNoPatternOrAGoodOne) {
    EXPECT_EQ(PatternErrorText(nullptr), u"");
    EXPECT_EQ(PatternErrorText(CompilePattern(u"a+", true)), u"");
    EXPECT_FALSE(HasPatternError(nullptr));
}

// RE2's own message, converted from UTF-8, wins over the fixed text for the code. So an accented
// character quoted in the message appears as the user typed it.
TEST(PatternErrorTextTest, UsesRe2sOwnTextWhenItHasOne) {
    auto params = Search(IDS_CRIT_CONTAINS, u"a(", true);
    const CompiledPattern pattern = CompileSearchPattern(params);
    ASSERT_TRUE(HasPatternError(pattern));
    EXPECT_EQ(pattern->error_code(), RE2::ErrorMissingParen);
    const std::u16string message = PatternErrorText(pattern);
    EXPECT_EQ(message, FromUtf8(pattern->error()));
    EXPECT_NE(message, PatternErrorCodeText(RE2::ErrorMissingParen));
    EXPECT_NE(message.find(u"missing )"), std::u16string::npos) << ToUtf8(message);

    // RE2 quotes the pattern in UTF-8; the message shows it as typed.
    auto accented = Search(IDS_CRIT_CONTAINS, u"\u00e9(", true);
    const std::u16string accentedMessage = PatternErrorText(CompileSearchPattern(accented));
    EXPECT_NE(accentedMessage.find(u"\u00e9("), std::u16string::npos) << ToUtf8(accentedMessage);
}

// The error must come from the expression as typed, not from the anchored form. Wrapped, a)(?:b
// would read (?:a)(?:b)$ and a)|(b would read ^(?:a)|(b)$; both are valid and would hide the stray
// parenthesis. The failed pattern is still cached in params.pattern.
TEST(PatternErrorTextTest, AnchoredExpressionsAreCheckedAsTyped) {
    struct Case {
        int criterion;
        std::u16string_view regex;
        RE2::ErrorCode code;
    };
    const Case cases[] = {
        {IDS_CRIT_BEGINS_WITH, u"a(", RE2::ErrorMissingParen},
        {IDS_CRIT_EQUAL_TO, u"a)|(b", RE2::ErrorUnexpectedParen},
        {IDS_CRIT_ENDS_WITH, u"a)(?:b",
         RE2::ErrorUnexpectedParen},  // the anchor group must not pair it
        {IDS_CRIT_ENDS_WITH, u"ab\\", RE2::ErrorTrailingBackslash},
    };
    for (const auto& c : cases) {
        auto params = Search(c.criterion, std::u16string(c.regex), true);
        const CompiledPattern pattern = CompileSearchPattern(params);
        ASSERT_TRUE(HasPatternError(pattern)) << ToUtf8(c.regex);
        EXPECT_EQ(pattern->error_code(), c.code) << ToUtf8(c.regex);
        // The message quotes the expression as typed, never the anchor group around it.
        const std::u16string wrapped = u"(?:" + std::u16string(c.regex);
        EXPECT_EQ(PatternErrorText(pattern).find(wrapped), std::u16string::npos)
            << ToUtf8(PatternErrorText(pattern));
        EXPECT_EQ(params.pattern, pattern);
    }
}

// WildcardToRegex copies an open class through unchanged, so RE2 reports a missing bracket. "[^]"
// counts as open because a ] right after [^ is a member of the class, as the conversion of
// "[^]a]*" shows.
TEST(PatternErrorTextTest, OpenWildcardClassesFailWithMissingBracket) {
    for (std::u16string_view wildcard : {u"[^]", u"[abc", u"[", u"x[^"}) {
        auto params = Search(IDS_CRIT_CONTAINS, std::u16string(wildcard));
        const CompiledPattern pattern = CompileSearchPattern(params);
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(pattern->error_code(), RE2::ErrorMissingBracket) << ToUtf8(wildcard);
        EXPECT_FALSE(PatternErrorText(pattern).empty());
    }
}

// The 1000-fold repeats of Unicode classes compile to far more than 8 MiB and give
// ErrorPatternTooLarge. The same repeat of the small class [a-z] stays within the budget.
TEST(PatternErrorTextTest, MemoryBudgetOverrunIsPatternTooLarge) {
    // Within RE2's repeat limit, but far beyond the 8 MiB budget.
    const CompiledPattern large = CompilePattern(u"\\pL{1000}\\pN{1000}\\pL{1000}", true);
    ASSERT_TRUE(HasPatternError(large));
    EXPECT_EQ(large->error_code(), RE2::ErrorPatternTooLarge);
    EXPECT_FALSE(PatternErrorText(large).empty());
    EXPECT_FALSE(HasPatternError(CompilePattern(u"[a-z]{1000}", true)));
}

// Both a direct CompilePattern call and the compile inside TextMatches are covered. With
// log_errors off, neither writes to stderr.
TEST(PatternErrorTextTest, CompileErrorsAreNotLogged) {
    testing::internal::CaptureStderr();
    const CompiledPattern pattern = CompilePattern(u"a(", true);
    auto params = Search(IDS_CRIT_CONTAINS, u"(", true);
    EXPECT_FALSE(TextMatches(params, u"("));
    EXPECT_TRUE(HasPatternError(pattern));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// These fixed texts are used when RE2 gives no message of its own. ErrorUnexpectedParen has no
// text of its own here and gets the same text as ErrorInternal.
TEST(PatternErrorTextTest, FixedMessagesByErrorCode) {
    struct Case {
        RE2::ErrorCode code;
        std::u16string_view message;
    };
    const Case cases[] = {
        {RE2::ErrorInternal, u"Regex: Unexpected error."},
        {RE2::ErrorBadEscape, u"Regex: bad escape sequence."},
        {RE2::ErrorBadCharClass, u"Regex: bad character class."},
        {RE2::ErrorBadCharRange, u"Regex: bad character class range."},
        {RE2::ErrorMissingBracket, u"Regex: missing closing ]."},
        {RE2::ErrorMissingParen, u"Regex: missing closing )."},
        {RE2::ErrorTrailingBackslash, u"Regex: trailing \\ at end of regexp."},
        {RE2::ErrorRepeatArgument, u"regex: repeat argument missing, e.g. \"*\"."},
        {RE2::ErrorRepeatSize, u"regex: bad repetition argument."},
        {RE2::ErrorRepeatOp, u"regex: bad repetition operator."},
        {RE2::ErrorBadPerlOp, u"regex: bad perl operator."},
        {RE2::ErrorBadUTF8, u"regex: invalid UTF-8 in regexp."},
        {RE2::ErrorBadNamedCapture, u"regex: bad named capture group."},
        {RE2::ErrorPatternTooLarge, u"regex: pattern too large (compile failed)."},
        {RE2::ErrorUnexpectedParen, u"Regex: Unexpected error."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PatternErrorCodeText(c.code), c.message) << "code " << c.code;
    }
}

}  // namespace
}  // namespace gridmate

namespace gridmate {
namespace {

// Accepted: leading spaces or tabs, at most one sign, then one or more decimal digits, with
// nothing after them. Leading zeros pass, while trailing blanks, a decimal point, an exponent and
// a doubled sign fail.
TEST(IsIntegerTextTest, OnlyBase10IntegersWithBlanksAndASignInFront) {
    struct Case {
        std::u16string_view text;
        bool integer;
    };
    const Case cases[] = {
        {u"12", true},   {u"  -3", true}, {u"+7", true},  {u"007", true},
        {u"1.5", false}, {u"", false},    {u"-", false},  {u"12 ", false},
        {u"1e3", false}, {u"--1", false}, {u"\t4", true}, {u"x", false},
    };
    for (const Case& c : cases) {
        // The failure message narrows each UTF-16 code unit to a char, which is enough for these
        // ASCII cases.
        EXPECT_EQ(IsIntegerText(c.text), c.integer) << std::string(c.text.begin(), c.text.end());
    }
}

}  // namespace
}  // namespace gridmate
