// CFindDialog: the modeless "Find & Replace" window. The user picks a criterion, types its
// parameters and steps through the matching cells forwards or backwards; the found cell is
// scrolled into view and activated on its sheet without changing Excel's selection. A replace row
// replaces in the found cell or in every match (one step of the add-in's Undo, with an Undo button
// beside the count). A regular expression that does not compile is named in the status line.
//
// The search continues from the last match until something that defines it changes (the
// criterion, a parameter typed or picked from its history, scope, look-in or an option): the next
// action then starts again from the beginning.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "gridmate/search/dialogs/win/fs_dialog_base.h"
#include "gridmate/search/range_data.h"
#include "gridmate/search/range_finder.h"
#include "ui/cell_mask_wnd.h"

namespace gridmate::search {

class CFindDialog : public CFSDialogBase {
  public:
    explicit CFindDialog(HMODULE module);
    ~CFindDialog() override;

    // Opens a new window owned by owner, which deletes itself when closed; null when it could not
    // be made.
    static CFindDialog* Open(HMODULE module, HWND owner);

    // What the window shows, for tests.
    const RangeDataPtr& CurrentMatch() const { return match_; }
    bool NeedsRestart() const { return needsRestart_; }
    bool ReplaceRowShown() const { return showReplace_; }
    std::wstring StatusText() const;
    // The overlay that tints the found cell (hidden while there is none to show).
    const ui::CCellMaskWnd& Tint() const { return tint_; }

    // IToolDialog: Excel's window scrolled or moved.
    void Refresh() override;

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnOK() override;
    void OnSize(UINT type, int width, int height) override;
    void OnGetMinMaxInfo(MINMAXINFO& info) override;
    void OnDestroy() override;

  private:
    void CriterionChanged();
    void ApplyCriterionLayout();
    void ShowReplaceRow(bool show);
    void Relayout();
    int WantedHeight() const;  // of the window, in pixels
    void ReadSettings();
    void StoreSettings();
    void Restart();
    void Find(bool forward);
    void ReplaceNext();
    void ReplaceAll();
    void UndoReplaceAll();
    void ShowMatch(bool activate);
    void HideTint();
    void ShowComment(const DispatchRef& cell);
    void HideComment();
    void SetStatus(const std::wstring& text, bool offerUndo = false);
    void Flash();
    void LoadHistories();
    void SaveHistories();

    ui::CEAComboBox text1_;
    ui::CEAComboBox text2_;
    ui::CEAComboBox replacement_;
    shared::CFlatButton findNext_;
    shared::CFlatButton findPrevious_;
    shared::CFlatButton showAll_;
    shared::CFlatButton replaceNext_;
    shared::CFlatButton replaceAll_;
    shared::CFlatButton matchCase_;
    shared::CFlatButton wholeCell_;
    shared::CFlatButton regex_;
    shared::CFlatButton byRows_;
    shared::CFlatButton switchReplace_;
    shared::CFlatButton undo_;

    CRangeFinder finder_;
    CSearchParams params_;
    RangeDataPtr match_;
    bool needsRestart_ = true;
    bool showReplace_ = false;
    bool initialised_ = false;
    ui::CCellMaskWnd tint_;  // tints the found cell; owned by Excel's window
    DispatchRef comment_;    // the comment shown for the match
    bool commentWasVisible_ = false;
};

}  // namespace gridmate::search
