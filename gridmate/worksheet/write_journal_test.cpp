#include "gridmate/worksheet/write_journal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

// A simulated workbook with a journal of its own.
struct JournalWorld : TwoSheetWorkbook {
    JournalWorld() {
        access.Link(excel.Application());
        journal.SetSettingReader([this](std::u16string_view key, std::int32_t fallback) {
            const auto it = settings.find(std::u16string(key));
            return it == settings.end() ? fallback : it->second;
        });
    }

    // What one cell holds, as the model stores it: its formula, or the kind and value of its
    // constant (the simulation calculates no formula), and its format.
    static std::string Describe(const xlsim::Cell* cell) {
        if (!cell) {
            return "unused";
        }
        const Variant& v = cell->value;
        const std::string content =
            !cell->formula.empty()
                ? U16ToAscii(cell->formula)
                : std::to_string(static_cast<int>(v.kind())) + "|" + U16ToAscii(v.AsString()) +
                      "|" + std::to_string(v.AsDouble()) + "|" + std::to_string(v.AsError());
        return content + "|" + U16ToAscii(cell->numberFormat);
    }
    std::string Cell(xlsim::Sheet& sheet, std::u16string_view address) const {
        const DispatchRef range = excel.RangeObject(sheet, address);
        return Describe(sheet.CellAt(range.Get(excel::range::kRow).value.AsInt(),
                                     range.Get(excel::range::kColumn).value.AsInt()));
    }

    // Everything stored in every sheet.
    std::string Snapshot() const {
        std::string out;
        for (const auto& sheet : book.sheets) {
            out += U16ToAscii(sheet->name) + ":";
            for (const auto& [key, cell] : sheet->cells) {
                out += std::to_string(key) + "=" + Describe(&cell) + ";";
            }
        }
        return out;
    }

    void WriteAction(std::u16string_view name, std::initializer_list<const char16_t*> addresses,
                     std::u16string_view text) {
        JournalAction action(journal, name);
        for (const char16_t* address : addresses) {
            EXPECT_TRUE(journal.WriteCell(address, u"Sheet1", text));
        }
    }

    WorksheetAccess access;
    CWriteJournal journal{access};
    std::map<std::u16string, std::int32_t> settings;
};

// Every kind of content a cell may hold, each overwritten by each kind of text the add-in writes:
// Undo gives back exactly what the cell held, Redo exactly what the write left.
TEST(WriteJournalTest, UndoAndRedoGiveBackEveryKindOfContent) {
    struct Before {
        const char* what;
        Variant value;
        const char16_t* formula;
        const char16_t* format;  // empty for General
    };
    const Before befores[] = {
        {"formula", Variant(10.0), u"=B1*2", u""},
        {"number", Variant(12.5), nullptr, u"0.00"},
        {"date", Variant(45292.5), nullptr, u"m/d/yyyy h:mm"},
        {"boolean", Variant(true), nullptr, u""},
        {"error", xlsim::ErrorValue(xlsim::CellError::Div0), nullptr, u""},
        {"text of digits", Variant(u"00123"), nullptr, u""},
        {"text of a logical value", Variant(u"TRUE"), nullptr, u""},
        {"text of a percentage", Variant(u"50%"), nullptr, u""},
        // Texts Excel would read as a date, a time, currency, an error value or a formula.
        {"text of a date", Variant(u"1-2"), nullptr, u""},
        {"text of a time", Variant(u"13:45"), nullptr, u""},
        {"text of an amount", Variant(u"$1,234.50"), nullptr, u""},
        {"text of an error value", Variant(u"#N/A"), nullptr, u""},
        {"text like a negation", Variant(u"- item"), nullptr, u""},
        {"text like a formula", Variant(u"=not a formula"), nullptr, u""},
        {"text beginning with an apostrophe", Variant(u"'quoted"), nullptr, u""},
        {"text of digits in a text cell", Variant(u"0042"), nullptr, u"@"},
        {"plain text", Variant(u"plain"), nullptr, u""},
        {"empty", Variant(), nullptr, u""},
    };
    const char16_t* writes[] = {u"hello", u"25%", u"=B1+1", u"007", u"1/2", u""};
    for (const Before& before : befores) {
        for (const char16_t* write : writes) {
            const std::string what = std::string(before.what) + " <- " + U16ToAscii(write);
            JournalWorld w;
            w.sheet1.SetValue(u"B1", Variant(5.0));
            if (before.formula) {
                w.sheet1.SetFormula(u"A1", before.formula, before.value);
            } else {
                w.sheet1.SetValue(u"A1", before.value);
            }
            if (*before.format) {
                w.sheet1.SetNumberFormat(u"A1", before.format);
            }
            const std::string original = w.Cell(w.sheet1, u"A1");

            ASSERT_TRUE(w.journal.WriteCell(u"A1", u"Sheet1", write)) << what;
            const std::string written = w.Cell(w.sheet1, u"A1");
            if (written == original) {
                EXPECT_FALSE(w.journal.CanUndo()) << what << ": nothing changed";
                continue;
            }
            for (int round = 0; round < 2; ++round) {
                const JournalResult undone = w.journal.Undo();
                EXPECT_TRUE(undone.applied && !undone.failed) << what;
                EXPECT_EQ(undone.restored, 1) << what;
                EXPECT_EQ(w.Cell(w.sheet1, u"A1"), original) << what << ", undo " << round;
                const JournalResult redone = w.journal.Redo();
                EXPECT_EQ(redone.restored, 1) << what;
                EXPECT_EQ(w.Cell(w.sheet1, u"A1"), written) << what << ", redo " << round;
            }
            EXPECT_EQ(w.Cell(w.sheet1, u"B1"), "4||5.000000|0|") << what;
        }
    }
}

