// The bookmarks of one window on the simulated Excel: the ribbon's commands on the selection,
// Next and Previous across sheets, renamed sheets, edits and the list they keep up to date.
#include "gridmate/navigation/bookmark_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;

// Copies each char16_t into a char as it stands; the sheet names and addresses in these tests are
// ASCII, so the log lines read as plain text.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// Hands the cell mask the simulated Excel application; Attach needs a non-null owner before it
// makes any overlay.
class FakeOwner : public IAddinHost {
  public:
    explicit FakeOwner(DispatchRef application) : application_(std::move(application)) {}
    DispatchRef Application() const override { return application_; }

  private:
    DispatchRef application_;
};

// The fixture's factory returns these, so Attach gets both overlays and the mask counts as
// attached; every call on them is dropped.
class NullOverlay : public IMaskOverlay {
  public:
    void SetOpacity(std::int32_t) override {}
    void ClearRects() override {}
    void AddRect(const MaskRect&) override {}
    void Move(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void Show() override {}
    void Hide() override {}
    void Repaint() override {}
};

// What the list was told, one line per call.
class RecordingList : public IBookmarkList {
  public:
    // The log is held by reference and belongs to the fixture; the list itself belongs to the
    // manager once SetList has taken it.
    explicit RecordingList(std::vector<std::string>& log) : log_(log) {}
    bool IsVisible() const override { return visible; }
    void ShowWindow() override {
        visible = true;
        log_.push_back("Show");
    }
    // Addresses of a sheet are joined with no separator: Alpha {$A$1} and Beta {$B$2, $B$3} give
    // "Rebuild Alpha:$A$1 Beta:$B$2$B$3", and an empty map gives "Rebuild" alone.
    void Rebuild(const BookmarkMap& bookmarks) override {
        std::string line = "Rebuild";
        for (const auto& [sheet, addresses] : bookmarks) {
            line += " " + Narrow(sheet) + ":";
            for (const auto& address : addresses) {
                line += Narrow(address);
            }
        }
        log_.push_back(line);
    }
    void UpdateValue(const std::u16string& sheet, const std::u16string& address) override {
        log_.push_back("Update " + Narrow(sheet) + " " + Narrow(address));
    }
    void RenameGroup(const std::u16string& newName, const std::u16string& oldName) override {
        log_.push_back("Rename " + Narrow(newName) + " " + Narrow(oldName));
    }
    void SelectRow(const std::u16string& sheet, const std::u16string& address) override {
        log_.push_back("Select " + Narrow(sheet) + " " + Narrow(address));
    }
    // Starts false and only ShowWindow sets it; while it is false, adding a bookmark leaves the
    // log empty, as the list test checks.
    bool visible = false;

  private:
    std::vector<std::string>& log_;
};

class BookmarkManagerTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: the simulator, the workbook, its three sheets, the
    // owner, then the mask, and then the manager that takes the mask by reference.
    BookmarkManagerTest()
        : book(excel.AddWorkbook(u"Book1.xlsx")),
          alpha(book.AddSheet(u"Alpha")),
          beta(book.AddSheet(u"Beta")),
          gamma(book.AddSheet(u"Gamma")),
          owner(excel.Application()),
          mask([](WindowHandle, std::u16string_view) { return std::make_unique<NullOverlay>(); }),
          manager(mask) {
        // The worksheet access singleton and the selection engine are pointed at the simulator
        // here and pointed away again in the destructor.
        WorksheetAccess::Instance().Link(excel.Application());
        SelectionEngine().SetExcelApplication(excel.Application());
        // The raw pointer stays usable after the move because the manager now owns the list for
        // the fixture's lifetime.
        auto recording = std::make_unique<RecordingList>(log);
        list = recording.get();
        manager.SetList(std::move(recording));
        // Attached last, once the manager has its list; this makes the two NullOverlay windows.
        mask.Attach(&owner);
    }
    ~BookmarkManagerTest() override {
        // Detaching first destroys the overlays while the worksheet access is still linked.
        mask.Attach(nullptr);
        WorksheetAccess::Instance().Unlink();
        SelectionEngine().SetExcelApplication({});
    }

