/*
 * Shows the simulated Excel as workbook windows and turns what the user does with them into
 * Excel's events. entries_ pairs each ExcelWindows with a shared pointer to its workbook.
 * OpenWindow adds entries, and Sweep drops those whose main window is gone. Run pumps messages and
 * sweeps until no entry is left. The windows' callbacks come back through Activated, Closing and
 * the closed hook, which keep active_ current. LoadAddin drives SimulatedHost step by step and
 * gives every window a ribbon strip, and UnloadAddin undoes those steps.
 */
#include "xlsim/win/visible_host.h"

#include <algorithm>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "xlsim/sample_workbook.h"
#include "xlsim/win/grid_view.h"
#include "xlsim/win/ribbon_strip.h"

namespace xlsim::host {

namespace {

namespace xl = gridmate::excel;

// CreateFileW reports failure with INVALID_HANDLE_VALUE rather than null, and Invalid supplies
// that value.
struct FileTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type file) noexcept { CloseHandle(file); }
};
using UniqueFile = gridmate::win::UniqueHandle<FileTraits>;

// The bytes of a file; false when it cannot be read.
bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // The size is checked before anything is allocated, and files over 512 MiB are refused.
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > 512LL * 1024 * 1024) {
        return false;
    }
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        // At most 1 MiB per call keeps the count within a DWORD: a 2.5 MiB file takes reads of 1,
        // 1 and 0.5 MiB.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        // A read of zero bytes before the end means the file shrank, and returning here stops the
        // loop from spinning.
        if (!ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) {
            return false;
        }
        done += read;
    }
    return true;
}

// Each UTF-16 unit is copied as one wchar_t, with no conversion.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

VisibleHost::VisibleHost(ExcelSim& excel, SimulatedHost& host) : excel_(excel), host_(host) {}

VisibleHost::~VisibleHost() {
    // Unloading comes before the entries go, because UnloadAddin removes each window's strip
    // through entries_.
    UnloadAddin();
    entries_.clear();
}

// Counts the live windows already on the book, so a second window on Sample.xlsx gets the title
// "Sample.xlsx:2 - xlsim" and a first one gets "Sample.xlsx - xlsim".
std::wstring VisibleHost::TitleOf(const Workbook& book) const {
    int count = 0;
    for (const Entry& entry : entries_) {
        count += entry.book.get() == &book && entry.windows->Main() != nullptr ? 1 : 0;
    }
    std::wstring title = Wide(book.name);
    if (count > 0) {
        title += L":" + std::to_wstring(count + 1);
    }
    return title + L" - xlsim";
}

ExcelWindows* VisibleHost::OpenWindow(Workbook& book, bool visible) {
    // Sweeping first keeps destroyed windows out of TitleOf's count.
    Sweep();
    ExcelWindows::Owner owner;
    owner.activated = [this](ExcelWindows& windows) { Activated(windows); };
    owner.closing = [this](ExcelWindows& windows) { return Closing(windows); };
    owner.closed = [this](ExcelWindows& windows) {
        if (active_ == &windows) {
            active_ = nullptr;
        }
    };
    const std::wstring title = TitleOf(book);
    auto windows = ExcelWindows::Create(excel_, book, title, false, std::move(owner));
    if (!windows) {
        return nullptr;
    }
    ExcelWindows* made = windows.get();
    // shared_from_this requires that a shared_ptr already owns the book, and it keeps the book
    // alive for as long as the entry exists.
    entries_.push_back({std::move(windows), book.shared_from_this()});
    // Before the ribbon is loaded no strip is made here; LoadAddin attaches strips to the windows
    // opened earlier.
    if (ribbonLoaded_) {
        AttachRibbon(*made);
    }
    active_ = made;
    if (visible) {
        ShowWindow(made->Main(), SW_SHOWNORMAL);
        UpdateWindow(made->Main());
        made->Activate();
    }
    return made;
}

void VisibleHost::AttachRibbon(ExcelWindows& windows) {
    std::vector<RibbonStrip::HostCommand> commands = {
        {L"Host_NewWindow", L"New Window", L"Window", [this] { NewWindow(); }},
        {L"Host_NewWorkbook", L"New Workbook", L"Workbook", [this] { NewWorkbook(); }},
        {L"Host_Save", L"Save", L"Workbook", [this] { Save(); }},
        {L"Host_Close", L"Close", L"Workbook", [this] { CloseActive(); }},
    };
    ExcelWindows* target = &windows;
    auto strip = std::make_unique<RibbonStrip>(host_, std::move(commands), [target] {
        // What a command changed through the object model shows at once.
        if (target->View() != nullptr) {
            target->View()->Sync();
        }
    });
    windows.SetRibbon(std::move(strip));
}

