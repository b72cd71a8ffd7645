// Workbook and the Workbooks collection of the application.
#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// Exposes one Workbook through the member table below; the identity key is the Workbook pointer,
// so every WorkbookObj made for the same Workbook shares one key.
class WorkbookObj : public SimObject<WorkbookObj> {
  public:
    WorkbookObj(std::shared_ptr<SimState> state, std::shared_ptr<Workbook> book)
        : SimObject(std::move(state), ObjectKind::Workbook), book_(std::move(book)) {}
    const void* IdentityKey() const override { return book_.get(); }

    static std::span<const MemberEntry<WorkbookObj>> Members() {
        // Built once on first call; each entry pairs a member name and its dispatch id with the
        // handler that answers a get or method call.
        static const MemberEntry<WorkbookObj> members[] = {
            {u"Name", xl::workbook::kName, &WorkbookObj::Name},
            {u"FullName", xl::workbook::kFullName, &WorkbookObj::FullName},
            {u"Path", xl::workbook::kPath, &WorkbookObj::Path},
            {u"Activate", xl::workbook::kActivate, &WorkbookObj::Activate},
            {u"Windows", xl::workbook::kWindows, &WorkbookObj::Windows},
            {u"Sheets", xl::workbook::kSheets, &WorkbookObj::Sheets},
            {u"Worksheets", xl::workbook::kWorksheets, &WorkbookObj::Worksheets},
        };
        return members;
    }

  private:
    InvokeResult Name(Args) { return Ok(Variant(book_->name)); }
    InvokeResult FullName(Args) { return Ok(Variant(book_->FullName())); }
    InvokeResult Path(Args) { return Ok(Variant(book_->path)); }
    // Only switches the active workbook: the workbook's active sheet is left as it was and no
    // sheet events are raised, unlike ActivateSheet.
    InvokeResult Activate(Args) {
        state_->activeWorkbook = book_;
        return Ok();
    }
    InvokeResult Windows(Args) { return Ok(MakeWindows(state_, book_)); }
    // false keeps chart sheets in the collection; Worksheets below passes true to leave them out.
    InvokeResult Sheets(Args) { return Ok(MakeSheets(state_, book_, false)); }
    InvokeResult Worksheets(Args) { return Ok(MakeSheets(state_, book_, true)); }

    std::shared_ptr<Workbook> book_;
};

}  // namespace

DispatchRef MakeWorkbook(const std::shared_ptr<SimState>& state,
                         const std::shared_ptr<Workbook>& book) {
    return gridmate::MakeDispatch<WorkbookObj>(state, book);
}

DispatchRef MakeWorkbooks(const std::shared_ptr<SimState>& state) {
    // The list is read at each call, so the collection sees workbooks opened or closed since.
    return MakeCollection(
        state, ObjectKind::Workbooks,
        {.count = [state] { return static_cast<std::int32_t>(state->workbooks.size()); },
         .item =
             [state](std::int32_t index) {
                 // Items are counted from 1, so index 1 reads workbooks[0].
                 return MakeWorkbook(state, state->workbooks[static_cast<std::size_t>(index - 1)]);
             },
         .named =
             [state](std::u16string_view name) {
                 // The first workbook whose name matches without regard to case wins; with no
                 // match an empty DispatchRef is returned.
                 for (const auto& book : state->workbooks) {
                     if (SameNameIgnoringCase(book->name, name)) {
                         return MakeWorkbook(state, book);
                     }
                 }
                 return DispatchRef();
             }});
}

}  // namespace xlsim
