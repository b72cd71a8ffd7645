// Application: the object Excel hands to an add-in, the root of every other object.
#include <optional>

#include "xlsim/number_format.h"
#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// Application.WorksheetFunction, with the one function the add-in uses: TEXT(value, format), the
// value as the format shows it, whatever the width of a column.
class WorksheetFunctionObj : public SimObject<WorksheetFunctionObj> {
  public:
    // Calls on this object are counted by EnterCall under ObjectKind::Application, the same kind
    // as the Application itself.
    explicit WorksheetFunctionObj(std::shared_ptr<SimState> state)
        : SimObject(std::move(state), ObjectKind::Application) {}

    static std::span<const MemberEntry<WorksheetFunctionObj>> Members() {
        static const MemberEntry<WorksheetFunctionObj> members[] = {
            {u"Text", kWorksheetFunctionText, &WorksheetFunctionObj::Text},
        };
        return members;
    }

  private:
    // Fails with the Excel error when the value is missing or empty, or when the format is not a
    // text. Otherwise FormatValue applies the format code to the value.
    InvokeResult Text(Args args) {
        if (!Present(args, 0) || !Arg(args, 1).IsString()) {
            return Fail(hr::kExcelError);
        }
        return Ok(Variant(FormatValue(Arg(args, 0), Arg(args, 1).AsString())));
    }
};

// The root object. Its members look up the active workbook and sheet in the shared SimState on
// every call, so they follow later changes of what is active.
class ApplicationObj : public SimObject<ApplicationObj> {
  public:
    explicit ApplicationObj(std::shared_ptr<SimState> state)
        : SimObject(std::move(state), ObjectKind::Application) {}
    // The key is the shared state, so every Application made over one SimState reports the same
    // key.
    const void* IdentityKey() const override { return state_.get(); }

    // Cookies come from a counter in SimState and each one maps to its sink in state_->sinks. A
    // null sink gets cookie 0 and kPointer.
    gridmate::HResult Advise(std::shared_ptr<gridmate::IEventSink> sink,
                             std::uint32_t& cookie) override {
        if (!sink) {
            cookie = 0;
            return hr::kPointer;
        }
        cookie = state_->nextCookie++;
        state_->sinks[cookie] = std::move(sink);
        return hr::kOk;
    }
    gridmate::HResult Unadvise(std::uint32_t cookie) override {
        // erase returns how many entries it removed, so an unknown cookie fails, and so does a
        // second Unadvise of the same cookie.
        return state_->sinks.erase(cookie) ? hr::kOk : static_cast<HResult>(0x80040200u);
    }

    static std::span<const MemberEntry<ApplicationObj>> Members() {
        static const MemberEntry<ApplicationObj> members[] = {
            {u"Evaluate", xl::application::kEvaluate, &ApplicationObj::Evaluate},
            {u"Selection", xl::application::kSelection, &ApplicationObj::Selection},
            {u"Range", xl::application::kRange, &ApplicationObj::Range},
            {u"ActiveCell", xl::application::kActiveCell, &ApplicationObj::ActiveCell},
            {u"ActiveSheet", xl::application::kActiveSheet, &ApplicationObj::ActiveSheet},
            {u"ActiveWorkbook", xl::application::kActiveWorkbook, &ApplicationObj::ActiveWorkbook},
            {u"InputBox", xl::application::kInputBox, &ApplicationObj::InputBox},
            {u"Worksheets", xl::application::kWorksheets, &ApplicationObj::Worksheets},
            {u"Workbooks", xl::application::kWorkbooks, &ApplicationObj::Workbooks},
            {u"ActiveWindow", xl::application::kActiveWindow, &ApplicationObj::ActiveWindow},
            {u"Union", xl::application::kUnion, &ApplicationObj::Union},
            {u"WorksheetFunction", kWorksheetFunction, &ApplicationObj::WorksheetFunction},
            {u"CommandBars", xl::application::kCommandBars, &ApplicationObj::CommandBars},
        };
        return members;
    }

  private:
    // May be null when no workbook is active. Callers test it before making objects from it.
    const std::shared_ptr<Workbook>& CurrentBook() const { return state_->activeWorkbook; }
    std::shared_ptr<Sheet> CurrentSheet() const {
        Sheet* active = state_->ActiveSheet();
        // shared_from_this turns the raw active sheet into a shared owner, so the Range, Sheet or
        // Shape objects made from it keep the sheet alive.
        return active ? active->shared_from_this() : nullptr;
    }

    InvokeResult Workbooks(Args) { return Ok(MakeWorkbooks(state_)); }
    InvokeResult CommandBars(Args) { return Ok(MakeCommandBars(state_)); }
    InvokeResult WorksheetFunction(Args) {
        return Ok(gridmate::MakeDispatch<WorksheetFunctionObj>(state_));
    }

    InvokeResult ActiveWorkbook(Args) {
        // Without an active workbook the answer is Nothing, a null object returned with success,
        // not a failed call.
        return CurrentBook() ? Ok(MakeWorkbook(state_, CurrentBook())) : Nothing();
    }

    InvokeResult ActiveSheet(Args) {
        const std::shared_ptr<Sheet> sheet = CurrentSheet();
        return sheet ? Ok(MakeSheet(state_, sheet)) : Nothing();
    }

    InvokeResult ActiveWindow(Args) {
        return CurrentBook() ? Ok(MakeWindow(state_, CurrentBook())) : Nothing();
    }

    InvokeResult Worksheets(Args) {
        if (!CurrentBook()) {
            // Unlike ActiveWorkbook, a missing workbook here makes the call fail instead of
            // returning Nothing.
            return Fail(hr::kExcelError);
        }
        return Ok(MakeSheets(state_, CurrentBook(), true));
    }

