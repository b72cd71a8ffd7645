// The simulated automation objects (internal to xlsim): how one object makes another. Each object
// lives in a file of its own (sim_application.cpp, sim_workbook.cpp, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "xlsim/excel_sim.h"

namespace xlsim {

DispatchRef MakeApplication(const std::shared_ptr<SimState>& state);
DispatchRef MakeWorkbooks(const std::shared_ptr<SimState>& state);
DispatchRef MakeWorkbook(const std::shared_ptr<SimState>& state,
                         const std::shared_ptr<Workbook>& book);
// Sheets of a workbook, or its Worksheets (without the chart sheets).
DispatchRef MakeSheets(const std::shared_ptr<SimState>& state,
                       const std::shared_ptr<Workbook>& book, bool worksheetsOnly);
DispatchRef MakeSheet(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet);
DispatchRef MakeWindows(const std::shared_ptr<SimState>& state,
                        const std::shared_ptr<Workbook>& book);
DispatchRef MakeWindow(const std::shared_ptr<SimState>& state,
                       const std::shared_ptr<Workbook>& book);
DispatchRef MakeRange(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                      std::vector<CellRect> areas);
// The selected shape of a sheet (Sheet::shapes[index]), as Selection gives it.
DispatchRef MakeShape(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                      std::size_t index);
DispatchRef MakeComment(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                        std::int32_t row, std::int32_t column);
DispatchRef MakeCommandBars(const std::shared_ptr<SimState>& state);
DispatchRef MakeHyperlinks(const std::shared_ptr<SimState>& state,
                           const std::shared_ptr<Sheet>& sheet, std::vector<HyperlinkData> links);

// What a collection holds: Count, Item(index) counted from 1, and for the collections whose items
// have names, Item(name).
struct CollectionItems {
    std::function<std::int32_t()> count;
    std::function<DispatchRef(std::int32_t index)> item;         // index is within 1..count()
    std::function<DispatchRef(std::u16string_view name)> named;  // empty when no item has it
};
DispatchRef MakeCollection(const std::shared_ptr<SimState>& state, ObjectKind kind,
                           CollectionItems items);

// A sheet and areas on it: what a reference text or a Range object stands for.
struct SheetAreas {
    std::shared_ptr<Sheet> sheet;
    std::vector<CellRect> areas;
};

// Resolves a reference text such as "Sheet2!A1:B2" against the active workbook and sheet.
std::optional<SheetAreas> ResolveReference(const SimState& state, std::u16string_view text);

// The sheet and areas of a Range object; nothing for any other value.
std::optional<SheetAreas> RangeAreas(const Variant& v);

// Range(cell1[, cell2]) of a worksheet (sheet) or of the application (the active sheet, or none;
// only there may a text name another sheet).
gridmate::InvokeResult RangeOf(const std::shared_ptr<SimState>& state, std::shared_ptr<Sheet> sheet,
                               bool mayNameSheet, std::span<const Variant> args);

}  // namespace xlsim
