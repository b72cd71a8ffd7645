// CDataListWnd: the Data Pane's vertically scrolling list of data items, one row per item, each a
// right-aligned title and a read-only formula text area (CEAScintillaCtrl) holding the item's
// formula or value. Rows are pooled: a cleared row waits to be used again. Changes are laid out
// together by a 100 ms timer, with the list hidden meanwhile.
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

// One row of the list: its label and text area, and the item it shows.
class CDataItem {
  public:
    static constexpr int kRightMargin = 20;  // pixels at 96 DPI

    // Makes the label and the text area in list, both hidden.
    CDataItem(HWND list, HFONT font);
    ~CDataItem() = default;
    CDataItem(const CDataItem&) = delete;
    CDataItem& operator=(const CDataItem&) = delete;

    // Empties the item and hides its windows, for the pool.
    void Reset();

    HWND Label() const { return label_; }
    win::CEAScintillaCtrl& Text() { return text_; }
    const win::CEAScintillaCtrl& Text() const { return text_; }

    bool shown = false;
    bool showsFormula = false;
    bool current = false;
    std::wstring key;
    std::wstring title;
    win::UniqueVariant value;
    std::wstring formula;
    // What the text area holds now, so that an unchanged text is not put in again.
    std::wstring shownText;
    // What the label shows now.
    std::wstring labelText;

  private:
    HWND label_ = nullptr;  // a child of the list, destroyed with it
    HFONT font_ = nullptr;  // the list's normal font, not owned
    win::CEAScintillaCtrl text_;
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
    std::size_t PoolSize() const { return pool_.size(); }
    const std::wstring& CurrentKey() const { return currentKey_; }
    int LabelWidth() const { return labelWidth_; }
    int LayoutCount() const { return layouts_; }
    bool Busy() const { return busy_; }
    const ScrollAxis& Vertical() const { return vertical_; }
    void ScrollVertically(int position);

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
    int PlaceRow(CDataItem& row, int y, int labelWidth, int width, int height);
    int UnwrappedHeight(const win::CEAScintillaCtrl& text, int width) const;
    int TextLineHeight();
    void FillRow(CDataItem& row);
    void MarkRow(CDataItem& row, bool current);
    void ScrollRowToTop(const CDataItem& row);
    void ScrollBy(int dx, int dy);
    void MoveRows(int dx, int dy);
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
    int layouts_ = 0;
    std::function<void(const std::wstring&)> currentChanged_;
};

}  // namespace gridmate::cellpeek