TEST(WriteJournalTest, ADateComesBackAsADate) {
    JournalWorld w;
    w.sheet1.SetValue(u"A1", Variant(45292.0)).SetNumberFormat(u"A1", u"m/d/yyyy");
    ASSERT_TRUE(w.journal.WriteCell(u"A1", u"Sheet1", u"x"));
    ASSERT_EQ(w.journal.Undo().restored, 1);
    const DispatchRef a1 = w.excel.RangeObject(w.sheet1, u"A1");
    EXPECT_EQ(a1.Get(excel::range::kValue, {Variant::Missing()}).value, Variant::Date(45292.0));
    EXPECT_EQ(a1.Get(excel::range::kText).value, Variant(u"1/1/2024"));
}

TEST(WriteJournalTest, OneActionIsOneEntryAndARangeIsEveryCellOfIt) {
    JournalWorld w;
    w.sheet1.SetValue(u"A1", Variant(1.0)).SetValue(u"B2", Variant(u"b"));
    const std::string original = w.Snapshot();
    {
        JournalAction action(w.journal, u"Replace All");
        EXPECT_TRUE(w.journal.WriteCell(w.excel.RangeObject(w.sheet1, u"A1:B2"), u"x"));
        EXPECT_TRUE(w.journal.WriteCell(u"C3", u"Sheet2", u"y"));
        EXPECT_TRUE(w.journal.WriteCell(u"A1", u"Sheet1", u"z"));  // the same cell again
        EXPECT_FALSE(w.journal.CanUndo()) << "nothing to undo while the action runs";
        EXPECT_FALSE(w.journal.Undo().applied);
    }
    EXPECT_EQ(w.journal.EntryCount(), 1u);
    EXPECT_EQ(w.journal.UndoName(), u"Replace All");
    const std::string written = w.Snapshot();
    const JournalResult undone = w.journal.Undo();
    EXPECT_EQ(undone.name, u"Replace All");
    EXPECT_EQ(undone.restored, 5);  // A1:B2 and Sheet2!C3, A1 once
    EXPECT_EQ(w.Snapshot(), original);
    EXPECT_FALSE(w.journal.CanUndo());
    EXPECT_EQ(w.journal.RedoName(), u"Replace All");
    EXPECT_EQ(w.journal.Redo().restored, 5);
    EXPECT_EQ(w.Snapshot(), written);
}

TEST(WriteJournalTest, ACellChangedSinceIsSkippedAndDropped) {
    JournalWorld w;
    w.sheet1.SetValue(u"A1:A3", Variant(u"old"));
    w.WriteAction(u"Text", {u"A1", u"A2", u"A3"}, u"new");
    w.excel.UserEdit(w.sheet1, u"A2", u"mine");

    const JournalResult undone = w.journal.Undo();
    EXPECT_EQ(undone.restored, 2);
    EXPECT_EQ(undone.skipped, 1);
    EXPECT_FALSE(undone.failed);
    EXPECT_EQ(w.sheet1.ValueAt(u"A1"), Variant(u"old"));
    EXPECT_EQ(w.sheet1.ValueAt(u"A2"), Variant(u"mine"));
    EXPECT_EQ(w.sheet1.ValueAt(u"A3"), Variant(u"old"));

    // The skipped cell is no longer part of the entry: Redo leaves it alone too.
    w.excel.UserEdit(w.sheet1, u"A2", u"old");
    const JournalResult redone = w.journal.Redo();
    EXPECT_EQ(redone.restored, 2);
    EXPECT_EQ(redone.skipped, 0);
    EXPECT_EQ(w.sheet1.ValueAt(u"A2"), Variant(u"old"));
    EXPECT_EQ(w.sheet1.ValueAt(u"A3"), Variant(u"new"));

    // A cell changed before Redo is skipped as well.
    w.journal.Undo();
    w.excel.UserEdit(w.sheet1, u"A3", u"=1+1");
    const JournalResult again = w.journal.Redo();
    EXPECT_EQ(again.restored, 1);
    EXPECT_EQ(again.skipped, 1);
    EXPECT_EQ(w.sheet1.FormulaAt(u"A3"), u"=1+1");
}

