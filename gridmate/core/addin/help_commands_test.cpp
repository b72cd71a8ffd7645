// The Web button opens the add-in's own help, and only pages inside the help folder can be asked
// for, whoever asks.
#include "gridmate/core/addin/help_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/addin/addin_connection.h"
#include "testing/window_tracking_fakes.h"

namespace gridmate {
namespace {

// Truncates each UTF-16 unit to a char, which keeps the ASCII page names of these cases readable
// in failure messages.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// Records the pages asked for and the controls invalidated, so the test can check that the Web
// action opens only the home page and invalidates nothing.
class HelpRecordingHost : public IFeatureHost {
  public:
    std::shared_ptr<CWindowItem> CurrentItem() override { return nullptr; }
    void InvalidateControl(std::u16string_view id) override { invalidated.emplace_back(id); }
    void ApplySettings() override {}
    bool OpenHelpPage(std::u16string_view page) override {
        pages.emplace_back(page);
        return true;
    }
    std::vector<std::u16string> pages;
    std::vector<std::u16string> invalidated;
};

TEST(HelpCommandsTest, WebButtonOpensTheHelpHomePage) {
    FeatureSet features;
    HelpRecordingHost host;
    RegisterHelpCommands(features, host);
    const RibbonCommand* web = features.FindCommand(u"Veltrum_Web");
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(web->action);
    web->action(u"Veltrum_Web", false);
    EXPECT_EQ(host.pages, std::vector<std::u16string>{u"index.html"});
    EXPECT_TRUE(host.invalidated.empty());
    // Enabled and pressed are left unset, so the ribbon keeps its default answers for this button.
    EXPECT_FALSE(web->enabled) << "always enabled, as the ribbon answers by default";
    EXPECT_FALSE(web->pressed);
}

// Shared by both tests: accepted names may hold single dots but never "..", a slash, a backslash
// or a colon; the rejected ones cover drive, UNC, stream and URL forms.
const struct PageCase {
    std::u16string_view page;
    bool accepted;
} kPageCases[] = {
    {u"index.html", true},
    {u"text-extract.html", true},
    {u"a.b.html", true},
    {u"", false},
    {u"..", false},
    {u"..\\Gridmate.dll", false},
    {u"../secret.html", false},
    {u"sub\\page.html", false},
    {u"sub/page.html", false},
    {u"\\\\server\\share\\page.html", false},
    {u"C:page.html", false},
    {u"C:\\Windows\\win.ini", false},
    {u"index.html:stream", false},
    {u"https://example.invalid/", false},
    {u"page..html", false},
};

TEST(HelpCommandsTest, OnlyNamesInsideTheHelpFolderAreHelpPages) {
    for (const auto& c : kPageCases) {
        EXPECT_EQ(IsHelpPageName(c.page), c.accepted) << Narrow(c.page);
    }
}

// Thread hooks whose Install reports success without touching anything, so that a connection can
// be built in a test.
class NoHooks : public IThreadHooks {
  public:
    bool Install(CWindowTracker&) override { return true; }
    void Remove() override {}
};

// The connection is the host every feature asks: it hands the platform only names that stay in
// the help folder, and without a platform opener nothing opens.
class ConnectionHelpTest : public ::testing::Test {
  protected:
    // Builds a connection whose feature registration only records the host it is given, so the
    // tests call OpenHelpPage on the connection itself rather than through a feature.
    std::unique_ptr<CAddinConnection> Make(std::function<bool(std::u16string_view)> opener) {
        return std::make_unique<CAddinConnection>(AddinPlatform{
            windows_, timer_, hooks_, [this](FeatureSet&, IFeatureHost& host) { host_ = &host; },
            nullptr, CellLocator{}, std::move(opener)});
    }

    testing::FakeWindowSystem windows_;
    testing::FakeUiTimer timer_;
    NoHooks hooks_;
    IFeatureHost* host_ = nullptr;
};

TEST_F(ConnectionHelpTest, PassesOnlyHelpPageNamesToThePlatform) {
    std::vector<std::u16string> opened;
    const auto connection = Make([&](std::u16string_view page) {
        opened.emplace_back(page);
        return true;
    });
    ASSERT_NE(host_, nullptr);
    std::vector<std::u16string> expected;
    for (const auto& c : kPageCases) {
        // For example, "page..html" returns false and never reaches the opener, while "a.b.html"
        // is passed on.
        EXPECT_EQ(host_->OpenHelpPage(c.page), c.accepted) << Narrow(c.page);
        if (c.accepted) {
            expected.emplace_back(c.page);
        }
    }
    // The opener sees exactly the accepted names, in table order.
    EXPECT_EQ(opened, expected);
}

TEST_F(ConnectionHelpTest, WithoutAnOpenerNothingOpens) {
    // An empty std::function stands for no platform opener; OpenHelpPage then returns false even
    // for the home page.
    const auto connection = Make({});
    ASSERT_NE(host_, nullptr);
    EXPECT_FALSE(host_->OpenHelpPage(kHelpHomePage));
}

}  // namespace
}  // namespace gridmate
