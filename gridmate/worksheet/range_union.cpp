/*
 * Builds one range out of many through Application.Union, and splits a range whose areas overlap
 * into pieces that share no cell. Union always passes exactly kBatch arguments and pads the unused
 * ones with Missing, so one helper serves any batch up to the limit. UniteRangeList feeds longer
 * lists through a running union that becomes the first member of the next batch. DisjointAreas
 * measures each area as a Rect with inclusive bounds, cuts it by the areas before it with
 * Subtract, and turns the parts back into ranges through Cells.Item and Worksheet.Range.
 */
#include "gridmate/worksheet/range_union.h"

#include <algorithm>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"

namespace gridmate {

namespace {

constexpr std::size_t kBatch = excel::application::kUnionMaxArguments;

DispatchRef Union(const DispatchRef& application, std::span<const DispatchRef> batch) {
    std::vector<Variant> args(kBatch, Variant::Missing());
    // Members past kBatch are dropped, so callers pass at most kBatch ranges.
    for (std::size_t i = 0; i < batch.size() && i < kBatch; ++i) {
        args[i] = Variant(batch[i]);
    }
    return application.Invoke(excel::application::kUnion, InvokeKind::Method, args).Object();
}

// Bounds are inclusive, so a single cell has top == bottom and left == right, and Overlaps
// compares with <=.
struct Rect {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    bool Overlaps(const Rect& o) const {
        return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
    }
};

// The parts of a outside b, in row order.
void Subtract(const Rect& a, const Rect& b, std::vector<Rect>& out) {
    // Example: a = rows 1-4, columns 1-4 and b = rows 3-6, columns 3-6 give a top strip of rows
    // 1-2, columns 1-4 and a left part of rows 3-4, columns 1-2; that is 12 cells, a's 16 less the
    // 4 they share. There is no right or bottom part because b reaches past a on both sides.
    if (!a.Overlaps(b)) {
        out.push_back(a);
        return;
    }
    if (a.top < b.top) {
        out.push_back({a.top, a.left, b.top - 1, a.right});
    }
    const std::int32_t top = std::max(a.top, b.top);
    const std::int32_t bottom = std::min(a.bottom, b.bottom);
    if (a.left < b.left) {
        out.push_back({top, a.left, bottom, b.left - 1});
    }
    if (b.right < a.right) {
        out.push_back({top, b.right + 1, bottom, a.right});
    }
    if (b.bottom < a.bottom) {
        out.push_back({b.bottom + 1, a.left, a.bottom, a.right});
    }
}

}  // namespace

bool DisjointAreas(const DispatchRef& range, std::vector<DispatchRef>& pieces) {
    namespace xl = excel;
    const DispatchRef areas = range.Get(xl::range::kAreas).Object();
    std::int32_t count = 0;
    // A range with one area cannot overlap itself, and a count that cannot be read gives false.
    if (!areas.GetInt(xl::collection::kCount, count) || count < 2) {
        return false;
    }
    std::vector<Rect> rects;
    bool overlapping = false;
    for (std::int32_t i = 1; i <= count; ++i) {
        const DispatchRef area = areas.Get(xl::collection::kItem, {Variant(i)}).Object();
        Rect r;
        std::int32_t rows = 0, columns = 0;
        if (!area.GetInt(xl::range::kRow, r.top) || !area.GetInt(xl::range::kColumn, r.left) ||
            !area.Get(xl::range::kRows).Object().GetInt(xl::range::kCount, rows) ||
            !area.Get(xl::range::kColumns).Object().GetInt(xl::range::kCount, columns) ||
            rows < 1 || columns < 1) {
            return false;
        }
        r.bottom = r.top + rows - 1;
        r.right = r.left + columns - 1;
        // Every pair of areas is compared, so any overlap anywhere sets the flag.
        for (const Rect& before : rects) {
            overlapping = overlapping || r.Overlaps(before);
        }
        rects.push_back(r);
    }
    // Disjoint areas are left as they are, and pieces stays untouched.
    if (!overlapping) {
        return false;
    }
    const DispatchRef sheet = range.Get(xl::range::kWorksheet).Object();
    const DispatchRef cells = sheet.Get(xl::worksheet::kCells).Object();
    std::vector<DispatchRef> made;
    // Area i loses the cells of every earlier area, so a shared cell stays only in the first area
    // that holds it.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        std::vector<Rect> rest{rects[i]};
        for (std::size_t j = 0; j < i; ++j) {
            std::vector<Rect> next;
            for (const Rect& part : rest) {
                Subtract(part, rects[j], next);
            }
            rest = std::move(next);
        }
        for (const Rect& part : rest) {
            // Each part becomes a range from its top-left and bottom-right cells on the range's
            // own sheet.
            const DispatchRef first =
                cells.Get(xl::range::kItem, {Variant(part.top), Variant(part.left)}).Object();
            const DispatchRef last =
                cells.Get(xl::range::kItem, {Variant(part.bottom), Variant(part.right)}).Object();
            DispatchRef piece =
                first && last
                    ? sheet.Get(xl::worksheet::kRange, {Variant(first), Variant(last)}).Object()
                    : DispatchRef();
            // Any piece that cannot be made gives false, and pieces is still untouched because
            // made is only moved into it at the end.
            if (!piece) {
                return false;
            }
            made.push_back(std::move(piece));
        }
    }
    pieces = std::move(made);
    return true;
}

DispatchRef UniteRangeList(const DispatchRef& application, std::span<const DispatchRef> ranges,
                           const ProgressFactory& progress) {
    if (ranges.empty()) {
        return {};
    }
    if (ranges.size() == 1) {
        return ranges.front();
    }
    if (ranges.size() <= kBatch) {
        return Union(application, ranges);
    }

    // Lists longer than kBatch get a sink when a factory is given; it is started only for more
    // than 1000 ranges, but it still gets progress and is still asked about cancelling.
    std::unique_ptr<IProgressSink> sink = progress ? progress() : nullptr;
    if (sink && ranges.size() > 1000) {
        sink->Start();
    }
    std::vector<DispatchRef> batch{ranges.front()};
    int lastPercent = -1;
    // Example with 61 ranges and a limit of 30: i = 1 to 29 fill the first batch and Union runs; i
    // = 30 to 58 fill the next batch behind the running union and Union runs again; i = 59 and 60
    // leave three members, which the last Union joins, so three calls in all.
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        batch.push_back(ranges[i]);
        if (batch.size() == kBatch) {
            DispatchRef united = Union(application, batch);
            if (!united) {
                return {};
            }
            batch.assign(1, std::move(united));
        }
        // The percent changes at most 100 times, so PostProgress and the cancel check run at most
        // about once per percent, not once per range.
        const int percent = static_cast<int>(100 * i / ranges.size());
        if (sink && percent != lastPercent) {
            lastPercent = percent;
            sink->PostProgress(percent);
            if (sink->IsCancelled()) {
                break;
            }
        }
    }
    // After a cancel or at the end, what the batch holds is united; a batch of one is already the
    // answer.
    return batch.size() == 1 ? batch.front() : Union(application, batch);
}

}  // namespace gridmate