TEST(WriteJournalTest, AFormatChangedSinceStaysWhileTheContentComesBack) {
    JournalWorld w;
    w.sheet1.SetValue(u"A1", Variant(0.5)).SetNumberFormat(u"A1", u"0.00");
    ASSERT_TRUE(w.journal.WriteCell(u"A1", u"Sheet1", u"x"));
    w.sheet1.SetNumberFormat(u"A1", u"0%");  // the user's own change
    const JournalResult undone = w.journal.Undo();
    EXPECT_EQ(undone.restored, 1);
    EXPECT_EQ(w.sheet1.ValueAt(u"A1"), Variant(0.5));
    EXPECT_EQ(w.sheet1.CellAt(1, 1)->numberFormat, u"0%");
}

TEST(WriteJournalTest, ANewActionClearsRedo) {
    JournalWorld w;
    w.WriteAction(u"first", {u"A1"}, u"1");
    w.WriteAction(u"second", {u"A2"}, u"2");
    w.journal.Undo();
    ASSERT_TRUE(w.journal.CanRedo());
    // An action that changes nothing leaves what can be redone.
    w.WriteAction(u"same again", {u"A1"}, u"1");
    EXPECT_TRUE(w.journal.CanRedo());
    EXPECT_EQ(w.journal.UndoName(), u"first");

    w.WriteAction(u"third", {u"A3"}, u"3");
    EXPECT_FALSE(w.journal.CanRedo());
    EXPECT_FALSE(w.journal.Redo().applied);
    EXPECT_EQ(w.journal.UndoName(), u"third");
    w.journal.Undo();
    EXPECT_EQ(w.journal.UndoName(), u"first");
    EXPECT_EQ(w.sheet1.ValueAt(u"A2"), Variant());
}

TEST(WriteJournalTest, TheOldestEntriesGoFirstPastTheEntryLimit) {
    JournalWorld w;
    w.settings[u"Journal\\MaxEntries"] = 3;
    const char16_t* cells[] = {u"A1", u"A2", u"A3", u"A4", u"A5"};
    for (const char16_t* cell : cells) {
        w.WriteAction(cell, {cell}, u"x");
        EXPECT_LE(w.journal.EntryCount(), 3u);
    }
    int undone = 0;
    while (w.journal.Undo().applied) {
        ++undone;
    }
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(w.sheet1.ValueAt(u"A1"), Variant(u"x"));
    EXPECT_EQ(w.sheet1.ValueAt(u"A2"), Variant(u"x"));
    EXPECT_EQ(w.sheet1.ValueAt(u"A3"), Variant());
    EXPECT_EQ(w.sheet1.ValueAt(u"A5"), Variant());
}

TEST(WriteJournalTest, TheCellLimitDropsOldEntriesAndAnActionTooLargeEndsTheWayBack) {
    JournalWorld w;
    w.settings[u"Journal\\MaxCells"] = 5;
    w.WriteAction(u"first", {u"A1", u"A2", u"A3"}, u"1");
    w.WriteAction(u"second", {u"B1", u"B2", u"B3"}, u"2");
    EXPECT_EQ(w.journal.EntryCount(), 1u);
    EXPECT_EQ(w.journal.UndoName(), u"second");
    EXPECT_LE(w.journal.CellCount(), 5);

    {
        // Six cells cannot be kept: the writes go ahead, the journal holds at most five cells
        // on the way, and nothing before the action can be undone after it.
        JournalAction action(w.journal, u"too large");
        for (const char16_t* cell : {u"C1", u"C2", u"C3", u"C4", u"C5", u"C6"}) {
            EXPECT_TRUE(w.journal.WriteCell(cell, u"Sheet1", u"3"));
            EXPECT_LE(w.journal.CellCount(), 5);
        }
    }
    EXPECT_EQ(w.sheet1.ValueAt(u"C6"), Variant(3.0));
    EXPECT_FALSE(w.journal.CanUndo());
    EXPECT_FALSE(w.journal.CanRedo());
    EXPECT_EQ(w.journal.CellCount(), 0);

    // A range larger than the limit is written without reading its cells one by one.
    w.excel.ResetCalls();
    EXPECT_TRUE(w.journal.WriteCell(w.excel.RangeObject(w.sheet1, u"D1:D100"), u"4"));
    EXPECT_EQ(w.excel.Calls(xlsim::ObjectKind::Range, excel::range::kValue2), 0);
    EXPECT_FALSE(w.journal.CanUndo());
}

