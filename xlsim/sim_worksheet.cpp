// Worksheet (and chart sheet) and the Sheets and Worksheets collections of a workbook.
#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// Activates the sheet and its workbook, raising SheetDeactivate and SheetActivate when the
// active sheet changes.
void ActivateSheet(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet) {
    // The sheet holds its workbook weakly; once the workbook is gone, activation does nothing and
    // raises no event.
    auto book = sheet->workbook.lock();
    if (!book) {
        return;
    }
    // The old sheet counts only if its workbook was already active. For example, with book A
    // active on Sheet1, activating Sheet2 of book B gives old = nullptr and raises SheetActivate
    // alone. Activating the sheet that is already active raises nothing.
    std::shared_ptr<Sheet> old = state->activeWorkbook == book ? book->activeSheet : nullptr;
    state->activeWorkbook = book;
    book->activeSheet = sheet;
    if (old != sheet) {
        if (old) {
            // SheetDeactivate is raised before SheetActivate, and both are raised after the state
            // is updated, so handlers already see the new active sheet.
            state->Raise(xl::event::kSheetDeactivate, {MakeSheet(state, old)});
        }
        state->Raise(xl::event::kSheetActivate, {MakeSheet(state, sheet)});
    }
}

// Wraps one Sheet, either a worksheet or a chart sheet, keyed by the Sheet pointer so wrappers of
// the same sheet share an identity.
class SheetObj : public SimObject<SheetObj> {
  public:
    SheetObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet)
        : SimObject(std::move(state), ObjectKind::Sheet), sheet_(std::move(sheet)) {}
    const void* IdentityKey() const override { return sheet_.get(); }

    static std::span<const MemberEntry<SheetObj>> Members() {
        static const MemberEntry<SheetObj> members[] = {
            {u"Name", xl::worksheet::kName, &SheetObj::Name, &SheetObj::PutName},
            {u"Parent", xl::worksheet::kParent, &SheetObj::Parent},
            {u"Activate", xl::worksheet::kActivate, &SheetObj::Activate},
            // A chart sheet has no cells: it has none of the members below.
            {u"Range", xl::worksheet::kRange, &SheetObj::Range},
            {u"Cells", xl::worksheet::kCells, &SheetObj::Cells},
            {u"UsedRange", xl::worksheet::kUsedRange, &SheetObj::UsedRange},
            {u"Hyperlinks", xl::worksheet::kHyperlinks, &SheetObj::Hyperlinks},
            {u"ProtectContents", xl::worksheet::kProtectContents, &SheetObj::ProtectContents},
            {u"Protect", xl::worksheet::kProtect, &SheetObj::Protect},
            {u"Unprotect", xl::worksheet::kUnprotect, &SheetObj::Unprotect},
        };
        return members;
    }

  protected:
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        // For a chart sheet, every get or method call except Name, Parent and Activate answers
        // NoMember; property puts always go on to the base, so renaming a chart sheet still works.
        if (sheet_->isChart && !put && id != xl::worksheet::kName && id != xl::worksheet::kParent &&
            id != xl::worksheet::kActivate) {
            return NoMember();
        }
        return SimObject::Dispatch(id, put, args);
    }

  private:
    InvokeResult Name(Args) { return Ok(Variant(sheet_->name)); }

    InvokeResult PutName(Args args) {
        const Variant& v = PutArg(args);
        auto book = sheet_->workbook.lock();
        // Rejects a value that is not a string, an empty name, or a name another sheet of the same
        // workbook already has; setting the sheet's current name again is accepted.
        if (!v.IsString() || v.AsString().empty() ||
            (book && book->FindSheet(v.AsString()) && v.AsString() != sheet_->name)) {
            return Fail(hr::kExcelError);
        }
        sheet_->name = v.AsString();
        return Ok();
    }

    InvokeResult Parent(Args) {
        auto book = sheet_->workbook.lock();
        // Fails with the Excel error once the workbook that held the sheet is gone.
        return book ? Ok(MakeWorkbook(state_, book)) : Fail(hr::kExcelError);
    }

    InvokeResult Activate(Args) {
        ActivateSheet(state_, sheet_);
        return Ok();
    }

    InvokeResult Range(Args args) { return RangeOf(state_, sheet_, false, args); }

    InvokeResult Cells(Args) {
        // One area covering the whole grid, from row 1, column 1 to kMaxRows, kMaxColumns.
        return Ok(MakeRange(state_, sheet_, {{1, 1, kMaxRows, kMaxColumns}}));
    }

    // A single area taken from the sheet's own UsedRange().
    InvokeResult UsedRange(Args) { return Ok(MakeRange(state_, sheet_, {sheet_->UsedRange()})); }

    InvokeResult Hyperlinks(Args) { return Ok(MakeHyperlinks(state_, sheet_, sheet_->hyperlinks)); }

    // Protection of the cells (passwords are not modelled).
    InvokeResult ProtectContents(Args) { return Ok(Variant(sheet_->contentsProtected)); }
    // Any arguments are ignored; only the contents flag is set.
    InvokeResult Protect(Args) {
        sheet_->contentsProtected = true;
        return Ok();
    }
    InvokeResult Unprotect(Args) {
        sheet_->contentsProtected = false;
        return Ok();
    }

    std::shared_ptr<Sheet> sheet_;
};

}  // namespace

DispatchRef MakeSheet(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet) {
    return gridmate::MakeDispatch<SheetObj>(state, sheet);
}

DispatchRef MakeSheets(const std::shared_ptr<SimState>& state,
                       const std::shared_ptr<Workbook>& book, bool worksheetsOnly) {
    // The list is read at each call, so the collection sees sheets added or renamed since.
    auto list = [book, worksheetsOnly] {
        // Keeps workbook order. With sheets [Sheet1, Chart1, Sheet2], Sheets item 2 is Chart1
        // while Worksheets item 2 is Sheet2. The vector is rebuilt on every count, item and named
        // call.
        std::vector<std::shared_ptr<Sheet>> sheets;
        for (const auto& s : book->sheets) {
            if (!worksheetsOnly || !s->isChart) {
                sheets.push_back(s);
            }
        }
        return sheets;
    };
    // Sheets and Worksheets collections share ObjectKind::Sheets and differ only in the filter.
    return MakeCollection(state, ObjectKind::Sheets,
                          {.count = [list] { return static_cast<std::int32_t>(list().size()); },
                           .item =
                               [state, list](std::int32_t index) {
                                   // Items are counted from 1 over the filtered list.
                                   return MakeSheet(state,
                                                    list()[static_cast<std::size_t>(index - 1)]);
                               },
                           .named =
                               [state, list](std::u16string_view name) {
                                   // The first case-insensitive name match in the filtered list is
                                   // returned; otherwise an empty DispatchRef.
                                   for (const auto& s : list()) {
                                       if (SameNameIgnoringCase(s->name, name)) {
                                           return MakeSheet(state, s);
                                       }
                                   }
                                   return DispatchRef();
                               }});
}

}  // namespace xlsim
