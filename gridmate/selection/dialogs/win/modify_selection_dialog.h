// CModifySelectionDialog: the "Modify Selection" window. Page "Filter" chooses how the next
// selection of the Selection Helper meets Excel's selection (added to it, subtracted from it,
// intersected with it; no choice: it replaces it). Page "Move/Resize" has fourteen buttons around
// a frame standing for the selection: move it a row or column, grow or shrink the edge the button
// sits on, extend it to the last used column or row. Each result goes into the window's own
// history for Undo, Redo and Reset Selection. Opened from the Selection Helper it takes that
// window's place, which comes back when it closes.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "gridmate/navigation/navigation_history.h"
#include "gridmate/search/dialogs/win/fs_dialog_base.h"
#include "gridmate/selection/modify_selection.h"
#include "ui/resizable_dialog.h"

namespace gridmate::selection {

// A page of the window: a child dialog that hands its buttons to the window.
class CModifyPage : public ui::CResizableDialog {
  public:
    CModifyPage(int templateId, HMODULE module, HWND commands)
        : CResizableDialog(templateId, module), commands_(commands) {}

  protected:
    void OnCommand(int id, int code, HWND control) override;
    std::optional<INT_PTR> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    HWND commands_;
};

class CModifySelectionDialog : public search::CFSDialogBase {
  public:
    explicit CModifySelectionDialog(HMODULE module);
    ~CModifySelectionDialog() override;

    // Opens a new window owned by owner; helper (may be null) is shown again when it closes.
    static CModifySelectionDialog* Open(HMODULE module, HWND owner, HWND helper);

    HWND Page(int index) const;

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    LRESULT OnNotify(int id, NMHDR& header) override;
    void OnSize(UINT type, int width, int height) override;
    void OnDestroy() override;

  private:
    void ShowPage(int index);
    void FitPages();
    void Press(SelectionButton button);
    void ChooseCombine(int id);
    void ShowCombine();
    void UpdateUndoRedo();

    std::unique_ptr<CModifyPage> logic_;
    std::unique_ptr<CModifyPage> moveResize_;
    std::array<shared::CFlatButton, 14> moveButtons_;
    std::array<ui::UniqueIcon, 3> logicIcons_;
    shared::CFlatButton undo_;
    shared::CFlatButton redo_;
    shared::CFlatButton reset_;
    NavigationHistory history_;
    DispatchRef resetTarget_;
    HWND helper_ = nullptr;
};

}  // namespace gridmate::selection
