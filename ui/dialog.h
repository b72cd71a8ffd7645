// CDialog: a dialog made from a DIALOGEX template of a module's resources, modal or modeless, with
// typed message handlers. The dialog procedure finds its object, runs inside the module's
// activation context and cracks the messages the framework knows into the virtual handlers
// below; anything else reaches OnMessage.
//
//   class CMyDialog : public ui::CDialog {
//     public:
//       CMyDialog() : CDialog(IDD_MY) {}
//     protected:
//       bool OnInitDialog() override { ...; return true; }
//       void OnCommand(int id, int code, HWND control) override { ... CDialog::OnCommand(...); }
//   };
#pragma once

#include <windows.h>

#include <optional>

#include "ui/window.h"

namespace gridmate::ui {

class CDialog : public CWindow {
  public:
    // The template's resource id in module (null: the module holding this code).
    explicit CDialog(int templateId, HMODULE module = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // A modeless window, hidden or shown as its template says; false when it could not be made.
    bool Create(HWND parent);
    // Runs the dialog modally; the value given to EndDialog, or -1 when it could not be made.
    INT_PTR DoModal(HWND parent);

    int TemplateId() const { return templateId_; }
    bool IsModal() const { return modal_; }
    // The template's size in pixels at the window's DPI (MapDialogRect of its dialog units), the
    // client area the window opened with.
    SIZE TemplateClientSize() const { return templateClient_; }

  protected:
    // Typed handlers. OnInitDialog returns true to let the system set the focus.
    virtual bool OnInitDialog() { return true; }
    // Buttons, menus and control notifications. By default IDOK and IDCANCEL (also Esc and the
    // close box) go to OnOK and OnCancel.
    virtual void OnCommand(int id, int code, HWND control);
    // Both end a modal dialog (EndDialog with IDOK or IDCANCEL) and destroy a modeless one.
    virtual void OnOK();
    virtual void OnCancel();
    // WM_NOTIFY; the value becomes the message's result.
    virtual LRESULT OnNotify(int /*id*/, NMHDR& /*header*/) { return 0; }
    virtual void OnSize(UINT /*type*/, int /*width*/, int /*height*/) {}
    virtual void OnGetMinMaxInfo(MINMAXINFO& /*info*/) {}
    // The window moved to a monitor of another DPI (per-monitor aware threads only). The default
    // takes the size and place the system suggests.
    virtual void OnDpiChanged(UINT dpi, const RECT& suggested);
    virtual void OnTimer(UINT_PTR /*id*/) {}
    virtual void OnDestroy() {}
    // After WM_NCDESTROY: the window is gone and the object may delete itself.
    virtual void OnFinalMessage() {}
    // Any other message; a value marks it handled (the dialog procedure's result).
    virtual std::optional<INT_PTR> OnMessage(UINT /*message*/, WPARAM /*wParam*/,
                                             LPARAM /*lParam*/) {
        return std::nullopt;
    }

    HMODULE Module() const { return module_; }

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    int templateId_;
    HMODULE module_;
    bool modal_ = false;
    SIZE templateClient_{};
};

}  // namespace gridmate::ui
