// CWriteJournal: undo and redo for the cells the add-in writes. Excel empties its own undo stack
// when an add-in writes cells, so every cell write of the add-in goes through the journal, which
// keeps what each cell held before. One user action (a text operation, a Replace All) is one
// entry; Undo restores the last entry and Redo writes it again.
//
// Restoring never overwrites a cell someone changed since: a cell whose content is no longer what
// the journal left there is skipped and dropped from the entry. A write or a restore that fails
// part-way leaves entries that hold exactly the cells that were written.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gridmate/core/automation/dispatch_ref.h"

namespace gridmate {

class WorksheetAccess;

// What a cell holds, as the journal keeps it. A date is a number shown under a date format: it
// keeps its kind so that it is written back as a date.
struct CellContent {
    enum class Kind : std::uint8_t { Empty, Formula, Text, Number, Date, Bool, Error, Unknown };
    Kind kind = Kind::Empty;
    double number = 0;    // Number and Date; 1 or 0 for Bool; the status code of an Error
    std::u16string text;  // Formula (with its "=") and Text
};

// True when both hold the same content. A number and a date of the same value are the same
// content (only the format differs); Unknown is never the same as anything.
bool SameContent(const CellContent& a, const CellContent& b);

// How a write reads the new text. Excel reads a text put into a cell as if the user typed it:
// "1-2" becomes a date, "00123" a number, "- item" a formula. Typed writes the text that way;
// KeepText writes it so that a cell that held a text holds a text again, unless the new text is a
// number written plainly, as Excel would show it ("7", "-2.5"; not "007", "1E3" or "1,234"),
// which becomes that number. A cell that held anything else, or nothing, gets the text as typed.
// A text beginning with "=" is a formula in both.
enum class WriteAs : std::uint8_t { Typed, KeepText };

// Settings of the journal, read through the settings store when an action begins.
inline constexpr std::u16string_view kJournalMaxEntriesKey = u"Journal\\MaxEntries";
inline constexpr std::u16string_view kJournalMaxCellsKey = u"Journal\\MaxCells";
inline constexpr std::int32_t kJournalDefaultMaxEntries = 20;
inline constexpr std::int32_t kJournalDefaultMaxCells = 1000000;

// Reads an integer setting: the stored value of the key, or the fallback.
using IntSettingReader =
    std::function<std::int32_t(std::u16string_view key, std::int32_t fallback)>;

// What Undo or Redo did.
struct JournalResult {
    bool applied = false;       // an entry was there to undo or redo
    bool failed = false;        // an Excel call failed; the cells not reached stay undoable
    std::int64_t restored = 0;  // cells written back
    std::int64_t skipped = 0;   // cells left alone because they changed since
    std::u16string name;        // the action's name
};

class CWriteJournal {
  public:
    // The process-wide journal, created on first use and never destroyed; it finds cells by
    // address through WorksheetAccess::Instance().
    static CWriteJournal& Instance();

    explicit CWriteJournal(const WorksheetAccess& access);
    CWriteJournal(const CWriteJournal&) = delete;
    CWriteJournal& operator=(const CWriteJournal&) = delete;

    // Where the limits come from (without a reader, the defaults hold). The composition root
    // points it at the settings store.
    void SetSettingReader(IntSettingReader reader) { readSetting_ = std::move(reader); }

    // An action gathers the writes of one user action into one entry. Actions nest: the outermost
    // one makes the entry. A write outside any action is an action of its own.
    void BeginAction(std::u16string_view name);
    void EndAction();

    // Writes a cell (or every cell of a range) as WorksheetAccess::WriteCellText does: a text
    // beginning with "=" as a formula, another non-empty text as a typed value, an empty text
    // clears the contents. What the cells held is read first: when that read fails, nothing is
    // written. True when the write succeeded.
    bool WriteCell(const DispatchRef& range, std::u16string_view text,
                   WriteAs mode = WriteAs::Typed);
    bool WriteCell(std::u16string_view address, std::u16string_view sheetName,
                   std::u16string_view text, WriteAs mode = WriteAs::Typed);
    // Replaces the whole text of the comment of one cell. What the comment said is read first;
    // false (nothing written) when the cell has no comment or a call fails. Undo gives the comment
    // its text back, unless it changed (or went) since.
    bool WriteComment(const DispatchRef& cell, std::u16string_view text);
    // The cells whose content (or comment) the last write changed. A cell of a merged area other
    // than its top-left one takes the write and keeps nothing, and a text may be written over
    // itself: neither counts. A write the journal could not keep counts every cell it was given.
    std::int64_t LastWriteChanges() const { return lastChanges_; }

