/*
 * Reads addresses, worksheet names and shown texts of Excel ranges through dispatch calls, and
 * turns an address text back into a range. StringOf turns a failed call or a non-string value into
 * an empty string, and that empty string is how every function here reports failure. FindRange
 * looks up the worksheet once, resolves each comma-separated part against it, and joins the parts
 * with Application.Union.
 */
#include "gridmate/navigation/range_lookup.h"

#include <vector>

#include "gridmate/core/excel_dispids.h"

namespace gridmate::navigation {
namespace {

namespace xl = excel;

std::u16string StringOf(const InvokeResult& result) {
    return result.ok() && result.value.IsString() ? result.value.AsString() : std::u16string();
}

std::u16string AbsoluteA1(const DispatchRef& range) {
    // The arguments are Range.Address's RowAbsolute and ColumnAbsolute set to true, A1 reference
    // style, and External off, so the text has no workbook or sheet prefix.
    return StringOf(range.Get(
        xl::range::kAddress,
        {Variant(true), Variant(true), Variant(xl::reference_style::kA1), Variant(false)}));
}

DispatchRef FindWorksheet(const DispatchRef& application, std::u16string_view name) {
    if (name.empty()) {
        return {};
    }
    const DispatchRef sheets = application.Get(xl::application::kWorksheets).Object();
    std::int32_t count = 0;
    if (!sheets || !sheets.Get(xl::collection::kCount).value.ToInt(count)) {
        return {};
    }
    // Excel collections are indexed from 1, and names are compared exactly, so the case must
    // match.
    for (std::int32_t i = 1; i <= count; ++i) {
        DispatchRef sheet = sheets.Get(xl::collection::kItem, {Variant(i)}).Object();
        if (sheet && StringOf(sheet.Get(xl::worksheet::kName)) == name) {
            return sheet;
        }
    }
    return {};
}

DispatchRef RangeByAddress(const DispatchRef& application, const DispatchRef& sheet,
                           std::u16string_view address) {
    const Variant cell{address};
    if (sheet) {
        // Passing the same address as both corners gives just that range.
        DispatchRef range = sheet.Get(xl::worksheet::kRange, {cell, cell}).Object();
        if (range) {
            return range;
        }
    }
    return application.Get(xl::application::kRange, {cell, cell}).Object();
}

}  // namespace

std::u16string AddressText(const DispatchRef& range) {
    std::u16string address = AbsoluteA1(range);
    if (address.empty()) {
        return address;
    }
    const DispatchRef mergeArea = range.Get(xl::range::kMergeArea).Object();
    std::u16string merged = mergeArea ? AbsoluteA1(mergeArea) : std::u16string();
    // A cell $B$2 inside the merged block $B$2:$C$3 reports the block; an unmerged cell's merge
    // area is the cell itself, so its own address is kept.
    if (!merged.empty() && merged != address) {
        return merged;
    }
    return address;
}

std::u16string SheetNameOf(const DispatchRef& range) {
    const DispatchRef sheet = range.Get(xl::range::kWorksheet).Object();
    return StringOf(sheet.Get(xl::worksheet::kName));
}

std::u16string DisplayedText(const DispatchRef& range) {
    return StringOf(range.Get(xl::range::kText));
}

std::u16string ActiveSheetName(const DispatchRef& application) {
    const DispatchRef sheet = application.Get(xl::application::kActiveSheet).Object();
    return StringOf(sheet.Get(xl::worksheet::kName));
}

DispatchRef FindRange(const DispatchRef& application, std::u16string_view address,
                      std::u16string_view sheetName) {
    if (address.empty()) {
        return {};
    }
    const DispatchRef sheet = FindWorksheet(application, sheetName);
    if (address.find(u',') == std::u16string_view::npos) {
        return RangeByAddress(application, sheet, address);
    }
    DispatchRef united;
    std::size_t start = 0;
    // For "A1,,C3," the parts are A1, empty, C3 and empty, and the empty ones are skipped. The
    // last pass takes comma as the size, which leaves start one past the end and stops the loop.
    while (start <= address.size()) {
        std::size_t comma = address.find(u',', start);
        if (comma == std::u16string_view::npos) {
            comma = address.size();
        }
        const std::u16string_view part = address.substr(start, comma - start);
        start = comma + 1;
        if (part.empty()) {
            continue;
        }
        DispatchRef range = RangeByAddress(application, sheet, part);
        // A part that does not resolve is dropped instead of failing the whole lookup; when no
        // part resolves, the result is empty.
        if (!range) {
            continue;
        }
        if (!united) {
            united = std::move(range);
            continue;
        }
        DispatchRef both =
            application.Call(xl::application::kUnion, {Variant(united), Variant(range)}).Object();
        // If Union fails, the areas united so far are kept and this part is lost.
        if (both) {
            united = std::move(both);
        }
    }
    return united;
}

}  // namespace gridmate::navigation
