// ExcelSim: an in-memory stand-in for Excel's object model behind the automation interface.
//
//   xlsim::ExcelSim excel;
//   xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
//   book.AddSheet(u"Sheet1").SetValue(u"A1", 0.5).SetNumberFormat(u"A1", u"0.00%");
//   gridmate::DispatchRef app = excel.Application();   // what the add-in is given
//
// Every Invoke on a simulated object is counted per member (object kind and DISPID) and can be
// made to fail (the Nth call, or every call of a member), for call budgets and fault tests.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "xlsim/command_bars.h"
#include "xlsim/number_format.h"
#include "xlsim/workbook_model.h"

namespace xlsim {

using gridmate::DispatchRef;
using gridmate::DispId;
using gridmate::HResult;

enum class ObjectKind {
    Application,
    Workbooks,
    Workbook,
    Sheets,  // Sheets, Worksheets
    Sheet,   // a worksheet or a chart sheet
    Range,
    Areas,
    Windows,
    Window,
    Panes,
    Pane,
    Comment,
    Hyperlinks,
    Hyperlink,
    Shape,
    CommandBars,
    CommandBar,
    CommandBarControls,
    CommandBarControl,
};

const char* ObjectKindName(ObjectKind kind);

// The user's answer to Excel's "save changes?" prompt when a workbook closes.
enum class SavePrompt { Save, DontSave, Cancel };

struct Member {
    ObjectKind kind;
    DispId id;
    friend auto operator<=>(const Member&, const Member&) = default;
};

// A call of Application.InputBox as the simulated user saw it.
struct InputBoxRequest {
    std::u16string prompt;
    std::u16string title;
    std::int32_t type = 0;
};

// Shared by the facade and every simulated object.
struct SimState {
    std::vector<std::shared_ptr<Workbook>> workbooks;
    std::shared_ptr<Workbook> activeWorkbook;

    std::map<std::uint32_t, std::shared_ptr<gridmate::IEventSink>> sinks;
    std::uint32_t nextCookie = 1;

    std::map<Member, std::int64_t> calls;
    std::map<Member, std::int64_t> puts;  // the calls that were property puts
    std::int64_t totalCalls = 0;
    std::int64_t failAtCall = 0;  // absolute call number that fails; 0 for none
    std::set<Member> failingMembers;
    HResult faultStatus = gridmate::hr::kExcelError;

    // The year a typed date without a year falls in.
    int currentYear = CurrentYear();
    // The system's short date format, which the built-in date format 14 shows.
    std::u16string shortDateFormat = u"m/d/yyyy";

    // Application.CommandBars, and the commands executed through them.
    std::shared_ptr<CommandBarSet> commandBars =
        std::make_shared<CommandBarSet>(DefaultCommandBars());

    std::deque<Variant> inputBoxAnswers;
    std::vector<InputBoxRequest> inputBoxRequests;

    // Counts the call; the failure status when it is to fail.
    std::optional<HResult> EnterCall(ObjectKind kind, DispId id, bool put);
    // Raises an application event to every connected sink, in connection order.
    void Raise(DispId event, std::vector<Variant> args);
    Sheet* ActiveSheet() const;
};

class ExcelSim {
  public:
    ExcelSim();
    ~ExcelSim();
    ExcelSim(const ExcelSim&) = delete;
    ExcelSim& operator=(const ExcelSim&) = delete;

    // The Application object, as Excel hands it to an add-in.
    DispatchRef Application() const;

    // Builder. The first workbook added becomes the active one.
    Workbook& AddWorkbook(std::u16string_view name, std::u16string_view path = u"C:\\Books");
    Workbook* FindWorkbook(std::u16string_view name) const;
    void SetActiveWorkbook(Workbook& book);
    Workbook* ActiveWorkbook() const { return state_->activeWorkbook.get(); }
    Sheet* ActiveSheet() const { return state_->ActiveSheet(); }

    // Objects for tests, as Excel would return them.
    DispatchRef RangeObject(Sheet& sheet, std::u16string_view address) const;
    DispatchRef SheetObject(Sheet& sheet) const;
    DispatchRef WorkbookObject(Workbook& book) const;
    DispatchRef WindowObject(Workbook& book) const;

    // What a user does in Excel: each raises the events Excel raises.
    void UserSelect(Sheet& sheet, std::u16string_view address);  // SheetSelectionChange
    // Clicks a shape (Sheet::AddShape): no event, as in Excel.
    void UserSelectShape(Sheet& sheet, std::u16string_view shapeName);
    void UserActivateSheet(Sheet& sheet);  // SheetDeactivate, SheetActivate
    void UserEdit(Sheet& sheet, std::u16string_view address, std::u16string_view typed);
    void UserRenameSheet(Sheet& sheet, std::u16string_view newName);  // no event, as in Excel
    Workbook& UserOpenWorkbook(std::u16string_view name);             // WorkbookOpen
    Workbook& UserNewWorkbook(std::u16string_view name);              // NewWorkbook
    // Another workbook comes in front: WindowDeactivate and WorkbookDeactivate of the one in
    // front, then WorkbookActivate and WindowActivate of this one.
    void UserActivateWorkbook(Workbook& book);
    // WorkbookBeforeClose, then the save prompt; false (the workbook stays open and nothing more
    // is raised) when a sink cancels or the prompt is cancelled. A workbook that closes while in
    // front is deactivated (WindowDeactivate, WorkbookDeactivate) and the next one activated.
    bool UserCloseWorkbook(Workbook& book, SavePrompt answer = SavePrompt::DontSave);
    bool UserSaveWorkbook(Workbook& book);  // WorkbookBeforeSave, WorkbookAfterSave
    void Raise(DispId event, std::vector<Variant> args) { state_->Raise(event, std::move(args)); }
    std::size_t SinkCount() const { return state_->sinks.size(); }

    // Scripted answers of Application.InputBox, used in order. A string answer to a type-8
    // request is read as a reference on the active sheet (or the sheet it names). Without an
    // answer the box is cancelled (False).
    void QueueInputBoxAnswer(const Variant& answer);
    const std::vector<InputBoxRequest>& InputBoxRequests() const {
        return state_->inputBoxRequests;
    }

    // The command bars (the default catalogue unless changed) and the ids of the controls
    // executed through them, in order.
    CommandBarSet& CommandBars() { return *state_->commandBars; }
    const std::vector<std::int32_t>& ExecutedCommands() const {
        return state_->commandBars->executed;
    }

    // The year of a typed date that names none ("1/2"); this year unless set.
    void SetCurrentYear(int year) { state_->currentYear = year; }
    // The system's short date format (Control Panel), which cells under Excel's built-in short
    // date (NumberFormat "m/d/yyyy") show; "m/d/yyyy" unless set.
    void SetShortDateFormat(std::u16string_view format) {
        state_->shortDateFormat = std::u16string(format);
    }

    // Call counts.
    std::int64_t Calls(ObjectKind kind, DispId id) const;
    // The calls of a member that were property puts (Range.Value written, not read).
    std::int64_t Puts(ObjectKind kind, DispId id) const;
    std::int64_t TotalCalls() const { return state_->totalCalls; }
    void ResetCalls();
    // One line per member called: "Range.0x8A 12".
    std::string CallReport() const;

    // Faults. FailNthCall(1) fails the next call; the count runs from now.
    void FailNthCall(std::int64_t n);
    void FailMember(ObjectKind kind, DispId id);
    void ClearFaults();

  private:
    std::shared_ptr<SimState> state_;
};

}  // namespace xlsim