    // Selects the address on the sheet (made active) and adds a bookmark there.
    void AddAt(xlsim::Sheet& sheet, std::u16string_view address,
               BookmarkKind kind = BookmarkKind::FlagBlue, std::uint32_t colour = 0) {
        // The sheet is activated before selecting, so the selection and Add both act on that
        // sheet.
        excel.UserActivateSheet(sheet);
        excel.UserSelect(sheet, address);
        manager.Add(kind, colour);
    }

    // Returns an empty vector when the sheet has no entry, as after its last bookmark is deleted.
    std::vector<std::u16string> ListOf(std::u16string_view sheet) const {
        const auto it = manager.Bookmarks().find(std::u16string(sheet));
        return it == manager.Bookmarks().end() ? std::vector<std::u16string>{} : it->second;
    }

    // Sheet name, "!", then the selection's address, for example "Alpha!$A$1".
    std::u16string Selected() const {
        return excel.ActiveSheet()->name + u"!" +
               WorksheetAccess::Instance().AddressText(
                   excel.Application().Get(xl::application::kSelection).Object());
    }

    xlsim::ExcelSim excel;
    xlsim::Workbook& book;
    xlsim::Sheet& alpha;
    xlsim::Sheet& beta;
    xlsim::Sheet& gamma;
    FakeOwner owner;
    CCellMaskManager mask;
    CBookmarkManager manager;
    std::vector<std::string> log;
    RecordingList* list = nullptr;
};

TEST_F(BookmarkManagerTest, AddingAtARangeBookmarksEachCellRowByRowWithItsMark) {
    // The four cells of A1:B2 are listed row by row: $A$1, $B$1, $A$2, $B$2. Each gets its own
    // mark, keyed "Alpha:$B$2" and so on, and the cursor is left on the last cell added.
    AddAt(alpha, u"A1:B2");
    EXPECT_EQ(ListOf(u"Alpha"), (std::vector<std::u16string>{u"$A$1", u"$B$1", u"$A$2", u"$B$2"}));
    ASSERT_EQ(mask.Marks().size(), 4u);
    const CMaskCellData& b2 = *mask.Marks().at(u"Alpha:$B$2");
    EXPECT_EQ(b2.row, 2);
    EXPECT_EQ(b2.column, 2);
    EXPECT_EQ(b2.kind, BookmarkKind::FlagBlue);
    EXPECT_EQ(manager.Count(), 4);
    EXPECT_EQ(manager.Cursor()->second, u"$B$2");
}

TEST_F(BookmarkManagerTest, AddingAgainReplacesTheMarkAndMovesTheCellToTheEnd) {
    AddAt(alpha, u"A1");
    AddAt(alpha, u"C3");
    // Re-adding $A$1 in red moves it behind $C$3 and swaps its mark. A third add as a colour swaps
    // it again, and the mark count stays 2.
    AddAt(alpha, u"A1", BookmarkKind::FlagRed);
    EXPECT_EQ(ListOf(u"Alpha"), (std::vector<std::u16string>{u"$C$3", u"$A$1"}));
    EXPECT_EQ(mask.Marks().at(u"Alpha:$A$1")->kind, BookmarkKind::FlagRed);
    AddAt(alpha, u"A1", BookmarkKind::Color, 0x000000);
    EXPECT_EQ(mask.Marks().at(u"Alpha:$A$1")->kind, BookmarkKind::Color);
    EXPECT_EQ(mask.Marks().size(), 2u);
}

TEST_F(BookmarkManagerTest, AMergedAreaIsOneBookmarkUnderItsAreaAddress) {
    alpha.Merge(u"B2:C3");
    // The merged B2:C3 is one bookmark under its area address, not four cells.
    AddAt(alpha, u"B2:C3");
    EXPECT_EQ(ListOf(u"Alpha"), (std::vector<std::u16string>{u"$B$2:$C$3"}));
    EXPECT_EQ(mask.Marks().size(), 1u);
}

