// CTextSettingDialog: the settings page of the Text window. It holds the parameters of all seven
// text operations and shows the group of the chosen one; it keeps the Extract and Replace rule
// lists (grid lists with check boxes, edited in place or through the boxes under them) and four
// history boxes, stores them in the settings on Save, and reads the chosen operation's parameters
// into the text engine's records.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "gridmate/text/dialogs/win/validate_input_dialog.h"
#include "gridmate/text/text_params.h"
#include "gridmate/text/text_rules.h"
#include "shared/win/flat_button.h"
#include "ui/dialog.h"
#include "ui/grid_list.h"
#include "ui/history_combo.h"
#include "ui/resizable_dialog.h"

namespace gridmate {
class CTextProcessor;
}

namespace gridmate::text {

class CTextSettingDialog : public ui::CDialog, public CValidateInputDialog {
  public:
    // The section of the four histories and the key prefixes of the boxes.
    static constexpr std::u16string_view kHistorySection = u"TextSettingDialog";

    explicit CTextSettingDialog(HMODULE module);
    ~CTextSettingDialog() override;

    // Makes the page as a child of parent; false when it could not be made.
    bool CreatePage(HWND parent);

    // Shows the group of operation (1 to 7) and hides the others.
    void ShowGroup(TextOperation operation);
    TextOperation ShownGroup() const { return shown_; }

    // The parameters of one operation as the controls hold them.
    AddTextParams ReadAddText() const;
    PatternRule ReadExtract() const;
    DeleteParams ReadDelete() const;
    ChangeCaseParams ReadChangeCase() const;
    SeparatorChoice ReadReverse() const;
    std::vector<PatternRule> ReadReplace() const;
    SortParams ReadSort() const;
    // Hands the parameters of operation to the engine.
    void ReadInto(CTextProcessor& processor, TextOperation operation) const;

    // Stores the word list, both rule lists and the four histories.
    void Save();

    // CValidateInputDialog: copies the control's value into the remembered row of its list.
    void Commit(int controlId) override;
    // Enter in a box of the page commits it; true when the key was taken.
    bool TakeKey(const MSG& message);

    // What the window hears of the page: a parameter was committed (a click, a box left, a rule
    // changed), or typed into (the window may wait for a pause in the typing).
    std::function<void()> onCommitted;
    std::function<void()> onTyped;
    // Opens one of the add-in's help pages.
    std::function<void(std::u16string_view page)> openHelp;

    // For the tests and the window: the rule lists and the rows remembered last.
    ui::CGridListCtrlEx& ExtractList() { return extractList_; }
    ui::CGridListCtrlEx& ReplaceList() { return replaceList_; }
    int RememberedExtractRow() const { return extractRow_; }
    int RememberedReplaceRow() const { return replaceRow_; }

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    LRESULT OnNotify(int id, NMHDR& header) override;
    void OnSize(UINT type, int width, int height) override;
    void OnDestroy() override;

  private:
    void BuildLists();
    void LoadSettings();
    void AddRule(bool replace);
    void DeleteRules(bool replace);
    void ExtractRowChanged(const NMLISTVIEW& change);
    void ReplaceRowChanged(const NMLISTVIEW& change);
    void UpdateDelimiterButtons();
    void Committed();
    bool IsChecked(int id) const;
    void Check(int id, bool checked) const;
    std::wstring TextOf(int id) const;
    void SetTextOf(int id, std::wstring_view text) const;
    int NumberOf(int id) const;
    std::wstring YesNo(bool yes) const;

    ui::CGridListCtrlEx extractList_;
    ui::CGridListCtrlEx replaceList_;
    ui::CEAComboBox reverseOther_;
    ui::CEAComboBox sortOther_;
    ui::CEAComboBox removeChars_;
    ui::CEAComboBox removeWord_;
    shared::CFlatButton extractAdd_;
    shared::CFlatButton extractDelete_;
    shared::CFlatButton extractHelp_;
    shared::CFlatButton replaceAdd_;
    shared::CFlatButton replaceDelete_;
    shared::CFlatButton replaceHelp_;
    ui::CToolTip tooltip_;
    ui::CResizableLayout layout_;
    std::map<int, RECT> original_;  // each group control's place in the template
    TextOperation shown_ = TextOperation::None;
    int extractRow_ = -1;
    int replaceRow_ = -1;
    bool updating_ = false;  // the page is changing list rows itself
};

}  // namespace gridmate::text
