// CFSDialogBase: the base of the search windows (Find and Replace, the Selection Helper, Modify
// Selection, and later the Text and Shortcuts windows). It holds the criterion in use and the
// sheet the window searches, and does what these windows share: the criterion list over the
// criteria table, the scope, look-in and selection lists, reading a CSearchParams from whichever
// controls a window has, integer-only parameter boxes, the range picker, and the flat buttons
// with their icons and tooltips.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "gridmate/search/search_params.h"
#include "gridmate/selection/criteria_table.h"
#include "shared/win/flat_button.h"
#include "ui/dialog_base.h"
#include "ui/file_edit.h"
#include "ui/group_combo.h"
#include "ui/history_combo.h"

namespace gridmate::search {

// The controls a window reads its search from; each may be absent (null).
struct SearchControls {
    const ui::CGroupComboBox* criterion = nullptr;
    HWND text1 = nullptr;
    HWND text2 = nullptr;
    HWND matchCase = nullptr;
    HWND regex = nullptr;
    HWND wholeCell = nullptr;
    HWND byRows = nullptr;  // checked: by rows; absent: by rows
    HWND replacement = nullptr;
    HWND within = nullptr;
    HWND lookIn = nullptr;
    HWND selectObject = nullptr;
    HWND addressBox = nullptr;
};

// The option lists a window has; each may be absent.
struct OptionLists {
    HWND within = nullptr;
    HWND lookIn = nullptr;
    HWND selectRange = nullptr;
    HWND selectObject = nullptr;
    HWND addressBox = nullptr;
};

// The process-wide criteria table of the search windows.
const CriteriaTable& SearchCriteria();

// The text of a string resource as the windows show it.
std::wstring LoadText(int stringId);

class CFSDialogBase : public ui::CDialogBase {
  public:
    CFSDialogBase(int templateId, HMODULE module);

    const CCriterionInfo& Criterion() const { return criterion_; }
    const std::u16string& SheetName() const { return sheetName_; }

  protected:
    // Draws and measures the criterion list (control IDC_CRITERION, owner-drawn); anything else
    // goes on to the base.
    std::optional<INT_PTR> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The list holds every row of the table in its order: a heading for each group row and an
    // item for each other row, whose data is its table position. A list position is thus a table
    // position, the same from one run to the next.
    void FillCriterionList(ui::CGroupComboBox& combo, bool listedOnly) const;
    // The criterion of the selected item; the default criterion when nothing is selected.
    const CCriterionInfo& SelectedCriterion(const ui::CGroupComboBox& combo) const;
    void SetCriterion(const CCriterionInfo& criterion) { criterion_ = criterion; }

    // Fills the lists given; the scope defaults to Selection when Excel's selection has several
    // cells, else to Current Worksheet, and the address box gets the selection's address.
    void FillOptionLists(const OptionLists& lists);
    // Shows the address box beside the scope list only for the Selection scope.
    CSearchParams ReadSearchParams(const SearchControls& controls) const;
    // With an integer-only criterion: empties the boxes whose text is no integer, and drops such
    // entries from their histories.
    void ClearNonIntegerParams(std::initializer_list<ui::CHistoryCombo*> boxes) const;
    void ClearNonIntegerParams(std::initializer_list<HWND> boxes) const;
    // Asks Excel for a range (the window hides meanwhile) and writes its address into box; the
    // sheet of the answer becomes the window's sheet. A cancelled question changes nothing.
    void PickRange(HWND box);

    // Attaches a flat button: its icon (size in pixels at 96 DPI) and its tooltip.
    void AttachFlatButton(shared::CFlatButton& button, int id, int icon, int size, int tipId,
                          bool checkable = false);

    ui::CGroupComboBox criterionList_;  // IDC_CRITERION, where the window has one

  private:
    CCriterionInfo criterion_;
    std::u16string sheetName_;
};

}  // namespace gridmate::search
