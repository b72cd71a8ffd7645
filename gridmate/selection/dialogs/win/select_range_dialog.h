// CSelectRangeDialog: the "Selection Helper" window. Apply selects every match of the criterion
// at once (cells, entire rows or entire columns; all of them, the first only, or all but the
// first), reports how many, and keeps a history of its own for Undo, Redo and Reset Selection (the
// selection from before the window opened). A long Apply runs under the progress window, whose
// Cancel leaves Excel's selection as it was. The button beside the criterion opens Modify
// Selection in place of this window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "gridmate/navigation/navigation_history.h"
#include "gridmate/search/dialogs/win/fs_dialog_base.h"

namespace gridmate::selection {

class CSelectRangeDialog : public search::CFSDialogBase {
  public:
    explicit CSelectRangeDialog(HMODULE module);
    ~CSelectRangeDialog() override;

    static CSelectRangeDialog* Open(HMODULE module, HWND owner);

    std::wstring ResultText() const;

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnOK() override;
    void OnSize(UINT type, int width, int height) override;
    void OnGetMinMaxInfo(MINMAXINFO& info) override;
    std::optional<INT_PTR> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void CriterionChanged();
    void ApplyCriterionLayout();
    void ApplyScopeLayout();
    void PlaceParameterBoxes();
    void ReadSettings();
    void StoreSettings();
    void Apply();
    void UpdateUndoRedo();
    void Activate();
    void OpenModifySelection();

    ui::CEAComboBox text1_;
    ui::CEAComboBox text2_;
    ui::CFileEditCtrl edit1_;
    ui::CFileEditCtrl edit2_;
    ui::CFileEditCtrl address_;
    shared::CFlatButton matchCase_;
    shared::CFlatButton regex_;
    shared::CFlatButton modify_;
    shared::CFlatButton undo_;
    shared::CFlatButton redo_;
    shared::CFlatButton reset_;
    NavigationHistory history_;
    DispatchRef resetTarget_;
    bool initialised_ = false;
    int minimumHeight_ = 0;
};

}  // namespace gridmate::selection