TEST_F(BookmarkManagerTest, NextAndPreviousWalkTheSheetsInNameOrderAndWrap) {
    AddAt(alpha, u"A1");
    AddAt(alpha, u"C3");
    AddAt(beta, u"B2");
    // From the end position Next takes the first sheet's first bookmark.
    manager.DeleteAll();
    // Beta is bookmarked first here, so the walk follows the sheet names rather than the order of
    // adding. Tracing it: from Alpha $C$3, Next gives Beta $B$2; Next wraps to Alpha $A$1;
    // Previous wraps back to Beta $B$2; then Previous twice gives Alpha $C$3 and Alpha $A$1.
    AddAt(beta, u"B2");
    AddAt(alpha, u"A1");
    AddAt(alpha, u"C3");
    // The cursor is at Alpha C3, the last added.
    manager.Next();
    EXPECT_EQ(Selected(), u"Beta!$B$2");
    manager.Next();
    EXPECT_EQ(Selected(), u"Alpha!$A$1");
    manager.Previous();
    EXPECT_EQ(Selected(), u"Beta!$B$2");
    manager.Previous();
    EXPECT_EQ(Selected(), u"Alpha!$C$3");
    manager.Previous();
    EXPECT_EQ(Selected(), u"Alpha!$A$1");
    EXPECT_EQ(excel.ActiveSheet(), &alpha);
}

TEST_F(BookmarkManagerTest, DeletingTheLastSheetsOnlyBookmarkLeavesTheCursorAtTheEnd) {
    AddAt(alpha, u"A1");
    AddAt(alpha, u"C3");
    AddAt(gamma, u"D4");
    excel.UserSelect(gamma, u"D4");
    // Gamma's only bookmark is removed, so Gamma drops out of the map and no cursor remains.
    manager.Delete();
    EXPECT_FALSE(manager.Cursor().has_value());
    EXPECT_EQ(manager.Bookmarks().count(u"Gamma"), 0u);
    // Next from the end position: the first sheet's first bookmark.
    manager.Next();
    EXPECT_EQ(Selected(), u"Alpha!$A$1");
    // Previous from the end position: the last sheet's last bookmark.
    excel.UserSelect(alpha, u"A1");
    // After $A$1 goes, Alpha keeps $C$3 and Beta becomes the last sheet. Deleting Beta's only
    // bookmark $E$5 leaves no cursor again, so Previous lands on Alpha $C$3.
    manager.Delete();
    AddAt(beta, u"E5");
    excel.UserSelect(beta, u"E5");
    manager.Delete();
    EXPECT_FALSE(manager.Cursor().has_value());
    manager.Previous();
    EXPECT_EQ(Selected(), u"Alpha!$C$3");
}

TEST_F(BookmarkManagerTest, DeletingAnInnerSheetsLastBookmarkMovesTheCursorToTheNextSheet) {
    AddAt(alpha, u"A1");
    AddAt(beta, u"B1");
    AddAt(beta, u"B2");
    excel.UserActivateSheet(alpha);
    excel.UserSelect(alpha, u"A1");
    manager.Delete();
    // Alpha's only bookmark is gone, and the cursor is expected on Beta $B$2, the last cell added
    // there.
    EXPECT_EQ(*manager.Cursor(), std::make_pair(std::u16string(u"Beta"), std::u16string(u"$B$2")));
}

TEST_F(BookmarkManagerTest, CommandsWithoutABookmarkOrSheetDoNothing) {
    // With no bookmarks, Next, Previous and Delete change nothing.
    manager.Next();
    manager.Previous();
    manager.Delete();
    EXPECT_FALSE(manager.HasBookmarks());
    // A selection Excel cannot give: nothing is added.
    excel.FailMember(xlsim::ObjectKind::Application, xl::application::kSelection);
    manager.Add(BookmarkKind::FlagBlue, 0);
    EXPECT_FALSE(manager.HasBookmarks());
    excel.ClearFaults();
    // Without its overlay (detached) the manager adds nothing either.
    mask.Attach(nullptr);
    AddAt(alpha, u"A1");
    EXPECT_FALSE(manager.HasBookmarks());
}

TEST_F(BookmarkManagerTest, NextToASheetRenamedBehindTheAddinsBackTakesTheAddressOnTheActiveSheet) {
    AddAt(alpha, u"A1");
    AddAt(beta, u"B2");
    excel.UserActivateSheet(alpha);
    excel.UserSelect(alpha, u"C5");
    excel.UserRenameSheet(beta, u"Renamed");  // the add-in has not heard of it
    manager.Next();                           // from "Beta" B2, wrapping
    EXPECT_EQ(Selected(), u"Alpha!$A$1");
    manager.Next();  // "Beta" B2: no such sheet; the address is taken on the active sheet
    EXPECT_EQ(Selected(), u"Alpha!$B$2");
}