    // Undo and Redo do nothing while an action is open.
    JournalResult Undo();
    JournalResult Redo();
    bool CanUndo() const { return depth_ == 0 && !undo_.empty(); }
    bool CanRedo() const { return depth_ == 0 && !redo_.empty(); }
    // The name of the action that Undo or Redo would act on; empty when there is none.
    std::u16string UndoName() const;
    std::u16string RedoName() const;

    // Forgets every entry (a workbook closing, a disconnect).
    void Clear();

    // What the journal holds: the entries on both sides and their cells.
    std::size_t EntryCount() const { return undo_.size() + redo_.size(); }
    std::int64_t CellCount() const {
        return storedCells_ + static_cast<std::int64_t>(action_.cells.size());
    }

  private:
    // One cell of an entry. States before and after the action; format indexes point into the
    // entry's list of number formats.
    struct JournalCell {
        std::uint32_t sheet = 0;  // into Entry::sheets
        std::int32_t row = 0;
        std::int32_t column = 0;
        std::uint32_t formatBefore = 0;
        std::uint32_t formatAfter = 0;
        CellContent before;
        CellContent after;
        // Set when an Undo or Redo failed part-way through this cell: what the failed write left
        // there, which the next try expects instead of the other side's state.
        std::unique_ptr<CellContent> left;
        // The cell's comment rather than its content: before and after are texts (or Empty for
        // no comment), and the formats are not used.
        bool comment = false;
    };
    struct Entry {
        std::u16string name;
        std::vector<DispatchRef> sheets;
        std::vector<std::u16string> formats;
        std::vector<JournalCell> cells;
    };
    // The entry an open action is building, with its lookups.
    struct Building : Entry {
        std::unordered_map<std::uint64_t, std::size_t> cellIndex;  // (sheet, row, column)
        std::unordered_map<std::u16string, std::uint32_t> formatIndex;
        // Written without being kept (more cells than the journal may hold, or the journal is
        // off): the action cannot be undone, nor anything before it.
        bool unrecorded = false;
    };
    struct Limits {
        std::int64_t maxEntries = kJournalDefaultMaxEntries;
        std::int64_t maxCells = kJournalDefaultMaxCells;
    };

    bool WriteRange(const DispatchRef& range, std::u16string_view text, WriteAs mode);
    bool WriteAndRecord(const DispatchRef& range, std::u16string_view text, WriteAs mode);
    bool WriteAndRecordComment(const DispatchRef& cell, std::u16string_view text);
    void Record(std::uint32_t sheet, std::int32_t row, std::int32_t column, CellContent before,
                const std::u16string& formatBefore, CellContent after,
                const std::u16string& formatAfter, bool comment = false);
    std::uint32_t SheetIndex(const DispatchRef& sheet);
    std::uint32_t FormatIndex(const std::u16string& format);
    void FinishAction();
    void Unrecorded();
    JournalResult ApplyGuarded(bool undo);
    void Apply(bool undo, JournalResult& result);
    void ReadLimits();
    void Trim();
    void DropOldest();

    const WorksheetAccess& access_;
    IntSettingReader readSetting_;
    Limits limits_;
    int depth_ = 0;
    Building action_;
    std::deque<Entry> undo_;  // back: the next to undo
    std::deque<Entry> redo_;  // back: the next to redo
    std::int64_t storedCells_ = 0;
    std::int64_t lastChanges_ = 0;
};

// Holds an action of the journal open for its life.
class JournalAction {
  public:
    JournalAction(CWriteJournal& journal, std::u16string_view name) : journal_(journal) {
        journal_.BeginAction(name);
    }
    ~JournalAction() { journal_.EndAction(); }
    JournalAction(const JournalAction&) = delete;
    JournalAction& operator=(const JournalAction&) = delete;

  private:
    CWriteJournal& journal_;
};

}  // namespace gridmate
