// Window, its active Pane, and the Windows collection of a workbook (one window per workbook).
#include <cmath>

#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

class PaneObj : public SimObject<PaneObj> {
  public:
    PaneObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book)
        : SimObject(std::move(state), ObjectKind::Pane), book_(std::move(book)) {}

    static std::span<const MemberEntry<PaneObj>> Members() {
        static const MemberEntry<PaneObj> members[] = {
            {u"PointsToScreenPixelsX", xl::pane::kPointsToScreenPixelsX, &PaneObj::PixelsX},
            {u"PointsToScreenPixelsY", xl::pane::kPointsToScreenPixelsY, &PaneObj::PixelsY},
        };
        return members;
    }

  private:
    InvokeResult PixelsX(Args args) { return ScreenPixels(args, true); }
    InvokeResult PixelsY(Args args) { return ScreenPixels(args, false); }

    // The screen pixel of a distance in points from the sheet's top or left edge.
    InvokeResult ScreenPixels(Args args, bool horizontal) const {
        const Sheet* sheet = book_->activeSheet.get();
        double points = 0;
        if (!sheet || sheet->isChart || !Present(args, 0) || !OptDouble(args, 0, 0, points)) {
            return Fail(hr::kExcelError);
        }
        const WindowGeometry& g = book_->window;
        double pixels = 0;
        if (horizontal) {
            pixels = g.screenX + (points - sheet->ColumnLeft(g.scrollColumn)) * g.pixelsPerPoint;
        } else {
            pixels = g.screenY + (points - sheet->RowTop(g.scrollRow)) * g.pixelsPerPoint;
        }
        return Ok(Variant(static_cast<std::int32_t>(std::lround(pixels))));
    }

    std::shared_ptr<Workbook> book_;
};

class WindowObj : public SimObject<WindowObj> {
  public:
    WindowObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book)
        : SimObject(std::move(state), ObjectKind::Window), book_(std::move(book)) {}
    const void* IdentityKey() const override { return &book_->window; }

    static std::span<const MemberEntry<WindowObj>> Members() {
        static const MemberEntry<WindowObj> members[] = {
            {u"UsableHeight", xl::window::kUsableHeight, &WindowObj::UsableHeight},
            {u"UsableWidth", xl::window::kUsableWidth, &WindowObj::UsableWidth},
            {u"ActivePane", xl::window::kActivePane, &WindowObj::ActivePane},
            {u"VisibleRange", xl::window::kVisibleRange, &WindowObj::VisibleRange},
            {u"Hwnd", xl::window::kHwnd, &WindowObj::Hwnd},
        };
        return members;
    }

  private:
    InvokeResult UsableHeight(Args) { return Ok(Variant(book_->window.usableHeight)); }
    InvokeResult UsableWidth(Args) { return Ok(Variant(book_->window.usableWidth)); }
    InvokeResult Hwnd(Args) { return Ok(Variant(book_->window.hwnd)); }
    InvokeResult ActivePane(Args) { return Ok(gridmate::MakeDispatch<PaneObj>(state_, book_)); }

    // The cells from the scroll position that fit, at least partly, in the usable size.
    InvokeResult VisibleRange(Args) {
        const WindowGeometry& g = book_->window;
        const auto& sheet = book_->activeSheet;
        if (!sheet || sheet->isChart) {
            return Fail(hr::kExcelError);
        }
        CellRect r = CellRect::Cell(g.scrollRow, g.scrollColumn);
        for (double w = sheet->ColumnWidth(r.right); w < g.usableWidth && r.right < kMaxColumns;) {
            ++r.right;
            w += sheet->ColumnWidth(r.right);
        }
        for (double h = sheet->RowHeight(r.bottom); h < g.usableHeight && r.bottom < kMaxRows;) {
            ++r.bottom;
            h += sheet->RowHeight(r.bottom);
        }
        return Ok(MakeRange(state_, sheet, {r}));
    }

    std::shared_ptr<Workbook> book_;
};

}  // namespace

DispatchRef MakeWindow(const std::shared_ptr<SimState>& state,
                       const std::shared_ptr<Workbook>& book) {
    return gridmate::MakeDispatch<WindowObj>(state, book);
}

DispatchRef MakeWindows(const std::shared_ptr<SimState>& state,
                        const std::shared_ptr<Workbook>& book) {
    return MakeCollection(state, ObjectKind::Windows,
                          {.count = [] { return 1; },
                           .item = [state, book](std::int32_t) { return MakeWindow(state, book); },
                           .named = {}});
}

}  // namespace xlsim
