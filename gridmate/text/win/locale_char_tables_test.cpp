// The classes the Windows tables give characters beyond the basic plane, where the user locale
// classifies surrogate halves only and the code point decides.
#include <gtest/gtest.h>

#include "gridmate/text/char_classes.h"

namespace gridmate {
namespace {

TEST(WindowsCharTablesTest, ClassesBeyondTheBasicPlane) {
    const std::pair<char32_t, std::uint8_t> cases[] = {
        {U'\U0001F600', kCharPrint | kCharPunct},  // emoji
        {U'\U0001F3FB', kCharPrint | kCharPunct},  // skin tone modifier
        {U'\U00010330', kCharPrint},               // a letter without case
        {U'\U00010400', kCharPrint | kCharAlpha},  // letters with case
        {U'\U00010428', kCharPrint | kCharAlpha},
        {U'\U00020000', kCharPrint | kCharAlpha},  // ideographs
        {U'\U0003134A', kCharPrint | kCharAlpha},
        {U'\U000E0100', kCharPrint},  // variation selector
        {U'\U0002EE60', 0},           // unassigned end of plane 2
        {U'\U000323B0', 0},           // and of plane 3
        {U'\U00050000', 0},           // unassigned plane
        {U'\U0001D173', 0},           // format characters
        {U'\U000E0001', 0},
        {U'\U000E0041', 0},  // tag letter
        {U'\U000F0000', 0},  // private use
        {U'\U0010FFFD', 0},
        {U'\U0001FFFE', 0},  // noncharacters
        {U'\U0002FFFF', 0},
    };
    for (const auto& [c, bits] : cases) {
        EXPECT_EQ(static_cast<int>(SupplementaryClasses(c)), bits)
            << std::hex << static_cast<std::uint32_t>(c);
    }
}

}  // namespace
}  // namespace gridmate
