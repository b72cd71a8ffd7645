#include "gridmate/text/text_operations.h"

#include <gtest/gtest.h>

#include <re2/re2.h>

#include "gridmate/search/pattern.h"
#include "gridmate/search/text_conversion.h"

namespace gridmate {
namespace {

std::string Show(std::u16string_view text) {
    return ToUtf8(text);
}

TEST(AddTextTest, StepsInOrder) {
    struct Case {
        const char16_t* text;
        AddTextParams params;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"ab", {.insertText = u"X", .insertPosition = 2}, u"ab"},  // at the length: nothing
        {u"ab", {.insertText = u"X", .insertPosition = 9}, u"ab"},
        {u"ab", {.insertText = u"X", .insertPosition = 0}, u"Xab"},
        {u"ab", {.insertText = u"X", .insertPosition = 1}, u"aXb"},
        {u"ab", {.insertText = u"X", .insertPosition = -1}, u"ab"},  // box empty
        {u"", {.insertText = u"X", .insertPosition = 0}, u""},
        {u"HelloWorld", {.beforeCapital = u"_"}, u"_Hello_World"},
        {u"\u00C9t\u00C9 ABC", {.beforeCapital = u"-"}, u"\u00C9t\u00C9 -A-B-C"},  // É gets none
        {u"ab", {.prefix = u"<", .suffix = u">"}, u"<ab>"},
        {u"", {.prefix = u"<", .suffix = u">"}, u"<>"},
        // Capitals first, then the position counts in the longer text, then prefix and suffix.
        {u"aB",
         {.prefix = u"(",
          .suffix = u")",
          .beforeCapital = u"__",
          .insertText = u"|",
          .insertPosition = 2},
         u"(a_|_B)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddText(c.text, c.params), c.expected) << Show(c.text);
    }
}

TEST(DeleteTest, EachStep) {
    struct Case {
        const char16_t* text;
        DeleteParams params;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a   b  ", {.deleteExcessiveSpaces = true}, u"a b "},
        {u"a\t  b", {.deleteExcessiveSpaces = true}, u"a\tb"},  // the run keeps its first
        {u" \t a b ", {.deleteLeadingSpaces = true}, u"a b "},
        {u" a b \r\n", {.deleteTrailingSpaces = true}, u" a b"},
        {u"   ", {.deleteLeadingSpaces = true}, u""},
        {u" a\tb\nc\u3000d ", {.deleteAllSpaces = true}, u"abcd"},
        {u"a1b22c333", {.deleteNumbers = true}, u"abc"},
        {u"ab1 \u00E9\u03B1\u4E00-2", {.deleteTextCharacters = true}, u"1 -2"},
        {u"aZ\u00E9\uFF41\uFF3A\uFF5B1", {.deleteEnglishLetters = true}, u"\u00E9\uFF5B1"},
        {u"a\tb\nc\x01 d", {.deleteNonPrinting = true}, u"abc d"},
        {u"a,b.c!d?(e)", {.deleteSymbols = true}, u"abcde"},
        {u"a-b_c-d", {.customChars = u"-_"}, u"abcd"},
        {u"abcabc", {.customWord = u"bc"}, u"aa"},
        {u"aabb", {.customWord = u"ab"}, u""},  // a removal that joins a new one removes it too
        {u"xABCabc", {.customWord = u"abc"}, u"xABC"},  // exact case
        {u"abc", {.firstN = 3}, u"abc"},                // the whole length: unchanged
        {u"abc", {.firstN = 1}, u"bc"},
        {u"abc", {.firstN = 0}, u"abc"},
        {u"abc", {.lastN = 1}, u"ab"},
        {u"abc", {.lastN = 3}, u"abc"},
        {u"abcd", {.from = 2, .to = 99}, u"a"},
        {u"abcd", {.from = 2, .to = 3}, u"ad"},
        {u"abcd", {.from = 4, .to = 4}, u"abc"},
        {u"abcd", {.from = 5, .to = 9}, u"abcd"},
        {u"abcd", {.from = 6, .to = 9}, u"abcd"},
        {u"abcd", {.from = 3, .to = 2}, u"abcd"},
        {u"abcd", {.from = 0, .to = 2}, u"abcd"},
        {u"abcd", {.from = -1, .to = 2}, u"abcd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeleteCharacters(c.text, c.params), c.expected) << Show(c.text);
    }
}

// A character beyond the basic plane is one surrogate pair and has its code point's class; a lone
// half is no character and does not print.
TEST(DeleteTest, ClassesOfWholeCharacters) {
    struct Case {
        std::u16string text;
        DeleteParams params;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"a\U0001F600\U00020000\x01 b", {.deleteNonPrinting = true}, u"a\U0001F600\U00020000 b"},
        {u"a\xD83D"
         u"b\xDE00"
         u"c\xDE00\xD83D",
         {.deleteNonPrinting = true},
         u"abc"},
        {u"\U00020000a1\U0001F600", {.deleteTextCharacters = true}, u"1\U0001F600"},
        {u"a!\U0001F600", {.deleteSymbols = true}, u"a"},
        // Only the pair asked for goes, not the halves it shares with its neighbours.
        {u"\U0001F600\U0001F601a", {.customChars = u"\U0001F600a"}, u"\U0001F601"},
        {u"\U0001F600\xD83D", {.customChars = u"\xD83D"}, u"\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeleteCharacters(c.text, c.params), c.expected) << Show(c.text);
    }
}

TEST(DeleteTest, StepsRunInOrderOnTheResultOfTheLast) {
    struct Case {
        const char16_t* text;
        DeleteParams params;
        const char16_t* expected;
    };
    const Case cases[] = {
        // Excessive before leading: "  a" keeps one space, which leading then drops.
        {u"  a  b  ",
         {.deleteExcessiveSpaces = true, .deleteLeadingSpaces = true, .deleteTrailingSpaces = true},
         u"a b"},
        // Numbers go before the custom word, so "a1b" turns into a word that then goes.
        {u"xa1by", {.deleteNumbers = true, .customWord = u"ab"}, u"xy"},
        // Custom characters before the word; counts on what is left after both.
        {u"a-bcX12345",
         {.customChars = u"-", .customWord = u"abc", .firstN = 1, .lastN = 2},
         u"123"},
        // firstN and lastN change the length that from/to see.
        {u"0123456789", {.firstN = 2, .lastN = 2, .from = 2, .to = 3}, u"2567"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeleteCharacters(c.text, c.params), c.expected) << Show(c.text);
    }
}

TEST(ChangeCaseTest, FiveModes) {
    struct Case {
        const char16_t* text;
        ChangeCaseParams params;
        const char16_t* expected;
    };
    const ChangeCaseParams upper{.upper = true};
    const ChangeCaseParams lower{.upper = false, .lower = true};
    const ChangeCaseParams cell{.upper = false, .cellStart = true};
    const ChangeCaseParams word{.upper = false, .wordStart = true};
    const ChangeCaseParams sentence{.upper = false, .sentenceStart = true};
    const Case cases[] = {
        {u"", upper, u""},
        {u"abc D\u00E9f \u03B1", upper, u"ABC D\u00C9F \u0391"},
        {u"ABC d\u00C9F \u0391", lower, u"abc d\u00E9f \u03B1"},
        {u"hello wORLD", cell, u"Hello wORLD"},
        {u" hello", cell, u" hello"},  // the first character, whatever it is
        {u"don't stop", word, u"Don'T Stop"},
        {u"abc1def", word, u"Abc1Def"},
        {u"mIXED case", word, u"MIXED Case"},  // the rest of a word keeps its case
        {u"\u00E9t\u00E9 \u03B1\u03B2", word, u"\u00C9t\u00E9 \u0391\u03B2"},
        {u"hi. there!x", sentence, u"Hi. there!X"},
        {u"a. b", sentence, u"A. b"},
        {u"a.b?c", sentence, u"A.B?C"},
        // Letters beyond the basic plane change case too, and a character there counts as a
        // letter or not by its code point.
        {u"\U00010428x", upper, u"\U00010400X"},
        {u"\U00010400X", lower, u"\U00010428x"},
        {u"\U00010428\U00010428", cell, u"\U00010400\U00010428"},
        {u"\U00010428\U00010428 \U00010428", word, u"\U00010400\U00010428 \U00010400"},
        {u"\U00020000abc \U0001F600abc", word, u"\U00020000abc \U0001F600Abc"},
        {u"\U00010428.\U00010428", sentence, u"\U00010400.\U00010400"},
        {u"\U0001F600\xD83D", upper, u"\U0001F600\xD83D"},  // a lone half stays as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeCase(c.text, c.params), c.expected) << Show(c.text);
    }
}

TEST(ChangeCaseTest, KeepWords) {
    struct Case {
        const char16_t* text;
        ChangeCaseParams params;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"my iPhone and mac",
         {.keepWords = true, .keepWordList = u"iPhone,mac"},
         u"MY iPhone AND mac"},
        // Words are found in the text before the change, exactly as written.
        {u"my IPHONE", {.keepWords = true, .keepWordList = u"iPhone"}, u"MY IPHONE"},
        // A letter right after the occurrence keeps it from counting; other characters do not.
        {u"macro mac1 mac", {.keepWords = true, .keepWordList = u"mac"}, u"MACRO mac1 mac"},
        // Pieces are used exactly, spaces included; empty pieces are ignored.
        {u"a b a", {.keepWords = true, .keepWordList = u",a b,,"}, u"a b A"},
        {u"abc", {.keepWords = false, .keepWordList = u"abc"}, u"ABC"},
        {u"ab ab",
         {.upper = false, .lower = true, .keepWords = true, .keepWordList = u"ab"},
         u"ab ab"},
        {u"ABC abc",
         {.upper = false, .lower = true, .keepWords = true, .keepWordList = u"ABC"},
         u"ABC abc"},
        {u"xy", {.keepWords = true, .keepWordList = u","}, u"XY"},
        // A letter beyond the basic plane right after the occurrence keeps it from counting.
        {u"mac\U00020000 mac\U0001F600",
         {.keepWords = true, .keepWordList = u"mac"},
         u"MAC\U00020000 mac\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeCase(c.text, c.params), c.expected) << Show(c.text);
    }
}

TEST(ReverseTextTest, EachSeparator) {
    struct Case {
        const char16_t* text;
        SeparatorChoice params;
        const char16_t* expected;
    };
    const SeparatorChoice comma{.none = false, .comma = true};
    const Case cases[] = {
        {u"abc", {.none = true}, u"cba"},
        {u"", {.none = true}, u""},
        // A surrogate pair stays in order: the text remains well-formed.
        {u"a\U0001F600b", {.none = true}, u"b\U0001F600a"},
        {u"a,b,c", comma, u"c,b,a"},
        {u"a,,b", comma, u"b,,a"},
        {u"a,b,", comma, u"b,a"},
        {u",a", comma, u"a,"},
        {u"abc", comma, u"abc"},
        {u"", comma, u""},
        {u"a b c", {.none = false, .space = true}, u"c b a"},
        {u"a;b;c", {.none = false, .semicolon = true}, u"c;b;a"},
        {u"a\nb\nc", {.none = false, .lineBreak = true}, u"c\nb\na"},
        {u"a|b|c", {.none = false, .other = true, .otherText = u"|;"}, u"c|b|a"},
        {u"a|b", {.none = false, .other = true, .otherText = u""}, u"a|b"},  // no separator
        {u"a,b c", {.none = false, .space = true}, u"c a,b"},
        // A separator is one code unit: a character made of a surrogate pair (or a half of one)
        // separates nothing, so no pair is cut.
        {u"a\U0001F600b\U0001F600c",
         {.none = false, .other = true, .otherText = u"\U0001F600"},
         u"a\U0001F600b\U0001F600c"},
        {u"a\U0001F600b", {.none = false, .other = true, .otherText = u"\xD83D"}, u"a\U0001F600b"},
        {u"\U0001F600,\U0001F601", comma, u"\U0001F601,\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReverseText(c.text, c.params), c.expected) << Show(c.text);
    }
}

TEST(SortValuesTest, AlphabeticAndNumeric) {
    struct Case {
        const char16_t* text;
        SortParams params;
        const char16_t* expected;
    };
    const SortParams alphaUp{.space = false, .comma = true};
    const SortParams alphaDown{
        .space = false, .comma = true, .alphaAscending = false, .alphaDescending = true};
    const SortParams numUp{
        .space = false, .comma = true, .alphaAscending = false, .numericAscending = true};
    const SortParams numDown{
        .space = false, .comma = true, .alphaAscending = false, .numericDescending = true};
    const Case cases[] = {
        {u"b,a,c", alphaUp, u"a,b,c"},
        {u"a,b", alphaDown, u"b,a"},
        {u"ab,a,B", alphaUp, u"B,a,ab"},  // code point order, the separators taking part
        {u"\U0001F600,\uFF21,\uD7FF", alphaUp, u"\uD7FF,\uFF21,\U0001F600"},
        {u"\uFF21,\U0001F600", alphaDown, u"\U0001F600,\uFF21"},
        {u"b\U0001F600a",
         {.space = false, .other = true, .otherText = u"\U0001F600"},
         u"b\U0001F600a"},
        {u"ab,a", alphaUp, u"a,ab"},  // a prefix sorts first
        {u"a,b,", alphaUp, u"a,b"},   // the empty piece sorts first
        {u"c b a", SortParams{}, u"a b c"},
        {u"c;a", {.space = false, .semicolon = true}, u"a;c"},
        {u"c\na", {.space = false, .lineBreak = true}, u"a\nc"},
        {u"c/a/b", {.space = false, .other = true, .otherText = u"/"}, u"a/b/c"},
        {u"10,9,x,2.7", numUp, u"0,2,9,10"},
        {u"10,9,x,2.7", numDown, u"10,9,2,0"},
        {u" -5, +3,7abc", numUp, u"-5,3,7"},
        {u"99999999999,-99999999999", numUp, u"-2147483648,2147483647"},  // clamped
        {u"", numUp, u""},  // an empty cell stays empty
        {u"3,1", {.space = false, .alphaAscending = false, .numericAscending = true}, u"3,1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortValues(c.text, c.params), c.expected) << Show(c.text);
    }
}

TEST(StringToLongTest, AsTheRunTime) {
    const std::pair<const char16_t*, std::int32_t> cases[] = {
        {u"42", 42},
        {u"  \t\n-17x", -17},
        {u"+8", 8},
        {u"2.5", 2},
        {u"abc", 0},
        {u"", 0},
        {u"- 3", 0},
        {u"2147483648", 2147483647},
        {u"-2147483649", -2147483647 - 1},
        {u"\u00A0"
         u"5",
         0},  // only C's white space
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(StringToLong(text), value) << Show(text);
    }
}

TEST(ExtractTest, CollectsTheFirstGroupOrTheWholeMatch) {
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"(\\d+)", u"a1b22", u"122"},
        {u"[a-z](\\d)", u"a1b22c", u"12"},
        {u"(x)?\\d", u"1x2", u"x"},     // a group that did not take part adds nothing
        {u"\\d+", u"a1b22", u"122"},    // no group: the whole match
        {u"(\\d*)", u"a1b22", u"122"},  // empty matches add nothing and the scan moves on
        {u"", u"abc", u""},
        {u"\u00E9*", u"\u00E9a\u4E00\u00E9\u00E9", u"\u00E9\u00E9\u00E9"},  // steps whole chars
        {u"^(.)", u"abc", u"a"},  // the anchor holds at the text's start only
        {u"(z)", u"abc", u""},
    };
    for (const Case& c : cases) {
        RE2 pattern(ToUtf8(c.pattern), PatternOptions(true));
        ASSERT_TRUE(pattern.ok()) << Show(c.pattern);
        EXPECT_EQ(ExtractMatches(c.text, pattern), c.expected) << Show(c.pattern);
    }
}

TEST(ReplaceTest, RulesInOrder) {
    auto rule = [](std::u16string find, std::u16string replacement, bool regex = true,
                   bool comma = false) {
        PatternRule r;
        r.findPattern = std::move(find);
        r.replacement = std::move(replacement);
        r.regex = regex;
        r.wildcard = !regex;
        r.commaDelimited = comma;
        return r;
    };
    struct Case {
        std::vector<PatternRule> rules;
        const char16_t* text;
        const char16_t* expected;
    };
    std::vector<Case> cases = {
        {{rule(u"cat,dog", u"pet", true, true)}, u"cat dog", u"pet pet"},
        // Comma-delimited texts are regular expressions whatever the kind.
        {{rule(u"c.t,d?g", u"pet", false, true)}, u"cot dg", u"pet pet"},
        {{rule(u"a,", u"-", true, true)}, u"a,b,a", u"-b,a"},  // a final comma stays a comma
        {{rule(u"a", u"b"), rule(u"b", u"c")}, u"ab", u"cc"},  // each works on the last result
        {{rule(u"(\\w+)@(\\w+)", u"\\2 at \\1")}, u"me@home", u"home at me"},
        {{rule(u"o", u"[\\0]"), rule(u"x", u"\\\\")}, u"foxo", u"f[o]\\[o]"},
        {{rule(u"a?c", u"X", false)}, u"abc a.c", u"X X"},  // wildcard
        {{rule(u"a.c", u"X", false)}, u"abc a.c", u"abc X"},
        {{rule(u"(", u"X"), rule(u"b", u"B")}, u"abc", u"aBc"},  // a broken rule is skipped
        {{rule(u"", u"X"), rule(u"b", u"B")}, u"abc", u"aBc"},   // so is an empty one
        {{rule(u"A", u"x")}, u"a", u"a"},                        // case-sensitive
        {{rule(u"b", u"\u00E9")}, u"\u4E00b\U0001F600", u"\u4E00\u00E9\U0001F600"},
        {{}, u"abc", u"abc"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(ReplaceByRules(c.text, c.rules), c.expected) << Show(c.text);
    }
}

TEST(ReplaceTest, TextWithoutMatchStaysExactlyAsItWas) {
    std::vector<PatternRule> rules(1);
    rules[0].findPattern = u"z";
    const std::u16string text(u"a\0b\xD800", 4);  // past a NUL, with a lone surrogate
    EXPECT_EQ(ReplaceByRules(text, rules), text);
}

TEST(CompileRuleTest, CompilesOnceAndKeepsTheError) {
    PatternRule rule;
    rule.findPattern = u"a(";
    CompileRule(rule, false);
    ASSERT_TRUE(rule.compiled);
    EXPECT_TRUE(HasPatternError(rule.pattern));
    const CompiledPattern first = rule.pattern;
    rule.findPattern = u"a";
    CompileRule(rule, false);  // cached: a new pattern needs the rule set again
    EXPECT_EQ(rule.pattern, first);

    PatternRule empty;
    CompileRule(empty, true);
    EXPECT_TRUE(empty.compiled);
    EXPECT_EQ(empty.pattern, nullptr);
}

}  // namespace
}  // namespace gridmate