// Each step runs only if the one before it succeeded.
HRESULT VisibleHost::LoadAddin(const std::wstring& modulePath, const wchar_t* progId) {
    HRESULT hr = host_.LoadModule(modulePath);
    if (SUCCEEDED(hr)) {
        hr = host_.Register();
    }
    if (SUCCEEDED(hr)) {
        // Set once registration succeeds, so UnloadAddin also undoes a load that failed at a later
        // step.
        addinLoaded_ = true;
        hr = host_.CreateAddin(progId);
    }
    if (SUCCEEDED(hr)) {
        hr = host_.Connect();
    }
    std::wstring document;
    // S_OK is required here rather than SUCCEEDED: an S_FALSE stops the chain and is returned as
    // E_FAIL below.
    if (hr == S_OK) {
        hr = host_.GetCustomUi(document);
    }
    // Office offers its task-pane factory between the ribbon document and the ribbon's onLoad.
    if (hr == S_OK) {
        taskPanes_ = TaskPaneFactory::Create(host_.Application(),
                                             [this](HWND main) { return FindWindows(main); });
        if (taskPanes_) {
            host_.OfferTaskPaneFactory(taskPanes_.Get());
        }
    }
    if (hr == S_OK) {
        hr = host_.LoadRibbon();
    }
    if (hr != S_OK) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    ribbonLoaded_ = true;
    // An invalidation from the add-in reaches every window's strip.
    host_.Ribbon()->SetInvalidated([this](const std::wstring& id) {
        for (const Entry& entry : entries_) {
            if (entry.windows->Ribbon() != nullptr) {
                entry.windows->Ribbon()->Invalidated(id);
            }
        }
    });
    // Windows opened before the add-in was loaded get their strips now.
    for (const Entry& entry : entries_) {
        if (entry.windows->Main() != nullptr) {
            AttachRibbon(*entry.windows);
        }
    }
    // Excel shows its window once the add-ins are loaded: the activation reaches the add-in's
    // hooks, which make the window's state.
    if (ExcelWindows* active = Active(); active != nullptr && IsWindowVisible(active->Main())) {
        active->Activate();
    }
    // Office asks for the states once the add-in has its window.
    for (const Entry& entry : entries_) {
        if (entry.windows->Ribbon() != nullptr) {
            entry.windows->Ribbon()->Refresh();
        }
    }
    return S_OK;
}

// The flag makes a second call do nothing, so an explicit unload followed by the destructor is
// harmless. The order is: invalidation callback off, strips gone, disconnect, panes shut down,
// release, unregister.
void VisibleHost::UnloadAddin() {
    if (!addinLoaded_) {
        return;
    }
    addinLoaded_ = false;
    if (host_.Ribbon() != nullptr) {
        host_.Ribbon()->SetInvalidated(nullptr);
    }
    for (const Entry& entry : entries_) {
        entry.windows->SetRibbon(nullptr);
    }
    ribbonLoaded_ = false;
    host_.Disconnect();
    // The add-in's panes go with it, their controls deactivated and closed.
    if (taskPanes_) {
        taskPanes_->Shutdown();
        taskPanes_.Reset();
    }
    host_.ReleaseAddin();
    host_.Unregister();
}

ExcelWindows* VisibleHost::FindWindows(HWND main) const {
    for (const Entry& entry : entries_) {
        // A null handle never matches, so a window whose main window is gone is not found.
        if (main != nullptr && entry.windows->Main() == main) {
            return entry.windows.get();
        }
    }
    return nullptr;
}

void VisibleHost::Activated(ExcelWindows& windows) {
    // When the user switches between two windows on the same workbook, the old window's view
    // leaves before the new one takes the window.
    if (active_ != &windows && active_ != nullptr && active_->View() != nullptr &&
        windows.View() != nullptr && &active_->View()->Book() == &windows.View()->Book()) {
        active_->View()->LeaveWindow();
    }
    active_ = &windows;
    if (windows.View() != nullptr) {
        windows.View()->TakeWindow(windows.Main());
    }
    // Each window's ribbon shows that window's state: ask the add-in again.
    if (windows.Ribbon() != nullptr) {
        windows.Ribbon()->Invalidated(std::wstring());
    }
}

