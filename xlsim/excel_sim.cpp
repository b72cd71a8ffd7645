/*
 * Implements ExcelSim, the test-side driver of the simulated Excel, over one SimState shared by
 * every dispatch object the Make functions create. The User methods change that state as a person
 * would and raise the matching events to every connected sink, in Excel's order.
 * SimState::EnterCall counts calls and puts per object kind and member, and returns a fault status
 * when a fault set by FailNthCall or FailMember is due. The counting and report methods read those
 * counters back.
 */
#include "xlsim/excel_sim.h"

#include <cstdio>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/number_format.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace xl = gridmate::excel;

// Gives the kind names used by CallReport; a value outside the listed kinds prints as "?".
const char* ObjectKindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Application:
            return "Application";
        case ObjectKind::Workbooks:
            return "Workbooks";
        case ObjectKind::Workbook:
            return "Workbook";
        case ObjectKind::Sheets:
            return "Sheets";
        case ObjectKind::Sheet:
            return "Sheet";
        case ObjectKind::Range:
            return "Range";
        case ObjectKind::Areas:
            return "Areas";
        case ObjectKind::Windows:
            return "Windows";
        case ObjectKind::Window:
            return "Window";
        case ObjectKind::Panes:
            return "Panes";
        case ObjectKind::Pane:
            return "Pane";
        case ObjectKind::Comment:
            return "Comment";
        case ObjectKind::Hyperlinks:
            return "Hyperlinks";
        case ObjectKind::Hyperlink:
            return "Hyperlink";
        case ObjectKind::Shape:
            return "Shape";
        case ObjectKind::CommandBars:
            return "CommandBars";
        case ObjectKind::CommandBar:
            return "CommandBar";
        case ObjectKind::CommandBarControls:
            return "CommandBarControls";
        case ObjectKind::CommandBarControl:
            return "CommandBarControl";
    }
    return "?";
}

// Counts the call even when it is about to fail, both per member and in the running total. It
// returns faultStatus when the new total equals failAtCall or the member is listed as failing;
// nullopt lets the call go on. Since the total is at least 1 after the increment, a failAtCall of
// 0 never matches.
std::optional<HResult> SimState::EnterCall(ObjectKind kind, DispId id, bool put) {
    const Member member{kind, id};
    ++calls[member];
    if (put) {
        ++puts[member];
    }
    ++totalCalls;
    if (totalCalls == failAtCall || failingMembers.count(member) != 0) {
        return faultStatus;
    }
    return std::nullopt;
}

void SimState::Raise(DispId event, std::vector<Variant> args) {
    // A copy, so that a sink may disconnect while it is called.
    std::vector<std::shared_ptr<gridmate::IEventSink>> targets;
    for (const auto& [cookie, sink] : sinks) {
        targets.push_back(sink);
    }
    for (const auto& sink : targets) {
        sink->OnEvent(event, args);
    }
}

// Null when no workbook is active.
Sheet* SimState::ActiveSheet() const {
    return activeWorkbook ? activeWorkbook->activeSheet.get() : nullptr;
}

ExcelSim::ExcelSim() : state_(std::make_shared<SimState>()) {}

ExcelSim::~ExcelSim() {
    // Sinks may hold objects that hold the state; break that cycle.
    state_->sinks.clear();
}

// Each call builds a fresh Application object over the same shared state.
DispatchRef ExcelSim::Application() const {
    return MakeApplication(state_);
}

Workbook& ExcelSim::AddWorkbook(std::u16string_view name, std::u16string_view path) {
    auto book = std::make_shared<Workbook>(std::u16string(name), std::u16string(path));
    // Each book's window handle is offset by 0x10 for every workbook already held: the first keeps
    // the base value, the third gets +0x20.
    book->window.hwnd += static_cast<std::int32_t>(state_->workbooks.size()) * 0x10;
    state_->workbooks.push_back(book);
    // Only the first workbook added becomes active here; later ones leave the active book
    // unchanged.
    if (!state_->activeWorkbook) {
        state_->activeWorkbook = book;
    }
    return *book;
}

Workbook* ExcelSim::FindWorkbook(std::u16string_view name) const {
    for (const auto& b : state_->workbooks) {
        if (b->name == name) {
            return b.get();
        }
    }
    return nullptr;
}

// shared_from_this needs the book to be owned by a shared_ptr, as AddWorkbook arranges.
void ExcelSim::SetActiveWorkbook(Workbook& book) {
    state_->activeWorkbook = book.shared_from_this();
}