TEST_F(BookmarkManagerTest, RenamingASheetKeepsItsBookmarksMarksAndCursor) {
    AddAt(beta, u"B2");
    AddAt(alpha, u"A1");
    AddAt(beta, u"C3");
    log.clear();
    // Manager and mask are renamed by two separate calls, as BookmarkEvents::OnSheetRenamed does.
    // The hidden list still receives the Rename and nothing else.
    manager.SheetNameChange(u"Zeta", u"Beta");
    mask.SheetNameChange(u"Zeta", u"Beta");
    EXPECT_EQ(ListOf(u"Zeta"), (std::vector<std::u16string>{u"$B$2", u"$C$3"}));
    EXPECT_EQ(manager.Bookmarks().count(u"Beta"), 0u);
    EXPECT_EQ(manager.Cursor()->first, u"Zeta");
    EXPECT_EQ(mask.Marks().count(u"Zeta:$C$3"), 1u);
    EXPECT_EQ(mask.Marks().at(u"Zeta:$C$3")->sheetName, u"Zeta");
    EXPECT_EQ(log, (std::vector<std::string>{"Rename Zeta Beta"}));
    // Deleting one of its bookmarks afterwards removes its mark.
    excel.UserRenameSheet(beta, u"Zeta");
    excel.UserActivateSheet(beta);
    excel.UserSelect(beta, u"B2");
    manager.Delete();
    EXPECT_EQ(mask.Marks().count(u"Zeta:$B$2"), 0u);
    EXPECT_EQ(ListOf(u"Zeta"), (std::vector<std::u16string>{u"$C$3"}));
}

TEST_F(BookmarkManagerTest, TheVisibleListIsRebuiltAfterChangesAndFollowsEditsAndSelection) {
    AddAt(alpha, u"A1");
    EXPECT_TRUE(log.empty());  // hidden: not rebuilt
    manager.ShowAll();
    EXPECT_EQ(log, (std::vector<std::string>{"Show", "Rebuild Alpha:$A$1"}));
    log.clear();
    // Every line below is logged in call order. Selecting the unbookmarked $A$2 adds no Select
    // line.
    AddAt(beta, u"B2:B3");
    manager.CellChanged(u"Beta", u"$B$3");
    manager.CellChanged(u"Beta", u"$C$3");       // not bookmarked
    manager.CellChanged(u"Beta", u"$A$1:$B$2");  // a paste over bookmarked cells
    manager.SelectionChanged(u"Alpha", u"$A$1");
    manager.SelectionChanged(u"Alpha", u"$A$2");
    EXPECT_EQ(log, (std::vector<std::string>{"Rebuild Alpha:$A$1 Beta:$B$2$B$3", "Update Beta $B$3",
                                             "Update Beta $B$2", "Update Beta $B$3",
                                             "Select Alpha $A$1"}));
    log.clear();
    // With nothing left, the rebuild line has no sheets, and every mark is gone too.
    manager.DeleteAll();
    EXPECT_EQ(log, (std::vector<std::string>{"Rebuild"}));
    EXPECT_TRUE(mask.Marks().empty());
}

TEST_F(BookmarkManagerTest, IsActiveCellBookmarked) {
    AddAt(alpha, u"B2");
    EXPECT_TRUE(manager.IsActiveCellBookmarked());
    excel.UserSelect(alpha, u"B3");
    EXPECT_FALSE(manager.IsActiveCellBookmarked());
    excel.UserActivateSheet(beta);
    // The same address on another sheet does not count as bookmarked.
    excel.UserSelect(beta, u"B2");
    EXPECT_FALSE(manager.IsActiveCellBookmarked());
}

TEST_F(BookmarkManagerTest, AddTakesAtMostTwoThousandCells) {
    // 2500 cells are asked for. The first 2000 are kept in row order, so the list ends at $A$2000.
    AddAt(alpha, u"A1:A2500");
    EXPECT_EQ(manager.Count(), CBookmarkManager::kMaxTargetCells);
    EXPECT_EQ(ListOf(u"Alpha").back(), u"$A$2000");
}

}  // namespace
}  // namespace gridmate