// Returning true lets the close go on. With two windows on a book, shown is 2 and the window
// closes without any workbook event.
bool VisibleHost::Closing(ExcelWindows& windows) {
    if (windows.View() == nullptr) {
        return true;
    }
    Workbook& book = windows.View()->Book();
    int shown = 0;
    for (const Entry& entry : entries_) {
        shown += entry.book.get() == &book && entry.windows->Main() != nullptr ? 1 : 0;
    }
    if (shown > 1) {
        return true;  // another window still shows the workbook
    }
    // This window becomes the active one before the close event is raised.
    Activated(windows);
    // WorkbookBeforeClose; the add-in may cancel.
    return excel_.UserCloseWorkbook(book);
}

ExcelWindows* VisibleHost::NewWindow() {
    ExcelWindows* current = Active();
    if (current == nullptr || current->View() == nullptr) {
        return nullptr;
    }
    // The current view leaves its window before the second window on the same book is opened.
    current->View()->LeaveWindow();
    return OpenWindow(current->View()->Book());
}

Workbook& VisibleHost::NewWorkbook() {
    // newBooks_ starts at 1 and is incremented first, so the first new workbook is "Book2".
    std::u16string name = u"Book" + gridmate::AsciiToU16(std::to_string(++newBooks_));
    Workbook& book = excel_.AddWorkbook(name, u"");
    book.AddSheet(u"Sheet1");
    // The window is opened and the book made active before NewWorkbook is raised, so the add-in
    // finds both.
    OpenWindow(book);
    excel_.SetActiveWorkbook(book);
    excel_.Raise(xl::event::kNewWorkbook, {excel_.WorkbookObject(book)});
    return book;
}

Workbook* VisibleHost::OpenCsv(const std::wstring& path, std::wstring& error) {
    std::string text;
    if (!ReadFileBytes(path, text)) {
        error = L"cannot read " + path;
        return nullptr;
    }
    const std::u16string wide(path.begin(), path.end());
    // For "C:\data\a.csv" the file name is "a.csv" and the folder "C:\data"; with no separator the
    // folder is empty.
    const std::size_t slash = wide.find_last_of(u"\\/");
    const std::u16string fileName = slash == std::u16string::npos ? wide : wide.substr(slash + 1);
    const std::u16string folder = slash == std::u16string::npos ? u"" : wide.substr(0, slash);
    Workbook& book = excel_.AddWorkbook(fileName, folder);
    Sheet& sheet = book.AddSheet(SheetNameOfFile(wide));
    const std::u16string problem = ReadCsv(sheet, text);
    // A parse problem is reported but does not stop the open: the rows already read stay in the
    // sheet.
    if (!problem.empty()) {
        error = path + L": " + Wide(problem);  // what was read stays open
    }
    OpenWindow(book);
    excel_.SetActiveWorkbook(book);
    excel_.Raise(xl::event::kWorkbookOpen, {excel_.WorkbookObject(book)});
    return &book;
}

bool VisibleHost::Save() {
    ExcelWindows* current = Active();
    if (current == nullptr || current->View() == nullptr) {
        return false;
    }
    return excel_.UserSaveWorkbook(current->View()->Book());
}

void VisibleHost::CloseActive() {
    ExcelWindows* current = Active();
    if (current != nullptr && current->Main() != nullptr) {
        // Posting sends the close through the window's own WM_CLOSE path, so Closing decides, and
        // the call returns without waiting.
        PostMessageW(current->Main(), WM_CLOSE, 0, 0);
    }
}

// When active_ has no main window, the first live window in entries_ order stands in.
ExcelWindows* VisibleHost::Active() const {
    if (active_ != nullptr && active_->Main() != nullptr) {
        return active_;
    }
    for (const Entry& entry : entries_) {
        if (entry.windows->Main() != nullptr) {
            return entry.windows.get();
        }
    }
    return nullptr;
}

std::vector<ExcelWindows*> VisibleHost::Windows() const {
    std::vector<ExcelWindows*> windows;
    for (const Entry& entry : entries_) {
        if (entry.windows->Main() != nullptr) {
            windows.push_back(entry.windows.get());
        }
    }
    return windows;
}

void VisibleHost::Sweep() {
    // Clearing active_ for a dropped entry keeps it from pointing at a destroyed ExcelWindows.
    std::erase_if(entries_, [this](const Entry& entry) {
        if (entry.windows->Main() != nullptr) {
            return false;
        }
        if (active_ == entry.windows.get()) {
            active_ = nullptr;
        }
        return true;
    });
}

int VisibleHost::Run() {
    MSG msg;
    // The loop ends when no entry is left, on WM_QUIT (0) or on an error (-1). The exit code is 0
    // in every case.
    while (!entries_.empty()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Sweeping after each message removes windows destroyed during dispatch, so the loop can
        // see that the list has emptied.
        Sweep();
    }
    return 0;
}

}  // namespace xlsim::host