// An address that doesn't parse gives an empty DispatchRef. Any book or sheet named in the address
// is ignored; only its areas are used, on the given sheet.
DispatchRef ExcelSim::RangeObject(Sheet& sheet, std::u16string_view address) const {
    auto ref = ParseReference(address);
    if (!ref) {
        return {};
    }
    return MakeRange(state_, sheet.shared_from_this(), ref->areas);
}

DispatchRef ExcelSim::SheetObject(Sheet& sheet) const {
    return MakeSheet(state_, sheet.shared_from_this());
}

DispatchRef ExcelSim::WorkbookObject(Workbook& book) const {
    return MakeWorkbook(state_, book.shared_from_this());
}

DispatchRef ExcelSim::WindowObject(Workbook& book) const {
    return MakeWindow(state_, book.shared_from_this());
}

// Activating first means Deactivate and Activate reach the sinks before SelectionChange.
// SelectionChange then carries whatever selection Select left on the sheet.
void ExcelSim::UserSelect(Sheet& sheet, std::u16string_view address) {
    if (state_->ActiveSheet() != &sheet) {
        UserActivateSheet(sheet);
    }
    sheet.Select(address);
    state_->Raise(
        xl::event::kSheetSelectionChange,
        {SheetObject(sheet), MakeRange(state_, sheet.shared_from_this(), sheet.selection)});
}

// No event is raised for a shape selection.
void ExcelSim::UserSelectShape(Sheet& sheet, std::u16string_view shapeName) {
    if (state_->ActiveSheet() != &sheet) {
        UserActivateSheet(sheet);
    }
    sheet.SelectShape(shapeName);
}

// Returns without effect when the sheet's workbook is gone or the sheet is already active. The
// state is switched before the events are raised, so a sink handling SheetDeactivate already sees
// the new sheet as active. The workbook becomes active without workbook events.
void ExcelSim::UserActivateSheet(Sheet& sheet) {
    auto book = sheet.workbook.lock();
    Sheet* old = state_->ActiveSheet();
    if (!book || old == &sheet) {
        return;
    }
    state_->activeWorkbook = book;
    book->activeSheet = sheet.shared_from_this();
    if (old) {
        state_->Raise(xl::event::kSheetDeactivate, {SheetObject(*old)});
    }
    state_->Raise(xl::event::kSheetActivate, {SheetObject(sheet)});
}

// The typed text goes through the same Range Value put that automation uses, so it behaves like an
// assignment. Afterwards the total and per-member counters are put back, keeping user typing out
// of call assertions.
void ExcelSim::UserEdit(Sheet& sheet, std::u16string_view address, std::u16string_view typed) {
    DispatchRef range = RangeObject(sheet, address);
    const std::int64_t calls = state_->totalCalls;
    auto counts = state_->calls;
    // Typing is no automation call: keep the counters as they were.
    range.Put(xl::range::kValue, Variant(typed));
    state_->totalCalls = calls;
    state_->calls = std::move(counts);
}

// Renaming raises no event.
void ExcelSim::UserRenameSheet(Sheet& sheet, std::u16string_view newName) {
    sheet.name = std::u16string(newName);
}

// The new book becomes active without Activate events; only WorkbookOpen is raised.
Workbook& ExcelSim::UserOpenWorkbook(std::u16string_view name) {
    Workbook& book = AddWorkbook(name);
    book.AddSheet(u"Sheet1");
    state_->activeWorkbook = book.shared_from_this();
    state_->Raise(xl::event::kWorkbookOpen, {WorkbookObject(book)});
    return book;
}

Workbook& ExcelSim::UserNewWorkbook(std::u16string_view name) {
    Workbook& book = AddWorkbook(name, u"");
    book.AddSheet(u"Sheet1");
    state_->activeWorkbook = book.shared_from_this();
    state_->Raise(xl::event::kNewWorkbook, {WorkbookObject(book)});
    return book;
}

// Does nothing when the book is already active. Otherwise it raises WindowDeactivate and then
// WorkbookDeactivate for the previous book, switches books, and raises WorkbookActivate and then
// WindowActivate for the new one.
void ExcelSim::UserActivateWorkbook(Workbook& book) {
    const auto previous = state_->activeWorkbook;
    if (previous.get() == &book) {
        return;
    }
    if (previous) {
        state_->Raise(xl::event::kWindowDeactivate,
                      {WorkbookObject(*previous), WindowObject(*previous)});
        state_->Raise(xl::event::kWorkbookDeactivate, {WorkbookObject(*previous)});
    }
    state_->activeWorkbook = book.shared_from_this();
    state_->Raise(xl::event::kWorkbookActivate, {WorkbookObject(book)});
    state_->Raise(xl::event::kWindowActivate, {WorkbookObject(book), WindowObject(book)});
}

