// Window, its Panes, and the Windows collection of a workbook (one window per workbook).
//
// A window split into panes (frozen or not) has two or four of them, in Excel's order: top left,
// top right, bottom left, bottom right. Each pane shows its own cells (VisibleRange) and maps
// points to screen pixels from its own corner and scroll position (PointsToScreenPixelsX/Y), so a
// cell of the frozen rows is found at the top of the window whatever the rest is scrolled to. The
// window's own VisibleRange is that of its active pane, the bottom-right one unless the user
// clicked another pane of a split window. Zoom scales the pixels of every cell.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// The panes of the window over its active sheet; empty when a chart sheet (or none) is in front.
std::vector<PaneGeometry> Panes(const Workbook& book) {
    const Sheet* sheet = book.activeSheet.get();
    if (!sheet || sheet->isChart) {
        return {};
    }
    return PaneLayout(book.window, *sheet);
}

std::int32_t ActivePaneIndex(const Workbook& book) {
    const auto count = static_cast<std::int32_t>(Panes(book).size());
    const std::int32_t active = book.window.activePane;
    return active >= 1 && active <= count ? active : count;
}

class PaneObj : public SimObject<PaneObj> {
  public:
    PaneObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book, std::int32_t index)
        : SimObject(std::move(state), ObjectKind::Pane), book_(std::move(book)), index_(index) {}

    static std::span<const MemberEntry<PaneObj>> Members() {
        static const MemberEntry<PaneObj> members[] = {
            {u"PointsToScreenPixelsX", xl::pane::kPointsToScreenPixelsX, &PaneObj::PixelsX},
            {u"PointsToScreenPixelsY", xl::pane::kPointsToScreenPixelsY, &PaneObj::PixelsY},
            {u"VisibleRange", xl::pane::kVisibleRange, &PaneObj::VisibleRange},
            {u"ScrollRow", xl::pane::kScrollRow, &PaneObj::ScrollRow},
            {u"ScrollColumn", xl::pane::kScrollColumn, &PaneObj::ScrollColumn},
        };
        return members;
    }

  private:
    // The pane as the window shows it now; none once the window has fewer panes than this one's
    // index (the panes were removed since).
    std::optional<PaneGeometry> Geometry() const {
        const std::vector<PaneGeometry> panes = Panes(*book_);
        if (index_ < 1 || index_ > static_cast<std::int32_t>(panes.size())) {
            return std::nullopt;
        }
        return panes[static_cast<std::size_t>(index_ - 1)];
    }

    InvokeResult PixelsX(Args args) { return ScreenPixels(args, true); }
    InvokeResult PixelsY(Args args) { return ScreenPixels(args, false); }

    // The screen pixel of a distance in points from the sheet's top or left edge.
    InvokeResult ScreenPixels(Args args, bool horizontal) const {
        const std::optional<PaneGeometry> pane = Geometry();
        double points = 0;
        if (!pane || !Present(args, 0) || !OptDouble(args, 0, 0, points)) {
            return Fail(hr::kExcelError);
        }
        const Sheet& sheet = *book_->activeSheet;
        const double pixels = horizontal ? PaneScreenX(*pane, book_->window, sheet, points)
                                         : PaneScreenY(*pane, book_->window, sheet, points);
        return Ok(Variant(static_cast<std::int32_t>(std::lround(pixels))));
    }

    // The cells of the pane that show, at least partly.
    InvokeResult VisibleRange(Args) {
        const std::optional<PaneGeometry> pane = Geometry();
        if (!pane) {
            return Fail(hr::kExcelError);
        }
        return Ok(MakeRange(state_, book_->activeSheet, {pane->Visible()}));
    }

    InvokeResult ScrollRow(Args) {
        const std::optional<PaneGeometry> pane = Geometry();
        return pane ? Ok(Variant(pane->firstRow)) : Fail(hr::kExcelError);
    }
    InvokeResult ScrollColumn(Args) {
        const std::optional<PaneGeometry> pane = Geometry();
        return pane ? Ok(Variant(pane->firstColumn)) : Fail(hr::kExcelError);
    }

    std::shared_ptr<Workbook> book_;
    std::int32_t index_;
};

