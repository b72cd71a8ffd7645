// CConfigDialog: the Options window. A tree of page captions on the left, the selected page on the
// right under a title, and OK, Cancel and Apply below. The window stores nothing itself: OK and
// Apply tell every page it made to store what it shows; Cancel and the close box tell none. It
// runs modally from the ribbon, and after OK the add-in applies the stored settings to every
// Excel window. Esc does not close it (a slip of the finger would lose the user's choices);
// Cancel and the close box do.
//
// Pages are child dialogs (ui::CConfigPage), made when they are first shown and destroyed with
// the window; the add-in's own pages are added when the window opens, after any a caller added.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/dialog_base.h"
#include "ui/label.h"

namespace gridmate::options {

struct ConfigPage {
    // 0 when the page object is a dialog (every page of the add-in is); 1 for a plain window,
    // which this window does not make.
    std::uint32_t isPlainWindow = 0;
    int templateId = 0;
    std::unique_ptr<ui::CDialog> page;
    // The page this one is listed under; null for none.
    const ui::CDialog* parentPage = nullptr;
    std::wstring caption;
    // Used only without parentPage; empty for none.
    std::wstring parentCaption;
};

class CConfigDialog : public ui::CDialogBase {
  public:
    // The window's template in module (null: the module holding this code).
    explicit CConfigDialog(HMODULE module = nullptr);
    ~CConfigDialog() override;

    // Runs the window modally over owner: IDOK after OK, IDCANCEL after Cancel or the close box,
    // -1 when it could not be made.
    INT_PTR Run(HWND owner);

    // Appends a page to the list; before the window opens.
    void AddPage(std::unique_ptr<ui::CDialog> page, int templateId, std::wstring caption,
                 const ui::CDialog* parentPage = nullptr, std::wstring parentCaption = {});

    const std::vector<std::unique_ptr<ConfigPage>>& Pages() const { return pages_; }
    // The page shown last; null before the first.
    const ui::CDialog* ShownPage() const { return shownLast_; }

    // Takes Esc away from the window, before the dialog manager would make it Cancel.
    bool IsDialogMessage(const HookMessage& message) override;
    // True for a key-down of Esc aimed at this window or one of its controls.
    bool IsEscapeFor(HWND target, UINT message, WPARAM wParam) const;

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    LRESULT OnNotify(int id, NMHDR& header) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

  private:
    void AddAddinPages();
    void InsertTreeItems();
    void ExpandAll(HTREEITEM item);
    bool CreatePageWindow(ConfigPage& record, int pageIndex);
    void ShowPage(ConfigPage* record, bool show);
    void StorePages(WPARAM reason);
    void ClosePages();
    ConfigPage* RecordOf(HTREEITEM item) const;

    std::vector<std::unique_ptr<ConfigPage>> pages_;
    std::unordered_map<const ui::CDialog*, HTREEITEM> items_;
    ui::CLabel title_;
    const ui::CDialog* shownLast_ = nullptr;
    bool selecting_ = false;  // a page selects its tree item while it is shown
    bool closing_ = false;
};

// Runs the Options window with the add-in's pages over owner; true after OK.
bool RunOptionsDialog(HWND owner);

}  // namespace gridmate::options