// Returns false when a sink sets the cancel flag, when the prompt answer is Cancel, or when the
// save it asks for is itself cancelled. Only after all three checks pass is the book removed.
bool ExcelSim::UserCloseWorkbook(Workbook& book, SavePrompt answer) {
    std::vector<Variant> args{WorkbookObject(book), Variant(false)};
    // The cancel flag travels by reference: read back what the sinks left in it.
    std::vector<std::shared_ptr<gridmate::IEventSink>> targets;
    for (const auto& [cookie, sink] : state_->sinks) {
        targets.push_back(sink);
    }
    for (const auto& sink : targets) {
        sink->OnEvent(xl::event::kWorkbookBeforeClose, args);
    }
    if (args[1].AsBool()) {
        return false;
    }
    // Excel raises WorkbookBeforeClose before it asks whether to save the changes: Cancel there
    // keeps the workbook open, and the add-in has already heard of a close that never happens.
    if (answer == SavePrompt::Cancel || (answer == SavePrompt::Save && !UserSaveWorkbook(book))) {
        return false;
    }
    // Holding a reference keeps the book alive through erase and the events that follow it.
    auto keep = book.shared_from_this();
    const bool wasActive = state_->activeWorkbook == keep;
    if (wasActive) {
        state_->Raise(xl::event::kWindowDeactivate, {WorkbookObject(book), WindowObject(book)});
        state_->Raise(xl::event::kWorkbookDeactivate, {WorkbookObject(book)});
    }
    std::erase(state_->workbooks, keep);
    if (wasActive) {
        // When the closed book was active, the first remaining book takes over; with none left,
        // nothing is active.
        state_->activeWorkbook = state_->workbooks.empty() ? nullptr : state_->workbooks.front();
        if (Workbook* next = state_->activeWorkbook.get()) {
            state_->Raise(xl::event::kWorkbookActivate, {WorkbookObject(*next)});
            state_->Raise(xl::event::kWindowActivate, {WorkbookObject(*next), WindowObject(*next)});
        }
    }
    return true;
}

bool ExcelSim::UserSaveWorkbook(Workbook& book) {
    // Sinks may set the third argument to cancel the save. In that case AfterSave is not raised
    // and false is returned.
    std::vector<Variant> args{WorkbookObject(book), Variant(false), Variant(false)};
    std::vector<std::shared_ptr<gridmate::IEventSink>> targets;
    for (const auto& [cookie, sink] : state_->sinks) {
        targets.push_back(sink);
    }
    for (const auto& sink : targets) {
        sink->OnEvent(xl::event::kWorkbookBeforeSave, args);
    }
    if (args[2].AsBool()) {
        return false;
    }
    state_->Raise(xl::event::kWorkbookAfterSave, {WorkbookObject(book), Variant(true)});
    return true;
}

void ExcelSim::QueueInputBoxAnswer(const Variant& answer) {
    state_->inputBoxAnswers.push_back(answer);
}

// Zero for a member never called.
std::int64_t ExcelSim::Calls(ObjectKind kind, DispId id) const {
    auto it = state_->calls.find({kind, id});
    return it == state_->calls.end() ? 0 : it->second;
}

std::int64_t ExcelSim::Puts(ObjectKind kind, DispId id) const {
    auto it = state_->puts.find({kind, id});
    return it == state_->puts.end() ? 0 : it->second;
}

// The nth-call fault is cleared because the total restarts at zero and an old target would fire at
// the wrong call. Failing members are kept.
void ExcelSim::ResetCalls() {
    state_->calls.clear();
    state_->puts.clear();
    state_->totalCalls = 0;
    state_->failAtCall = 0;
}

// Writes one line per member, in the map's iteration order: kind name, member id in hex, count.
std::string ExcelSim::CallReport() const {
    std::string out;
    for (const auto& [member, count] : state_->calls) {
        char line[96];
        std::snprintf(line, sizeof line, "%s.0x%X %lld\n", ObjectKindName(member.kind),
                      static_cast<unsigned>(member.id), static_cast<long long>(count));
        out += line;
    }
    return out;
}

// Counts from now: n = 1 fails the very next call, and only that one, since the total then moves
// past the target.
void ExcelSim::FailNthCall(std::int64_t n) {
    state_->failAtCall = state_->totalCalls + n;
}

// The member fails on every call until ClearFaults.
void ExcelSim::FailMember(ObjectKind kind, DispId id) {
    state_->failingMembers.insert({kind, id});
}

// Removes both kinds of fault but leaves the counters as they are.
void ExcelSim::ClearFaults() {
    state_->failAtCall = 0;
    state_->failingMembers.clear();
}

}  // namespace xlsim
