// CValidateInputDialog: tells a window when the user has committed the value of one of its
// controls: a button clicked (Cancel excepted), a combo box that lost the focus, was edited or
// closed its list, an edit box or a list that lost the focus, or Enter pressed in a control. The
// window passes its WM_COMMAND and WM_NOTIFY notifications and, from its keyboard
// pre-translation, the key messages; Commit is then called with the control's id.
#pragma once

#include <windows.h>

namespace gridmate::text {

class CValidateInputDialog {
  public:
    virtual ~CValidateInputDialog() = default;

    // The value of the control controlId was committed.
    virtual void Commit(int controlId) = 0;

  protected:
    // A WM_COMMAND notification; true when it committed a value.
    bool CommitOnCommand(int id, int code, HWND control);
    // A WM_NOTIFY notification; true when it committed a value.
    bool CommitOnNotify(const NMHDR& header);
    // A key message for a control inside window: Enter in an edit box or a combo box commits
    // that control. True when it did (the key is then taken, so that Enter does not also press
    // the window's default button). An edit box inside a list (an in-place edit) keeps its keys.
    bool CommitOnKey(HWND window, const MSG& message);
};

// The control of window that holds focus: the focus window itself, or the combo box whose edit
// box has the focus. Null when the focus is elsewhere.
HWND CommitTarget(HWND window, HWND focus);

}  // namespace gridmate::text
