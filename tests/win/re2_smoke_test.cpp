// RE2 as cross-built for Windows: the regenerated Unicode tables are present and work.
#include <re2/re2.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Re2Smoke, MatchesNonAsciiTextWithUnicodeClasses) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingUTF8);
    options.set_log_errors(false);
    options.set_case_sensitive(false);

    // \p{Greek} and case folding of non-ASCII letters come from the generated tables.
    RE2 pattern(
        "(\\p{Greek}+)-stra\xC3\x9F"
        "e",
        options);
    ASSERT_TRUE(pattern.ok()) << pattern.error();

    std::string greek;
    EXPECT_TRUE(
        RE2::PartialMatch("Adresse: \xCE\xB1\xCE\xB2\xCE\xB3-STRA\xC3\x9F"
                          "E 1",
                          pattern, &greek));
    EXPECT_EQ(greek, "\xCE\xB1\xCE\xB2\xCE\xB3");

    EXPECT_FALSE(RE2::PartialMatch("abc-strasse", pattern));
}

TEST(Re2Smoke, ReportsCompileErrors) {
    RE2::Options options;
    options.set_log_errors(false);
    RE2 broken("(unclosed", options);
    EXPECT_FALSE(broken.ok());
    EXPECT_EQ(broken.error_code(), RE2::ErrorMissingParen);
}

}  // namespace
