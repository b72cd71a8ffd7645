// CTextDialog: the Text window. The user picks one of the seven text operations, the target range
// and which text of its cells to work on, sets the operation's parameters on the settings page
// and sees the preview (Address, Old, New; a cell whose text stays as it is shows its New text
// greyed) follow every committed parameter and every pause in typing. Apply writes the cells
// whose text changes through the write journal, one step of Undo per Apply, with Undo and Redo in
// the window; the preview then shows what the cells hold. A pattern that does not compile is
// shown in red and nothing is written.
//
// The preview keeps the texts it read from Excel (CTextProcessor's cache): typing a parameter
// reads nothing again; a new range, treat-as, skip option, a change of a sheet, an Apply, Undo,
// Redo or the Refresh Preview button read the cells afresh.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/search/dialogs/win/fs_dialog_base.h"
#include "gridmate/text/dialogs/win/text_setting_dialog.h"
#include "gridmate/text/dialogs/win/validate_input_dialog.h"
#include "gridmate/text/text_preview_list.h"
#include "gridmate/text/text_processor.h"
#include "ui/grid_list.h"

namespace gridmate::text {

// The preview list: rows kept here and shown by a list view of its own data (LVS_OWNERDATA), so
// that 2,000 rows cost no more than filling a vector.
class CTextPreviewList final : public ITextPreviewList {
  public:
    struct Row {
        std::wstring address;
        std::wstring oldText;
        std::wstring newText;
        bool changed = true;
    };

    void Attach(HWND listView);
    ui::CGridListCtrlEx& Grid() { return grid_; }

    // ITextPreviewList
    void DeleteAllRows() override;
    void InsertRow(std::int32_t index, const std::u16string& address, std::intptr_t itemData,
                   const std::u16string& oldText, const std::u16string& newText,
                   bool changed) override;
    std::int32_t RowCount() const override { return static_cast<std::int32_t>(rows_.size()); }

    // Tells the list view how many rows there are now and redraws it.
    void Show();
    const std::vector<Row>& Rows() const { return rows_; }
    // The list view's notifications (texts of its rows, greyed unchanged texts, the kit's own).
    std::optional<LRESULT> OnNotify(const NMHDR& header);

  private:
    ui::CGridListCtrlEx grid_;
    std::vector<Row> rows_;
};

class CTextDialog : public search::CFSDialogBase, public CValidateInputDialog {
  public:
    // Settings of the window.
    static constexpr std::u16string_view kTypeKey = u"TextDialog\\Type";
    static constexpr std::u16string_view kChangedOnlyKey = u"TextDialog\\ShowChangedOnly";
    // A preview follows typing in a parameter or the range box after this pause.
    static constexpr UINT kTypingPauseMs = 250;

    using HelpOpener = std::function<void(std::u16string_view page)>;

    CTextDialog(HMODULE module, HelpOpener openHelp);
    ~CTextDialog() override;

    // A new window over owner per call; null when it could not be made.
    static CTextDialog* Open(HMODULE module, HWND owner, HelpOpener openHelp = {});

    // IToolDialog
    void SelectionNotification(const std::u16string& sheetName,
                               const std::u16string& address) override;
    void Refresh() override;
    bool IsDialogMessage(const HookMessage& message) override;

    // CValidateInputDialog
    void Commit(int controlId) override;

    // What the window shows, for the tests.
    const CTextPreviewList& Preview() const { return preview_; }
    std::wstring StatusText() const;
    std::wstring ErrorText() const;
    CTextSettingDialog& Page() { return page_; }
    CTextProcessor& Processor() { return processor_; }

  protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    LRESULT OnNotify(int id, NMHDR& header) override;
    void OnOK() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    std::optional<INT_PTR> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    static constexpr UINT_PTR kTypingTimer = 1;

    TextOperation SelectedOperation() const;
    void OperationChanged();
    void SetTarget();
    void RangeChanged();
    void TreatAsChanged();
    void OptionsChanged();
    // Reads the parameters of the operation from the page and previews.
    void RunPreview(bool readParameters);
    void ShowStatus(std::int32_t changing);
    void ShowError(const std::u16string& error);
    // Writes the cells; false when nothing could be written because of an error (shown).
    bool Apply();
    void UndoRedo(bool undo);
    void UpdateUndoRedo();
    void StartTypingPause();

    HelpOpener openHelp_;
    CTextProcessor processor_;
    CTextSettingDialog page_;
    CTextPreviewList preview_;
    shared::CFlatButton refresh_;
    shared::CFlatButton undo_;
    shared::CFlatButton redo_;
    std::u16string sheetName_;
    bool initialising_ = false;
    bool applying_ = false;
};

}  // namespace gridmate::text
