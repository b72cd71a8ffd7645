// Where the help pages are looked for: the "help" folder beside the module, and nowhere else.
// Nothing here opens a page: that would start a browser.
#include "gridmate/core/addin/win/help_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::win {
namespace {

std::string Narrow(std::wstring_view text) {
    return std::string(text.begin(), text.end());
}

TEST(HelpPagesTest, PagesLieInTheHelpFolderBesideTheModule) {
    struct Case {
        std::wstring_view module;
        std::u16string_view page;
        std::wstring_view path;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Veltrum\\Gridmate.dll", u"index.html",
         L"C:\\Program Files\\Veltrum\\help\\index.html"},
        {L"C:\\Program Files\\Veltrum\\Gridmate.dll", u"text-extract.html",
         L"C:\\Program Files\\Veltrum\\help\\text-extract.html"},
        {L"\\\\server\\share\\Gridmate.dll", u"text-replace.html",
         L"\\\\server\\share\\help\\text-replace.html"},
        {L"C:\\Gridmate.dll", u"index.html", L"C:\\help\\index.html"},
        // Page names that would leave the folder, and modules without a folder, give nothing.
        {L"C:\\Program Files\\Veltrum\\Gridmate.dll", u"..\\Gridmate.dll", L""},
        {L"C:\\Program Files\\Veltrum\\Gridmate.dll", u"../index.html", L""},
        {L"C:\\Program Files\\Veltrum\\Gridmate.dll", u"sub\\index.html", L""},
        {L"C:\\Program Files\\Veltrum\\Gridmate.dll", u"C:\\Windows\\win.ini", L""},
        {L"C:\\Program Files\\Veltrum\\Gridmate.dll", u"", L""},
        {L"Gridmate.dll", u"index.html", L""},
        {L"", u"index.html", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelpPagePath(c.module, c.page), c.path)
            << Narrow(c.module) << " + " << std::string(c.page.begin(), c.page.end());
    }
}

TEST(HelpPagesTest, ThisModulesHelpFolderIsBesideIt) {
    const std::wstring module = ModulePath(ThisModule());
    ASSERT_FALSE(module.empty());
    const std::wstring folder = module.substr(0, module.find_last_of(L'\\') + 1);
    EXPECT_EQ(HelpPagePath(module, u"index.html"), folder + L"help\\index.html");
}

}  // namespace
}  // namespace gridmate::win
