// Reading references: a reference text or a Range object as areas of a sheet, and Range(cell1,
// cell2) of a worksheet or the application.
#include <optional>

#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// A workbook-level name of the context sheet's workbook (or the active one), as the sheet and
// areas it refers to.
std::optional<SheetAreas> ResolveName(const SimState& state, const std::shared_ptr<Sheet>& context,
                                      std::u16string_view name) {
    // With no context sheet the active workbook is searched. A context sheet whose workbook no
    // longer exists yields nothing.
    const std::shared_ptr<Workbook> book =
        context ? context->workbook.lock() : state.activeWorkbook;
    if (!book) {
        return std::nullopt;
    }
    // The first name matching without regard to case decides the result. If its text does not
    // parse, names no sheet of this workbook, or names a chart sheet, the result is nothing and no
    // other name is tried.
    for (const auto& [defined, refersTo] : book->names) {
        if (!SameNameIgnoringCase(defined, name)) {
            continue;
        }
        const auto ref = ParseReference(refersTo);
        Sheet* sheet = ref ? book->FindSheet(ref->sheet) : nullptr;
        if (!sheet || sheet->isChart) {
            return std::nullopt;
        }
        return SheetAreas{sheet->shared_from_this(), ref->areas};
    }
    return std::nullopt;
}

}  // namespace

// Each of the first two arguments may be a Range object, a reference text or a workbook name. When
// a second one is given, the result is the single rectangle bounding every area of both; for
// example, "B2" and "D5" give B2:D5. With mayNameSheet false, a text pointing at another sheet is
// refused with 1004. The second argument must be on the same sheet as the first.
InvokeResult RangeOf(const std::shared_ptr<SimState>& state, std::shared_ptr<Sheet> sheet,
                     bool mayNameSheet, Args args) {
    if (!Present(args, 0)) {
        return Fail(hr::kParamNotFound);
    }
    std::vector<CellRect> areas;
    for (std::size_t i = 0; i < 2 && Present(args, i); ++i) {
        const Variant& a = args[i];
        std::shared_ptr<Sheet> target;
        std::vector<CellRect> part;
        if (std::optional<SheetAreas> r = RangeAreas(a)) {
            target = r->sheet;
            part = r->areas;
        } else if (a.IsString()) {
            // A reference text longer than 255 characters is refused (error 1004).
            if (a.AsString().size() > 255) {
                return Fail(hr::kExcelError);
            }
            auto ref = ParseReference(a.AsString());
            if (!ref) {
                // A worksheet knows a name only when it refers to that sheet.
                auto named = ResolveName(*state, sheet, a.AsString());
                if (!named || (!mayNameSheet && named->sheet != sheet)) {
                    return Fail(hr::kExcelError);
                }
                target = named->sheet;
                part = named->areas;
            } else {
                // A reference without a sheet part means the context sheet. One with a sheet part
                // is looked up across the open workbooks.
                target = sheet;
                if (!ref->sheet.empty()) {
                    auto resolved = ResolveReference(*state, a.AsString());
                    if (!resolved || (!mayNameSheet && resolved->sheet != sheet)) {
                        return Fail(hr::kExcelError);
                    }
                    target = resolved->sheet;
                }
                part = ref->areas;
            }
        } else {
            return Fail(hr::kTypeMismatch);
        }
        // After the first argument, `sheet` holds that argument's sheet, so a second argument on
        // another sheet fails. A null context with a sheetless reference also ends here.
        if (!target || target->isChart || (i > 0 && target != sheet)) {
            return Fail(hr::kExcelError);
        }
        sheet = target;
        areas.insert(areas.end(), part.begin(), part.end());
    }
    if (Present(args, 1)) {
        // The box starts at the first area and grows over each area in turn.
        CellRect box = areas.front();
        for (const CellRect& a : areas) {
            box = BoundingRect(box, a);
        }
        areas = {box};
    }
    return Ok(MakeRange(state, sheet, std::move(areas)));
}

// A book part picks the open workbook by name, ignoring case; without one the active workbook is
// used. A sheet part picks the sheet the same way; without one the book's active sheet is used.
// The loops do not stop early, so the last match wins when several names match. A chart sheet
// yields nothing.
std::optional<SheetAreas> ResolveReference(const SimState& state, std::u16string_view text) {
    auto ref = ParseReference(text);
    if (!ref) {
        return std::nullopt;
    }
    std::shared_ptr<Workbook> book = state.activeWorkbook;
    if (!ref->book.empty()) {
        book = nullptr;
        for (const auto& b : state.workbooks) {
            if (SameNameIgnoringCase(b->name, ref->book)) {
                book = b;
            }
        }
    }
    if (!book) {
        return std::nullopt;
    }
    std::shared_ptr<Sheet> sheet = book->activeSheet;
    if (!ref->sheet.empty()) {
        sheet = nullptr;
        for (const auto& s : book->sheets) {
            if (SameNameIgnoringCase(s->name, ref->sheet)) {
                sheet = s;
            }
        }
    }
    if (!sheet || sheet->isChart) {
        return std::nullopt;
    }
    return SheetAreas{sheet, ref->areas};
}

}  // namespace xlsim
