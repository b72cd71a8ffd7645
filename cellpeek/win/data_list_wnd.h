// CDataListWnd: the Data Pane's vertically scrolling list of data items, one row per item, each a
// right-aligned title and a read-only formula text area (CEAScintillaCtrl) holding the item's
// formula or value. A row gets its windows only when it comes near the visible part of the list
// (a text area is costly to make); the others are measured without windows. Rows are pooled: a
// cleared row, with its windows, waits to be used again. Changes are laid out together by a 100 ms
// timer, with the list hidden meanwhile.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cellpeek/scroll_axis.h"
#include "cellpeek/win/data_view_options.h"
#include "gridmate/core/automation/win/com_ptr.h"
#include "shared/win/ea_scintilla_ctrl.h"
#include "ui/gdi.h"

namespace gridmate::cellpeek {

// The windows that show a row: its label and text area, children of the list. They stay with
// the row while it lives, or go over to another row when theirs waits in the pool.
class CRowWindows {
  public:
    // Where the windows are made, and whether shown.
    struct Place {
        RECT label{};
        RECT text{};
        std::wstring labelText;
        bool show = false;
    };

    CRowWindows(HWND list, HFONT font, const Place& place);
    ~CRowWindows() = default;
    CRowWindows(const CRowWindows&) = delete;
    CRowWindows& operator=(const CRowWindows&) = delete;

    HWND Label() const { return label_; }
    win::CEAScintillaCtrl& Text() { return text_; }
    const win::CEAScintillaCtrl& Text() const { return text_; }

    // What the text area holds and what the label shows now, so that an unchanged text is not
    // put in again.
    std::wstring heldText;
    std::wstring labelText;

  private:
    HWND label_ = nullptr;  // a child of the list, destroyed with it
    win::CEAScintillaCtrl text_;
};

// One row of the list: the item it shows, its place in the list's content, and its windows once
// it has come into view.
class CDataItem {
  public:
    static constexpr int kRightMargin = 20;  // pixels at 96 DPI

    CDataItem();
    ~CDataItem() = default;
    CDataItem(const CDataItem&) = delete;
    CDataItem& operator=(const CDataItem&) = delete;

    // Empties the item (and its text area), for the pool.
    void Reset(HFONT font);

    bool HasWindows() const { return windows_ != nullptr; }
    // The label and the text area; null while the row has no windows.
    HWND Label() const { return windows_ ? windows_->Label() : nullptr; }
    win::CEAScintillaCtrl* Text() { return windows_ ? &windows_->Text() : nullptr; }
    const win::CEAScintillaCtrl* Text() const { return windows_ ? &windows_->Text() : nullptr; }

    bool shown = false;
    bool showsFormula = false;
    bool current = false;
    std::wstring key;
    std::wstring title;
    win::UniqueVariant value;
    std::wstring formula;
    // What the row shows: the formula or the value, as the last layout chose.
    std::wstring text;
    // Its place in the list's content, from the last layout (pixels).
    int top = 0;
    int height = 0;

  private:
    friend class CDataListWnd;
    std::unique_ptr<CRowWindows> windows_;
};

class CDataListWnd {
  public:
    static constexpr UINT_PTR kLayoutTimer = 120;
    static constexpr UINT kLayoutPeriod = 100;  // milliseconds
    static constexpr int kLineStep = 60;        // pixels at 96 DPI

    CDataListWnd();
    ~CDataListWnd();
    CDataListWnd(const CDataListWnd&) = delete;
    CDataListWnd& operator=(const CDataListWnd&) = delete;

    // Makes the list window in parent at rect, with the options read from the settings.
    bool Create(HWND parent, const RECT& rect);
    HWND Handle() const { return window_.Get(); }

    // The host's operations; each is dropped while the view is busy reporting a click.
    void AddDataItem(const std::wstring& key, const std::wstring& title, const VARIANT& value,
                     const std::wstring& formula, bool insertFront);
    void ClearAllDataItems();
    void SetCurrentDataItem(const std::wstring& key);

    const DataViewOptions& Options() const { return options_; }
    // A toggle of the toolbar changed; stored at once. Wrap, DefaultShowFormula and ShowEmpty
    // ask for a new layout, Connect does not.
    void SetOption(int buttonId, bool on);

    // Called with the key when the user makes a row current (Connect on).
    void SetCurrentChangedHandler(std::function<void(const std::wstring&)> handler) {
        currentChanged_ = std::move(handler);
    }

    // Runs the layout now (the timer does it 100 to 200 ms after the last change).
    void Layout();
    bool LayoutPending() const { return changeTime_ != 0; }

    // For tests and the benchmark.
    const std::deque<std::shared_ptr<CDataItem>>& Rows() const { return rows_; }
    const std::deque<std::shared_ptr<CDataItem>>& Pool() const { return pool_; }
    std::size_t PoolSize() const { return pool_.size(); }
    const std::wstring& CurrentKey() const { return currentKey_; }
    int LabelWidth() const { return labelWidth_; }
    int LayoutCount() const { return layouts_; }
    bool Busy() const { return busy_; }
    const ScrollAxis& Vertical() const { return vertical_; }
    void ScrollVertically(int position);
    // Rows this far above or below the visible part get their windows as well (pixels at 96 DPI).
    static constexpr int kViewMargin = kLineStep;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    int Scale(int pixels) const;
    void NoteChange();
    void OnTimer();
    void OnSize(int width, int height);
    void OnScroll(int bar, int request);
    void OnMouseWheel(int delta);
    void OnTextFocus(HWND container);
    int MeasureLabelWidth();
    int TextAreaWidth() const;
    void ChooseText(CDataItem& row) const;
    void FillWindows(CDataItem& row);
    int MeasureRow(CDataItem& row);
    int UnwrappedHeight(const win::CEAScintillaCtrl& text, int width) const;
    int ComputedHeight(const std::wstring& text, int width);
    win::CEAScintillaCtrl* Measurer();
    int TextLineHeight();
    void MarkRow(CDataItem& row, bool current);
    void ShowMark(CDataItem& row);
    int StackRows();
    void GiveWindows(std::size_t index);
    void BringRowsIntoView(const CDataItem* top);
    void PlaceRows(bool repaint);
    void ScrollRowToTop(const CDataItem& row);
    void ScrollBy(int dx, int dy);
    void UpdateScrollBars();
    void SetContentSize(int width, int height);

    win::UniqueWindow window_;
    std::deque<std::shared_ptr<CDataItem>> rows_;  // in display order
    std::deque<std::shared_ptr<CDataItem>> pool_;  // cleared rows, oldest first
    std::wstring currentKey_;
    std::wstring longestTitle_;
    DataViewOptions options_;
    std::uint64_t changeTime_ = 0;
    bool busy_ = false;
    bool hiddenByClear_ = false;
    int textLineHeight_ = 0;
    bool sized_ = false;
    ScrollAxis horizontal_;
    ScrollAxis vertical_;
    HFONT font_ = nullptr;  // the parent's, not owned
    ui::UniqueFont boldFont_;
    int labelWidth_ = 0;
    // The list's client size at the last layout.
    int width_ = 0;
    int height_ = 0;
    int layouts_ = 0;
    // A hidden text area, configured as the rows' are, that measures the wrapped height of a row
    // without windows.
    std::unique_ptr<win::CEAScintillaCtrl> measurer_;
    std::function<void(const std::wstring&)> currentChanged_;
};

}  // namespace gridmate::cellpeek
