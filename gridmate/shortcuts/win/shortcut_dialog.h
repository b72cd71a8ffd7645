// CShortcutDialog: the "Shortcuts" window. Excel's commands as a tree (command bars, menus,
// controls) with their default and additional shortcuts, filtered by a wildcard text (one second
// after the last keystroke), by "has a default shortcut" and by "has an additional shortcut"; the
// selected command's caption and default shortcut, a hot-key control for its additional shortcut,
// the command that already uses the key entered, and Assign (an empty key removes the shortcut).
// Modeless, one per ribbon click, deleted when closed; its placement is kept as
// "CShortcutDialog".
#pragma once

#include <windows.h>

#include "gridmate/search/dialogs/win/fs_dialog_base.h"
#include "gridmate/shortcuts/command_table.h"
#include "ui/hotkey_ctrl.h"
#include "ui/tree_grid.h"

namespace gridmate::win {

class CShortcutDialog : public search::CFSDialogBase {
  public:
    explicit CShortcutDialog(HMODULE module);
    ~CShortcutDialog() override;

    static CShortcutDialog* Open(HMODULE module, HWND owner);

    // The one-shot timer that applies the filter.
    static constexpr UINT_PTR kFilterTimer = 101;
    static constexpr UINT kFilterDelay = 1000;

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    LRESULT OnNotify(int id, NMHDR& header) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

  private:
    void Fill(const CommandNode& root);
    void ApplyFilter();
    void SelectionChanged();
    void HotKeyChanged();
    void Assign();
    void ToggleExpand();
    CommandNode SelectedNode() const;
    void SetChecked(int id, bool checked);

    ui::CSuperGridCtrl list_;
    ui::CHotKeyCtrl hotkey_;
    shared::CFlatButton expand_;
    shared::CFlatButton defaultOnly_;
    shared::CFlatButton additionOnly_;
    CommandNode shown_;  // the tree the rows point into
    bool filling_ = false;
};

}  // namespace gridmate::win