    InvokeResult ActiveCell(Args) {
        const std::shared_ptr<Sheet> sheet = CurrentSheet();
        // No sheet gives Nothing, while a chart sheet, which has no cells, makes the call fail.
        if (!sheet) {
            return Nothing();
        }
        if (sheet->isChart) {
            return Fail(hr::kExcelError);
        }
        return Ok(
            MakeRange(state_, sheet, {CellRect::Cell(sheet->activeRow, sheet->activeColumn)}));
    }

    InvokeResult Selection(Args) {
        const std::shared_ptr<Sheet> sheet = CurrentSheet();
        if (!sheet || sheet->isChart) {
            return Nothing();
        }
        // With a picture or shape selected, Selection is that object, not a Range.
        if (sheet->selectedShape) {
            return Ok(MakeShape(state_, sheet, *sheet->selectedShape));
        }
        // The range has every area of the sheet's stored selection, not only the active cell.
        return Ok(MakeRange(state_, sheet, sheet->selection));
    }

    // Range(cell1[, cell2]) on the active sheet; a text may name another sheet.
    InvokeResult Range(Args args) {
        const std::shared_ptr<Sheet> sheet = CurrentSheet();
        // With no active sheet, only a text containing '!' may go on, since it names its own
        // sheet. RangeOf then receives a null sheet.
        if (!sheet && !(Arg(args, 0).IsString() &&
                        Arg(args, 0).AsString().find(u'!') != std::u16string::npos)) {
            return Fail(hr::kExcelError);
        }
        return RangeOf(state_, sheet, true, args);
    }

    InvokeResult Union(Args args) {
        if (args.size() > static_cast<std::size_t>(xl::application::kUnionMaxArguments)) {
            return Fail(hr::kBadParamCount);
        }
        std::shared_ptr<Sheet> sheet;
        std::vector<CellRect> areas;
        int given = 0;
        // Missing arguments are skipped and do not count toward the two ranges a Union needs.
        for (const Variant& a : args) {
            if (a.IsMissing()) {
                continue;
            }
            const std::optional<SheetAreas> r = RangeAreas(a);
            if (!r) {
                return Fail(hr::kTypeMismatch);
            }
            // The first range fixes the sheet, and every later range must be on that same sheet.
            if (sheet && r->sheet != sheet) {
                return Fail(hr::kExcelError);  // ranges on different sheets
            }
            sheet = r->sheet;
            for (const CellRect& area : r->areas) {
                // AddUnionArea keeps overlaps and repeats. It only joins an area to the previous
                // one when the two form a rectangle, e.g. A1:A2 then A3:A4 become A1:A4.
                AddUnionArea(areas, area);
            }
            ++given;
        }
        if (given < 2) {
            return Fail(hr::kParamNotFound);
        }
        return Ok(MakeRange(state_, sheet, std::move(areas)));
    }

    InvokeResult Evaluate(Args args) {
        if (!Arg(args, 0).IsString()) {
            return Fail(hr::kTypeMismatch);
        }
        std::u16string_view text = Arg(args, 0).AsString();
        // A leading '=' is dropped, so "=A1" and "A1" evaluate alike.
        if (!text.empty() && text.front() == u'=') {
            text.remove_prefix(1);
        }
        // A reference is tried first, so a text such as "A1" gives a Range and never reaches the
        // number reading.
        if (auto ref = ResolveReference(*state_, text)) {
            return Ok(MakeRange(state_, ref->sheet, ref->areas));
        }
        // A number or a logical value evaluates to itself ("1/2" would be a division, not the
        // date it is when typed into a cell).
        TypedValue typed = ReadTypedText(text, state_->currentYear);
        // Only a plain number or a logical value is returned as itself. A text that reads as a
        // date or as a "# ?/?" fraction is turned away, and so is a formula.
        if (typed.formula.empty() && (typed.value.IsBool() || (typed.value.IsDouble() &&
                                                               !IsDateFormat(typed.impliedFormat) &&
                                                               typed.impliedFormat != u"# ?/?"))) {
            return Ok(typed.value);
        }
        // Anything else answers with a #NAME? error value and success, not with a failed call.
        return Ok(ErrorValue(CellError::Name));
    }

    InvokeResult InputBox(Args args) {
        // The request is logged before any answer is taken, so a test can check prompts even for
        // calls answered as Cancel. Type is read from argument index 7.
        InputBoxRequest request;
        request.prompt = Arg(args, 0).AsString();
        request.title = Arg(args, 1).AsString();
        if (!OptInt(args, 7, 0, request.type)) {
            return Fail(hr::kTypeMismatch);
        }
        state_->inputBoxRequests.push_back(request);
        // Answers are queued in inputBoxAnswers and used in order. An empty queue means the user
        // pressed Cancel.
        if (state_->inputBoxAnswers.empty()) {
            return Ok(Variant(false));  // Cancel
        }
        Variant answer = state_->inputBoxAnswers.front();
        state_->inputBoxAnswers.pop_front();
        // For a range-reference input box, a text answer is resolved to a Range. A text that names
        // no cells acts like Cancel.
        if (request.type == xl::input_type::kRangeReference && answer.IsString()) {
            auto ref = ResolveReference(*state_, answer.AsString());
            if (!ref) {
                return Ok(Variant(false));
            }
            return Ok(MakeRange(state_, ref->sheet, ref->areas));
        }
        return Ok(answer);
    }
};

}  // namespace

DispatchRef MakeApplication(const std::shared_ptr<SimState>& state) {
    return gridmate::MakeDispatch<ApplicationObj>(state);
}

}  // namespace xlsim
