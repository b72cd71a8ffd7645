// GCC 12 with sanitizers warns of an uninitialised std::function inside <regex> itself.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "gridmate/formula/scientific_notation.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace ExcelFormula {
namespace {

// The check must accept exactly what the ECMAScript pattern accepts. Code units outside ASCII can
// never match the pattern, so they are narrowed to a byte no part of the pattern matches.
bool RegexMatches(const std::u16string& text) {
    static const std::regex pattern("^[1-9]{1}(\\.[0-9]+)?E{1}$", std::regex::ECMAScript);
    std::string narrow;
    for (const char16_t c : text) {
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
    }
    return std::regex_search(narrow, pattern);
}

TEST(ScientificNotationTest, Examples) {
    struct Case {
        std::u16string text;
        bool matches;
    };
    const Case cases[] = {
        {u"1E", true},   {u"1.5E", true},   {u"9.0001E", true}, {u"10E", false},
        {u"0E", false},  {u"1.E", false},   {u"1e", false},     {u"E", false},
        {u"1.5", false}, {u"1E\n", false},  {u"\n1E", false},   {u"1.5EE", false},
        {u"A1E", false}, {u"1..5E", false}, {u"", false},       {u"1\u00c9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesScientificNotation(c.text), c.matches)
            << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(RegexMatches(c.text), c.matches);
    }
}

// Every text of up to five characters over an alphabet that exercises each part of the pattern.
TEST(ScientificNotationTest, AgreesWithRegexOnAllShortTexts) {
    const std::u16string alphabet = u"019.Ee\n\u00c9";
    std::u16string text;
    int matched = 0;
    const auto visit = [&](const auto& self, size_t length) -> void {
        const bool expected = RegexMatches(text);
        ASSERT_EQ(MatchesScientificNotation(text), expected)
            << "disagree on " << std::string(text.begin(), text.end());
        matched += expected ? 1 : 0;
        if (length == 5) {
            return;
        }
        for (const char16_t c : alphabet) {
            text.push_back(c);
            self(self, length + 1);
            text.pop_back();
        }
    };
    visit(visit, 0);
    EXPECT_GT(matched, 10);  // the alphabet really reaches matching texts
}

}  // namespace
}  // namespace ExcelFormula