DispatchRef MakePane(const std::shared_ptr<SimState>& state, const std::shared_ptr<Workbook>& book,
                     std::int32_t index) {
    return gridmate::MakeDispatch<PaneObj>(state, book, index);
}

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
            {u"Panes", xl::window::kPanes, &WindowObj::PanesOf},
            {u"FreezePanes", xl::window::kFreezePanes, &WindowObj::FreezePanes,
             &WindowObj::PutFreezePanes},
            {u"Split", xl::window::kSplit, &WindowObj::Split, &WindowObj::PutSplit},
            {u"SplitRow", xl::window::kSplitRow, &WindowObj::SplitRow, &WindowObj::PutSplitRow},
            {u"SplitColumn", xl::window::kSplitColumn, &WindowObj::SplitColumn,
             &WindowObj::PutSplitColumn},
            {u"ScrollRow", xl::window::kScrollRow, &WindowObj::ScrollRow, &WindowObj::PutScrollRow},
            {u"ScrollColumn", xl::window::kScrollColumn, &WindowObj::ScrollColumn,
             &WindowObj::PutScrollColumn},
            {u"Zoom", xl::window::kZoom, &WindowObj::Zoom, &WindowObj::PutZoom},
        };
        return members;
    }

  private:
    WindowGeometry& G() const { return book_->window; }

    InvokeResult UsableHeight(Args) { return Ok(Variant(G().usableHeight)); }
    InvokeResult UsableWidth(Args) { return Ok(Variant(G().usableWidth)); }
    InvokeResult Hwnd(Args) { return Ok(Variant(G().hwnd)); }
    InvokeResult ActivePane(Args) {
        return Ok(MakePane(state_, book_, std::max(1, ActivePaneIndex(*book_))));
    }

    // The cells of the active pane that show, at least partly.
    InvokeResult VisibleRange(Args) {
        const std::vector<PaneGeometry> panes = Panes(*book_);
        if (panes.empty()) {
            return Fail(hr::kExcelError);
        }
        const PaneGeometry& pane = panes[static_cast<std::size_t>(ActivePaneIndex(*book_) - 1)];
        return Ok(MakeRange(state_, book_->activeSheet, {pane.Visible()}));
    }

    InvokeResult PanesOf(Args) {
        const auto state = state_;
        const auto book = book_;
        return Ok(MakeCollection(
            state, ObjectKind::Panes,
            {.count =
                 [book] { return std::max(1, static_cast<std::int32_t>(Panes(*book).size())); },
             .item = [state, book](std::int32_t i) { return MakePane(state, book, i); },
             .named = {}}));
    }

    InvokeResult FreezePanes(Args) { return Ok(Variant(G().freezePanes)); }
    // Freezing keeps the rows above and the columns left of the active cell in view (a window
    // split already is frozen where it is split); unfreezing removes the panes.
    InvokeResult PutFreezePanes(Args args) {
        bool on = false;
        if (!OptBool(args, args.size() - 1, false, on)) {
            return Fail(hr::kTypeMismatch);
        }
        WindowGeometry& g = G();
        if (!on) {
            g.RemovePanes();
        } else if (g.HasPanes()) {
            g.freezePanes = true;
            g.split = false;
        } else if (const Sheet* sheet = book_->activeSheet.get()) {
            g.FreezePanes(std::max(0, sheet->activeRow - g.scrollRow),
                          std::max(0, sheet->activeColumn - g.scrollColumn));
        }
        return Ok();
    }

    // True for a window in panes, frozen or not.
    InvokeResult Split(Args) { return Ok(Variant(G().HasPanes())); }
    InvokeResult PutSplit(Args args) {
        bool on = false;
        if (!OptBool(args, args.size() - 1, false, on)) {
            return Fail(hr::kTypeMismatch);
        }
        if (!on) {
            G().RemovePanes();
        }
        return Ok();
    }

    InvokeResult SplitRow(Args) { return Ok(Variant(G().splitRow)); }
    InvokeResult SplitColumn(Args) { return Ok(Variant(G().splitColumn)); }
    InvokeResult PutSplitRow(Args args) { return PutSplitAt(args, true); }
    InvokeResult PutSplitColumn(Args args) { return PutSplitAt(args, false); }
    // Splits the window after that many rows (or columns) of the view; frozen panes stay frozen.
    InvokeResult PutSplitAt(Args args, bool rows) {
        std::int32_t n = 0;
        if (!OptInt(args, args.size() - 1, 0, n) || n < 0) {
            return Fail(hr::kExcelError);
        }
        WindowGeometry& g = G();
        const bool frozen = g.freezePanes;
        const std::int32_t keepRows = rows ? n : g.splitRow;
        const std::int32_t keepColumns = rows ? g.splitColumn : n;
        g.RemovePanes();
        g.FreezePanes(keepRows, keepColumns, frozen);
        return Ok();
    }

    // The first row (column) of the window: with frozen panes that of the panes that scroll, in a
    // split window that of the top-left pane.
    InvokeResult ScrollRow(Args) {
        return Ok(Variant(G().split && G().splitRow > 0 ? G().topRow : G().scrollRow));
    }
    InvokeResult ScrollColumn(Args) {
        return Ok(Variant(G().split && G().splitColumn > 0 ? G().leftColumn : G().scrollColumn));
    }
    InvokeResult PutScrollRow(Args args) { return PutScroll(args, true); }
    InvokeResult PutScrollColumn(Args args) { return PutScroll(args, false); }
    InvokeResult PutScroll(Args args, bool rows) {
        std::int32_t n = 0;
        if (!OptInt(args, args.size() - 1, 0, n) || n < 1 || n > (rows ? kMaxRows : kMaxColumns)) {
            return Fail(hr::kExcelError);
        }
        WindowGeometry& g = G();
        // The frozen rows stay and the rest cannot scroll above them; a split window scrolls its
        // top-left pane.
        if (rows) {
            if (g.split && g.splitRow > 0) {
                g.topRow = n;
            } else {
                g.scrollRow = g.freezePanes ? std::max(n, g.topRow + g.splitRow) : n;
            }
        } else {
            if (g.split && g.splitColumn > 0) {
                g.leftColumn = n;
            } else {
                g.scrollColumn = g.freezePanes ? std::max(n, g.leftColumn + g.splitColumn) : n;
            }
        }
        return Ok();
    }

    InvokeResult Zoom(Args) { return Ok(Variant(G().zoom)); }
    // 10 to 400 percent; anything else is refused (1004).
    InvokeResult PutZoom(Args args) {
        double zoom = 0;
        if (!OptDouble(args, args.size() - 1, 0, zoom) || zoom < 10 || zoom > 400) {
            return Fail(hr::kExcelError);
        }
        G().zoom = zoom;
        return Ok();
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