TEST(WriteJournalTest, AJournalLimitedToNothingKeepsNothing) {
    JournalWorld w;
    w.WriteAction(u"kept", {u"A1"}, u"1");
    w.settings[u"Journal\\MaxEntries"] = 0;
    w.WriteAction(u"not kept", {u"A2"}, u"2");
    EXPECT_EQ(w.sheet1.ValueAt(u"A2"), Variant(2.0));
    EXPECT_FALSE(w.journal.CanUndo());
}

// A comment's text is undone and redone like a cell's content, in the same entry as the cells of
// the action; a comment changed or deleted since is left alone.
TEST(WriteJournalTest, CommentTextsAreUndoneAndRedone) {
    JournalWorld w;
    w.sheet1.SetComment(u"A1", u"old note")
        .SetComment(u"B2", u"other")
        .SetValue(u"C3", Variant(1.0));
    {
        JournalAction action(w.journal, u"Replace All");
        EXPECT_TRUE(w.journal.WriteComment(w.excel.RangeObject(w.sheet1, u"A1"), u"new note"));
        EXPECT_EQ(w.journal.LastWriteChanges(), 1);
        EXPECT_TRUE(w.journal.WriteComment(w.excel.RangeObject(w.sheet1, u"B2"), u"changed"));
        EXPECT_TRUE(w.journal.WriteCell(u"C3", u"Sheet1", u"2"));
        // A cell without a comment gets none.
        EXPECT_FALSE(w.journal.WriteComment(w.excel.RangeObject(w.sheet1, u"D4"), u"x"));
        EXPECT_EQ(w.journal.LastWriteChanges(), 0);
    }
    EXPECT_EQ(w.journal.EntryCount(), 1u);
    w.sheet1.SetComment(u"B2", u"edited by hand");
    JournalResult undo = w.journal.Undo();
    EXPECT_EQ(undo.restored, 2);
    EXPECT_EQ(undo.skipped, 1);
    EXPECT_EQ(w.sheet1.CellAt(1, 1)->comment->text, u"old note");
    EXPECT_EQ(w.sheet1.CellAt(2, 2)->comment->text, u"edited by hand");
    EXPECT_EQ(w.sheet1.ValueAt(u"C3"), Variant(1.0));
    EXPECT_EQ(w.sheet1.CellAt(4, 4), nullptr);
    EXPECT_EQ(w.journal.Redo().restored, 2);
    EXPECT_EQ(w.sheet1.CellAt(1, 1)->comment->text, u"new note");
    EXPECT_EQ(w.sheet1.ValueAt(u"C3"), Variant(2.0));
}

// Only cells the write changed count: a hidden cell of a merged area takes a write and keeps
// nothing, and a text written over itself changes nothing.
TEST(WriteJournalTest, LastWriteChangesCountsOnlyCellsThatChanged) {
    JournalWorld w;
    w.sheet1.SetValue(u"A1", Variant(u"top")).Merge(u"A1:B1").SetValue(u"C1", Variant(u"same"));
    EXPECT_TRUE(w.journal.WriteCell(u"B1", u"Sheet1", u"x"));
    EXPECT_EQ(w.journal.LastWriteChanges(), 0);
    EXPECT_TRUE(w.journal.WriteCell(u"C1", u"Sheet1", u"same"));
    EXPECT_EQ(w.journal.LastWriteChanges(), 0);
    EXPECT_TRUE(w.journal.WriteCell(u"C1:D2", u"Sheet1", u"new"));
    EXPECT_EQ(w.journal.LastWriteChanges(), 4);
    EXPECT_EQ(w.journal.EntryCount(), 1u);
}

// Cells far right and far down are told apart (the last column next to the first of the next
// row, the last row).
TEST(WriteJournalTest, CellsAtTheEdgesOfTheSheetAreKeptApart) {
    JournalWorld w;
    {
        JournalAction action(w.journal, u"edges");
        for (const char16_t* address : {u"XFD2", u"XFD3", u"A3", u"XFD1048576", u"A1048576"}) {
            EXPECT_TRUE(w.journal.WriteCell(address, u"Sheet1", u"x")) << U16ToAscii(address);
        }
    }
    EXPECT_EQ(w.journal.CellCount(), 5);
    EXPECT_EQ(w.journal.Undo().restored, 5);
    EXPECT_TRUE(w.sheet1.cells.empty());
}

}  // namespace
}  // namespace gridmate
